/*
 * Checks the month arithmetic behind the calendar: a month's grid layout, the weekday and length
 * of every month in the supported years checked against QDate, the padded day texts, the English
 * title, and how a month outside the range is clamped. Weekdays run from 1 for Sunday to 7 for
 * Saturday, and grid cells are counted from 0. No window is involved, so the test runs under
 * QTEST_GUILESS_MAIN.
 */
#include "tools/logic/calendarmonth.h"

#include <QDate>
#include <QLocale>
#include <QTest>

using CalendarMonth::YearMonth;

// Lets YearMonth be used as a QTest data column.
Q_DECLARE_METATYPE(YearMonth)

class CalendarMonthTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutOfMonths_data();
    void layoutOfMonths();
    void agreesWithTheGregorianCalendar();
    void dayTexts_data();
    void dayTexts();
    void titleIsEnglishInAnyLocale();
    void todayOutsideTheRange_data();
    void todayOutsideTheRange();
};

void CalendarMonthTest::layoutOfMonths_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("rows");
    // September 2024 starts on Sunday and fills cells 0 to 29, which takes 5 rows of 7. March 2024
    // starts on Friday (cell 5), so day 31 lands in cell 35 and needs a sixth row. February 2015
    // fills exactly 4 rows.
    QTest::newRow("starts on Sunday") << 2024 << 9 << 1 << 30 << 5;
    QTest::newRow("31 days from Friday") << 2024 << 3 << 6 << 31 << 6;
    QTest::newRow("31 days from Saturday") << 2025 << 3 << 7 << 31 << 6;
    QTest::newRow("February 2015, four rows") << 2015 << 2 << 1 << 28 << 4;
    QTest::newRow("1900 is no leap year") << 1900 << 2 << 5 << 28 << 5;
    QTest::newRow("2000 is a leap year") << 2000 << 2 << 3 << 29 << 5;
    QTest::newRow("2024 is a leap year") << 2024 << 2 << 5 << 29 << 5;
    QTest::newRow("2100 is no leap year") << 2100 << 2 << 2 << 28 << 5;
    QTest::newRow("first month") << 1899 << 1 << 1 << 31 << 5;
    QTest::newRow("last month") << 2101 << 12 << 5 << 31 << 5;
}

void CalendarMonthTest::layoutOfMonths()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstWeekday);
    QFETCH(int, days);
    QFETCH(int, rows);

    const CalendarMonth::Layout layout = CalendarMonth::layout(year, month);
    QCOMPARE(layout.firstWeekday, firstWeekday);
    QCOMPARE(layout.days, days);
    QCOMPARE(layout.rowsUsed(), rows);

    // Day 1 sits in its weekday's column of the first row, the days follow
    // one cell after another, and every other cell stays empty.
    const int first = firstWeekday - 1;
    for (int cell = 0; cell < CalendarMonth::CellCount; ++cell) {
        const int expected = cell >= first && cell < first + days ? cell - first + 1 : 0;
        QCOMPARE(layout.dayAt[std::size_t(cell)], expected);
    }
    QCOMPARE(layout.cellOf(1), first);
    QCOMPARE(layout.cellOf(days), first + days - 1);
    // cellOf gives -1 for any day outside 1 to days.
    QCOMPARE(layout.cellOf(days + 1), -1);
    QCOMPARE(layout.cellOf(0), -1);
}

void CalendarMonthTest::agreesWithTheGregorianCalendar()
{
    for (int year = CalendarMonth::FirstYear; year <= CalendarMonth::LastYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            const QByteArray where = first.toString(Qt::ISODate).toLatin1();
            // QDate counts Monday as 1 through Sunday as 7, so % 7 + 1 maps Sunday to 1 and Monday
            // to 2. The ISO date names the failing month.
            QVERIFY2(CalendarMonth::firstWeekday(year, month) == first.dayOfWeek() % 7 + 1, where.constData());
            QVERIFY2(CalendarMonth::daysInMonth(year, month) == first.daysInMonth(), where.constData());
        }
    }
}

void CalendarMonthTest::dayTexts_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    // Day texts are right-aligned to three characters: 5 becomes "  5" and 10 becomes " 10".
    QTest::newRow("one digit") << 5 << "  5";
    QTest::newRow("last one-digit day") << 9 << "  9";
    QTest::newRow("first two-digit day") << 10 << " 10";
    QTest::newRow("two digits") << 31 << " 31";
}

void CalendarMonthTest::dayTexts()
{
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(CalendarMonth::dayText(day), text);
}

void CalendarMonthTest::titleIsEnglishInAnyLocale()
{
    const QLocale saved;
    // The default locale is restored before the comparisons, so a failing QCOMPARE cannot leave
    // German set for later tests. The title has two spaces before the year.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString march = CalendarMonth::title({2024, 3});
    const QString september = CalendarMonth::title({1899, 9});
    QLocale::setDefault(saved);
    QCOMPARE(march, QStringLiteral("March  2024"));
    QCOMPARE(september, QStringLiteral("September  1899"));
}

void CalendarMonthTest::todayOutsideTheRange_data()
{
    QTest::addColumn<YearMonth>("today");
    QTest::addColumn<YearMonth>("shown");
    // The rows expect a month before the range to clamp to January 1899, one after it to December
    // 2101, and one inside it to stay unchanged.
    QTest::newRow("before") << YearMonth{1850, 7} << YearMonth{1899, 1};
    QTest::newRow("inside") << YearMonth{1999, 7} << YearMonth{1999, 7};
    QTest::newRow("after") << YearMonth{2150, 3} << YearMonth{2101, 12};
}

void CalendarMonthTest::todayOutsideTheRange()
{
    QFETCH(YearMonth, today);
    QFETCH(YearMonth, shown);
    QVERIFY(CalendarMonth::clamped(today) == shown);
}

QTEST_GUILESS_MAIN(CalendarMonthTest)
#include "tst_calendarmonth.moc"
