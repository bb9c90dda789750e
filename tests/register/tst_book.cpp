// The book of a folder's register pages, and reconciling it: which lines
// are listed and in what order, totals exact to the cent, and pages
// written all or none.
#include "platform/logic/backups.h"
#include "platform/logic/folderlock.h"
#include "platform/logic/pagestore.h"
#include "platform/logic/safefile.h"
#include "register/logic/book.h"
#include "register/logic/linemap.h"
#include "register/logic/reconcile.h"
#include "register/logic/registerfile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

using LineMap::cell;

namespace {

const QLocale English(QLocale::English, QLocale::UnitedStates);
const QDate Today(2026, 12, 13);

struct Line {
    int line;
    const char *date, *check, *description, *payment, *deposit;
    LineMark::State state = LineMark::State::None;
};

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
        save(QStringLiteral("OldPage2.cbk"),
             page(QStringLiteral("1099.6"),
                  {{1, "11/20/26", "103", "books", "25", ""},
                   {2, "11/25/26", "", "refund", "", "0.3"},
                   {3, "12/28/26", "104", "gift", "50", ""}}),
             second);
        QVERIFY(Book::writeRecord(dir.path(), {{QDate(2026, 10, 31), Cents::fromCents(150000)}}).ok);
    }
    void save(const QString &name, const RegisterFile::Texts &texts, const LineMarks &marks)
    {
        QVERIFY(RegisterFile::save(dir.filePath(name), texts, marks).result.ok);
    }
    QByteArray bytes(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The page on screen: a working page with unsaved lines.
    Book::OnScreen onScreen() const
    {
        return {dir.filePath(QStringLiteral("Currentpage.cbk")),
                page(QStringLiteral("1024.3"), {{1, "12/1/26", "105", "phone", "24.3", ""}}),
                {}};
    }
    Book::Contents read() const { return Book::read(dir.path(), onScreen(), English, Today); }

    QTemporaryDir dir;
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every line listed up to the statement's date, ticked.
Reconciling tickedUpTo(const Book::Contents &book, const QDate &date)
{
    Reconciling r(book, Today);
    r.setStatementDate(date);
    for (int e : r.listed())
        r.setTicked(e, true);
    return r;
}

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
    void conflictCopiesAreNeverPages_data();
    void conflictCopiesAreNeverPages();

    // Every write of the book is a page save, whole and honest.
    void aPageWriteKeepsEarlierVersions();
    void aPageBeyondThePageSizeIsNeverWritten();
    void aDamagedOrLinkedRecordIsRefused_data();
    void aDamagedOrLinkedRecordIsRefused();
    void aWriteOverAChangedBookIsRefused();
    void oneWriterAtATime();
    void aFailedRenamePutsEveryPageBack_data();
    void aFailedRenamePutsEveryPageBack();
    void anotherUsersPageInASharedFolder();
};

void BookTest::linesInDateOrderAcrossPages()
{
    ThreePages book;
    const Book::Contents read = book.read();
    QVERIFY(read.unreadable.isEmpty());
    QCOMPARE(read.pages.size(), 3); // the page on screen, never saved, included
    QStringList order;
    for (int k = 0; k < read.transactions.size(); ++k)
        order << read.transaction(k).description;
    // Equal dates: by file name, then line; an undated line goes with the
    // dated line above it.
    QCOMPARE(order, (QStringList{"salary", "rent", "gas", "undated: after gas", "books", "refund", "phone", "gift"}));
    const BookLine &rent = read.transaction(1);
    QCOMPARE(rent.amount, Cents::fromCents(-40010));
    QCOMPARE(rent.date, QDate(2026, 11, 3));
    QCOMPARE(read.transaction(5).amount, Cents::fromCents(30));
    QVERIFY(read.transaction(5).depositLine);
}

void BookTest::aReconciledMarkCountsOnlyWithItsRecord()
{
    ThreePages book;
    LineMarks marks;
    marks[1] = {LineMark::State::Reconciled, QDate(2026, 11, 30), {}}; // a finish that was cut short
    book.save(QStringLiteral("OldPage2.cbk"), page(QStringLiteral("0"), {{1, "11/20/26", "103", "books", "25", ""}}),
              marks);
    const Book::Contents read = book.read();
    const auto books = std::find_if(read.lines.begin(), read.lines.end(),
                                    [](const BookLine &e) { return e.description == u"books"; });
    QCOMPARE(books->mark.state, LineMark::State::Cleared);
    QCOMPARE(read.transaction(0).mark.state, LineMark::State::Reconciled); // salary, recorded
}

void BookTest::listedUpToTheStatementDate()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    QCOMPARE(descriptions(r.book(), r.listed()), (QStringList{"rent", "gas", "undated: after gas", "books", "refund"}));
    r.setStatementDate(QDate(2026, 12, 31));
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
        r.setTicked(e, d == u"gas" || d == u"undated: after gas" || d == u"refund");
    }
    QCOMPARE(r.totals().payments, Cents::fromCents(30));
    QCOMPARE(r.totals().deposits, Cents::fromCents(30));
    QVERIFY(!r.totals().difference);
    QVERIFY(!r.canFinish());
    r.setEnding(Cents::fromCents(150000));
    QCOMPARE(r.totals().difference, Cents());
    QVERIFY(r.canFinish());
    r.setEnding(Cents::fromCents(150001));
    QCOMPARE(r.totals().difference, Cents::fromCents(1));
    QVERIFY(!r.canFinish());
}

void BookTest::defaults_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QDate>("statementDate");
    QTest::addColumn<qint64>("starting");
    QTest::newRow("after a reconciliation") << true << QDate(2026, 11, 30) << qint64(150000);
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
    const QList<Book::Change> finished = r.finished();
    QCOMPARE(finished.size(), 2);
    for (const Book::Change &c : finished) {
        if (c.path.endsWith(u"OldPage1.cbk")) {
            QCOMPARE(c.marks[2].state, LineMark::State::Reconciled);
            QCOMPARE(c.marks[2].statement, QDate(2026, 11, 30));
            QCOMPARE(c.marks[1].state, LineMark::State::Reconciled); // untouched
            QCOMPARE(c.marks[3].state, LineMark::State::None);
        } else {
            QVERIFY(c.path.endsWith(u"OldPage2.cbk"));
            QCOMPARE(c.marks[2].state, LineMark::State::None);
        }
    }
    const QList<Book::Change> postponed = r.postponed();
    QCOMPARE(postponed.size(), 2);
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
    QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner));
    QVERIFY(!Book::writePages(changes).result.ok);
    QCOMPARE(book.bytes(QStringLiteral("OldPage1.cbk")), first);
    QCOMPARE(book.bytes(QStringLiteral("OldPage2.cbk")), second);
    QVERIFY(QDir(book.dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(Book::writePages(changes).result.ok);
    QCOMPARE(RegisterFile::load(blocked).marks[1].state, LineMark::State::Cleared);
}

void BookTest::undoLastTakesTheLastStatementBack()
{
    ThreePages book;
    const QList<Book::Change> undo = Reconciling::undoLast(book.read());
    QCOMPARE(undo.size(), 1);
    QCOMPARE(undo.first().marks[1].state, LineMark::State::Cleared);
    QVERIFY(!undo.first().marks[1].statement.isValid());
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
    RegisterFile::Texts dec = page(QStringLiteral("0"), {{1, "03.12.25", "", "Stadt-Werke", "12.5", ""}});
    // Named so that their names alone would put them in another order.
    save("OldPage10.cbk", feb);
    save("OldPage2.cbk", jan);
    save("Zeta.cbk", dec);
    save("Empty.cbk", page(QString(), {}));

    const Book::Contents book = Book::read(dir.path(), std::nullopt, german, QDate(2026, 3, 1));
    QStringList pages;
    for (const Book::Page &p : book.pages)
        pages << QFileInfo(p.path).fileName();
    // By their first dates; a page without one last.
    QCOMPARE(pages, (QStringList{"Zeta.cbk", "OldPage2.cbk", "OldPage10.cbk", "Empty.cbk"}));
    QStringList lines;
    for (const BookLine &l : book.lines)
        lines << l.description;
    QCOMPARE(lines, (QStringList{"Stadt-Werke", "Stadtwerke", "phone the bank about fees", "Lohn", "Stadtwerke"}));

    const BookLine &note = book.lines[2];
    QVERIFY(!note.isTransaction());
    QCOMPARE(note.balance, std::optional(Cents::fromCents(92000))); // carried
    QVERIFY(!book.transactions.contains(2));
    const BookLine &salary = book.lines[3];
    QCOMPARE(salary.date, QDate(2026, 1, 5));
    QVERIFY(salary.depositLine);
    QCOMPARE(salary.amount, Cents::fromCents(150000));
    // The running balance, whatever the stale cell says.
    QCOMPARE(salary.balanceText, QStringLiteral("999"));
    QCOMPARE(salary.balance, std::optional(Cents::fromCents(242000)));
    const BookLine &gas = book.lines[4];
    QCOMPARE(gas.payment, Cents::fromCents(4510));
    QCOMPARE(gas.amount, Cents::fromCents(-4510));
    QCOMPARE(gas.pageFile, dir.filePath(QStringLiteral("OldPage10.cbk")));
    QCOMPARE(gas.page, 2);
    QCOMPARE(book.pages[1].closing, std::optional(Cents::fromCents(242000)));
    QCOMPARE(book.pages[2].opening, std::optional(Cents::fromCents(242000)));
    QCOMPARE(book.transactions.size(), 4);
    QVERIFY(!gas.misread); // "45,10" is how German writes it
}

void BookTest::runningBalances_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QStringList>("lines"); // payment|deposit for lines 1, 2, ...
    QTest::addColumn<QStringList>("balances");
    QTest::newRow("a blank line carries the balance")
        << "100" << QStringList{"10|", "|", "|5"} << QStringList{"90.00", "90.00", "95.00"};
    QTest::newRow("empty opening balance") << "" << QStringList{"25|"} << QStringList{"-25.00"};
    QTest::newRow("a deposit line ignores its payment") << "0" << QStringList{"7|3"} << QStringList{"3.00"};
    QTest::newRow("binary fractions add up in cents")
        << "0.3" << QStringList{"0.1|", "0.2|"} << QStringList{"0.20", "0.00"};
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
    QCOMPARE(cache.readsFromDisk(), 2);
    QCOMPARE(read().lines.size(), first.lines.size());
    QCOMPARE(cache.readsFromDisk(), 2);
    // A save replaces the file: that page alone is read again, as it is now.
    book.save(QStringLiteral("OldPage2.cbk"), page(QStringLiteral("0"), {{1, "11/21/26", "", "only line", "1", ""}}),
              {});
    const Book::Contents again = read();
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
    QCOMPARE(r.listed().size(), std::size_t(2));
    const int huge = r.listed()[1];
    const BookLine &e = r.book().lines[huge];
    QCOMPARE(e.countable(), countable);
    ReconcileLines lines(r, QLocale::c());
    QAbstractItemModelTester tester(&lines, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(lines.index(1, deposit.isEmpty() ? ReconcileLines::Payment : ReconcileLines::Deposit).data().toString(),
             shown);
    const bool startCounts = opening == u"0";
    QCOMPARE(r.startingBalance().has_value(), startCounts);
    // Whatever is ticked, with the ending the counted lines give.
    for (int entry : r.listed())
        r.setTicked(entry, true);
    const Cents counted = Cents::fromCents(-500).minus(countable ? e.payment : Cents()).value();
    r.setEnding(counted);
    QCOMPARE(r.totals().tooLarge, countable ? 0 : 1);
    QCOMPARE(r.totals().difference.has_value(), countable && startCounts);
    QCOMPARE(r.canFinish(), countable && startCounts);
    // Not ticked, it is still listed.
    r.setTicked(huge, false);
    QVERIFY(!r.canFinish());
}

// A statement date is a whole date or refused: "2026-02-30" is not the
// 3 February its first figures make.
void BookTest::aStatementDateThatIsNoDateIsRefused()
{
    ThreePages book;
    Reconciling r(book.read(), Today);
    r.setStatementDate(QDate(2026, 11, 30));
    const std::vector<int> listed = r.listed();
    for (int e : r.listed())
        r.setTicked(e, false);
    r.setEnding(Cents::fromCents(150000));
    QVERIFY(r.canFinish());
    r.setStatementDate(QDate::fromString(QStringLiteral("2026-02-30"), Qt::ISODate));
    QVERIFY(!r.statementDate().isValid());
    QCOMPARE(r.listedUpTo(), QDate(2026, 11, 30));
    QCOMPARE(r.listed(), listed);
    QVERIFY(!r.canFinish());
    r.setStatementDate(QDate(2026, 11, 30));
    QVERIFY(r.canFinish());
}

void BookTest::conflictCopiesAreNeverPages_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("page"); // the page it is a copy of; "" when it is no copy
    QTest::addColumn<QString>("when");
    // clang-format off
    QTest::newRow("Nextcloud") << "OldPage2 (conflicted copy 2026-12-14 101500).cbk" << "OldPage2.cbk" << "2026-12-14 10:15";
    QTest::newRow("ownCloud")  << "OldPage2_conflict-20261214-101500.cbk" << "OldPage2.cbk" << "2026-12-14 10:15";
    QTest::newRow("Dropbox")   << "OldPage2 (Jane's conflicted copy 2026-12-14).cbk" << "OldPage2.cbk" << "2026-12-14 00:00";
    QTest::newRow("Syncthing") << "OldPage2.sync-conflict-20261214-101500-ABCDEF7.cbk" << "OldPage2.cbk" << "2026-12-14 10:15";
    QTest::newRow("Seafile")   << "OldPage2 (SFConflict jane@example.com 2026-12-14-10-15-00).cbk" << "OldPage2.cbk" << "2026-12-14 10:15";
    QTest::newRow("OneDrive")  << "OldPage2-DESKTOP-ABC.cbk" << "OldPage2.cbk" << "file";
    QTest::newRow("of the page on screen") << "Currentpage.sync-conflict-20261214-101500-ABCDEF7.cbk" << "Currentpage.cbk" << "2026-12-14 10:15";
    QTest::newRow("an editor's backup") << "OldPage2~.cbk" << "" << "";
    QTest::newRow("a merge tool's backup") << "OldPage2.orig.cbk" << "" << "";
    // clang-format on
}

// A sync tool's copy of a page is listed apart, never read as a page: no
// line of the book is there twice.
void BookTest::conflictCopiesAreNeverPages()
{
    QFETCH(QString, copy);
    QFETCH(QString, page);
    QFETCH(QString, when);
    ThreePages book;
    const Book::Contents before = book.read();
    QVERIFY(QFile::copy(book.dir.filePath(QStringLiteral("OldPage2.cbk")), book.dir.filePath(copy)));
    QVERIFY(QFile(book.dir.filePath(copy)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const Book::Contents read = book.read();
    QCOMPARE(read.pages.size(), before.pages.size());
    QCOMPARE(read.lines.size(), before.lines.size());
    QCOMPARE(read.transactions.size(), before.transactions.size());
    QVERIFY(read.unreadable.isEmpty());
    if (page.isEmpty()) {
        QVERIFY(read.conflicts.isEmpty());
        return;
    }
    QCOMPARE(read.conflicts.size(), 1);
    const Book::ConflictCopy &c = read.conflicts.first();
    QCOMPARE(c.path, book.dir.filePath(copy));
    QCOMPARE(c.pagePath, book.dir.filePath(page));
    const QDateTime expected = when == u"file" ? QFileInfo(c.path).lastModified()
                                               : QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm"));
    QCOMPARE(c.when, expected);
    QCOMPARE(Book::list(book.dir.path()).conflicts.size(), 1);

    // The copy on screen (opened to look at) is no page of the book either:
    // the two pages on disk are.
    Book::OnScreen shown = book.onScreen();
    shown.path = c.path;
    const Book::Contents looking = Book::read(book.dir.path(), shown, English, Today);
    QCOMPARE(looking.pages.size(), 2);
    for (const Book::Page &p : looking.pages)
        QVERIFY(!p.onScreen);
}

// Accept, Finish and Undo Last write pages as a save does: the page as it
// was is kept as an earlier version.
void BookTest::aPageWriteKeepsEarlierVersions()
{
    ThreePages book;
    const QString first = book.dir.filePath(QStringLiteral("OldPage1.cbk"));
    const QString second = book.dir.filePath(QStringLiteral("OldPage2.cbk"));
    const QByteArray before = bytesOf(first);
    QVERIFY(Backups::versions(first).isEmpty());
    const Book::Written written = Book::writePages(tickedUpTo(book.read(), QDate(2026, 11, 30)).finished());
    QVERIFY2(written.result.ok, qPrintable(written.result.error));
    QCOMPARE(written.changed, (QStringList{first, second}));
    QVERIFY2(written.versions.ok, qPrintable(written.versions.error));
    const QList<Backups::Version> kept = Backups::versions(first);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(bytesOf(kept[0].copyPath), before);
    QCOMPARE(Backups::versions(second).size(), 1);
}

// A page just under the page file's limit, its marks written, would be
// past it and could never be opened again: it is not written.
void BookTest::aPageBeyondThePageSizeIsNeverWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Big.cbk"));
    RegisterFile::Texts texts = page(QStringLiteral("100"), {{1, "11/3/26", "101", "rent", "40", ""}});
    const qsizetype small = RegisterFile::toStore(texts, {}).contents().size();
    texts[cell(2, LineMap::Description)] = QString(PageFile::MaxSize - small - 8, u'x');
    QVERIFY(RegisterFile::save(path, texts, {}).result.ok);
    const QByteArray before = bytesOf(path);
    QCOMPARE(before.size(), PageFile::MaxSize - 8);

    const Book::Written written = Book::writePages(
        tickedUpTo(Book::read(dir.path(), std::nullopt, English, Today), QDate(2026, 11, 30)).postponed());
    QVERIFY(!written.result.ok);
    QVERIFY2(written.result.error.contains(QDir::toNativeSeparators(path)), qPrintable(written.result.error));
    QVERIFY2(written.result.error.contains(QStringLiteral("could never be opened again")),
             qPrintable(written.result.error));
    QVERIFY(written.changed.isEmpty());
    QCOMPARE(bytesOf(path), before);
    QVERIFY(Backups::versions(path).isEmpty());
    QVERIFY(RegisterFile::load(path).result.ok);
}

void BookTest::aDamagedOrLinkedRecordIsRefused_data()
{
    QTest::addColumn<QString>("kind"); // what is in the record's place
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("key"); // named in the message

    const QByteArray statement = R"("Statement1Date": "2026-10-31", "Statement1Ending": "1500")";
    QTest::newRow("without its count") << "file"
                                       << "{" + statement + "}"
                                       << "Count";
    QTest::newRow("a count that is no number") << "file"
                                               << R"({"Count": "1x", )" + statement + "}"
                                               << "Count";
    QTest::newRow("more than its count says") << "file"
                                              << R"({"Count": "0", )" + statement + "}"
                                              << "Count";
    QTest::newRow("a date that does not read")
        << "file" << QByteArray(R"({"Count": "1", "Statement1Date": "2026-02-30", "Statement1Ending": "1500"})")
        << "Statement1Date";
    QTest::newRow("cut short") << "file"
                               << R"({"Count": "1", )" + statement.left(20) << "";
    QTest::newRow("not a keyed page") << "file" << QByteArray("[1, 2]") << "";
    QTest::newRow("a link to a file of the user's") << "link" << QByteArray("export PATH=\"$HOME/bin:$PATH\"\n") << "";
    QTest::newRow("a link to a record") << "link"
                                        << R"({"Count": "1", )" + statement + "}"
                                        << "";
    QTest::newRow("a folder") << "folder" << QByteArray() << "";
}

// Only a missing record means "no reconciliation yet". A record that is
// there and not read whole leaves the reconciled lines reconciled, no
// starting balance and no finish, and is never written over, nor is what a
// link in its place leads to.
void BookTest::aDamagedOrLinkedRecordIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, key);
    ThreePages book;
    const QString folder = book.dir.path();
    const QString path = book.dir.filePath(QString(Book::RecordName));
    QVERIFY(QFile::remove(path));
    const Book::Record none = Book::readRecord(folder);
    QVERIFY(none.result.ok && none.missing && none.reconciliations.isEmpty());

    QTemporaryDir elsewhere;
    QString victim = path; // what must stay as it is
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
        victim.clear();
    } else {
        if (kind == u"link")
            victim = elsewhere.filePath(QStringLiteral(".bashrc"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        if (kind == u"link")
            QVERIFY(QFile::link(victim, path));
    }

    const Book::Record record = Book::readRecord(folder);
    QVERIFY(!record.result.ok);
    QVERIFY(!record.missing);
    QVERIFY(record.reconciliations.isEmpty());
    QVERIFY2(record.result.error.contains(QDir::toNativeSeparators(path)), qPrintable(record.result.error));
    if (!key.isEmpty())
        QVERIFY2(record.result.error.contains(u'"' + key + u'"'), qPrintable(record.result.error));

    const Book::Contents read = book.read();
    QCOMPARE(read.record.error, record.result.error);
    const auto salary = std::find_if(read.lines.begin(), read.lines.end(),
                                     [](const BookLine &l) { return l.description == u"salary"; });
    QVERIFY(salary != read.lines.end());
    QVERIFY(salary->isReconciled());
    Reconciling r(read, Today);
    QVERIFY(!descriptions(read, r.listed()).contains(QStringLiteral("salary")));
    QVERIFY(!r.startingBalance());
    r.setEnding(Cents());
    QVERIFY(!r.canFinish());

    QVERIFY(!Book::writeRecord(folder, {}).ok);
    Book::Writing writing(folder);
    QVERIFY(!writing.writeRecord({}, {{QDate(2026, 11, 30), Cents()}}).result.ok);
    if (!victim.isEmpty())
        QCOMPARE(bytesOf(victim), contents);
    QCOMPARE(QFileInfo(path).isSymLink(), kind == u"link");
}

// A write made from the book as it was read never writes over what another
// wrote since (a statement accepted while a reconciliation is finished).
void BookTest::aWriteOverAChangedBookIsRefused()
{
    ThreePages book;
    const Book::Contents first = book.read();
    const QList<Book::Change> finish = tickedUpTo(first, QDate(2026, 11, 30)).finished();

    const QString second = book.dir.filePath(QStringLiteral("OldPage2.cbk"));
    const Book::Contents meanwhile = book.read();
    const Book::Page &page = meanwhile.pages[meanwhile.pageOf(second)];
    LineMarks accepted = page.marks;
    accepted[1] = {LineMark::State::Cleared, {}, QStringLiteral("FITID-1")};
    QVERIFY(Book::writePages({Book::changeOf(page, accepted)}).result.ok);
    const QByteArray pages[] = {book.bytes(QStringLiteral("OldPage1.cbk")), book.bytes(QStringLiteral("OldPage2.cbk"))};

    const Book::Written stale = Book::writePages(finish);
    QVERIFY(!stale.result.ok);
    QVERIFY(stale.bookChanged);
    QVERIFY(stale.changed.isEmpty());
    QVERIFY2(stale.result.error.contains(QDir::toNativeSeparators(second)), qPrintable(stale.result.error));
    QCOMPARE(book.bytes(QStringLiteral("OldPage1.cbk")), pages[0]);
    QCOMPARE(book.bytes(QStringLiteral("OldPage2.cbk")), pages[1]);
    QCOMPARE(RegisterFile::load(second).marks[1].bankId, QStringLiteral("FITID-1"));

    // The record alike: written only over what was read.
    QVERIFY(Book::writeRecord(book.dir.path(), {}).ok);
    Book::Writing writing(book.dir.path());
    const Book::Written record = writing.writeRecord(first.reconciliations, {});
    QVERIFY(!record.result.ok);
    QVERIFY(record.bookChanged);
}

// Two writers of one page at once (a statement's Accept beside the window
// thread): each change is made from the page as read and written under the
// book's lock, read again when the page changed meanwhile; none is lost.
void BookTest::oneWriterAtATime()
{
    ThreePages book;
    const QString path = book.dir.filePath(QStringLiteral("OldPage2.cbk"));
    std::atomic<int> failures{0};
    const auto giveIds = [&](int from, int to) {
        for (int line = from; line <= to; ++line) {
            for (;;) {
                const Book::Contents now = Book::read(book.dir.path(), std::nullopt, English, Today);
                const Book::Page &page = now.pages[now.pageOf(path)];
                LineMarks marks = page.marks;
                marks[line].bankId = QStringLiteral("ID") + QString::number(line);
                const Book::Written written = Book::writePages({Book::changeOf(page, marks)});
                if (written.bookChanged)
                    continue;
                if (!written.result)
                    ++failures;
                break;
            }
        }
    };
    std::thread one(giveIds, 1, 15);
    std::thread two(giveIds, 16, LineMap::LineCount);
    one.join();
    two.join();
    QCOMPARE(failures.load(), 0);
    QVERIFY(!FolderLock::isHeld(book.dir.path()));
    const LineMarks marks = RegisterFile::load(path).marks;
    for (int line = 1; line <= LineMap::LineCount; ++line)
        QCOMPARE(marks[line].bankId, QStringLiteral("ID") + QString::number(line));
}

void BookTest::aFailedRenamePutsEveryPageBack_data()
{
    QTest::addColumn<int>("failingPlace"); // the page whose rename fails, 1 or 2
    QTest::addColumn<bool>("putBackFails");
    QTest::addColumn<QStringList>("changed"); // the pages left changed

    QTest::newRow("the first page cannot be put in place") << 1 << false << QStringList();
    QTest::newRow("the second page cannot be put in place") << 2 << false << QStringList();
    QTest::newRow("... nor the first put back") << 2 << true << QStringList{QStringLiteral("OldPage1.cbk")};
}

// The second page's rename fails (an I/O error): the first, already in
// place, is put back as it was; when even that fails, the result names it.
void BookTest::aFailedRenamePutsEveryPageBack()
{
    QFETCH(int, failingPlace);
    QFETCH(bool, putBackFails);
    QFETCH(QStringList, changed);
    ThreePages book;
    const QStringList names{QStringLiteral("OldPage1.cbk"), QStringLiteral("OldPage2.cbk")};
    QList<QByteArray> before;
    for (const QString &name : names)
        before << book.bytes(name);
    const QList<Book::Change> changes = tickedUpTo(book.read(), QDate(2026, 11, 30)).finished();
    QCOMPARE(changes.size(), 2);

    int places = 0;
    SafeFile::Testing::setFault([&](SafeFile::Testing::Step step, const QString &target) {
        if (!target.endsWith(QStringLiteral(".cbk")))
            return 0; // the earlier versions' copies and record
        if (step == SafeFile::Testing::Step::PutBack)
            return putBackFails ? EIO : 0;
        return ++places == failingPlace ? EIO : 0;
    });
    const auto noFault = qScopeGuard([] { SafeFile::Testing::setFault({}); });
    const Book::Written written = Book::writePages(changes);
    SafeFile::Testing::setFault({});

    QVERIFY(!written.result.ok);
    QVERIFY(!written.bookChanged);
    const QString failed = book.dir.filePath(names[failingPlace - 1]);
    QVERIFY2(written.result.error.contains(QDir::toNativeSeparators(failed)), qPrintable(written.result.error));
    QVERIFY2(written.result.error.contains(QStringLiteral("input/output error")), qPrintable(written.result.error));
    QStringList left;
    for (const QString &path : written.changed)
        left << QFileInfo(path).fileName();
    QCOMPARE(left, changed);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = book.dir.filePath(names[i]);
        if (changed.contains(names[i])) {
            // Written all the same: the new marks, and the page as it was kept.
            QCOMPARE(RegisterFile::load(path).marks, changes[i].marks);
            QCOMPARE(Backups::versions(path).size(), 1);
        } else {
            QCOMPARE(book.bytes(names[i]), before[i]);
            QVERIFY(Backups::versions(path).isEmpty());
        }
    }
    QVERIFY(QDir(book.dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
}

// With no fault injected: in a shared folder with the sticky bit, the
// second page is another user's, writable by all, and may not be replaced
// by this user. The first page, this user's, is put back as it was.
void BookTest::anotherUsersPageInASharedFolder()
{
    if (::geteuid() != 0)
        QSKIP("pages of two users in a shared folder need root to set up");
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    ThreePages book;
    const QString first = book.dir.filePath(QStringLiteral("OldPage1.cbk"));
    const QString second = book.dir.filePath(QStringLiteral("OldPage2.cbk"));
    QCOMPARE(::chmod(QFile::encodeName(book.dir.path()).constData(), 01777), 0);
    QCOMPARE(::chown(QFile::encodeName(first).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(second).constData(), 0666), 0);
    const QByteArray before[] = {bytesOf(first), bytesOf(second)};
    const QList<Book::Change> changes = tickedUpTo(book.read(), QDate(2026, 11, 30)).finished();
    QCOMPARE(changes.size(), 2);

    // The write as the other user: 0 every page put back, 1 written, 2 a
    // page left changed, 3 could not become that user.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        const Book::Written written = Book::writePages(changes);
        ::_exit(written.result.ok ? 1 : written.changed.isEmpty() ? 0 : 2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(bytesOf(first), before[0]);
    QCOMPARE(bytesOf(second), before[1]);
    QVERIFY(QDir(book.dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(BookTest)
#include "tst_book.moc"
