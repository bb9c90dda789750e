/*
 * Holds the page layout as constant tables: each line's top, shading and seven cell numbers, each
 * column's left, width and alignment, and the header cells with their default texts. The accessors
 * index these tables directly. place() works the other way, from a cell number to its line and
 * column, through a lookup built from the line table on first use. line() asserts a line of 1 to
 * 31, and column() and cell() rely on valid input too, while place() answers any number and gives
 * a line-0 Place for numbers outside 1 to 225 and for cells no line holds.
 */
#include "register/logic/linemap.h"

#include <QtGlobal>

namespace LineMap {

namespace {

// clang-format off
constexpr std::array<Line, LineCount> Lines{{
    //  top  shaded   check date desc  pay  dep sign  bal
    {  765, false, {{  2,   3,   4,   5,   7,   9,  10}}},
    { 1005, true,  {{ 12,  13,  14,  15,  17,  19,  20}}},
    { 1245, false, {{ 22,  23,  24,  25,  27,  29,  30}}},
    { 1485, true,  {{ 32,  33,  34,  35,  37,  39,  40}}},
    { 1710, false, {{  6,   8,  11,  16,  18,  21,  26}}},
    { 1965, true,  {{ 28,  31,  36,  38,  41,  42,  43}}},
    { 2190, false, {{ 44,  45,  46,  47,  48,  49,  50}}},
    { 2445, true,  {{ 51,  52,  53,  54,  55,  56,  57}}},
    { 2670, false, {{ 58,  59,  60,  61,  62,  63,  64}}},
    { 2925, true,  {{ 65,  66,  67,  68,  69,  70,  71}}},
    { 3150, false, {{ 72,  73,  74,  75,  76,  77,  78}}},
    { 3405, true,  {{ 79,  80,  81,  82,  83,  84,  85}}},
    { 3630, false, {{ 86,  87,  88,  89,  90,  91,  92}}},
    { 3885, true,  {{ 93,  94,  95,  96,  97,  98,  99}}},
    { 4110, false, {{100, 101, 102, 103, 104, 105, 106}}},
    { 4365, true,  {{107, 108, 109, 110, 111, 112, 113}}},
    { 4590, false, {{114, 115, 116, 117, 118, 119, 120}}},
    { 4845, true,  {{121, 122, 123, 124, 125, 126, 127}}},
    { 5070, false, {{128, 129, 130, 131, 132, 133, 134}}},
    { 5325, true,  {{135, 136, 137, 138, 139, 140, 141}}},
    { 5550, false, {{142, 143, 144, 145, 146, 147, 148}}},
    { 5805, true,  {{149, 150, 151, 152, 153, 154, 155}}},
    { 6030, false, {{156, 157, 158, 159, 160, 161, 162}}},
    { 6285, true,  {{163, 164, 165, 166, 167, 168, 169}}},
    { 6510, false, {{170, 171, 172, 173, 174, 175, 176}}},
    { 6765, true,  {{177, 178, 179, 180, 181, 182, 183}}},
    { 6990, false, {{184, 185, 186, 187, 188, 189, 190}}},
    { 7245, true,  {{191, 192, 193, 194, 195, 196, 197}}},
    { 7470, false, {{198, 199, 201, 202, 203, 204, 205}}},
    { 7725, true,  {{206, 207, 208, 209, 210, 211, 212}}},
    { 7935, false, {{213, 214, 215, 216, 217, 218, 219}}},
}};

constexpr std::array<ColumnInfo, ColumnCount> Columns{{
    { 120,  555, Qt::AlignHCenter},
    { 690,  870, Qt::AlignHCenter},
    {1575, 2685, Qt::AlignHCenter},
    {4275, 1080, Qt::AlignRight},
    {5385, 1080, Qt::AlignRight},
    {6495,  270, Qt::AlignHCenter},
    {6780, 1125, Qt::AlignRight},
}};

const std::array<HeaderCell, 8> Headers{{
    {225,  135, 120,  525, 615, Qt::AlignHCenter, true, u" Chk.\r\n No.\r\n"},
    {224,  690, 120,  870, 615, Qt::AlignHCenter, true, u"                    Date\r\n"},
    {223, 1560, 120, 2715, 630, Qt::AlignLeft,    true,
     u"                                            \r\n         Description of Transaction\r\n"},
    {222, 4275, 120, 1110, 630, Qt::AlignLeft,    true, u"   Payment / \r\n      Debit\r\n"},
    {221, 5385, 120, 1080, 615, Qt::AlignLeft,    true, u"    Deposit / \r\n     Credit\r\n"},
    {200, 6480, 120,  285, 615, Qt::AlignHCenter, true, u"+\r\n-\r\n"},
    {220, 6780, 120, 1140, 255, Qt::AlignHCenter, false, u"Balance"},
    {  1, 6780, 375, 1140, 345, Qt::AlignRight,   false, u""},
}};
// clang-format on

struct PlaceTable {
    std::array<Place, CellCount + 1> places{};
    PlaceTable()
    {
        for (int l = 1; l <= LineCount; ++l)
            for (int c = 0; c < ColumnCount; ++c)
                places[Lines[l - 1].cells[c]] = Place{l, Column(c)};
    }
};

} // namespace

const Line &line(int line)
{
    Q_ASSERT(line >= 1 && line <= LineCount);
    return Lines[line - 1];
}

const ColumnInfo &column(Column column)
{
    return Columns[column];
}

int cell(int l, Column c)
{
    return line(l).cells[c];
}

int previousBalance(int l)
{
    return l == 1 ? OpeningBalance : cell(l - 1, Balance);
}

int dateAbove(int l)
{
    return l == 1 ? 0 : cell(l - 1, Date);
}

int cellHeight(Column column)
{
    return column == Check ? 285 : 240;
}

Place place(int cellNumber)
{
    // Built on the first call and reused afterwards. A function-local static is initialised once,
    // even when the first calls happen at the same time.
    static const PlaceTable table;
    if (cellNumber < 1 || cellNumber > CellCount)
        return {};
    return table.places[cellNumber];
}

const std::array<HeaderCell, 8> &headerCells()
{
    return Headers;
}

} // namespace LineMap
