// Recurring lines: the dates a rule gives (month ends, weekends, its end),
// what is due after a gap, what was done kept per rule, and the book's file
// of them read strictly and never replaced unread.
#include "register/logic/recurring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Recurring;

// The metatype declarations let the three enums serve as QTest data columns and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(Recurring::Unit)
Q_DECLARE_METATYPE(Recurring::Weekend)
Q_DECLARE_METATYPE(Recurring::End)

namespace {

// Parses an ISO date such as "2027-01-31". A malformed text gives an invalid QDate.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// "2027-01-31 2027-02-28" as dates.
QList<QDate> days(const char *isoDates)
{
    QList<QDate> out;
    // Empty parts are skipped, so days("") gives an empty list. The rows use that to say that no
    // date is expected.
    for (const QString &part : QString::fromLatin1(isoDates).split(u' ', Qt::SkipEmptyParts))
        out << QDate::fromString(part, Qt::ISODate);
    return out;
}

// Builds a monthly rule. The amount is given in cents, so 120000 means 1200.00. Fields not set
// here keep the defaults of Rule, and the id is 0 unless one is given.
Rule monthly(const char *description, qint64 cents, const char *first, int dayOfMonth, int id = 0)
{
    Rule rule;
    rule.id = id;
    rule.description = QString::fromLatin1(description);
    rule.amount = Cents::fromCents(cents);
    rule.firstDate = day(first);
    rule.unit = Unit::Months;
    rule.day = dayOfMonth;
    return rule;
}

QList<QDate> datesOf(const QList<Occurrence> &list)
{
    QList<QDate> out;
    for (const Occurrence &o : list)
        out << o.date;
    return out;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // If the file cannot be opened, the result is an empty array, which a comparison with a file's
    // real bytes will catch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Tests the Recurring logic: the dates a rule gives, what is due on a given day, the done marks
// kept per rule, and how the rules file is read, written and refused.
class RecurringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void occurrences_data();
    void occurrences();
    void dueAfterAGapOfThreeMonths();
    void doneOutOfOrderAndTakenBack();
    void aFaultNamesWhatIsMissing();
    void keptAndReadBack();
    void aDamagedFileIsRefused_data();
    void aDamagedFileIsRefused();
    void aLinkedFile();
};

void RecurringTest::occurrences_data()
{
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("dayOfMonth");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<Weekend>("weekend");
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("endCount");
    QTest::addColumn<QDate>("endDate");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<QDate>>("expected");

    // Short local names keep each data row on as few lines as possible.
    const Unit M = Unit::Months, W = Unit::Weeks, D = Unit::Days;
    const Weekend keep = Weekend::Keep, before = Weekend::Before, after = Weekend::After;
    const End never = End::Never, count = End::AfterCount, on = End::OnDate;
    // clang-format off
    QTest::newRow("the 31st falls on each month's last day")
        << M << 1 << 31 << day("2027-01-31") << keep << never << 0 << QDate()
        << day("2027-01-01") << day("2027-05-31")
        << days("2027-01-31 2027-02-28 2027-03-31 2027-04-30 2027-05-31");
    // Day 30 becomes 29 in February 2028, a leap year, and is 30 again in March.
    QTest::newRow("February of a leap year")
        << M << 1 << 30 << day("2028-01-30") << keep << never << 0 << QDate()
        << day("2028-01-01") << day("2028-03-31") << days("2028-01-30 2028-02-29 2028-03-30");
    QTest::newRow("the last day")
        << M << 1 << LastDay << day("2027-01-15") << keep << never << 0 << QDate()
        << day("2027-01-01") << day("2027-04-30") << days("2027-01-31 2027-02-28 2027-03-31 2027-04-30");
    // The first date is 20 January, after the 5th, so the first occurrence is 5 February.
    QTest::newRow("a day before the first date starts next month")
        << M << 1 << 5 << day("2027-01-20") << keep << never << 0 << QDate()
        << day("2027-01-01") << day("2027-03-31") << days("2027-02-05 2027-03-05");
    QTest::newRow("every two months")
        << M << 2 << 15 << day("2027-01-15") << keep << never << 0 << QDate()
        << day("2027-01-01") << day("2027-06-30") << days("2027-01-15 2027-03-15 2027-05-15");
    // From Friday 1 January 2027, every 14 days: 1, 15 and 29 January. The next, 12 February, is
    // past the end of the range.
    QTest::newRow("every two weeks")
        << W << 2 << 0 << day("2027-01-01") << keep << never << 0 << QDate()
        << day("2027-01-01") << day("2027-02-11") << days("2027-01-01 2027-01-15 2027-01-29");
    // The dates count from the first date, 1, 11, 21 and 31 January, and the range only filters
    // them, so starting it on 5 January drops the 1st.
    QTest::newRow("every ten days, from the middle")
        << D << 10 << 0 << day("2027-01-01") << keep << never << 0 << QDate()
        << day("2027-01-05") << day("2027-02-01") << days("2027-01-11 2027-01-21 2027-01-31");
    // 1 May 2027 is a Saturday and becomes 30 April. 1 August is a Sunday and becomes 30 July.
    QTest::newRow("a weekend moved before: Saturday and Sunday to Friday")
        << M << 1 << 1 << day("2027-04-01") << before << never << 0 << QDate()
        << day("2027-04-01") << day("2027-08-15") << days("2027-04-01 2027-04-30 2027-06-01 2027-07-01 2027-07-30");
    // With the rule set to after, the same weekend days become Monday 3 May and Monday 2 August.
    QTest::newRow("a weekend moved after: Saturday and Sunday to Monday")
        << M << 1 << 1 << day("2027-04-01") << after << never << 0 << QDate()
        << day("2027-04-01") << day("2027-08-15") << days("2027-04-01 2027-05-03 2027-06-01 2027-07-01 2027-08-02");
    // The range is checked against the moved date. Saturday 1 May, moved to 30 April, falls inside
    // a range of just 30 April.
    QTest::newRow("moved into the range from a day after it")
        << M << 1 << 1 << day("2027-01-01") << before << never << 0 << QDate()
        << day("2027-04-30") << day("2027-04-30") << days("2027-04-30");
    // Saturday 1 May, moved to Monday 3 May, falls outside the range from 1 to 2 May, so nothing
    // is given.
    QTest::newRow("moved out of the range to a day after it")
        << M << 1 << 1 << day("2027-01-01") << after << never << 0 << QDate()
        << day("2027-05-01") << day("2027-05-02") << days("");
    QTest::newRow("ends after three times")
        << M << 1 << 31 << day("2027-01-31") << keep << count << 3 << QDate()
        << day("2027-01-01") << day("2027-12-31") << days("2027-01-31 2027-02-28 2027-03-31");
    // Weekly from 1 January with 22 January as the end date gives four dates, the end date
    // included.
    QTest::newRow("ends on a date, that date included")
        << W << 1 << 0 << day("2027-01-01") << keep << on << 0 << day("2027-01-22")
        << day("2027-01-01") << day("2027-12-31") << days("2027-01-01 2027-01-08 2027-01-15 2027-01-22");
    QTest::newRow("nothing before the first date")
        << D << 1 << 0 << day("2027-01-10") << keep << never << 0 << QDate()
        << day("2027-01-01") << day("2027-01-11") << days("2027-01-10 2027-01-11");
    // clang-format on
}

void RecurringTest::occurrences()
{
    QFETCH(Unit, unit);
    QFETCH(int, every);
    QFETCH(int, dayOfMonth);
    QFETCH(QDate, first);
    QFETCH(Weekend, weekend);
    QFETCH(End, end);
    QFETCH(int, endCount);
    QFETCH(QDate, endDate);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<QDate>, expected);
    // Every field the row varies is set over a monthly base rule, and any other field keeps that
    // base rule's value.
    Rule rule = monthly("Rent", 120000, "2027-01-01", dayOfMonth);
    rule.unit = unit;
    rule.every = every;
    rule.firstDate = first;
    rule.weekend = weekend;
    rule.end = end;
    rule.endCount = endCount;
    rule.endDate = endDate;
    // Each row must describe a valid rule, so the test checks that the rule has no fault before it
    // compares the dates.
    QCOMPARE(rule.fault(), QString());
    QCOMPARE(datesOf(Recurring::occurrences(rule, from, to)), expected);
}

void RecurringTest::dueAfterAGapOfThreeMonths()
{
    // Last looked at in mid-September; the program did not run until 13
    // December, a Monday.
    const QDate today = day("2027-12-13");
    // Rent, done through 1 September, is due on the 1st of October, November and December.
    Rule rent = monthly("Rent", 120000, "2027-01-01", 1, 1);
    rent.doneThrough = day("2027-09-01");
    // The salary falls on the last day of each month, moved before a weekend, and is done through
    // 30 September.
    Rule salary = monthly("Salary", 250000, "2027-01-15", LastDay, 2);
    salary.deposit = true;
    salary.weekend = Weekend::Before;
    salary.doneThrough = day("2027-09-30");
    salary.checkNumber = CheckNumber::None;
    Rule gym = monthly("Gym", 3000, "2027-01-01", 14, 3);
    gym.weekend = Weekend::Before; // 14 December 2027 is a Tuesday: not due yet
    gym.doneThrough = day("2027-11-14");
    gym.checkNumber = CheckNumber::Next;
    // The loan ends after ten occurrences, January to October, and is done through August, so only
    // September and October are left.
    Rule ended = monthly("Loan", 5000, "2027-01-01", 1, 4);
    ended.end = End::AfterCount;
    ended.endCount = 10; // January to October
    ended.doneThrough = day("2027-08-01");

    // The due list is ordered by date. On 1 October, Rent comes before Loan, in the order the
    // rules were passed. Payments show as negative amounts and the deposit as positive.
    const QList<Occurrence> due = Recurring::due({rent, salary, gym, ended}, today);
    QStringList seen;
    for (const Occurrence &o : due)
        seen << o.date.toString(Qt::ISODate) + u' ' + o.description + u' ' + o.amount.toString();
    // clang-format off
    QCOMPARE(seen, (QStringList{
        "2027-09-01 Loan -50.00",
        "2027-10-01 Rent -1200.00",
        "2027-10-01 Loan -50.00",
        "2027-10-29 Salary 2500.00", // the 31st, a Sunday
        "2027-11-01 Rent -1200.00",
        "2027-11-30 Salary 2500.00",
        "2027-12-01 Rent -1200.00",
    }));
    // clang-format on
    QCOMPARE(due[3].nominal, day("2027-10-31"));
    // Today included, and a date moved before today by the weekend rule.
    salary.doneThrough = day("2027-11-30");
    // With these marks, nothing from Rent or Salary is due before the 17th.
    rent.doneThrough = day("2027-12-01");
    // 19 December 2027 is a Sunday. Moved before the weekend, it falls on Friday the 17th.
    Rule friday = monthly("Insurance", 4500, "2027-01-01", 19, 5); // Sunday the 19th: Friday the 17th
    friday.weekend = Weekend::Before;
    friday.doneThrough = day("2027-11-19");
    // On the 16th, the insurance date of the 17th is still in the future, so nothing is due.
    QCOMPARE(datesOf(Recurring::due({rent, salary, friday}, day("2027-12-16"))), QList<QDate>{});
    QCOMPARE(datesOf(Recurring::due({rent, salary, friday}, day("2027-12-17"))), days("2027-12-17"));
    // A rule set to CheckNumber::Next marks its occurrence as taking the next check number.
    QCOMPARE(Recurring::due({gym}, day("2027-12-14")).first().nextCheckNumber, true);
    // The next one not done, for the list of rules.
    QCOMPARE(Recurring::next(friday, day("2027-12-13"))->date, day("2027-12-17"));
    // The loan is ended, so it has no next occurrence.
    QVERIFY(!Recurring::next(ended, day("2027-11-01")));
}

void RecurringTest::doneOutOfOrderAndTakenBack()
{
    Rule rent = monthly("Rent", 120000, "2027-01-01", 1);
    const QDate today = day("2027-04-15");
    // March skipped while February waits: February is still due.
    markDone(rent, day("2027-03-01"));
    // Only March is marked done. January, February and April stay due.
    QCOMPARE(datesOf(due({rent}, today)), days("2027-01-01 2027-02-01 2027-04-01"));
    markDone(rent, day("2027-01-01"));
    QCOMPARE(rent.doneThrough, day("2027-01-01"));
    // Once February is done, the run of done dates reaches March, so March moves from doneAlso
    // into doneThrough.
    markDone(rent, day("2027-02-01"));
    QCOMPARE(rent.doneThrough, day("2027-03-01")); // March joins the run
    QVERIFY(rent.doneAlso.isEmpty());
    // February taken back (its post undone): February is due again, January
    // and March stay done.
    markNotDone(rent, day("2027-02-01"));
    // February becomes due again. doneThrough falls back to January, and March is kept in
    // doneAlso.
    QCOMPARE(datesOf(due({rent}, today)), days("2027-02-01 2027-04-01"));
    QCOMPARE(rent.doneThrough, day("2027-01-01")); // as it was before February was done
    QCOMPARE(rent.doneAlso, days("2027-03-01"));
    QVERIFY(isDone(rent, day("2027-01-01")));
    QVERIFY(isDone(rent, day("2027-03-01")));
    markDone(rent, day("2027-02-01"));
    markDone(rent, day("2027-04-01"));
    QCOMPARE(rent.doneThrough, day("2027-04-01"));
    QVERIFY(rent.doneAlso.isEmpty());
    QVERIFY(due({rent}, today).isEmpty());
    // The first one taken back: nothing before it to keep.
    markNotDone(rent, day("2027-01-01"));
    // Nothing before January can stay done, so February to April stay done and only January is
    // due.
    QCOMPARE(datesOf(due({rent}, today)), days("2027-01-01"));
}

void RecurringTest::aFaultNamesWhatIsMissing()
{
    Rule rule = monthly("Rent", 120000, "2027-01-01", 1);
    QVERIFY(rule.fault().isEmpty());
    Rule empty = rule;
    // A description of spaces only counts as missing.
    empty.description = QStringLiteral("  ");
    QCOMPARE(empty.fault(), QStringLiteral("Type a description."));
    Rule zero = rule;
    // A default Cents is treated as zero, which is not greater than 0.
    zero.amount = Cents();
    QCOMPARE(zero.fault(), QStringLiteral("Type an amount greater than 0."));
    Rule endsEarly = rule;
    // An end date of 31 December 2026 is before the first date, 1 January 2027.
    endsEarly.end = End::OnDate;
    endsEarly.endDate = day("2026-12-31");
    QCOMPARE(endsEarly.fault(), QStringLiteral("Type the end date, on or after the first date."));
}

void RecurringTest::keptAndReadBack()
{
    QTemporaryDir dir;
    // A folder with no rules file reads as no rules and no error.
    QVERIFY(read(dir.path()).result.ok); // no file: none, and fine
    QVERIFY(read(dir.path()).rules.isEmpty());

    // The quote marks and the CR LF in the description must survive being written and read back.
    Rule rent = monthly("Rent \"flat\"\r\n", 120000, "2027-01-31", LastDay);
    rent.weekend = Weekend::After;
    rent.end = End::AfterCount;
    rent.endCount = 12;
    rent.doneThrough = day("2027-03-31");
    rent.doneAlso = days("2027-05-31 2027-07-31");
    Rule salary = monthly("Salary", 250000, "2027-01-15", 15);
    salary.deposit = true;
    salary.checkNumber = CheckNumber::Next;
    salary.unit = Unit::Weeks;
    salary.every = 2;
    salary.end = End::OnDate;
    salary.endDate = day("2028-01-15");
    // The rules are written with id 0 and come back numbered 1 and 2, in the order they were
    // given.
    QVERIFY(write(dir.path(), {rent, salary}).ok);

    const Record back = read(dir.path());
    QVERIFY2(back.result.ok, qPrintable(back.result.error));
    QCOMPARE(back.rules.size(), 2);
    rent.id = 1;
    salary.id = 2;
    QCOMPARE(back.rules[0], rent);
    // This rule repeats in weeks, so its day of the month is not kept and it reads back as Rule's
    // default.
    salary.day = Rule().day; // a day of the month is kept for months alone
    QCOMPARE(back.rules[1], salary);

    // A change through update keeps the other rules and their ids.
    QVERIFY(update(dir.path(), [](QList<Rule> &rules) {
                // Rule 1 is removed and the new rule gets id 3, not the freed 1. The salary keeps
                // its id of 2.
                rules.removeFirst();
                rules.append(monthly("Gym", 3000, "2027-02-01", 1));
            }).ok);
    const Record changed = read(dir.path());
    QCOMPARE(changed.rules.size(), 2);
    QCOMPARE(changed.rules[0].id, 2);
    QCOMPARE(changed.rules[1].id, 3);
}

void RecurringTest::aDamagedFileIsRefused_data()
{
    // Each row replaces the bytes in from with the bytes in to in a freshly written file. key
    // names the JSON key that the error must quote, and an empty key means no key is checked.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("key");
    // An empty from means the whole file is replaced with the to bytes.
    QTest::newRow("not a page") << QByteArray() << QByteArray("not json") << QString();
    // The written file stores the amount 12000 cents as the text "120.00".
    QTest::newRow("an amount in words") << QByteArray("\"120.00\"") << QByteArray("\"a lot\"") << "Rule1Amount";
    QTest::newRow("a zero amount") << QByteArray("\"120.00\"") << QByteArray("\"0.00\"") << "Rule1Amount";
    QTest::newRow("a date not in ISO form")
        << QByteArray("\"2027-01-31\"") << QByteArray("\"1/31/27\"") << "Rule1FirstDate";
    QTest::newRow("a day the month never has")
        << QByteArray("\"Rule1Day\": \"last\"") << QByteArray("\"Rule1Day\": \"32\"") << "Rule1Day";
    QTest::newRow("an unknown repeat") << QByteArray("\"months\"") << QByteArray("\"years\"") << "Rule1Unit";
    QTest::newRow("a key missing") << QByteArray("\"Rule1Weekend\": \"keep\",") << QByteArray() << "Rule1Weekend";
    // Adds an unknown key right after the opening brace of the JSON object.
    QTest::newRow("a key too many") << QByteArray("{") << QByteArray("{\"Extra\": \"\",") << "Count";
    // The file holds two rules. A count of 3 makes the reader look for Rule3Id, which the error
    // names.
    QTest::newRow("a count too high") << QByteArray("\"Count\": \"2\"") << QByteArray("\"Count\": \"3\"") << "Rule3Id";
    QTest::newRow("the same id twice") << QByteArray("\"Rule2Id\": \"2\"") << QByteArray("\"Rule2Id\": \"1\"")
                                       << "Rule2Id";
    // The from and to fields of this row are unused. The test recognises the row by its tag and
    // builds its own damage.
    QTest::newRow("dates done out of order") << QByteArray("\"\"") << QByteArray("\"\"") << QString();
}

void RecurringTest::aDamagedFileIsRefused()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, key);
    QTemporaryDir dir;
    // Rent uses the last day of the month, which the file stores as "last", the text the "a day
    // the month never has" row replaces.
    Rule rent = monthly("Rent", 12000, "2027-01-31", LastDay);
    QVERIFY(write(dir.path(), {rent, monthly("Gym", 3000, "2027-01-01", 1)}).ok);
    const QString path = filePath(dir.path());
    QByteArray bytes = bytesOf(path);
    // The file is rewritten with rent alone, holding two doneAlso dates, and the two dates are
    // then swapped in the bytes so that they are out of order.
    if (QByteArray(QTest::currentDataTag()) == "dates done out of order") {
        rent.doneAlso = days("2027-03-31 2027-05-31");
        QVERIFY(write(dir.path(), {rent}).ok);
        bytes = bytesOf(path).replace("2027-03-31 2027-05-31", "2027-05-31 2027-03-31");
        key = QStringLiteral("Rule1DoneAlso");
    } else if (from.isEmpty()) {
        bytes = to;
    } else {
        // Checks that from is really in the file, so that every row actually damages it.
        QVERIFY2(bytes.contains(from), bytes.constData());
        bytes.replace(from, to);
    }
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    const Record record = read(dir.path());
    QVERIFY(!record.result.ok);
    QVERIFY(record.rules.isEmpty());
    // The error names the file by its native path.
    QVERIFY2(record.result.error.contains(QDir::toNativeSeparators(path)), qPrintable(record.result.error));
    if (!key.isEmpty())
        QVERIFY2(record.result.error.contains(u'"' + key + u'"'), qPrintable(record.result.error));
    // Never replaced by a write that did not read it whole.
    bool changed = false;
    // update must fail without calling the change function and without touching the file, whose
    // bytes are compared next.
    QVERIFY(!update(dir.path(), [&](QList<Rule> &) { changed = true; }).ok);
    QVERIFY(!changed);
    QCOMPARE(bytesOf(path), bytes);
}

void RecurringTest::aLinkedFile()
{
    QTemporaryDir dir;
    // filePath gives the rules file's path inside a book folder.
    const QString path = filePath(dir.path());
    QVERIFY(write(dir.path(), {monthly("Rent", 120000, "2027-01-01", 1)}).ok);

    // A symbolic link to the file is followed, and keeps pointing at it.
    QTemporaryDir other;
    const QString linkPath = filePath(other.path());
    QVERIFY(QFile::link(path, linkPath));
    QVERIFY(read(other.path()).result.ok);
    // Updating through the link changes the file it points to. The link itself stays a symbolic
    // link.
    QVERIFY(update(other.path(), [](QList<Rule> &rules) { rules.append(monthly("Gym", 3000, "2027-01-01", 1)); }).ok);
    QVERIFY(QFileInfo(linkPath).isSymLink());
    QCOMPARE(read(dir.path()).rules.size(), 2);

    // A link that leads nowhere is named.
    QTemporaryDir dangling;
    // The link points to a file that was never created.
    QVERIFY(QFile::link(dangling.filePath(QStringLiteral("gone.json")), filePath(dangling.path())));
    const Record nowhere = read(dangling.path());
    QVERIFY(!nowhere.result.ok);
    QVERIFY(nowhere.result.error.contains(filePath(dangling.path())));

    // A file with another hard link is refused whole: a save could not
    // replace it, so nothing done could be recorded.
    QTemporaryDir hard;
    // ::link makes a second hard link to the rules file in another folder.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(filePath(hard.path())).constData()) == 0);
    const QByteArray before = bytesOf(path);
    const Record linked = read(hard.path());
    QVERIFY(!linked.result.ok);
    QVERIFY2(linked.result.error.contains(filePath(hard.path())), qPrintable(linked.result.error));
    QVERIFY2(linked.result.error.contains(QStringLiteral("hard links")), qPrintable(linked.result.error));
    // The update is refused as well, and the file both names share keeps its bytes.
    QVERIFY(!update(hard.path(), [](QList<Rule> &rules) { rules.clear(); }).ok);
    QCOMPARE(bytesOf(path), before);
}

QTEST_GUILESS_MAIN(RecurringTest)
#include "tst_recurring.moc"
