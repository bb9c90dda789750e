// The book of a folder's register pages, and reconciling it: which lines
// are listed and in what order, totals exact to the cent, and pages
// written all or none.
#include "platform/logic/safefile.h"
#include "register/logic/book.h"
#include "register/logic/linemap.h"
#include "register/logic/reconcile.h"
#include "register/logic/registerfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using LineMap::cell;

namespace {

// The fixed English locale reads "10/2/26" as month/day/year and "400.10" with a decimal point.
// The fixed Today keeps default statement dates independent of the clock.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QDate Today(2026, 12, 13);

// One register line as the text of its five cells. state is applied only when page() is given a
// marks map.
struct Line {
    int line;
    const char *date, *check, *description, *payment, *deposit;
    LineMark::State state = LineMark::State::None;
};

// Builds the cell map keyed by LineMap::cell(line, column). Cells not mentioned stay absent rather
// than empty. Only each line's state is written into marks, never a statement date.
RegisterFile::Texts page(const QString &opening, std::initializer_list<Line> lines, LineMarks *marks = nullptr)
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = opening;
    for (const Line &l : lines) {
        texts[cell(l.line, LineMap::Date)] = QString::fromLatin1(l.date);
        texts[cell(l.line, LineMap::Check)] = QString::fromLatin1(l.check);
        texts[cell(l.line, LineMap::Description)] = QString::fromLatin1(l.description);
        texts[cell(l.line, LineMap::Payment)] = QString::fromLatin1(l.payment);
        texts[cell(l.line, LineMap::Deposit)] = QString::fromLatin1(l.deposit);
        if (marks)
            (*marks)[l.line].state = l.state;
    }
    return texts;
}

// Three pages: two months of a book, the first reconciled once.
class ThreePages
{
public:
    ThreePages()
    {
        LineMarks first;
        first[1] = {LineMark::State::Reconciled, QDate(2026, 10, 31), {}};
        save(QStringLiteral("OldPage1.cbk"),
             page(QStringLiteral("1000"),
                  {{1, "10/2/26", "", "salary", "", "500"},
                   {2, "11/3/26", "101", "rent", "400.10", ""},
                   {3, "11/20/26", "102", "gas", "0.1", ""},
                   {4, "", "", "undated: after gas", "0.2", ""}}),
             first);
        LineMarks second;
        second[2].state = LineMark::State::Cleared;
        // This opening of 1099.6 continues the first page: 1500 − 400.10 − 0.1 − 0.2.
        save(QStringLiteral("OldPage2.cbk"),
             page(QStringLiteral("1099.6"),
                  {{1, "11/20/26", "103", "books", "25", ""},
                   {2, "11/25/26", "", "refund", "", "0.3"},
                   {3, "12/28/26", "104", "gift", "50", ""}}),
             second);
        // A Reconciled mark counts only when this record holds a statement with its date, as
        // aReconciledMarkCountsOnlyWithItsRecord checks.
        QVERIFY(Book::writeRecord(dir.path(), {{QDate(2026, 10, 31), Cents::fromCents(150000)}}).ok);
    }
    void save(const QString &name, const RegisterFile::Texts &texts, const LineMarks &marks)
    {
        QVERIFY(RegisterFile::save(dir.filePath(name), texts, marks).result.ok);
    }
    QByteArray bytes(const QString &name) const
    {
        QFile f(dir.filePath(name));
        // An unreadable file gives an empty array, so the all-or-none comparisons still have a
        // value to compare.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The page on screen: a working page with unsaved lines.
    Book::OnScreen onScreen() const
    {
        // This path is never written, yet Book::read counts it as a page through the on-screen
        // contents.
        return {dir.filePath(QStringLiteral("Currentpage.cbk")),
                page(QStringLiteral("1024.3"), {{1, "12/1/26", "105", "phone", "24.3", ""}}),
                {}};
    }
    Book::Contents read() const { return Book::read(dir.path(), onScreen(), English, Today); }

    QTemporaryDir dir;
};

// The entries are indices into book.lines, which also holds non-transaction lines, not positions
// in book.transactions.
QStringList descriptions(const Book::Contents &book, const std::vector<int> &entries)
{
    QStringList out;
    for (int e : entries)
        out << book.lines[e].description;
    return out;
}

} // namespace

class BookTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesInDateOrderAcrossPages();
    void aReconciledMarkCountsOnlyWithItsRecord();
    void listedUpToTheStatementDate();
    void totalsInExactCents();
    void defaults_data();
    void defaults();
    void finishChangesTheTickedLinesOnly();
    void pagesAreWrittenAllOrNone();
    void undoLastTakesTheLastStatementBack();
    void marksStayOutOfTheCellKeys();
    void typedLinesInBookOrder();
    void runningBalances_data();
    void runningBalances();
    void theCacheReadsOnlyWhatChanged();
    void anAmountTooLargeIsNeverCounted_data();
    void anAmountTooLargeIsNeverCounted();
    void aStatementDateThatIsNoDateIsRefused();
};

void BookTest::linesInDateOrderAcrossPages()
{
    ThreePages book;
    const Book::Contents read = book.read();
    QVERIFY(read.unreadable.isEmpty());
    // Three pages: the two saved files and the on-screen page.
    QCOMPARE(read.pages.size(), 3); // the page on screen, never saved, included
    QStringList order;
    for (int k = 0; k < read.transactions.size(); ++k)
        order << read.transaction(k).description;
    // Equal dates: by file name, then line; an undated line goes with the
    // dated line above it.
    QCOMPARE(order, (QStringList{"salary", "rent", "gas", "undated: after gas", "books", "refund", "phone", "gift"}));
    // The payment of 400.10 becomes a negative amount of −40010 cents; deposits are positive.
    const BookLine &rent = read.transaction(1);
    QCOMPARE(rent.amount, Cents::fromCents(-40010));
    QCOMPARE(rent.date, QDate(2026, 11, 3));
    // Transaction 5 is the refund: its 0.3 deposit is +30 cents and it is flagged as a deposit
    // line.
    QCOMPARE(read.transaction(5).amount, Cents::fromCents(30));
    QVERIFY(read.transaction(5).depositLine);
}

void BookTest::aReconciledMarkCountsOnlyWithItsRecord()
{
    ThreePages book;
    LineMarks marks;
    // The record holds only the October statement, so this mark has no matching record.
    marks[1] = {LineMark::State::Reconciled, QDate(2026, 11, 30), {}}; // a finish that was cut short
    book.save(QStringLiteral("OldPage2.cbk"), page(QStringLiteral("0"), {{1, "11/20/26", "103", "books", "25", ""}}),
              marks);
    const Book::Contents read = book.read();
    const auto books = std::find_if(read.lines.begin(), read.lines.end(),
                                    [](const BookLine &e) { return e.description == u"books"; });
    // The unmatched Reconciled mark is read back as Cleared, not as None.
    QCOMPARE(books->mark.state, LineMark::State::Cleared);
    // Salary's mark has the statement date the record holds, so it stays Reconciled.
    QCOMPARE(read.transaction(0).mark.state, LineMark::State::Reconciled); // salary, recorded
}

void BookTest::listedUpToTheStatementDate()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    // At the end of November the list holds the unreconciled lines up to that date, including the
    // undated line after gas. Salary is already reconciled, and phone and gift fall later.
    QCOMPARE(descriptions(r.book(), r.listed()), (QStringList{"rent", "gas", "undated: after gas", "books", "refund"}));
    r.setStatementDate(QDate(2026, 12, 31));
    // Seven is the eight transactions minus the reconciled salary.
    QCOMPARE(descriptions(r.book(), r.listed()).size(), 7); // all but the reconciled salary
}

void BookTest::totalsInExactCents()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    QCOMPARE(r.startingBalance(), Cents::fromCents(150000)); // the last reconciliation's ending
    // 0.1 + 0.2 paid and 0.3 deposited: in doubles, 1500 - 0.30000000000000004 + 0.3.
    for (int e : r.listed()) {
        const QString d = r.book().lines[e].description;
        // Ticked: 10 + 20 cents paid and 30 cents deposited.
        r.setTicked(e, d == u"gas" || d == u"undated: after gas" || d == u"refund");
    }
    QCOMPARE(r.totals().payments, Cents::fromCents(30));
    QCOMPARE(r.totals().deposits, Cents::fromCents(30));
    // With no ending entered there is no difference to show, not a difference of zero.
    QVERIFY(!r.totals().difference);
    QVERIFY(!r.canFinish());
    // Ending 1500.00 = 1500.00 − 0.30 + 0.30, so the difference is exactly zero.
    r.setEnding(Cents::fromCents(150000));
    QCOMPARE(r.totals().difference, Cents());
    QVERIFY(r.canFinish());
    // One cent more leaves a difference of 1 cent, and that alone blocks finishing.
    r.setEnding(Cents::fromCents(150001));
    QCOMPARE(r.totals().difference, Cents::fromCents(1));
    QVERIFY(!r.canFinish());
}

void BookTest::defaults_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QDate>("statementDate");
    QTest::addColumn<qint64>("starting");
    // With a record, the default statement date is the month-end after the recorded October one,
    // and the start is its ending of 1500.00.
    QTest::newRow("after a reconciliation") << true << QDate(2026, 11, 30) << qint64(150000);
    // Without a record, the default is the end of Today's month and the start is the first page's
    // opening of 1000.
    QTest::newRow("none yet: this month, the first page's opening balance")
        << false << QDate(2026, 12, 31) << qint64(100000);
}

void BookTest::defaults()
{
    QFETCH(bool, recorded);
    QFETCH(QDate, statementDate);
    QFETCH(qint64, starting);
    ThreePages book;
    if (!recorded)
        QVERIFY(QFile::remove(book.dir.filePath(QString(Book::RecordName))));
    Reconciling r(book.read(), Today);
    QCOMPARE(r.statementDate(), statementDate);
    QCOMPARE(r.startingBalance(), Cents::fromCents(starting));
}

void BookTest::finishChangesTheTickedLinesOnly()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    // "refund" was cleared: unticking it takes its mark away.
    for (int e : r.listed())
        r.setTicked(e, r.book().lines[e].description == u"rent");
    // Only pages whose marks change appear here: rent on the first page, the unticked refund on
    // the second.
    const QList<Book::Change> finished = r.finished();
    QCOMPARE(finished.size(), 2);
    for (const Book::Change &c : finished) {
        if (c.path.endsWith(u"OldPage1.cbk")) {
            QCOMPARE(c.marks[2].state, LineMark::State::Reconciled);
            QCOMPARE(c.marks[2].statement, QDate(2026, 11, 30));
            QCOMPARE(c.marks[1].state, LineMark::State::Reconciled); // untouched
            // Gas was unticked and unmarked, so it stays None and gets no statement date.
            QCOMPARE(c.marks[3].state, LineMark::State::None);
        } else {
            QVERIFY(c.path.endsWith(u"OldPage2.cbk"));
            QCOMPARE(c.marks[2].state, LineMark::State::None);
        }
    }
    // Postponing also touches both pages; pagesAreWrittenAllOrNone shows that it writes the ticked
    // lines as Cleared.
    const QList<Book::Change> postponed = r.postponed();
    QCOMPARE(postponed.size(), 2);
    // setEnding was never called, so the appended record entry carries a default Cents as its
    // ending.
    QCOMPARE(r.recordAfterFinish().last(), (Book::Reconciliation{QDate(2026, 11, 30), Cents()}));
}

void BookTest::pagesAreWrittenAllOrNone()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    for (int e : r.listed())
        r.setTicked(e, true);
    const QList<Book::Change> changes = r.postponed();
    QCOMPARE(changes.size(), 2);
    const QByteArray first = book.bytes(QStringLiteral("OldPage1.cbk"));
    const QByteArray second = book.bytes(QStringLiteral("OldPage2.cbk"));
    // The second page cannot be replaced: the first stays as it was too.
    const QString blocked = book.dir.filePath(QStringLiteral("OldPage2.cbk"));
    // A read-only second page makes writePages fail partway through the set of changes.
    QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner));
    QVERIFY(!Book::writePages(changes).ok);
    QCOMPARE(book.bytes(QStringLiteral("OldPage1.cbk")), first);
    QCOMPARE(book.bytes(QStringLiteral("OldPage2.cbk")), second);
    // No hidden temporary file may be left in the folder after the failed write.
    QVERIFY(QDir(book.dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // With write permission back, the same changes go through and the books line is stored as
    // Cleared.
    QVERIFY(Book::writePages(changes).ok);
    QCOMPARE(RegisterFile::load(blocked).marks[1].state, LineMark::State::Cleared);
}

void BookTest::undoLastTakesTheLastStatementBack()
{
    ThreePages book;
    // Only the first page changes: salary, the line of the last recorded statement.
    const QList<Book::Change> undo = Reconciling::undoLast(book.read());
    QCOMPARE(undo.size(), 1);
    // Undoing turns the line back to Cleared and clears its statement date, rather than setting it
    // to None.
    QCOMPARE(undo.first().marks[1].state, LineMark::State::Cleared);
    QVERIFY(!undo.first().marks[1].statement.isValid());
    // With an empty record there is no last statement, so there is nothing to undo.
    QVERIFY(Book::writeRecord(book.dir.path(), {}).ok);
    QVERIFY(Reconciling::undoLast(book.read()).isEmpty());
}

void BookTest::marksStayOutOfTheCellKeys()
{
    ThreePages book;
    // A page with marks still holds all 225 cells as before: a reader that
    // knows only those reads it whole.
    PageStore store;
    QVERIFY(PageFile::load(book.dir.filePath(QStringLiteral("OldPage2.cbk")), store).ok);
    RegisterFile::Texts texts;
    QVERIFY(store.readCells(texts));
    QCOMPARE(store.readProperty(QStringLiteral("Line2State")), QStringLiteral("cleared"));
    // The one extra key is the marked line's state property, "Line2State".
    QCOMPARE(store.size(), LineMap::CellCount + 1);
    // Without marks, not one key more.
    QVERIFY(RegisterFile::save(book.dir.filePath(QStringLiteral("Plain.cbk")), texts).result.ok);
    PageStore plain;
    QVERIFY(PageFile::load(book.dir.filePath(QStringLiteral("Plain.cbk")), plain).ok);
    QCOMPARE(plain.size(), LineMap::CellCount);
}

// Three small pages as a user keeps them: the payee spelled two ways, a line
// with a description alone, a balance left stale by a correction above it,
// and, in German, an amount with a decimal comma.
void BookTest::typedLinesInBookOrder()
{
    QTemporaryDir dir;
    // The German locale reads "02.01.26" as day.month.year and "45,10" as 45.10.
    const QLocale german(QLocale::German, QLocale::Germany);
    auto save = [&](const char *name, const RegisterFile::Texts &texts) {
        QVERIFY(RegisterFile::save(dir.filePath(QString::fromLatin1(name)), texts).result.ok);
    };
    RegisterFile::Texts jan = page(QStringLiteral("1000"),
                                   {{1, "02.01.26", "101", "Stadtwerke", "80", ""},
                                    {2, "", "", "phone the bank about fees", "", ""},
                                    {3, "05.01.26", "", "Lohn", "", "1500"}});
    jan[cell(1, LineMap::Balance)] = QStringLiteral("920");
    jan[cell(3, LineMap::Balance)] = QStringLiteral("999"); // stale
    RegisterFile::Texts feb = page(QStringLiteral("2420"), {{1, "03.02.26", "102", "Stadtwerke ", "45,10", ""}});
    // This page is dated in the year before, so it comes first although "Zeta" sorts last by name.
    RegisterFile::Texts dec = page(QStringLiteral("0"), {{1, "03.12.25", "", "Stadt-Werke", "12.5", ""}});
    // Named so that their names alone would put them in another order.
    save("OldPage10.cbk", feb);
    save("OldPage2.cbk", jan);
    save("Zeta.cbk", dec);
    save("Empty.cbk", page(QString(), {}));

    // No on-screen page here, so only the saved files are read.
    const Book::Contents book = Book::read(dir.path(), std::nullopt, german, QDate(2026, 3, 1));
    QStringList pages;
    for (const Book::Page &p : book.pages)
        pages << QFileInfo(p.path).fileName();
    // By their first dates; a page without one last.
    QCOMPARE(pages, (QStringList{"Zeta.cbk", "OldPage2.cbk", "OldPage10.cbk", "Empty.cbk"}));
    QStringList lines;
    for (const BookLine &l : book.lines)
        lines << l.description;
    // The note line with a description alone is listed in book order, between the two January
    // transactions.
    QCOMPARE(lines, (QStringList{"Stadt-Werke", "Stadtwerke", "phone the bank about fees", "Lohn", "Stadtwerke"}));

    const BookLine &note = book.lines[2];
    QVERIFY(!note.isTransaction());
    // The note carries the balance above it: 1000 − 80 = 920.
    QCOMPARE(note.balance, std::optional(Cents::fromCents(92000))); // carried
    QVERIFY(!book.transactions.contains(2));
    const BookLine &salary = book.lines[3];
    QCOMPARE(salary.date, QDate(2026, 1, 5));
    QVERIFY(salary.depositLine);
    QCOMPARE(salary.amount, Cents::fromCents(150000));
    // The running balance, whatever the stale cell says.
    QCOMPARE(salary.balanceText, QStringLiteral("999"));
    // 920 + 1500 = 2420, while balanceText keeps the typed 999.
    QCOMPARE(salary.balance, std::optional(Cents::fromCents(242000)));
    const BookLine &gas = book.lines[4];
    QCOMPARE(gas.payment, Cents::fromCents(4510));
    QCOMPARE(gas.amount, Cents::fromCents(-4510));
    QCOMPARE(gas.pageFile, dir.filePath(QStringLiteral("OldPage10.cbk")));
    // page counts in book order: Zeta 0, OldPage2 1, OldPage10 2.
    QCOMPARE(gas.page, 2);
    // The January page's computed closing of 2420 is also the February page's opening.
    QCOMPARE(book.pages[1].closing, std::optional(Cents::fromCents(242000)));
    QCOMPARE(book.pages[2].opening, std::optional(Cents::fromCents(242000)));
    // Four transactions: five lines less the note.
    QCOMPARE(book.transactions.size(), 4);
}

void BookTest::runningBalances_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QStringList>("lines"); // payment|deposit for lines 1, 2, ...
    QTest::addColumn<QStringList>("balances");
    // 100 − 10 = 90, the blank line carries 90, then 90 + 5 = 95.
    QTest::newRow("a blank line carries the balance")
        << "100" << QStringList{"10|", "|", "|5"} << QStringList{"90.00", "90.00", "95.00"};
    // An empty opening counts as 0, so 0 − 25 = −25.00.
    QTest::newRow("empty opening balance") << "" << QStringList{"25|"} << QStringList{"-25.00"};
    // A line with a deposit counts only its deposit: 0 + 3, and the 7 is ignored.
    QTest::newRow("a deposit line ignores its payment") << "0" << QStringList{"7|3"} << QStringList{"3.00"};
    // 0.3 − 0.1 − 0.2 in whole cents is exactly 0.00.
    QTest::newRow("binary fractions add up in cents")
        << "0.3" << QStringList{"0.1|", "0.2|"} << QStringList{"0.20", "0.00"};
    // Once one line overflows, that line and every line after it have no balance.
    QTest::newRow("beyond what cents hold: not counted from there")
        << "0" << QStringList{"5|", "99999999999999999999|", "1|"} << QStringList{"-5.00", "none", "none"};
}

void BookTest::runningBalances()
{
    QFETCH(QString, opening);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, balances);
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = opening;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList amounts = lines[i].split(u'|');
        texts[cell(i + 1, LineMap::Payment)] = amounts[0];
        texts[cell(i + 1, LineMap::Deposit)] = amounts[1];
    }
    // The result is indexed by line number, so the comparison starts at index 1.
    const auto running = Book::runningBalances(texts, English);
    for (int i = 0; i < balances.size(); ++i)
        QCOMPARE(running[std::size_t(i + 1)] ? running[std::size_t(i + 1)]->toString() : QStringLiteral("none"),
                 balances[i]);
}

void BookTest::theCacheReadsOnlyWhatChanged()
{
    ThreePages book;
    Book::PageCache cache;
    auto read = [&] { return Book::read(book.dir.path(), std::nullopt, English, Today, &cache); };
    const Book::Contents first = read();
    // Two pages are read from disk; with no on-screen page given, no third is involved.
    QCOMPARE(cache.readsFromDisk(), 2);
    QCOMPARE(read().lines.size(), first.lines.size());
    // Nothing changed on disk, so the second read comes entirely from the cache.
    QCOMPARE(cache.readsFromDisk(), 2);
    // A save replaces the file: that page alone is read again, as it is now.
    book.save(QStringLiteral("OldPage2.cbk"), page(QStringLiteral("0"), {{1, "11/21/26", "", "only line", "1", ""}}),
              {});
    const Book::Contents again = read();
    // Only the replaced page is read again: 2 + 1 = 3.
    QCOMPARE(cache.readsFromDisk(), 3);
    QVERIFY(std::any_of(again.lines.begin(), again.lines.end(),
                        [](const BookLine &l) { return l.description == u"only line"; }));
}

// An amount beyond what is counted is not 0.00: its line is listed with
// it, in no total, and nothing can be finished while it is listed.
void BookTest::anAmountTooLargeIsNeverCounted_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<bool>("countable");
    QTest::addColumn<QString>("shown"); // in the list's payment or deposit column
    // clang-format off
    QTest::newRow("beyond the cents a number holds") << "99999999999999999" << ""     << "0"    << false << "99999999999999999";
    QTest::newRow("beyond exact cents")              << "10000000000000"    << ""     << "0"    << false << "10000000000000";
    QTest::newRow("written with an exponent")        << "1E+17"             << ""     << "0"    << false << "1E+17";
    QTest::newRow("a deposit")                       << ""                  << "-1e400" << "0"  << false << "-1e400";
    QTest::newRow("the largest counted")             << "9999999999999.99"  << ""     << "0"    << true  << "9999999999999.99";
    // The huge opening leaves no starting balance, but the 5 payment is counted and shown
    // formatted as 5.00.
    QTest::newRow("the opening balance")             << "5"                 << ""     << "1E20" << true  << "5.00";
    // clang-format on
}

void BookTest::anAmountTooLargeIsNeverCounted()
{
    QFETCH(QString, payment);
    QFETCH(QString, deposit);
    QFETCH(QString, opening);
    QFETCH(bool, countable);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    RegisterFile::Texts texts = page(opening,
                                     {{1, "12/2/26", "", "small", "5", ""}, {2, "12/3/26", "", "huge", "", ""}});
    texts[cell(2, LineMap::Payment)] = payment;
    texts[cell(2, LineMap::Deposit)] = deposit;
    QVERIFY(RegisterFile::save(dir.filePath(QStringLiteral("Page.cbk")), texts).result.ok);
    Reconciling r(Book::read(dir.path(), std::nullopt, English, Today), Today);
    // Both lines are listed even when the second one cannot be counted.
    QCOMPARE(r.listed().size(), std::size_t(2));
    const int huge = r.listed()[1];
    const BookLine &e = r.book().lines[huge];
    QCOMPARE(e.countable(), countable);
    ReconcileLines lines(r);
    // Row 1 of the list model is the huge line, read from its payment or deposit column.
    QCOMPARE(lines.index(1, deposit.isEmpty() ? ReconcileLines::Payment : ReconcileLines::Deposit).data().toString(),
             shown);
    // Only the "0" openings give a starting balance; "1E20" does not.
    const bool startCounts = opening == u"0";
    QCOMPARE(r.startingBalance().has_value(), startCounts);
    // Whatever is ticked, with the ending the counted lines give.
    for (int entry : r.listed())
        r.setTicked(entry, true);
    // The ending the counted lines give: with opening 0, −5.00 minus the huge payment when it is
    // countable.
    const Cents counted = Cents::fromCents(-500).minus(countable ? e.payment : Cents()).value();
    r.setEnding(counted);
    // tooLarge counts the ticked lines whose amount cannot be counted.
    QCOMPARE(r.totals().tooLarge, countable ? 0 : 1);
    QCOMPARE(r.totals().difference.has_value(), countable && startCounts);
    QCOMPARE(r.canFinish(), countable && startCounts);
    // Not ticked, it is still listed.
    r.setTicked(huge, false);
    // Unticking the huge line is not enough: being listed alone still prevents finishing.
    QVERIFY(!r.canFinish());
}

// A statement date is a whole date or refused: "2026-02-30" is not the
// 3 February its first figures make.
void BookTest::aStatementDateThatIsNoDateIsRefused()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    // The list is taken before the invalid date is set, to be compared with the list afterwards.
    const std::vector<int> listed = r.listed();
    for (int e : r.listed())
        r.setTicked(e, false);
    r.setEnding(Cents::fromCents(150000));
    QVERIFY(r.canFinish());
    r.setStatementDate(QDate::fromString(QStringLiteral("2026-02-30"), Qt::ISODate));
    // Qt refuses the impossible ISO date, so the statement date becomes invalid.
    QVERIFY(!r.statementDate().isValid());
    // The list stays bounded by the last valid date, so the listed lines do not change.
    QCOMPARE(r.listedUpTo(), QDate(2026, 11, 30));
    QCOMPARE(r.listed(), listed);
    // Nothing can be finished until a valid date is set again.
    QVERIFY(!r.canFinish());
    r.setStatementDate(QDate(2026, 11, 30));
    QVERIFY(r.canFinish());
}

QTEST_GUILESS_MAIN(BookTest)
#include "tst_book.moc"
