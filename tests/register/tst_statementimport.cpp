// A statement matched against a book of pages: what Accept marks on which
// page, the user's rejections across a fresh match, the lines Add to
// Register writes, and the statement's date for the reconciliation.
#include "platform/logic/pagestore.h"
#include "register/logic/book.h"
#include "register/logic/registerfile.h"
#include "register/logic/statementimport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Test fixture for the statement import. Qt runs init before each test function, so every test
// starts from a fresh folder holding the same pages, record, screen page and statement, and may
// overwrite any of them first.
class StatementImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void accepting_data();
    void accepting();
    void rejectionsOutliveAFreshMatch();
    void missingLines();
    void aMisreadAmountIsProposedByItsCheckNumber();
    void changedBook_data();
    void changedBook();
    void statementDate_data();
    void statementDate();
    void likeliestAccount();

private:
    // One register line to be written: its line number, the check, date, payment and deposit texts
    // exactly as typed, and its mark, which is empty unless given.
    struct Line {
        int line;
        const char *check, *date, *payment, *deposit;
        LineMark mark = {};
    };
    QString path(const char *name) const { return QDir(m_dir->path()).filePath(QLatin1String(name)); }
    static RegisterFile::Texts texts(const QList<Line> &lines, LineMarks *marks = nullptr);
    void writePage(const char *name, const QList<Line> &lines);
    // The book of the folder, with screen.cbk on screen holding `screen`.
    Book::Contents book(const QList<Line> &screen) const;
    Book::Contents book() const { return book(m_screen); }

    // Held by pointer so that each init replaces the folder; the old QTemporaryDir removes its
    // files when destroyed, so one test's pages never reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<Line> m_screen;
    Statement m_statement;
};

// Needed so that statementDate_data can put a whole StatementAccount in a QTest data column.
Q_DECLARE_METATYPE(StatementAccount)

namespace {

const QDate Today(2027, 1, 10);
const QDate LastStatement(2026, 11, 30);

// A day in the statement's month, so the data below reads by day alone.
QDate dec(int day)
{
    return QDate(2026, 12, day);
}

// Every amount given must be one Cents::parse accepts, since its result is dereferenced unchecked;
// a negative amount is money out.
StatementTransaction bank(const QDate &date, const char *amount, const char *id, const char *check = "",
                          const char *payee = "", const char *memo = "")
{
    StatementTransaction t;
    t.date = date;
    t.amount = *Cents::parse(QString::fromLatin1(amount));
    t.bankTransactionId = QLatin1String(id);
    t.checkNumber = QLatin1String(check);
    t.payee = QLatin1String(payee);
    t.memo = QLatin1String(memo);
    return t;
}

// The changes as "a.cbk 1=cleared F1; screen 1=cleared F2".
QString told(const StatementImport::Acceptance &a)
{
    // Pages written come first, in the order of a.files, and then the on-screen changes; a page
    // whose lines all lack a mark still shows as its name and a space.
    QStringList parts;
    const auto mark = [](const LineMark &m) {
        const char *state = m.state == LineMark::State::None ? "none"
            : m.state == LineMark::State::Cleared            ? "cleared"
                                                             : "reconciled";
        return QLatin1String(state) + u' ' + m.bankId;
    };
    for (const Book::Change &c : a.files) {
        QStringList lines;
        // Marks are indexed from 1 up to LineMap::LineCount inclusive, and only lines whose mark
        // differs from an empty LineMark are listed.
        for (int line = 1; line <= LineMap::LineCount; ++line) {
            if (c.marks[line] != LineMark{})
                lines << QString::number(line) + u'=' + mark(c.marks[line]);
        }
        parts << QFileInfo(c.path).fileName() + u' ' + lines.join(QStringLiteral(", "));
    }
    for (const StatementImport::LineChange &c : a.onScreen)
        parts << QStringLiteral("screen ") + QString::number(c.line) + u'=' + mark(c.mark);
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Every page gets the opening balance 500.00, and each line is described as "line N" so lines can
// be told apart. Lines not in the list get no cells at all, and marks are filled in only when a
// pointer is given.
RegisterFile::Texts StatementImportTest::texts(const QList<Line> &lines, LineMarks *marks)
{
    RegisterFile::Texts t;
    t[LineMap::OpeningBalance] = QStringLiteral("500.00");
    for (const Line &l : lines) {
        t[LineMap::cell(l.line, LineMap::Check)] = QLatin1String(l.check);
        t[LineMap::cell(l.line, LineMap::Date)] = QLatin1String(l.date);
        t[LineMap::cell(l.line, LineMap::Description)] = QStringLiteral("line %1").arg(l.line);
        t[LineMap::cell(l.line, LineMap::Payment)] = QLatin1String(l.payment);
        t[LineMap::cell(l.line, LineMap::Deposit)] = QLatin1String(l.deposit);
        if (marks)
            (*marks)[l.line] = l.mark;
    }
    return t;
}

void StatementImportTest::writePage(const char *name, const QList<Line> &lines)
{
    LineMarks marks;
    const RegisterFile::Texts t = texts(lines, &marks);
    QVERIFY(PageFile::save(path(name), RegisterFile::toStore(t, marks)));
}

// The screen page is never written to disk: it is handed to Book::read as the on-screen page at
// screen.cbk in the folder, read together with the files on disk, in the C locale and as of Today.
Book::Contents StatementImportTest::book(const QList<Line> &screen) const
{
    Book::OnScreen onScreen;
    onScreen.path = path("screen.cbk");
    onScreen.texts = texts(screen, &onScreen.marks);
    return Book::read(m_dir->path(), onScreen, QLocale::c(), Today);
}

// Three pages: two in files, one on screen. The statement has a check in the
// book, a deposit a few days off the one on screen, a payment reconciled
// after an earlier import, and two transactions the book lacks.
void StatementImportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writePage("a.cbk",
              {{1, "1043", "2026-12-02", "120.00", ""},
               {2, "", "2026-11-28", "30.00", "", {LineMark::State::Reconciled, LastStatement, "F9"}}});
    writePage("b.cbk", {{1, "", "2026-12-15", "99.00", ""}});
    QVERIFY(Book::writeRecord(m_dir->path(), {{LastStatement, *Cents::parse(u"470.00")}}));
    m_screen = {{1, "", "2026-12-07", "", "1250.00"}};

    StatementAccount account;
    account.accountId = QStringLiteral("4417890012");
    account.type = QStringLiteral("Checking");
    account.transactions = {bank(dec(3), "-120.00", "F1", "1043", "Check 1043"),
                            bank(dec(5), "1250.00", "F2", "", "Acme", "Salary"),
                            bank(dec(14), "-0.10", "F3", "", "Bank fee"),
                            bank(dec(1), "1.01", "F4", "", "", "Interest"), bank(QDate(2026, 11, 28), "-30.00", "F9")};
    m_statement = Statement{QStringLiteral("statement.ofx"), {account}};
}

void StatementImportTest::accepting_data()
{
    // Row 1 is F2, the screen deposit that is proposed rather than matched.
    QTest::addColumn<bool>("rejectProposal");
    QTest::addColumn<QString>("changes");
    // The reconciled line keeps its mark; the page without a match is not
    // written.
    QTest::newRow("the proposal taken") << false << "a.cbk 1=cleared F1, 2=reconciled F9; screen 1=cleared F2";
    QTest::newRow("the proposal rejected") << true << "a.cbk 1=cleared F1, 2=reconciled F9";
}

void StatementImportTest::accepting()
{
    QFETCH(bool, rejectProposal);
    QFETCH(QString, changes);
    StatementImport import(m_statement, book(), 0);
    QStringList states;
    // Rows follow the statement's order, F1 through F9, and a star marks a match imported before,
    // here F9's reconciled line.
    for (int row = 0; row < import.size(); ++row)
        states << StatementRows::stateText(import.state(row))
                + (import.match(row).importedBefore ? QStringLiteral("*") : QString());
    QCOMPARE(states, QStringList({"Matched", "Proposed", "Not in the register", "Not in the register", "Matched*"}));
    // A proposal starts out accepted.
    QVERIFY(import.isAccepted(1));
    import.setAccepted(1, !rejectProposal);
    import.setAccepted(0, false); // a match is no proposal: it stays
    QVERIFY(import.isAccepted(0));
    // b.cbk never appears because no transaction touches it; with the proposal rejected, the
    // screen page gets no change.
    QCOMPARE(told(import.acceptance()), changes);
}

void StatementImportTest::rejectionsOutliveAFreshMatch()
{
    StatementImport import(m_statement, book(), 0);
    import.setAccepted(1, false);
    import.setBook(book());
    QCOMPARE(import.state(1), StatementMatch::State::Proposed);
    QVERIFY(!import.isAccepted(1));

    // The deposit moved to another line: a new proposal, taken unless rejected.
    import.setBook(book({{ 4, "", "2026-12-07", "", "1250.00" }}));
    QCOMPARE(import.entry(1)->line, 4);
    QVERIFY(import.isAccepted(1));
}

void StatementImportTest::missingLines()
{
    const StatementImport import(m_statement, book(), 0);
    const QList<NewLine> lines = import.missing();
    // F4 comes first though the statement lists it last, because lines are ordered by date. F4 has
    // no payee, so its memo becomes the description.
    QCOMPARE(lines.size(), 2);
    // By date, the description the payee or else the memo, the amount signed.
    QCOMPARE(lines[0].date, dec(1));
    QCOMPARE(lines[0].description, QStringLiteral("Interest"));
    QCOMPARE(lines[0].amount.toString(), QStringLiteral("1.01"));
    QCOMPARE(lines[0].bankId, QStringLiteral("F4"));
    QCOMPARE(lines[1].date, dec(14));
    QCOMPARE(lines[1].description, QStringLiteral("Bank fee"));
    QCOMPARE(lines[1].amount.toString(), QStringLiteral("-0.10"));
    QCOMPARE(lines[1].bankId, QStringLiteral("F3"));
}

// "$316.67" on the register reads as 0: the bank's check 1043 of 316.67 is
// proposed for that line with the reason, not added a second time.
void StatementImportTest::aMisreadAmountIsProposedByItsCheckNumber()
{
    // Only a.cbk is replaced; b.cbk, the record and the screen page from init remain.
    writePage("a.cbk", {{1, "1043", "2026-12-02", "$316.67", ""}});
    StatementAccount account;
    account.transactions = {bank(dec(3), "-316.67", "F1", "1043", "Check 1043")};
    StatementImport import(Statement{QStringLiteral("statement.ofx"), {account}}, book(), 0);
    QCOMPARE(import.state(0), StatementMatch::State::Proposed);
    QVERIFY(import.match(0).byCheckNumber);
    QCOMPARE(import.entry(0)->line, 1);
    QVERIFY(import.missing().isEmpty());
    StatementRows rows(import, QLocale::c());
    // The tester checks the model's consistency while rows are toggled and reset.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Toggling through the model changes the acceptance in the import itself.
    rows.toggle({0});
    QVERIFY(!import.isAccepted(0));
    rows.reset();
    QCOMPARE(rows.index(0, StatementRows::State).data().toString(), QStringLiteral("Proposed: same check number"));
    QCOMPARE(rows.index(0, StatementRows::State).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Check 1043 is on this line, but its amount \"$316.67\" was read as 0.00: look at the "
                            "line before you accept."));
}

void StatementImportTest::changedBook_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<bool>("same");
    // clang-format off
    QTest::newRow("a line nothing matched") << "b.cbk" << "98.00" << true;
    QTest::newRow("the matched check's amount") << "a.cbk" << "121.00" << false;
    // clang-format on
}

// Accept writes pages whole: it must not go ahead on a book other than the
// one the list was made from.
void StatementImportTest::changedBook()
{
    QFETCH(QString, page);
    QFETCH(QString, payment);
    QFETCH(bool, same);
    const StatementImport shown(m_statement, book(), 0);
    // The page is edited on disk, and the copy then rereads the book, so shown still holds the
    // list made from the old book.
    RegisterFile::Loaded loaded = RegisterFile::load(path(page.toLatin1().constData()));
    QVERIFY(loaded.result);
    loaded.texts[LineMap::cell(1, LineMap::Payment)] = payment;
    QVERIFY(PageFile::save(path(page.toLatin1().constData()), RegisterFile::toStore(loaded.texts, loaded.marks)));
    StatementImport now = shown;
    now.setBook(book());
    QCOMPARE(shown.sameOutcome(now), same);

    // Another choice is another outcome too.
    StatementImport rejected = shown;
    // Only the copy rejects the proposal in row 1; shown keeps it accepted.
    rejected.setAccepted(1, false);
    QVERIFY(!shown.sameOutcome(rejected));
}

void StatementImportTest::statementDate_data()
{
    QTest::addColumn<StatementAccount>("account");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("ending");
    StatementAccount a;
    // One account is built up row by row, each row keeping what the last one set. The transactions
    // are out of order, so the last transaction's date is the latest, the 24th, not the last
    // listed, the 9th.
    a.transactions = {bank(dec(20), "1.00", "X1"), bank(dec(24), "1.00", "X2"), bank(dec(9), "1.00", "X3")};
    QTest::newRow("no period, no balance: the last transaction's date") << a << dec(24) << "";
    a.start = dec(1);
    a.end = dec(30);
    // A period end takes the place of the latest transaction's date.
    QTest::newRow("the end of the period") << a << dec(30) << "";
    a.ledgerBalance = Cents::parse(u"1432.18");
    a.ledgerDate = dec(31);
    // A ledger date takes the place of the period end, and the ledger balance becomes the ending
    // balance.
    QTest::newRow("the ledger balance's date") << a << dec(31) << "1432.18";
    a.transactions.clear();
    a.end = QDate();
    a.ledgerDate = QDate();
    // With no transactions, no period end and no ledger date, the date is null, yet the balance is
    // still reported.
    QTest::newRow("a balance without a date, no transactions") << a << QDate() << "1432.18";
}

void StatementImportTest::statementDate()
{
    QFETCH(StatementAccount, account);
    QFETCH(QDate, date);
    QFETCH(QString, ending);
    const StatementImport import(Statement{QStringLiteral("s.ofx"), {account}}, book(), 0);
    QCOMPARE(import.statementDate(), date);
    // An absent ending balance compares as an empty string.
    QCOMPARE(import.endingBalance() ? import.endingBalance()->toString() : QString(), ending);
}

void StatementImportTest::likeliestAccount()
{
    StatementAccount savings;
    // The savings deposit of 500.00 matches nothing in the book, whereas the second account holds
    // the statement from init, whose transactions match.
    savings.transactions = {bank(dec(2), "500.00", "S1")};
    Statement statement{QStringLiteral("s.ofx"), {savings, m_statement.accounts.first()}};
    const Book::Contents contents = book();
    QCOMPARE(StatementImport::likeliestAccount(statement, contents), 1);
    // Of equals, the first; so also when nothing matches at all.
    statement.accounts = {savings, savings};
    QCOMPARE(StatementImport::likeliestAccount(statement, contents), 0);
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(StatementImportTest)
#include "tst_statementimport.moc"
