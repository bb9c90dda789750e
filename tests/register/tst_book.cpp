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

QStringList descriptions(const Book::Contents &book, const std::vector<int> &entries)
{
    QStringList out;
    for (int e : entries)
        out << book.entries[e].description;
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
    void anAmountTooLargeIsNeverCounted_data();
    void anAmountTooLargeIsNeverCounted();
    void aStatementDateThatIsNoDateIsRefused();
};

void BookTest::linesInDateOrderAcrossPages()
{
    ThreePages book;
    const Book::Contents read = book.read();
    QVERIFY(read.unreadable.isEmpty());
    QCOMPARE(read.pages.size(), 3); // the page on screen, never saved, included
    QStringList order;
    for (const Book::Entry &e : read.entries)
        order << e.description;
    // Equal dates: by file name, then line; an undated line goes with the
    // dated line above it.
    QCOMPARE(order, (QStringList{"salary", "rent", "gas", "undated: after gas", "books", "refund", "phone", "gift"}));
    const Book::Entry &rent = read.entries[1];
    QCOMPARE(rent.amount, Cents::fromCents(-40010));
    QCOMPARE(rent.date, QDate(2026, 11, 3));
    QCOMPARE(read.entries[5].amount, Cents::fromCents(30));
    QVERIFY(read.entries[5].depositLine);
}

void BookTest::aReconciledMarkCountsOnlyWithItsRecord()
{
    ThreePages book;
    LineMarks marks;
    marks[1] = {LineMark::State::Reconciled, QDate(2026, 11, 30), {}}; // a finish that was cut short
    book.save(QStringLiteral("OldPage2.cbk"), page(QStringLiteral("0"), {{1, "11/20/26", "103", "books", "25", ""}}),
              marks);
    const Book::Contents read = book.read();
    const auto books = std::find_if(read.entries.begin(), read.entries.end(),
                                    [](const Book::Entry &e) { return e.description == u"books"; });
    QCOMPARE(books->mark.state, LineMark::State::Cleared);
    QCOMPARE(read.entries.first().mark.state, LineMark::State::Reconciled); // salary, recorded
}

void BookTest::listedUpToTheStatementDate()
{
    ThreePages book;
    Reconciling r(book.read(), English, Today);
    r.setStatementDate(QDate(2026, 11, 30));
    QCOMPARE(descriptions(r.book(), r.listed()), (QStringList{"rent", "gas", "undated: after gas", "books", "refund"}));
    r.setStatementDate(QDate(2026, 12, 31));
    QCOMPARE(descriptions(r.book(), r.listed()).size(), 7); // all but the reconciled salary
}

void BookTest::totalsInExactCents()
{
    ThreePages book;
    Reconciling r(book.read(), English, Today);
    r.setStatementDate(QDate(2026, 11, 30));
    QCOMPARE(r.startingBalance(), Cents::fromCents(150000)); // the last reconciliation's ending
    // 0.1 + 0.2 paid and 0.3 deposited: in doubles, 1500 - 0.30000000000000004 + 0.3.
    for (int e : r.listed()) {
        const QString d = r.book().entries[e].description;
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
    Reconciling r(book.read(), English, Today);
    QCOMPARE(r.statementDate(), statementDate);
    QCOMPARE(r.startingBalance(), Cents::fromCents(starting));
}

void BookTest::finishChangesTheTickedLinesOnly()
{
    ThreePages book;
    Reconciling r(book.read(), English, Today);
    r.setStatementDate(QDate(2026, 11, 30));
    // "refund" was cleared: unticking it takes its mark away.
    for (int e : r.listed())
        r.setTicked(e, r.book().entries[e].description == u"rent");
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
    Reconciling r(book.read(), English, Today);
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
    QVERIFY(!Book::writePages(changes).ok);
    QCOMPARE(book.bytes(QStringLiteral("OldPage1.cbk")), first);
    QCOMPARE(book.bytes(QStringLiteral("OldPage2.cbk")), second);
    QVERIFY(QDir(book.dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(Book::writePages(changes).ok);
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
    Reconciling r(Book::read(dir.path(), std::nullopt, English, Today), English, Today);
    QCOMPARE(r.listed().size(), std::size_t(2));
    const int huge = r.listed()[1];
    const Book::Entry &e = r.book().entries[huge];
    QCOMPARE(e.countable(), countable);
    ReconcileLines lines(r);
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
    Reconciling r(book.read(), English, Today);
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

QTEST_GUILESS_MAIN(BookTest)
#include "tst_book.moc"
