/*
 * Turns a slider value into the row of tops that places the moving parts of a booklet sheet.
 * Columns is one table line, and rowOf copies it into an OffsetTables::Row, spreading one staple
 * value over all six marks and adding the test box only when asked. tableARow patches the single
 * irregular staple cell, and unshadedApplyRow lays three TableB columns over that result. applyRow
 * and restoreRow clamp v and choose among these by sheet and step. numberFor and valueFor convert
 * between v and the offset number beside the slider, and sizeForScreenWidth picks the frame size
 * by screen width.
 */
#include "booklet/logic/offsettables.h"

#include <QtGlobal>

namespace {

// One table line in twips; testBox is read only when a test box is wanted, which is why TableC
// holds zeros there.
struct Columns {
    int pageTop;
    int staples;
    int upperSideMarks;
    int lowerSideMarks;
    int foldLabel;
    int foldLine;
    int bottomLine;
    int testBox;
};

// Both screens' apply step and the shaded screen's restore step. One cell is
// not one value: at v = 15 the first and the fourth staple mark stand 10
// twips lower than the other four.
// clang-format off
constexpr std::array<Columns, OffsetTables::Steps> TableA{{
    //  page  staple  upper  lower   fold  fold  bottom  test
    //   top   marks   side   side  label  line    line   box
    {   3255,   7305,  2880, 11490,  7230, 7330,  11410, 3370},  //  0  "10"
    {   3305,   7355,  2980, 11540,  7280, 7380,  11460, 3420},  //  1  "9"
    {   3355,   7405,  3030, 11590,  7330, 7440,  11520, 3470},  //  2  "8"
    {   3405,   7455,  3080, 11640,  7380, 7480,  11560, 3520},  //  3  "7"
    {   3455,   7505,  3130, 11690,  7430, 7530,  11610, 3570},  //  4  "6"
    {   3505,   7555,  3180, 11745,  7480, 7590,  11650, 3620},  //  5  "5"
    {   3555,   7605,  3230, 11790,  7530, 7630,  11710, 3670},  //  6  "4"
    {   3605,   7655,  3280, 11840,  7580, 7680,  11760, 3720},  //  7  "3"
    {   3655,   7705,  3320, 11890,  7630, 7740,  11820, 3770},  //  8  "2"
    {   3705,   7755,  3370, 11945,  7680, 7780,  11860, 3820},  //  9  "1"
    {   3750,   7805,  3420, 11995,  7730, 7830,  11910, 3870},  // 10  "0"
    {   3885,   7925,  3550, 12100,  7840, 7970,  12050, 3920},  // 11  "-1"
    {   3935,   7975,  3600, 12160,  7890, 8010,  12090, 3970},  // 12  "-2"
    {   4005,   8035,  3650, 12250,  7940, 8090,  12160, 4020},  // 13  "-3"
    {   4055,   8100,  3700, 12310,  7990, 8130,  12210, 4070},  // 14  "-4"
    {   4105,   8155,  3750, 12350,  8040, 8190,  12240, 4120},  // 15  "-5"
    {   4155,   8205,  3800, 12400,  8090, 8240,  12320, 4170},  // 16  "-6"
    {   4205,   8255,  3850, 12460,  8140, 8280,  12360, 4220},  // 17  "-7"
    {   4255,   8305,  3900, 12510,  8190, 8340,  12420, 4270},  // 18  "-8"
    {   4305,   8355,  3950, 12580,  8240, 8390,  12470, 4320},  // 19  "-9"
    {   4355,   8405,  4000, 12650,  8290, 8430,  12520, 4370},  // 20  "-10"
}};
// The one row of TableA whose staple marks do not share a top; tableARow applies it after rowOf
// has filled all six marks with the column's value.
constexpr int OddStapleRow = 15;
constexpr int OddStapleTop = 8165; // the first and the fourth mark (Picture6, Picture9)

// The unshaded screen's apply step differs from the table above in three
// columns.
struct UnshadedApply {
    int foldLabel;
    int bottomLine;
    int testBox;
};
// Holds only the columns where the unshaded apply step departs from TableA; every other column,
// the irregular staples at v = 15 included, comes from TableA through tableARow.
constexpr std::array<UnshadedApply, OffsetTables::Steps> TableB{{
    //  fold  bottom  test
    // label    line   box
    {   7250,  11410, 3265},  //  0
    {   7300,  11460, 3315},  //  1
    {   7350,  11520, 3375},  //  2
    {   7400,  11560, 3415},  //  3
    {   7450,  11610, 3465},  //  4
    {   7500,  11670, 3525},  //  5
    {   7550,  11710, 3565},  //  6
    {   7600,  11760, 3615},  //  7
    {   7650,  11820, 3675},  //  8
    {   7700,  11860, 3715},  //  9
    {   7750,  11875, 3765},  // 10
    {   7870,  12050, 3900},  // 11
    {   7920,  12090, 3950},  // 12
    {   7970,  12160, 4020},  // 13
    {   8020,  12210, 4070},  // 14
    {   8070,  12270, 4120},  // 15
    {   8120,  12320, 4170},  // 16
    {   8170,  12360, 4220},  // 17
    {   8220,  12420, 4270},  // 18
    {   8270,  12470, 4320},  // 19
    {   8320,  12510, 4370},  // 20
}};

// The unshaded screen's restore step below the middle; above it (v < 10) it
// is the unshaded apply step. Its staple marks are regular.
constexpr int TableCFirst = 10;
// Indexed by v - TableCFirst, so entry 0 is v = 10; rows read from here go straight through rowOf
// and get no OddStapleRow patch.
constexpr std::array<Columns, OffsetTables::Steps - TableCFirst> TableC{{
    //  page  staple  upper  lower   fold  fold  bottom
    //   top   marks   side   side  label  line    line
    {   3750,   7805,  3420, 11995,  7750, 7830,  11910, 0},  // 10  "0"
    {   3905,   7855,  3570, 12060,  7800, 7880,  11940, 0},  // 11  "-1"
    {   3955,   7905,  3620, 12110,  7850, 7930,  12000, 0},  // 12  "-2"
    {   4005,   7955,  3670, 12160,  7900, 7980,  12050, 0},  // 13  "-3"
    {   4055,   8005,  3720, 12210,  7950, 8030,  12090, 0},  // 14  "-4"
    {   4105,   8055,  3770, 12260,  8000, 8080,  12150, 0},  // 15  "-5"
    {   4155,   8105,  3820, 12310,  8050, 8130,  12200, 0},  // 16  "-6"
    {   4205,   8155,  3870, 12360,  8100, 8180,  12240, 0},  // 17  "-7"
    {   4255,   8205,  3920, 12410,  8150, 8230,  12300, 0},  // 18  "-8"
    {   4305,   8255,  3970, 12460,  8200, 8280,  12350, 0},  // 19  "-9"
    {   4355,   8305,  4020, 12510,  8250, 8330,  12390, 0},  // 20  "-10"
}};
// clang-format on

int clamped(int v)
{
    // Out-of-range values go to the nearest end, so v = -3 becomes 0 and v = 25 becomes 20, and
    // every table index below stays within 0 ... 20.
    return qBound(OffsetTables::Lowest, v, OffsetTables::Highest);
}

OffsetTables::Row rowOf(const Columns &c, bool withTestBox)
{
    // Value-initialised so testBox starts empty; when withTestBox is false it stays empty in the
    // returned row.
    OffsetTables::Row row{};
    row.pageTop = c.pageTop;
    // One value for all six staple marks; tableARow patches any irregular cell afterwards.
    row.staples.fill(c.staples);
    row.upperSideMarks = c.upperSideMarks;
    row.lowerSideMarks = c.lowerSideMarks;
    row.foldLabel = c.foldLabel;
    row.foldLine = c.foldLine;
    row.bottomLine = c.bottomLine;
    if (withTestBox)
        row.testBox = c.testBox;
    return row;
}

OffsetTables::Row tableARow(int v, bool withTestBox)
{
    OffsetTables::Row row = rowOf(TableA[v], withTestBox);
    // Example: v = 15 gives 8155 for marks two, three, five and six, and 8165 for marks one and
    // four.
    if (v == OddStapleRow) {
        row.staples[0] = OddStapleTop;
        row.staples[3] = OddStapleTop;
    }
    return row;
}

OffsetTables::Row unshadedApplyRow(int v, bool withTestBox)
{
    // Starts from the shaded row, so page top, staples, side marks and fold line match TableA.
    // Fold label, bottom line and, when asked, test box are then taken from TableB; at v = 10 the
    // bottom line becomes 11875 instead of 11910.
    OffsetTables::Row row = tableARow(v, withTestBox);
    row.foldLabel = TableB[v].foldLabel;
    row.bottomLine = TableB[v].bottomLine;
    if (withTestBox)
        row.testBox = TableB[v].testBox;
    return row;
}

} // namespace

OffsetTables::Row OffsetTables::applyRow(Sheet sheet, int v)
{
    // Clamping happens once, before any table is indexed; the apply step always carries a test box
    // top.
    v = clamped(v);
    return sheet == Sheet::Shaded ? tableARow(v, true) : unshadedApplyRow(v, true);
}

OffsetTables::Row OffsetTables::restoreRow(Sheet sheet, int v)
{
    v = clamped(v);
    // On the unshaded sheet, rows above the middle (v < 10) are the unshaded apply row without a
    // test box. From v = 10 on they come from TableC, so v = 12 reads TableC[2], with page top
    // 3955.
    if (sheet == Sheet::Shaded)
        return tableARow(v, false);
    if (v < TableCFirst)
        return unshadedApplyRow(v, false);
    return rowOf(TableC[v - TableCFirst], false);
}

QString OffsetTables::numberFor(int v)
{
    // Example: v = 0 gives "10", v = 10 gives "0" and v = 20 gives "-10"; v is clamped first, so v
    // = 30 also gives "-10".
    return QString::number(Middle - clamped(v));
}

std::optional<int> OffsetTables::valueFor(const QString &number)
{
    // Compares the text with each of the 21 numbers that numberFor writes, so "+5", "05" or " 5"
    // match none and give nullopt.
    for (int v = Lowest; v <= Highest; ++v) {
        if (number == numberFor(v))
            return v;
    }
    return std::nullopt;
}

namespace BookletFrame {

std::optional<QSize> sizeForScreenWidth(int pixels)
{
    // Thresholds run from the widest down and the first match wins, so 1366 pixels fall through to
    // the 1280 case and get 18400 by 13100 twips.
    if (pixels >= 1600)
        return QSize(24000, 17500);
    if (pixels >= 1400)
        return QSize(21000, 15250);
    if (pixels >= 1280)
        return QSize(18400, 13100);
    if (pixels >= 1024)
        return QSize(15400, 11100);
    // Screens of 1023 pixels and narrower get no size at all.
    return std::nullopt;
}

} // namespace BookletFrame
