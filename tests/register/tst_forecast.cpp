// The money over time, to the cent: the register and cleared balances day
// by day with their lowest point, the days ahead from the recurring lines
// with the first one under the floor, and spending per month.
#include "register/logic/forecast.h"

#include <QTest>

using namespace Forecast;

namespace {

// Checks the forecast functions with fixed dates and whole cents. balances() turns ledger lines
// into one point per day for the whole book and for cleared lines alone, and finds the lowest
// point of each. outlook() runs the ledger and the recurring rules forward from a fixed today
// across a 90-day window and finds the first day under a floor. sentence() puts that outlook into
// words with the locale's numbers and dates, and spending() sums payments per description and per
// month. The helpers build lines, monthly rules and a printable form of points, so each case reads
// as plain data.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Every amount in these tests is a whole number of cents, so 250000 is 2500.00.
Cents cents(qint64 c)
{
    return Cents::fromCents(c);
}

// A negative amount lowers the balance and a positive one raises it; lines are uncleared unless
// told otherwise.
LedgerLine line(const char *date, const char *description, qint64 amount, bool cleared = false)
{
    return {day(date), QString::fromLatin1(description), cents(amount), cleared};
}

// The sign of amount picks the kind of rule: rent of 1200.00 is written -120000 and stored as
// 120000 with deposit false, and a zero amount also counts as a payment.
Recurring::Rule monthly(const char *description, qint64 amount, const char *first, int dayOfMonth)
{
    Recurring::Rule rule;
    rule.description = QString::fromLatin1(description);
    rule.amount = cents(amount < 0 ? -amount : amount);
    rule.deposit = amount > 0;
    rule.firstDate = day(first);
    rule.day = dayOfMonth;
    return rule;
}

// "2027-01-05 100.00 Rent" per point.
QStringList shown(const QList<Point> &points)
{
    QStringList out;
    // The label is the point's after text, the last line applied that day, which is how the cases
    // tell which line a point ends on.
    for (const Point &p : points)
        out << p.date.toString(Qt::ISODate) + u' ' + p.balance.toString() + u' ' + p.after;
    return out;
}

// A fixed today: with February's 28 days, 2027-02-15 plus the 90 days of the outlook is
// 2027-05-16, the until that every outlook case checks.
const QDate Today(2027, 2, 15);

} // namespace

class ForecastTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void balancesDayByDay();
    void firstDayUnderTheFloor_data();
    void firstDayUnderTheFloor();
    void theSentenceInTheUsersLocale_data();
    void theSentenceInTheUsersLocale();
    void spendingPerMonth();
    void theTenLargestAndTheRest();
};

void ForecastTest::balancesDayByDay()
{
    // 0.10 + 0.20 as cents, not as doubles; two lines of one day are one
    // point; an undated line is left out.
    const QList<LedgerLine> lines{
        line("2027-01-05", "Gas", -10, true),
        line("2027-01-05", "Bus", -20),
        line("2027-01-02", "Salary", 250000, true),
        line("2027-01-20", "Rent", -120000),
        {QDate(), QStringLiteral("undated"), cents(-999), true},
        line("2027-01-31", "Refund", 30, true),
    };
    // From 100.00 the salary gives 2600.00, and the two payments of the 5th give 2599.70, named
    // after Bus, the last of them. Rent then gives 1399.70 and the refund 1400.00. The cleared
    // series skips Bus and Rent, giving 2599.90 and 2600.20. Counted, the undated -9.99 would
    // lower every later point.
    const Balances b = balances(cents(10000), lines);
    QCOMPARE(shown(b.book.points),
             (QStringList{"2027-01-02 2600.00 Salary", "2027-01-05 2599.70 Bus", "2027-01-20 1399.70 Rent",
                          "2027-01-31 1400.00 Refund"}));
    QCOMPARE(shown(b.cleared.points),
             (QStringList{"2027-01-02 2600.00 Salary", "2027-01-05 2599.90 Gas", "2027-01-31 2600.20 Refund"}));
    // 1399.70 on the 20th is the book's lowest point, and 2599.90 is the cleared one.
    QCOMPARE(b.book.lowest->date, day("2027-01-20"));
    QCOMPARE(b.book.lowest->balance, cents(139970));
    QCOMPARE(b.cleared.lowest->balance, cents(259990));
    // With no lines there are no points, so there is no lowest either, whatever the opening
    // balance.
    QVERIFY(!balances(cents(5), {}).book.lowest);

    // Deposits before payments on one day; of equal lowest points, the first.
    const Balances same = balances(Cents(),
                                   {line("2027-03-01", "Rent", -500), line("2027-03-01", "Pay", 500),
                                    line("2027-03-02", "Lunch", -500), line("2027-03-03", "Pay", 500),
                                    line("2027-03-04", "Lunch", -500)});
    // Pay then Rent leaves 0.00 on the 1st, named after Rent. The balance then runs -5.00, 0.00
    // and -5.00, so the lowest is the 2nd, not the 4th.
    QCOMPARE(shown(same.book.points).first(), QStringLiteral("2027-03-01 0.00 Rent"));
    QCOMPARE(same.book.lowest->date, day("2027-03-02"));
}

void ForecastTest::firstDayUnderTheFloor_data()
{
    QTest::addColumn<QList<LedgerLine>>("lines");
    QTest::addColumn<QList<Recurring::Rule>>("rules");
    QTest::addColumn<qint64>("floor");
    QTest::addColumn<QDate>("below");
    QTest::addColumn<QString>("after");
    // balanceThen is in cents and is read only when below is a valid date.
    QTest::addColumn<qint64>("balanceThen");

    // 1000.00 on 1 February, on top of the zero opening balance the test passes in.
    const QList<LedgerLine> salaryOnly{line("2027-02-01", "Salary", 100000)};
    Recurring::Rule rent = monthly("Rent", -120000, "2027-01-01", 3);
    // Rent is posted through February, so its next due day is 3 March: 1000.00 - 1200.00 gives
    // -200.00.
    rent.doneThrough = day("2027-02-03");
    Recurring::Rule rentOnce = rent; // March alone
    // Ending on 31 March keeps only the March rent in the 90 days.
    rentOnce.end = Recurring::End::OnDate;
    rentOnce.endDate = day("2027-03-31");
    Recurring::Rule pay = monthly("Salary", 100000, "2027-01-01", 1);
    // Paid through 1 February, 1000.00 arrives on each 1st from March, ahead of each rent. The
    // balance runs 2000.00, 800.00, 1800.00, 600.00, 1600.00 and 400.00, never under zero.
    pay.doneThrough = day("2027-02-01");
    Recurring::Rule sameDayPay = monthly("Salary", 100000, "2027-01-01", 3);
    // Due on the same day as rent, 1000.00 + 1000.00 - 1200.00 ends 3 March at 800.00; the day is
    // judged by where it ends.
    sameDayPay.doneThrough = day("2027-02-03");
    Recurring::Rule overdue = monthly("Insurance", -160000, "2027-01-01", 10);
    overdue.doneThrough = day("2027-01-10"); // February's is due and not posted

    // clang-format off
    QTest::newRow("rent in March")
        << salaryOnly << QList<Recurring::Rule>{rent} << qint64(0)
        << day("2027-03-03") << "Rent" << qint64(-20000);
    QTest::newRow("the salary first: no day under")
        << salaryOnly << QList<Recurring::Rule>{rent, pay} << qint64(0) << QDate() << QString() << qint64(0);
    QTest::newRow("salary and rent on one day: the day ends above")
        << salaryOnly << QList<Recurring::Rule>{rent, sameDayPay} << qint64(0) << QDate() << QString() << qint64(0);
    // 1300.00 - 1200.00 is 100.00, equal to the floor of 100.00: only a balance strictly below the
    // floor counts.
    QTest::newRow("a higher floor, reached exactly: not under")
        << QList<LedgerLine>{line("2027-02-01", "Salary", 130000)} << QList<Recurring::Rule>{rentOnce} << qint64(10000)
        << QDate() << QString() << qint64(0);
    // 1299.99 - 1200.00 is 99.99, one cent under.
    QTest::newRow("a higher floor, a cent under")
        << QList<LedgerLine>{line("2027-02-01", "Salary", 129999)} << QList<Recurring::Rule>{rentOnce} << qint64(10000)
        << day("2027-03-03") << "Rent" << qint64(9999);
    // 10.00 - 50.00 gave -40.00 on the 10th, and lunch took it to -50.00. The point falls on today
    // with today's balance and is named after the repair that first crossed the floor.
    QTest::newRow("under already: today, after the line that took it there")
        << QList<LedgerLine>{line("2027-02-01", "Salary", 1000), line("2027-02-10", "Car repair", -5000),
                           line("2027-02-12", "Lunch", -1000)}
        << QList<Recurring::Rule>{} << qint64(0) << Today << "Car repair" << qint64(-5000);
    // February's 1600.00 was due on the 10th; since it is not posted, it falls on today: 1000.00 -
    // 1600.00 = -600.00.
    QTest::newRow("a line due and not posted counts today")
        << salaryOnly << QList<Recurring::Rule>{overdue} << qint64(0) << Today << "Insurance" << qint64(-60000);
    // A line dated ahead counts on its own day: 10.00 - 20.00 = -10.00 on 1 April.
    QTest::newRow("a line already written for later")
        << QList<LedgerLine>{line("2027-02-01", "Salary", 1000), line("2027-04-01", "Holiday", -2000)}
        << QList<Recurring::Rule>{} << qint64(0) << day("2027-04-01") << "Holiday" << qint64(-1000);
    // 2027-05-17 is day 91 after today.
    QTest::newRow("beyond 90 days: not looked at")
        << QList<LedgerLine>{line("2027-02-01", "Salary", 1000), line("2027-05-17", "Holiday", -2000)}
        << QList<Recurring::Rule>{} << qint64(0) << QDate() << QString() << qint64(0);
    QTest::newRow("the 90th day is")
        << QList<LedgerLine>{line("2027-02-01", "Salary", 1000), line("2027-05-16", "Holiday", -2000)}
        << QList<Recurring::Rule>{} << qint64(0) << day("2027-05-16") << "Holiday" << qint64(-1000);
    // No lines and a zero opening balance against a floor of one cent: under on today, with no
    // line to name.
    QTest::newRow("an opening balance under the floor")
        << QList<LedgerLine>{} << QList<Recurring::Rule>{} << qint64(1) << Today << QString() << qint64(0);
    // clang-format on
}

void ForecastTest::firstDayUnderTheFloor()
{
    QFETCH(QList<LedgerLine>, lines);
    QFETCH(QList<Recurring::Rule>, rules);
    QFETCH(qint64, floor);
    QFETCH(QDate, below);
    QFETCH(QString, after);
    QFETCH(qint64, balanceThen);
    // Every case starts from a zero opening balance, so the balances are the sums of the lines.
    const Outlook o = outlook(Cents(), lines, rules, Today, cents(floor));
    QCOMPARE(o.from, Today);
    QCOMPARE(o.until, day("2027-05-16"));
    // The series starts on today even when no line falls on it.
    QCOMPARE(o.series.points.first().date, Today);
    QCOMPARE(o.below.has_value(), below.isValid());
    if (o.below) {
        QCOMPARE(o.below->date, below);
        QCOMPARE(o.below->after, after);
        QCOMPARE(o.below->balance, cents(balanceThen));
    }
}

void ForecastTest::theSentenceInTheUsersLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("floor");
    QTest::addColumn<bool>("falls");
    QTest::addColumn<QString>("sentence");
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only the amount and the date follow the locale; the words stay as written.
    QTest::newRow("en_GB") << british << qint64(0) << true
                           << "The balance falls below 0.00 on 3 March 2027, after Rent.";
    QTest::newRow("en_US") << american << qint64(0) << true
                           << "The balance falls below 0.00 on March 3, 2027, after Rent.";
    // German groups digits with a dot, splits off the cents with a comma and writes the day with a
    // trailing point.
    QTest::newRow("de_DE") << german << qint64(-150050) << true
                           << QString::fromUtf8("The balance falls below -1.500,50 on 3. März 2027, after Rent.");
    QTest::newRow("stays above") << british << qint64(0) << false
                                 << "The balance stays above 0.00 for the next 90 days.";
    // French groups digits with a narrow no-break space.
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << qint64(123456) << true
                           << QString::fromUtf8("The balance falls below 1\u202F234,56 on 3 mars 2027, after Rent.");
    QTest::newRow("stays above, de_DE") << german << qint64(123456) << false
                                        << "The balance stays above 1.234,56 for the next 90 days.";
}

void ForecastTest::theSentenceInTheUsersLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, floor);
    QFETCH(bool, falls);
    QFETCH(QString, sentence);
    // The outlook is built by hand, so sentence() is tested apart from outlook(); below is set,
    // one cent under the floor, only for rows where the balance falls.
    Outlook o;
    o.from = Today;
    // Days is the length of the window, the 90 in the stays-above sentence.
    o.until = Today.addDays(Days);
    o.floor = cents(floor);
    if (falls)
        o.below = Point{day("2027-03-03"), cents(floor - 1), QStringLiteral("Rent")};
    QCOMPARE(Forecast::sentence(o, locale), sentence);
}

void ForecastTest::spendingPerMonth()
{
    // January to April, March without a line; deposits left out; "rent" and
    // " Rent" are one.
    const QList<LedgerLine> lines{
        line("2027-01-03", "Rent", -120000),
        line("2027-01-10", "Food", -3333),
        line("2027-01-15", "Salary", 250000),
        line("2027-02-03", "rent ", -120000),
        line("2027-02-11", "Food", -1),
        line("2027-02-12", "Food", -2),
        line("2027-04-03", " Rent", -120001),
        line("2027-04-20", "", -500),
        {QDate(), QStringLiteral("Food"), cents(-7)},
    };
    // Rent is 1200.00, 1200.00, nothing in March and 1200.01, so 3600.01 over four months. Food is
    // 33.33 + 0.01 + 0.02 = 33.36, or 8.34 a month, without the undated 0.07. The salary is a
    // deposit and is left out.
    const Spending s = spending(lines);
    QCOMPARE(s.months, (QList<QDate>{day("2027-01-01"), day("2027-02-01"), day("2027-03-01"), day("2027-04-01")}));
    QCOMPARE(s.rows.size(), 3);
    // The first spelling seen, trimmed, names the row.
    QCOMPARE(s.rows[0].description, QStringLiteral("Rent"));
    QCOMPARE(s.rows[0].perMonth, (QList<Cents>{cents(120000), cents(120000), Cents(), cents(120001)}));
    QCOMPARE(s.rows[0].total, cents(360001));
    QCOMPARE(s.rows[0].average, cents(90000)); // 900.0025
    QCOMPARE(s.rows[1].description, QStringLiteral("Food"));
    QCOMPARE(s.rows[1].total, cents(3336));
    QCOMPARE(s.rows[1].average, cents(834));
    // A line without a description goes to "Other".
    QVERIFY(s.rows[2].other);
    QCOMPARE(s.rows[2].description, QStringLiteral("Other"));
    QCOMPARE(s.rows[2].perMonth, (QList<Cents>{Cents(), Cents(), Cents(), cents(500)}));
    // 5.00 in April alone, spread over the four months, gives 1.25.
    QCOMPARE(s.rows[2].average, cents(125));

    // Months given: lines outside them are left out, every month is listed.
    const Spending feb = spending(lines, 10, day("2027-02-14"), day("2027-03-01"));
    QCOMPARE(feb.months, (QList<QDate>{day("2027-02-01"), day("2027-03-01")}));
    // Within February the rent is first spelled "rent ", shown trimmed.
    QCOMPARE(feb.rows[0].description, QStringLiteral("rent"));
    // 1200.00 over February and March gives 600.00 a month.
    QCOMPARE(feb.rows[0].average, cents(60000));
    QCOMPARE(feb.rows[1].average, cents(2)); // 0.03 over two months: 0.015, half away from zero
    // Only a deposit: no rows at all.
    QVERIFY(spending({line("2027-01-15", "Salary", 250000)}).rows.isEmpty());
}

void ForecastTest::theTenLargestAndTheRest()
{
    // Twelve descriptions, one line each in one month, 1.00 to 12.00.
    QList<LedgerLine> lines;
    for (int n = 1; n <= 12; ++n)
        lines << LedgerLine{day("2027-05-02"), QStringLiteral("Payee %1").arg(n, 2, 10, QLatin1Char('0')),
                            cents(-100 * n), false};
    lines << line("2027-05-03", "Payee 03", -50); // 3.50: above 3.00, below 4.00
    // With the default count, ten descriptions are kept, and Payee 01 and 02 go to Other.
    const Spending s = spending(lines);
    QCOMPARE(s.rows.size(), 11);
    QStringList names;
    for (const Spending::Row &row : s.rows)
        names << row.description;
    // Largest total first, with Other last.
    QCOMPARE(names,
             (QStringList{"Payee 12", "Payee 11", "Payee 10", "Payee 09", "Payee 08", "Payee 07", "Payee 06",
                          "Payee 05", "Payee 04", "Payee 03", "Other"}));
    QCOMPARE(s.rows.last().total, cents(300)); // 1.00 + 2.00
    // Payee 03's two lines add up to 3.50, which places it above 3.00 and below 4.00.
    QCOMPARE(s.rows[9].total, cents(350));
    // Equal totals: by name.
    const Spending tie = spending(
        {line("2027-05-02", "b", -100), line("2027-05-02", "A", -100), line("2027-05-02", "c", -100)}, 2);
    QCOMPARE(tie.rows[0].description, QStringLiteral("A"));
    QCOMPARE(tie.rows[1].description, QStringLiteral("b"));
    QCOMPARE(tie.rows[2].total, cents(100));
}

// Runs without a window system, since no widget is shown here.
QTEST_GUILESS_MAIN(ForecastTest)
#include "tst_forecast.moc"
