/*
 * Computes where each of the card safe's 160 cells sits and the text each column title starts
 * with, from fixed tables in twips. A grid cell takes its column's left, its line's top and the
 * standard cell size, and an entry in Exceptions may then replace one of those coordinates. A
 * title cell takes its whole place from TitlePlaces.
 */
#include "cardsafe/logic/cardgrid.h"

#include <QtGlobal>

#include <array>

namespace CardGrid {

namespace {

constexpr std::array<int, LineCount> LineTops{
    990,  1230, 1470, 1710, 1935, 2190, 2415, 2670, 2895, 3150, 3375, 3630, 3855, 4110, 4335, 4590,
    4815, 5070, 5295, 5550, 5775, 6030, 6255, 6510, 6735, 6990, 7215, 7470, 7695, 7950, 8160,
};

constexpr std::array<int, ColumnCount> ColumnLefts{690, 2550, 4560, 6555, 8550};

// The few grid cells that stand off their line or column.
struct Exception {
    int cell;
    int left; // 0: the column's
    int top;  // 0: the line's
};
constexpr std::array<Exception, 5> Exceptions{{
    {10, 0, 1245},
    {26, 0, 2175},
    {31, 0, 2400},
    {59, 6540, 0},
    {123, 0, 6750},
}};

constexpr std::array<Place, ColumnCount> TitlePlaces{{
    {690, 300, 1815, 615},
    {2550, 300, 2000, 615},
    {4560, 300, 2000, 630},
    {6555, 300, 2000, 630},
    {8550, 285, 2000, 615},
}};

struct Title {
    int blanksBeforeBreak; // -1: no line break before the title
    int blanksBefore;
    const char16_t *name;
};
constexpr std::array<Title, ColumnCount> Titles{{
    {39, 6, u"Card Name"},
    {39, 6, u"Account Number"},
    {-1, 41, u"Company Name"},
    {39, 3, u"Phone Number"},
    {39, 4, u"Expiration Date"},
}};

} // namespace

// A cell number outside 1 ... 160 gives an all-zero Place.
Place place(int cell)
{
    if (cell < 1 || cell > CellCount)
        return {};
    if (isTitle(cell))
        return TitlePlaces[cell - FirstTitle];
    Place p{ColumnLefts[columnOf(cell) - 1], LineTops[lineOf(cell) - 1], CellWidth, CellHeight};
    for (const Exception &e : Exceptions) {
        if (e.cell != cell)
            continue;
        if (e.left)
            p.left = e.left;
        if (e.top)
            p.top = e.top;
    }
    return p;
}

// Cell 158 has no break, so its text is 41 blanks, "Company Name" and CRLF. Cell 156 gets 39
// blanks and CRLF, then 6 blanks, "Card Name" and CRLF.
QString defaultTitle(int cell)
{
    Q_ASSERT(isTitle(cell));
    const Title &t = Titles[cell - FirstTitle];
    const QString lineBreak = QStringLiteral("\r\n");
    QString text;
    if (t.blanksBeforeBreak >= 0)
        text += QString(t.blanksBeforeBreak, u' ') + lineBreak;
    text += QString(t.blanksBefore, u' ') + QString::fromUtf16(t.name) + lineBreak;
    return text;
}

} // namespace CardGrid
