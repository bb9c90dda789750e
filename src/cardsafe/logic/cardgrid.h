#pragma once

#include <QString>

// The card safe's cells: Text1 ... Text155 form 31 lines of five columns
// (line L, column C is cell 5 × (L − 1) + C), Text156 ... Text160 are the
// editable column titles above them. The numbering is part of the card-safe
// file format.
namespace CardGrid {

inline constexpr int LineCount = 31;
inline constexpr int ColumnCount = 5;
inline constexpr int GridCellCount = LineCount * ColumnCount; // 155
inline constexpr int FirstTitle = GridCellCount + 1;          // 156
inline constexpr int CellCount = GridCellCount + ColumnCount; // 160

inline constexpr int CellWidth = 2000;
inline constexpr int CellHeight = 285;

// A cell's place on the screen, in twips.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Place &, const Place &) = default;
};

// Cell number of line 1 ... 31, column 1 ... 5.
constexpr int cell(int line, int column)
{
    return ColumnCount * (line - 1) + column;
}
// The line (1 ... 31) of a grid cell; 0 for a title cell.
constexpr int lineOf(int cell)
{
    return cell >= 1 && cell <= GridCellCount ? (cell - 1) / ColumnCount + 1 : 0;
}
// The column (1 ... 5) of any cell, title cells included.
constexpr int columnOf(int cell)
{
    return cell > GridCellCount ? cell - GridCellCount : (cell - 1) % ColumnCount + 1;
}
constexpr bool isTitle(int cell)
{
    return cell >= FirstTitle && cell <= CellCount;
}

// Where cell 1 ... 160 stands.
Place place(int cell);

// Whether the cell's background is white (even lines and the titles); the
// others take the system's window colour (the background of text entry).
constexpr bool isWhite(int cell)
{
    return isTitle(cell) || lineOf(cell) % 2 == 0;
}

// The text a column title has when the screen is loaded: blanks push the
// title onto the second line of its cell.
QString defaultTitle(int cell);

} // namespace CardGrid
