// A statement's transactions matched against the book's lines: check
// numbers, the four-day window, who gets a line when several want it, and
// transactions imported before.
#include "register/logic/statementmatch.h"

#include <QTest>

using StatementMatch::State;

// Registering these list types lets QTest::addColumn and QFETCH carry whole statements and books
// as cells of the data tables below.
Q_DECLARE_METATYPE(QList<BookLine>)
Q_DECLARE_METATYPE(QList<StatementTransaction>)

class StatementMatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls each _data slot to build its table of rows, then runs the slot of the same name
    // once per row, with QFETCH reading that row.
    void matching_data();
    void matching();
    void ids_data();
    void ids();
};

namespace {

// Counts from the first of a fixed December, so out-of-range days roll into the next or previous
// month; dec(0).addDays(-30) lies 31 days before dec(1).
QDate dec(int day)
{
    return QDate(2026, 12, 1).addDays(day - 1); // dec(0) is 30 November
}

Cents amount(const char *text)
{
    // The optional from Cents::parse is dereferenced unchecked, so every literal passed here has
    // to be a valid amount.
    return *Cents::parse(QString::fromLatin1(text));
}

// Every line shares one page file and line number, so only its position in the list tells lines
// apart in the outcome. An empty bankId leaves the line tied to no bank transaction.
BookLine line(const char *check, const QDate &date, const char *sum, const char *bankId = "", bool reconciled = false)
{
    BookLine l;
    l.pageFile = QStringLiteral("page.cbk");
    l.line = 1;
    l.checkNumber = QLatin1String(check);
    l.date = date;
    l.amount = amount(sum);
    l.mark.bankId = QLatin1String(bankId);
    l.mark.state = reconciled ? LineMark::State::Reconciled : LineMark::State::None;
    return l;
}

BookLine reconciled(const char *check, const QDate &date, const char *sum, const char *bankId = "")
{
    return line(check, date, sum, bankId, true);
}

// An empty fitid makes bankIds build a synthetic id from date, amount and check number, as the ids
// rows show.
StatementTransaction bank(const QDate &date, const char *sum, const char *check = "", const char *fitid = "")
{
    StatementTransaction t;
    t.date = date;
    t.amount = amount(sum);
    t.checkNumber = QLatin1String(check);
    t.bankTransactionId = QLatin1String(fitid);
    return t;
}

// One word per transaction: M2 matched to book line 2, P0 proposed line 0,
// I1 matched to line 1 by an earlier import, N not in the register.
QString outcome(const QList<StatementMatch::Match> &matches)
{
    QStringList words;
    for (const StatementMatch::Match &m : matches) {
        switch (m.state) {
        case State::Matched: words << (m.importedBefore ? u'I' : u'M') + QString::number(m.bookIndex); break;
        case State::Proposed: words << u'P' + QString::number(m.bookIndex); break;
        // A NotInRegister result that still carries a book index prints N?, so a stray index fails
        // against an expected N.
        case State::NotInRegister: words << (m.bookIndex == -1 ? QStringLiteral("N") : QStringLiteral("N?")); break;
        }
    }
    // Words are joined by single spaces, so an empty statement yields the empty string expected by
    // the last row.
    return words.join(u' ');
}

} // namespace

void StatementMatchTest::matching_data()
{
    QTest::addColumn<QList<StatementTransaction>>("statement");
    QTest::addColumn<QList<BookLine>>("book");
    QTest::addColumn<QString>("expected");

    // Check numbers.
    QTest::newRow("check number and amount, weeks apart")
        << QList{bank(dec(20), "-120.00", "1043")} << QList{line("1043", dec(0).addDays(-30), "-120.00")} << "M0";
    // Leading zeros and a # are ignored when check numbers are compared: 000512 finds 512, and 513
    // finds #513.
    QTest::newRow("check number with leading zeros and #")
        << QList{bank(dec(5), "-75.00", "000512"), bank(dec(6), "-8.00", "513")}
        << QList{line("512", dec(5), "-75.00"), line("#513", dec(6), "-8.00")} << "M0 M1";
    QTest::newRow("check number but another amount")
        << QList{bank(dec(5), "-75.00", "512")} << QList{line("512", dec(5), "-57.00")} << "N";
    // The check-number line is ten days away, outside the window, yet it wins over the same-day
    // line without one.
    QTest::newRow("check number beats a nearer date")
        << QList{bank(dec(10), "-120.00", "1043")}
        << QList{line("", dec(10), "-120.00"), line("1043", dec(0), "-120.00")} << "M1";
    QTest::newRow("same check number twice: the nearer date")
        << QList{bank(dec(10), "-10.00", "7")}
        << QList{line("7", dec(1), "-10.00"), line("7", dec(9), "-10.00"), line("7", dec(11), "-10.00")} << "M1";
    // DEP has no digits, so it is no check number, and the line is ten days off, so nothing
    // matches.
    QTest::newRow("a word is no check number")
        << QList{bank(dec(10), "200.00", "DEP")} << QList{line("DEP", dec(20), "200.00")} << "N";
    QTest::newRow("line without a date still matches by check number")
        << QList{bank(dec(10), "-5.00", "9")} << QList{line("9", QDate(), "-5.00")} << "M0";
    // A different check number does not block a proposal by amount and date, but it is only P, not
    // M.
    QTest::newRow("another check number, same amount nearby: proposed")
        << QList{bank(dec(10), "-5.00", "9")} << QList{line("8", dec(11), "-5.00")} << "P0";

    // The window: 0 to 4 days either way.
    QTest::newRow("same day") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(10), "-42.10")} << "P0";
    QTest::newRow("1 day later") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(11), "-42.10")} << "P0";
    QTest::newRow("4 days earlier") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(6), "-42.10")} << "P0";
    QTest::newRow("4 days later") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(14), "-42.10")} << "P0";
    // dec(5) is five days before dec(10), one past the window.
    QTest::newRow("5 days earlier") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(5), "-42.10")} << "N";
    QTest::newRow("5 days later") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(15), "-42.10")} << "N";
    // dec(0).addDays(-2) is three days before dec(1), inside the window although in the month
    // before.
    QTest::newRow("across a month's end")
        << QList{bank(dec(1), "-3.00")} << QList{line("", dec(0).addDays(-2), "-3.00")} << "P0";
    QTest::newRow("line without a date") << QList{bank(dec(10), "-42.10")} << QList{line("", QDate(), "-42.10")} << "N";
    QTest::newRow("a cent apart") << QList{bank(dec(10), "-42.10")} << QList{line("", dec(10), "-42.11")} << "N";
    // The sign has to agree as well: -50.00 is not 50.00, even with check number 12 equal.
    QTest::newRow("a payment never matches a deposit")
        << QList{bank(dec(10), "-50.00"), bank(dec(10), "60.00", "12")}
        << QList{line("", dec(10), "50.00"), line("12", dec(10), "-60.00")} << "N N";

    // Who gets a line.
    QTest::newRow("nearest date first") << QList{bank(dec(10), "-20.00")}
                                        << QList{line("", dec(7), "-20.00"), line("", dec(11), "-20.00")} << "P1";
    QTest::newRow("nearest over the whole statement, not first come")
        << QList{bank(dec(1), "-20.00"), bank(dec(3), "-20.00")}
        << QList{line("", dec(3), "-20.00"), line("", dec(0).addDays(-1), "-20.00")} << "P1 P0";
    // Both transactions are one day from the line; the one listed first gets it.
    QTest::newRow("tie between transactions: the earlier one")
        << QList{bank(dec(9), "-20.00"), bank(dec(11), "-20.00")} << QList{line("", dec(10), "-20.00")} << "P0 N";
    QTest::newRow("tie between lines: the first in the book")
        << QList{bank(dec(10), "-20.00")} << QList{line("", dec(9), "-20.00"), line("", dec(11), "-20.00")} << "P0";
    // Each line is given out once, so the third transaction finds none.
    QTest::newRow("each line once") << QList{bank(dec(10), "-20.00"), bank(dec(10), "-20.00"), bank(dec(10), "-20.00")}
                                    << QList{line("", dec(10), "-20.00"), line("", dec(12), "-20.00")} << "P0 P1 N";
    // The dated transaction is nearer, zero days against two, but check-number matches are
    // assigned before proposals.
    QTest::newRow("a check-number match takes the line first")
        << QList{bank(dec(10), "-30.00"), bank(dec(12), "-30.00", "55")} << QList{line("55", dec(10), "-30.00")}
        << "N M0";

    // Reconciled lines and lines that belong to another bank transaction.
    QTest::newRow("reconciled line: never by check number")
        << QList{bank(dec(10), "-120.00", "1043")} << QList{reconciled("1043", dec(10), "-120.00")} << "N";
    QTest::newRow("reconciled line: never proposed")
        << QList{bank(dec(10), "-9.00")} << QList{reconciled("", dec(10), "-9.00"), line("", dec(13), "-9.00")} << "P1";
    // A line marked with bank id F1 is not available to the transaction with id F2.
    QTest::newRow("line of another bank transaction")
        << QList{bank(dec(10), "-9.00", "", "F2")} << QList{line("", dec(10), "-9.00", "F1")} << "N";

    // Imported before: matched to that line, never again to another.
    QTest::newRow("by bank id, the line since reconciled and changed")
        << QList{bank(dec(10), "-9.00", "", "F1")}
        << QList{line("", dec(10), "-9.00"), reconciled("", dec(12), "-9.50", "F1")} << "I1";
    QTest::newRow("by synthetic id") << QList{bank(dec(10), "-9.00", "77")}
                                     << QList{line("77", dec(10), "-9.00"),
                                              line("77", dec(10), "-9.00", "2026-12-10 -9.00 77")}
                                     << "I1";
    QTest::newRow("two equal transactions, one imported before")
        << QList{bank(dec(10), "-4.50"), bank(dec(10), "-4.50")}
        << QList{line("", dec(10), "-4.50", "2026-12-10 -4.50"), line("", dec(10), "-4.50")} << "I0 P1";
    QTest::newRow("both imported before")
        << QList{bank(dec(10), "-4.50"), bank(dec(10), "-4.50")}
        << QList{line("", dec(10), "-4.50", "2026-12-10 -4.50#2"), line("", dec(10), "-4.50", "2026-12-10 -4.50")}
        << "I1 I0";
    QTest::newRow("an id on two lines: the first in the book")
        << QList{bank(dec(10), "-9.00", "", "F1")}
        << QList{line("", dec(10), "-9.00", "F1"), line("", dec(10), "-9.00", "F1")} << "I0";
    QTest::newRow("nothing to match") << QList{bank(dec(10), "-9.00")} << QList<BookLine>{} << "N";
    QTest::newRow("empty statement") << QList<StatementTransaction>{} << QList{line("", dec(10), "-9.00")} << "";
}

void StatementMatchTest::matching()
{
    QFETCH(QList<StatementTransaction>, statement);
    QFETCH(QList<BookLine>, book);
    QFETCH(QString, expected);
    const QList<StatementMatch::Match> matches = StatementMatch::match(statement, book);
    QCOMPARE(outcome(matches), expected);
    // Each match carries the same id that bankIds gives at the same position, so the two functions
    // have to number duplicates alike.
    const QList<QString> ids = StatementMatch::bankIds(statement);
    for (qsizetype i = 0; i < matches.size(); ++i)
        QCOMPARE(matches[i].bankId, ids[i]);
}

void StatementMatchTest::ids_data()
{
    QTest::addColumn<QList<StatementTransaction>>("statement");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bank ids as given") << QList{bank(dec(13), "-120.00", "1043", "2026121301"),
                                                bank(dec(13), "5.00", "", "A")}
                                       << QStringList{"2026121301", "A"};
    // The check number is trimmed, the amount written with two decimals (5 becomes 5.00), and an
    // empty check number adds nothing.
    QTest::newRow("synthetic: date, amount, check number")
        << QList{bank(dec(13), "-120.00", " 1043 "), bank(dec(13), "5", "")}
        << QStringList{"2026-12-13 -120.00 1043", "2026-12-13 5.00"};
    // Only ids that are wholly equal are counted: the first keeps its plain form, later ones get
    // #2, #3, and a different date starts its own count.
    QTest::newRow("the same twice: numbered from the second")
        << QList{bank(dec(13), "-4.50"), bank(dec(14), "-4.50"), bank(dec(13), "-4.50"), bank(dec(13), "-4.50")}
        << QStringList{"2026-12-13 -4.50", "2026-12-14 -4.50", "2026-12-13 -4.50#2", "2026-12-13 -4.50#3"};
    // Repeated ids given by the bank are numbered the same way.
    QTest::newRow("a bank that repeats its ids")
        << QList{bank(dec(13), "-1.00", "", "X"), bank(dec(13), "-2.00", "", "X")} << QStringList{"X", "X#2"};
}

void StatementMatchTest::ids()
{
    QFETCH(QList<StatementTransaction>, statement);
    QFETCH(QStringList, expected);
    QCOMPARE(StatementMatch::bankIds(statement), expected);
}

// No application object is created, since matching needs neither widgets nor an event loop.
QTEST_APPLESS_MAIN(StatementMatchTest)
#include "tst_statementmatch.moc"
