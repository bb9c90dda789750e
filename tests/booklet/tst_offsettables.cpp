// The calibration steps of the booklet sheets, row by row against the
// measured tables, and the offset numbers that name them.
#include "booklet/logic/offsettables.h"
#include "support/booklettables.h"

#include <QObject>
#include <QTest>

using S = OffsetTables::Sheet;

namespace {

// Chooses which table function a row is checked against: applyRow for Apply, restoreRow for
// Restore.
enum Step { Apply, Restore };

// One measured table row per sheet, step and v. For the shaded sheet the apply and restore rows
// differ only in testBox. For the unshaded sheet bottomLine already differs at v=10 (11875 against
// 11910), and most fields differ from v=11 on. That is why both functions are checked at every v.
struct Expected {
    S sheet;
    Step step;
    // Index from 0 to 20; the offset number is 10 minus v, so v=0 gives "10", v=10 gives "0" and
    // v=20 gives "-10".
    int v;
    // A UTF-16 literal, so QString::fromUtf16 in rows() takes it as is, for example u"-3".
    const char16_t *number;
    // Rises by 50 most steps, but not evenly: shaded apply goes from 3705 at v=9 to 3750 at v=10
    // and then 3885 at v=11.
    int pageTop;
    // The six values are not always equal (at v=15 the first and fourth are 8165, the rest 8155),
    // so each is compared on its own.
    std::array<int, 6> staples; // Picture6 ... Picture11
    // All five are compared exactly; the unshaded foldLabel runs 20 above the shaded one in the
    // apply rows, for example 7250 against 7230 at v=0.
    int upperSideMarks, lowerSideMarks, foldLabel, foldLine, bottomLine;
    int testBox; // -1: the step leaves the test box alone
};

// clang-format off
const Expected Rows[] = {
    {S::Shaded, Apply,    0, u"10", 3255, {7305, 7305, 7305, 7305, 7305, 7305}, 2880, 11490, 7230, 7330, 11410, 3370},
    {S::Shaded, Apply,    1, u"9",  3305, {7355, 7355, 7355, 7355, 7355, 7355}, 2980, 11540, 7280, 7380, 11460, 3420},
    {S::Shaded, Apply,    2, u"8",  3355, {7405, 7405, 7405, 7405, 7405, 7405}, 3030, 11590, 7330, 7440, 11520, 3470},
    {S::Shaded, Apply,    3, u"7",  3405, {7455, 7455, 7455, 7455, 7455, 7455}, 3080, 11640, 7380, 7480, 11560, 3520},
    {S::Shaded, Apply,    4, u"6",  3455, {7505, 7505, 7505, 7505, 7505, 7505}, 3130, 11690, 7430, 7530, 11610, 3570},
    {S::Shaded, Apply,    5, u"5",  3505, {7555, 7555, 7555, 7555, 7555, 7555}, 3180, 11745, 7480, 7590, 11650, 3620},
    {S::Shaded, Apply,    6, u"4",  3555, {7605, 7605, 7605, 7605, 7605, 7605}, 3230, 11790, 7530, 7630, 11710, 3670},
    {S::Shaded, Apply,    7, u"3",  3605, {7655, 7655, 7655, 7655, 7655, 7655}, 3280, 11840, 7580, 7680, 11760, 3720},
    {S::Shaded, Apply,    8, u"2",  3655, {7705, 7705, 7705, 7705, 7705, 7705}, 3320, 11890, 7630, 7740, 11820, 3770},
    {S::Shaded, Apply,    9, u"1",  3705, {7755, 7755, 7755, 7755, 7755, 7755}, 3370, 11945, 7680, 7780, 11860, 3820},
    {S::Shaded, Apply,   10, u"0",  3750, {7805, 7805, 7805, 7805, 7805, 7805}, 3420, 11995, 7730, 7830, 11910, 3870},
    {S::Shaded, Apply,   11, u"-1", 3885, {7925, 7925, 7925, 7925, 7925, 7925}, 3550, 12100, 7840, 7970, 12050, 3920},
    {S::Shaded, Apply,   12, u"-2", 3935, {7975, 7975, 7975, 7975, 7975, 7975}, 3600, 12160, 7890, 8010, 12090, 3970},
    {S::Shaded, Apply,   13, u"-3", 4005, {8035, 8035, 8035, 8035, 8035, 8035}, 3650, 12250, 7940, 8090, 12160, 4020},
    {S::Shaded, Apply,   14, u"-4", 4055, {8100, 8100, 8100, 8100, 8100, 8100}, 3700, 12310, 7990, 8130, 12210, 4070},
    {S::Shaded, Apply,   15, u"-5", 4105, {8165, 8155, 8155, 8165, 8155, 8155}, 3750, 12350, 8040, 8190, 12240, 4120},
    {S::Shaded, Apply,   16, u"-6", 4155, {8205, 8205, 8205, 8205, 8205, 8205}, 3800, 12400, 8090, 8240, 12320, 4170},
    {S::Shaded, Apply,   17, u"-7", 4205, {8255, 8255, 8255, 8255, 8255, 8255}, 3850, 12460, 8140, 8280, 12360, 4220},
    {S::Shaded, Apply,   18, u"-8", 4255, {8305, 8305, 8305, 8305, 8305, 8305}, 3900, 12510, 8190, 8340, 12420, 4270},
    {S::Shaded, Apply,   19, u"-9", 4305, {8355, 8355, 8355, 8355, 8355, 8355}, 3950, 12580, 8240, 8390, 12470, 4320},
    {S::Shaded, Apply,   20, u"-10", 4355, {8405, 8405, 8405, 8405, 8405, 8405}, 4000, 12650, 8290, 8430, 12520, 4370},
    {S::Shaded, Restore,  0, u"10", 3255, {7305, 7305, 7305, 7305, 7305, 7305}, 2880, 11490, 7230, 7330, 11410, -1},
    {S::Shaded, Restore,  1, u"9",  3305, {7355, 7355, 7355, 7355, 7355, 7355}, 2980, 11540, 7280, 7380, 11460, -1},
    {S::Shaded, Restore,  2, u"8",  3355, {7405, 7405, 7405, 7405, 7405, 7405}, 3030, 11590, 7330, 7440, 11520, -1},
    {S::Shaded, Restore,  3, u"7",  3405, {7455, 7455, 7455, 7455, 7455, 7455}, 3080, 11640, 7380, 7480, 11560, -1},
    {S::Shaded, Restore,  4, u"6",  3455, {7505, 7505, 7505, 7505, 7505, 7505}, 3130, 11690, 7430, 7530, 11610, -1},
    {S::Shaded, Restore,  5, u"5",  3505, {7555, 7555, 7555, 7555, 7555, 7555}, 3180, 11745, 7480, 7590, 11650, -1},
    {S::Shaded, Restore,  6, u"4",  3555, {7605, 7605, 7605, 7605, 7605, 7605}, 3230, 11790, 7530, 7630, 11710, -1},
    {S::Shaded, Restore,  7, u"3",  3605, {7655, 7655, 7655, 7655, 7655, 7655}, 3280, 11840, 7580, 7680, 11760, -1},
    {S::Shaded, Restore,  8, u"2",  3655, {7705, 7705, 7705, 7705, 7705, 7705}, 3320, 11890, 7630, 7740, 11820, -1},
    {S::Shaded, Restore,  9, u"1",  3705, {7755, 7755, 7755, 7755, 7755, 7755}, 3370, 11945, 7680, 7780, 11860, -1},
    {S::Shaded, Restore, 10, u"0",  3750, {7805, 7805, 7805, 7805, 7805, 7805}, 3420, 11995, 7730, 7830, 11910, -1},
    {S::Shaded, Restore, 11, u"-1", 3885, {7925, 7925, 7925, 7925, 7925, 7925}, 3550, 12100, 7840, 7970, 12050, -1},
    {S::Shaded, Restore, 12, u"-2", 3935, {7975, 7975, 7975, 7975, 7975, 7975}, 3600, 12160, 7890, 8010, 12090, -1},
    {S::Shaded, Restore, 13, u"-3", 4005, {8035, 8035, 8035, 8035, 8035, 8035}, 3650, 12250, 7940, 8090, 12160, -1},
    {S::Shaded, Restore, 14, u"-4", 4055, {8100, 8100, 8100, 8100, 8100, 8100}, 3700, 12310, 7990, 8130, 12210, -1},
    {S::Shaded, Restore, 15, u"-5", 4105, {8165, 8155, 8155, 8165, 8155, 8155}, 3750, 12350, 8040, 8190, 12240, -1},
    {S::Shaded, Restore, 16, u"-6", 4155, {8205, 8205, 8205, 8205, 8205, 8205}, 3800, 12400, 8090, 8240, 12320, -1},
    {S::Shaded, Restore, 17, u"-7", 4205, {8255, 8255, 8255, 8255, 8255, 8255}, 3850, 12460, 8140, 8280, 12360, -1},
    {S::Shaded, Restore, 18, u"-8", 4255, {8305, 8305, 8305, 8305, 8305, 8305}, 3900, 12510, 8190, 8340, 12420, -1},
    {S::Shaded, Restore, 19, u"-9", 4305, {8355, 8355, 8355, 8355, 8355, 8355}, 3950, 12580, 8240, 8390, 12470, -1},
    {S::Shaded, Restore, 20, u"-10", 4355, {8405, 8405, 8405, 8405, 8405, 8405}, 4000, 12650, 8290, 8430, 12520, -1},
    {S::Unshaded, Apply,    0, u"10", 3255, {7305, 7305, 7305, 7305, 7305, 7305}, 2880, 11490, 7250, 7330, 11410, 3265},
    {S::Unshaded, Apply,    1, u"9",  3305, {7355, 7355, 7355, 7355, 7355, 7355}, 2980, 11540, 7300, 7380, 11460, 3315},
    {S::Unshaded, Apply,    2, u"8",  3355, {7405, 7405, 7405, 7405, 7405, 7405}, 3030, 11590, 7350, 7440, 11520, 3375},
    {S::Unshaded, Apply,    3, u"7",  3405, {7455, 7455, 7455, 7455, 7455, 7455}, 3080, 11640, 7400, 7480, 11560, 3415},
    {S::Unshaded, Apply,    4, u"6",  3455, {7505, 7505, 7505, 7505, 7505, 7505}, 3130, 11690, 7450, 7530, 11610, 3465},
    {S::Unshaded, Apply,    5, u"5",  3505, {7555, 7555, 7555, 7555, 7555, 7555}, 3180, 11745, 7500, 7590, 11670, 3525},
    {S::Unshaded, Apply,    6, u"4",  3555, {7605, 7605, 7605, 7605, 7605, 7605}, 3230, 11790, 7550, 7630, 11710, 3565},
    {S::Unshaded, Apply,    7, u"3",  3605, {7655, 7655, 7655, 7655, 7655, 7655}, 3280, 11840, 7600, 7680, 11760, 3615},
    {S::Unshaded, Apply,    8, u"2",  3655, {7705, 7705, 7705, 7705, 7705, 7705}, 3320, 11890, 7650, 7740, 11820, 3675},
    {S::Unshaded, Apply,    9, u"1",  3705, {7755, 7755, 7755, 7755, 7755, 7755}, 3370, 11945, 7700, 7780, 11860, 3715},
    {S::Unshaded, Apply,   10, u"0",  3750, {7805, 7805, 7805, 7805, 7805, 7805}, 3420, 11995, 7750, 7830, 11875, 3765},
    {S::Unshaded, Apply,   11, u"-1", 3885, {7925, 7925, 7925, 7925, 7925, 7925}, 3550, 12100, 7870, 7970, 12050, 3900},
    {S::Unshaded, Apply,   12, u"-2", 3935, {7975, 7975, 7975, 7975, 7975, 7975}, 3600, 12160, 7920, 8010, 12090, 3950},
    {S::Unshaded, Apply,   13, u"-3", 4005, {8035, 8035, 8035, 8035, 8035, 8035}, 3650, 12250, 7970, 8090, 12160, 4020},
    {S::Unshaded, Apply,   14, u"-4", 4055, {8100, 8100, 8100, 8100, 8100, 8100}, 3700, 12310, 8020, 8130, 12210, 4070},
    {S::Unshaded, Apply,   15, u"-5", 4105, {8165, 8155, 8155, 8165, 8155, 8155}, 3750, 12350, 8070, 8190, 12270, 4120},
    {S::Unshaded, Apply,   16, u"-6", 4155, {8205, 8205, 8205, 8205, 8205, 8205}, 3800, 12400, 8120, 8240, 12320, 4170},
    {S::Unshaded, Apply,   17, u"-7", 4205, {8255, 8255, 8255, 8255, 8255, 8255}, 3850, 12460, 8170, 8280, 12360, 4220},
    {S::Unshaded, Apply,   18, u"-8", 4255, {8305, 8305, 8305, 8305, 8305, 8305}, 3900, 12510, 8220, 8340, 12420, 4270},
    {S::Unshaded, Apply,   19, u"-9", 4305, {8355, 8355, 8355, 8355, 8355, 8355}, 3950, 12580, 8270, 8390, 12470, 4320},
    {S::Unshaded, Apply,   20, u"-10", 4355, {8405, 8405, 8405, 8405, 8405, 8405}, 4000, 12650, 8320, 8430, 12510, 4370},
    {S::Unshaded, Restore,  0, u"10", 3255, {7305, 7305, 7305, 7305, 7305, 7305}, 2880, 11490, 7250, 7330, 11410, -1},
    {S::Unshaded, Restore,  1, u"9",  3305, {7355, 7355, 7355, 7355, 7355, 7355}, 2980, 11540, 7300, 7380, 11460, -1},
    {S::Unshaded, Restore,  2, u"8",  3355, {7405, 7405, 7405, 7405, 7405, 7405}, 3030, 11590, 7350, 7440, 11520, -1},
    {S::Unshaded, Restore,  3, u"7",  3405, {7455, 7455, 7455, 7455, 7455, 7455}, 3080, 11640, 7400, 7480, 11560, -1},
    {S::Unshaded, Restore,  4, u"6",  3455, {7505, 7505, 7505, 7505, 7505, 7505}, 3130, 11690, 7450, 7530, 11610, -1},
    {S::Unshaded, Restore,  5, u"5",  3505, {7555, 7555, 7555, 7555, 7555, 7555}, 3180, 11745, 7500, 7590, 11670, -1},
    {S::Unshaded, Restore,  6, u"4",  3555, {7605, 7605, 7605, 7605, 7605, 7605}, 3230, 11790, 7550, 7630, 11710, -1},
    {S::Unshaded, Restore,  7, u"3",  3605, {7655, 7655, 7655, 7655, 7655, 7655}, 3280, 11840, 7600, 7680, 11760, -1},
    {S::Unshaded, Restore,  8, u"2",  3655, {7705, 7705, 7705, 7705, 7705, 7705}, 3320, 11890, 7650, 7740, 11820, -1},
    {S::Unshaded, Restore,  9, u"1",  3705, {7755, 7755, 7755, 7755, 7755, 7755}, 3370, 11945, 7700, 7780, 11860, -1},
    {S::Unshaded, Restore, 10, u"0",  3750, {7805, 7805, 7805, 7805, 7805, 7805}, 3420, 11995, 7750, 7830, 11910, -1},
    {S::Unshaded, Restore, 11, u"-1", 3905, {7855, 7855, 7855, 7855, 7855, 7855}, 3570, 12060, 7800, 7880, 11940, -1},
    {S::Unshaded, Restore, 12, u"-2", 3955, {7905, 7905, 7905, 7905, 7905, 7905}, 3620, 12110, 7850, 7930, 12000, -1},
    {S::Unshaded, Restore, 13, u"-3", 4005, {7955, 7955, 7955, 7955, 7955, 7955}, 3670, 12160, 7900, 7980, 12050, -1},
    {S::Unshaded, Restore, 14, u"-4", 4055, {8005, 8005, 8005, 8005, 8005, 8005}, 3720, 12210, 7950, 8030, 12090, -1},
    {S::Unshaded, Restore, 15, u"-5", 4105, {8055, 8055, 8055, 8055, 8055, 8055}, 3770, 12260, 8000, 8080, 12150, -1},
    {S::Unshaded, Restore, 16, u"-6", 4155, {8105, 8105, 8105, 8105, 8105, 8105}, 3820, 12310, 8050, 8130, 12200, -1},
    {S::Unshaded, Restore, 17, u"-7", 4205, {8155, 8155, 8155, 8155, 8155, 8155}, 3870, 12360, 8100, 8180, 12240, -1},
    {S::Unshaded, Restore, 18, u"-8", 4255, {8205, 8205, 8205, 8205, 8205, 8205}, 3920, 12410, 8150, 8230, 12300, -1},
    {S::Unshaded, Restore, 19, u"-9", 4305, {8255, 8255, 8255, 8255, 8255, 8255}, 3970, 12460, 8200, 8280, 12350, -1},
    {S::Unshaded, Restore, 20, u"-10", 4355, {8305, 8305, 8305, 8305, 8305, 8305}, 4020, 12510, 8250, 8330, 12390, -1},
};
// clang-format on

} // namespace

class tst_OffsetTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void numbers_data();
    void numbers();
    void frameSize_data();
    void frameSize();
};

// Passes only the index into Rows, so Expected never has to be a registered test column type. Tags
// such as "shaded apply v=13" are unique because each sheet, step and v appears once. The four
// blocks of 21 rows give 84 runs.
void tst_OffsetTables::rows_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(Rows)); ++i) {
        const Expected &e = Rows[i];
        QTest::addRow("%s %s v=%d", e.sheet == S::Shaded ? "shaded" : "unshaded", e.step == Apply ? "apply" : "restore",
                      e.v)
            << i;
    }
}

// Each run also checks numberFor(v) against the row's text, so the number names are covered once
// per table entry.
void tst_OffsetTables::rows()
{
    QFETCH(int, index);
    const Expected &e = Rows[index];
    // The Step column alone decides which table function produces the row.
    const OffsetTables::Row row = e.step == Apply ? OffsetTables::applyRow(e.sheet, e.v)
                                                  : OffsetTables::restoreRow(e.sheet, e.v);
    QCOMPARE(OffsetTables::numberFor(e.v), QString::fromUtf16(e.number));
    QCOMPARE(row.pageTop, e.pageTop);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(row.staples[i], e.staples[i]);
    QCOMPARE(row.upperSideMarks, e.upperSideMarks);
    QCOMPARE(row.lowerSideMarks, e.lowerSideMarks);
    QCOMPARE(row.foldLabel, e.foldLabel);
    QCOMPARE(row.foldLine, e.foldLine);
    QCOMPARE(row.bottomLine, e.bottomLine);
    // testBox is optional, and value_or(-1) turns an empty one into -1, so restore rows require
    // that no test box position be given.
    QCOMPARE(row.testBox.value_or(-1), e.testBox);
}

// A value of -1 marks text that valueFor must reject. Only the exact forms numberFor writes are
// accepted, from "10" down to "-10".
void tst_OffsetTables::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: not an offset number
    QTest::newRow("highest") << "10" << 0;
    // "0" is the middle of the range and maps to v=10, not to v=0.
    QTest::newRow("middle") << "0" << 10;
    QTest::newRow("one below") << "-1" << 11;
    QTest::newRow("lowest") << "-10" << 20;
    QTest::newRow("plus sign") << "+5" << -1;
    QTest::newRow("leading zero") << "05" << -1;
    QTest::newRow("leading blank") << " 5" << -1;
    QTest::newRow("trailing blank") << "5 " << -1;
    QTest::newRow("empty") << "" << -1;
    // "-0" is refused, so zero has one spelling, and texts round-trip exactly in numbers().
    QTest::newRow("minus zero") << "-0" << -1;
    // Offsets stop at 10 and -10; one past either end is refused.
    QTest::newRow("beyond the top") << "11" << -1;
    QTest::newRow("beyond the bottom") << "-11" << -1;
    QTest::newRow("decimal") << "1.0" << -1;
    QTest::newRow("register cell") << "Balance" << -1;
}

// When valueFor accepts a text, numberFor must give back the same text. This makes the two
// functions inverses over every accepted number.
void tst_OffsetTables::numbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const std::optional<int> v = OffsetTables::valueFor(text);
    // -1 can stand for no value because accepted values lie in 0 to 20.
    QCOMPARE(v.value_or(-1), value);
    if (v)
        QCOMPARE(OffsetTables::numberFor(*v), text);
}

void tst_OffsetTables::frameSize_data()
{
    // The shared helper must add an int column "pixels" and a QSize column "frame", since
    // frameSize fetches exactly those.
    BookletTables::addScreenWidthRows();
}

void tst_OffsetTables::frameSize()
{
    QFETCH(int, pixels);
    QFETCH(QSize, frame);
    // A width with no frame size yields an empty optional, which compares as a null QSize, so rows
    // for such widths expect QSize().
    QCOMPARE(BookletFrame::sizeForScreenWidth(pixels).value_or(QSize()), frame);
}

// Only logic functions are called, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(tst_OffsetTables)
#include "tst_offsettables.moc"
