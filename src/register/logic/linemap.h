#pragma once

#include <Qt>

#include <array>

// The register page's cells: 225 text cells Text1 ... Text225. Cell 1 is the
// opening balance, 217 cells form 31 lines of seven columns, and cells 200
// and 220 ... 225 are the header above the columns. The numbering is
// irregular (lines 1 to 6, and 200 skipped in line 29) and is part of the
// page-file format.
namespace LineMap {

inline constexpr int CellCount = 225;
inline constexpr int LineCount = 31;
inline constexpr int OpeningBalance = 1;
inline constexpr int SignHeader = 200;  // the header above the sign column
inline constexpr int LastBalance = 219; // line 31's balance

enum Column { Check, Date, Description, Payment, Deposit, Sign, Balance, ColumnCount };

// The columns a user types in, in the order Tab goes through them.
inline constexpr std::array<Column, 5> EntryColumns{Check, Date, Description, Payment, Deposit};
// The header cells from left to right.
inline constexpr std::array<int, 7> HeaderTabOrder{225, 224, 223, 222, 221, SignHeader, 220};

struct Line {
    int top;     // twips
    bool shaded; // background &H00E0E0E0& in all seven cells
    std::array<int, ColumnCount> cells;
};

struct ColumnInfo {
    int left;
    int width;
    Qt::Alignment alignment;
};

// line 1 ... 31
const Line &line(int line);
const ColumnInfo &column(Column column);
int cell(int line, Column column);
// The balance the line starts from: the balance of the line above, the
// opening balance for line 1.
int previousBalance(int line);
// The date cell of the line above (0 for line 1).
int dateAbove(int line);

// Height of a line cell in twips (check-number cells are taller).
int cellHeight(Column column);

// Where a line cell stands: its line and column; line 0 for the opening
// balance and the header cells.
struct Place {
    int line = 0;
    Column column = Check;
};
Place place(int cell);

// The header cells and the opening balance, with their default texts.
struct HeaderCell {
    int cell;
    int left, top, width, height;
    Qt::Alignment alignment;
    bool multiLine;
    const char16_t *defaultText;
};
const std::array<HeaderCell, 8> &headerCells();

} // namespace LineMap
