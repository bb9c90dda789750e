// Finding lines in the book: what a typed query means (words without
// capitals and accents, numbers as the locale writes them, ranges, months,
// days), which lines match it over a book of three pages, and the list of
// results with its text for the clipboard.
#include "platform/logic/clock.h"
#include "register/logic/book.h"
#include "register/logic/booksearch.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

using LineMap::cell;

namespace {

// One register line as the text typed into its cells. An empty string leaves that cell blank, and
// the mark defaults to None, so only lines given Cleared count as cleared in the "not cleared"
// queries.
struct FixtureLine {
    const char *check, *date;
    const char16_t *description;
    const char *payment, *deposit;
    LineMark::State mark = LineMark::State::None;
};

// Three small pages: one payee spelled two ways ("Café Central", "cafe
// central"), a line with a description only, and a payment written with a
// decimal comma ("12,50", 12.50 where the locale writes it so).
// clang-format off
const QList<QPair<const char *, QList<FixtureLine>>> FixturePages = {
    {"jan.cbk", {
        {"1043",   "2026-01-05", u"Café Central",     "45.10",   "",        LineMark::State::Cleared},
        {"",       "2026-01-06", u"Salary",           "",        "1234.56", LineMark::State::Cleared},
        {"ATM",    "2026-01-20", u"Electric Company", "120",     ""},
    }},
    {"feb.cbk", {
        {"1044",   "2026-02-03", u"cafe  central",    "12,50",   ""},
        {"",       "",           u"Note: car service due", "",   ""},
        {"#1045",  "2026-02-28", u"Groceries\tweekly", "250.00", ""},
    }},
    {"mar.cbk", {
        {"1046",   "2026-03-02", u"Grocery Outlet",   "19.99",   ""},
        {"",       "2026-03-15", u"Refund Électricité", "",      "100"},
        {"001047", "2026-03-31", u"Straße Café",      "1234.56", ""},
    }},
};
// clang-format on

QStringList descriptions(const Book::Contents &book, const QList<int> &lines)
{
    // Keeps the order of the line indexes that find returns, so a QCOMPARE against a fixed list
    // checks both which lines were found and that they come in book order.
    QStringList out;
    for (int i : lines)
        out.append(book.lines[i].description);
    return out;
}

} // namespace

// Writes the three fixture pages once into a temporary folder, then reads them back as a book for
// each locale under test.
class BookSearchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // An empty date gives the clock back its own today, so a fixed date does not leak into later
    // tests.
    void cleanupTestCase() { Clock::setToday({}); }

    void fold_data();
    void fold();
    void money_data();
    void money();
    void queries_data();
    void queries();
    void theResultsList();

private:
    std::shared_ptr<const Book::Contents> readBook(const QLocale &locale) const;
    // Holds the page files for the whole run; QTemporaryDir removes them when the test object goes
    // away.
    QTemporaryDir m_folder;
};

void BookSearchTest::initTestCase()
{
    // A fixed today makes the parsed dates and the book read from disk independent of the day the
    // test runs; the same value goes to Book::read and to every parse call.
    Clock::setToday(QDate(2026, 12, 13));
    QVERIFY(m_folder.isValid());
    // Each page opens 100 higher than the one before: 1000, 1100 and 1200. The results list checks
    // running balances against these, e.g. 1000 − 45.10 = 954.90 after the first January line.
    double opening = 1000;
    for (const auto &[name, lines] : FixturePages) {
        RegisterFile::Texts texts;
        LineMarks marks;
        // The opening balance is stored as plain text, e.g. "1000", like any other cell.
        texts[LineMap::OpeningBalance] = QString::number(opening);
        // Lines are numbered from 1, which is the "Line" value the results list shows later.
        int line = 1;
        for (const FixtureLine &l : lines) {
            texts[cell(line, LineMap::Check)] = QString::fromLatin1(l.check);
            texts[cell(line, LineMap::Date)] = QString::fromLatin1(l.date);
            texts[cell(line, LineMap::Description)] = QString::fromUtf16(l.description);
            texts[cell(line, LineMap::Payment)] = QString::fromLatin1(l.payment);
            texts[cell(line, LineMap::Deposit)] = QString::fromLatin1(l.deposit);
            // Marks are indexed by the same line number as the cells; lines without a mark keep
            // State::None from FixtureLine.
            marks[std::size_t(line)].state = l.mark;
            ++line;
        }
        // A failed save would leave a page missing and make every query expect the wrong lines, so
        // the run stops here.
        QVERIFY(RegisterFile::save(m_folder.filePath(QString::fromLatin1(name)), texts, marks).result.ok);
        opening += 100;
    }
}

std::shared_ptr<const Book::Contents> BookSearchTest::readBook(const QLocale &locale) const
{
    // Returns a new Contents on each call, read with the given locale and the fixed today, so each
    // locale in a data row gets its own book.
    return std::make_shared<const Book::Contents>(Book::read(m_folder.path(), std::nullopt, locale, Clock::today()));
}

void BookSearchTest::fold_data()
{
    // Folding lowers capitals and drops accents, including a combining accent typed apart. It
    // spells out letters such as ß, Æ and Ł, splits the fi ligature, and collapses runs of blanks,
    // tabs and no-break spaces into one space with nothing at the ends.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("capitals") << "Electric COMPANY"
                              << "electric company";
    QTest::newRow("accents") << QStringLiteral("Café Électricité") << "cafe electricite";
    QTest::newRow("composed apart") << QStringLiteral("Cafe\u0301") << "cafe";
    QTest::newRow("letters spelled out") << QStringLiteral("Straße Ærø Łódź") << "strasse aero lodz";
    QTest::newRow("ligature") << QStringLiteral("\uFB01sh") << "fish";
    QTest::newRow("blanks") << QStringLiteral("  cafe \t\u00A0 central  ") << "cafe central";
    // Greek keeps its own letters: only the capitals and the tonos go.
    QTest::newRow("greek") << QStringLiteral("ΆΝΝΑ") << QStringLiteral("αννα");
}

void BookSearchTest::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(BookSearch::fold(text), folded);
}

void BookSearchTest::money_data()
{
    // Amounts come in whole cents and are written with the locale's group and decimal separators
    // and always two decimals.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
    const QLocale fr(QLocale::French, QLocale::France);
    QTest::newRow("en") << en << qint64(143218) << "1,432.18";
    QTest::newRow("de") << de << qint64(143218) << "1.432,18";
    // The French group separator is taken from the locale, so the test does not fix which space
    // character it is.
    QTest::newRow("fr") << fr << qint64(143218)
                        << QString(QStringLiteral("1") + fr.groupSeparator() + QStringLiteral("432,18"));
    // −5 cents keeps its sign even though the whole part is zero: "-0,05".
    QTest::newRow("de cents below one") << de << qint64(-5) << "-0,05";
    QTest::newRow("en millions negative") << en << qint64(-123456789) << "-1,234,567.89";
    QTest::newRow("zero") << en << qint64(0) << "0.00";
}

void BookSearchTest::money()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(BookSearch::money(Cents::fromCents(cents), locale), text);
}

void BookSearchTest::queries_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("uncleared");
    QTest::addColumn<QStringList>("found");
    const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
    const QString cafe = QStringLiteral("Café Central"), cafe2 = QStringLiteral("cafe  central"),
                  strasse = QStringLiteral("Straße Café");
    const QString groceries = QStringLiteral("Groceries\tweekly"), outlet = QStringLiteral("Grocery Outlet");
    const QString refund = QStringLiteral("Refund Électricité"), electric = QStringLiteral("Electric Company");
    const QString salary = QStringLiteral("Salary"), note = QStringLiteral("Note: car service due");

    // clang-format off
    QTest::newRow("word, both spellings")  << en << "cafe"               << false << QStringList{cafe, cafe2, strasse};
    QTest::newRow("accent typed")          << en << QStringLiteral("CAFÉ")           << false << QStringList{cafe, cafe2, strasse};
    QTest::newRow("two words, any order")  << en << "central cafe"       << false << QStringList{cafe, cafe2};
    QTest::newRow("phrase in quotes")      << en << "\"cafe central\""   << false << QStringList{cafe, cafe2};
    QTest::newRow("eszett")                << en << "strasse"            << false << QStringList{strasse};
    QTest::newRow("accented description")  << en << "electricite"        << false << QStringList{refund};
    // A word matches inside a longer word: "servic" finds "service".
    QTest::newRow("inside a word")         << en << "servic"             << false << QStringList{note};
    QTest::newRow("check number text")     << en << "atm"                << false << QStringList{electric};
    // A query that matches nothing gives an empty list rather than an error.
    QTest::newRow("nothing")               << en << "xyz"                << false << QStringList{};
    QTest::newRow("amount, period")        << en << "45.10"              << false << QStringList{cafe};
    QTest::newRow("amount, period in de")  << de << "45.10"              << false << QStringList{cafe};
    QTest::newRow("amount, comma in de")   << de << "45,10"              << false << QStringList{cafe};
    // In en the comma is a group separator, so "45,10" is not 45.10 and finds nothing.
    QTest::newRow("comma is no decimal in en") << en << "45,10"          << false << QStringList{};
    // The decimal comma in de need not carry the trailing zero: "12,5" finds the payment written
    // "12,50".
    QTest::newRow("written with a comma")  << de << "12,5"               << false << QStringList{cafe2};
    QTest::newRow("grouping in en")        << en << "1,234.56"           << false << QStringList{salary, strasse};
    QTest::newRow("grouping in de")        << de << "1.234,56"           << false << QStringList{salary, strasse};
    QTest::newRow("whole number")          << en << "120"                << false << QStringList{electric};
    QTest::newRow("check number")          << en << "1043"               << false << QStringList{cafe};
    // A check number matches whatever "#" or leading zeros the line or the query carries: "1045"
    // finds "#1045", and "#1047" finds "001047".
    QTest::newRow("check with #")          << en << "1045"               << false << QStringList{groceries};
    QTest::newRow("check with zeros")      << en << "#1047"              << false << QStringList{strasse};
    QTest::newRow("more than")             << en << ">1000"              << false << QStringList{salary, strasse};
    QTest::newRow("more than, apart")      << en << "> 200"              << false << QStringList{salary, groceries, strasse};
    QTest::newRow("at least")              << en << ">=250"              << false << QStringList{salary, groceries, strasse};
    // The February payment written "12,50" and the March 19.99 are the only amounts under 20.
    QTest::newRow("less than")             << de << "<20"                << false << QStringList{cafe2, outlet};
    QTest::newRow("less than, not equal")  << en << "<19.99"             << false << QStringList{cafe2};
    QTest::newRow("between, both ends")    << en << "100..120"           << false << QStringList{electric, refund};
    QTest::newRow("between, reversed")     << en << "120..100"           << false << QStringList{electric, refund};
    QTest::newRow("between, in de")        << de << "12,50..45,10"       << false << QStringList{cafe, cafe2, outlet};
    QTest::newRow("from, open end")        << en << "250.."              << false << QStringList{salary, groceries, strasse};
    QTest::newRow("ISO month")             << en << "2026-03"            << false << QStringList{outlet, refund, strasse};
    QTest::newRow("month name")            << en << "March 2026"         << false << QStringList{outlet, refund, strasse};
    QTest::newRow("short month name")      << en << "feb 2026"           << false << QStringList{cafe2, groceries};
    QTest::newRow("month in de")           << de << QStringLiteral("März 2026")      << false << QStringList{outlet, refund, strasse};
    // The month may be named in English even in de, and the year may come first.
    QTest::newRow("English month in de")   << de << "2026 March"         << false << QStringList{outlet, refund, strasse};
    QTest::newRow("other year")            << en << "March 2025"         << false << QStringList{};
    QTest::newRow("month and word")        << en << "gro 2026-03"        << false << QStringList{outlet};
    // Parts of a query combine: the line must be in the month, in the amount range and contain the
    // word.
    QTest::newRow("month, range, word")    << en << "Feb 2026 >100 groc" << false << QStringList{groceries};
    // A day in the locale's short form, month first in en and day first in de, with a two-digit
    // year.
    QTest::newRow("day in en")             << en << "2/28/26"            << false << QStringList{groceries};
    QTest::newRow("day in de")             << de << "28.02.26"           << false << QStringList{groceries};
    QTest::newRow("day, ISO")              << de << "2026-01-06"         << false << QStringList{salary};
    // An empty query matches every line, including the note, which has no date and no amount.
    QTest::newRow("everything")            << en << ""                   << false
        << QStringList{cafe, salary, electric, cafe2, note, groceries, outlet, refund, strasse};
    // The two Cleared January lines are the only ones left out.
    QTest::newRow("not cleared")           << en << ""                   << true
        << QStringList{electric, cafe2, groceries, outlet, refund, strasse};
    QTest::newRow("not cleared, word")     << en << "cafe"               << true  << QStringList{cafe2, strasse};
    QTest::newRow("not cleared, amount")   << en << "1234.56"            << true  << QStringList{strasse};
    // clang-format on
}

void BookSearchTest::queries()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, query);
    QFETCH(bool, uncleared);
    QFETCH(QStringList, found);
    // The index keeps the book it was built from, and index.book() hands it back for the
    // descriptions.
    const BookSearch::Index index(readBook(locale));
    // Nine lines, three per page; the description-only note is counted as a line.
    QCOMPARE(index.book()->lines.size(), 9);
    // The query is parsed with the same locale and today as the book, then run with the uncleared
    // flag from the data row.
    const QList<int> lines = index.find(BookSearch::parse(query, locale, Clock::today()), uncleared);
    QCOMPARE(descriptions(*index.book(), lines), found);
}

// The results list, a table model, shown in de: its rows, columns, tooltip and the tab-separated
// text for the clipboard.
void BookSearchTest::theResultsList()
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const BookSearch::Index index(readBook(de));
    FindResults results(de);
    // The tester checks the model's consistency through each setResults below and fails the test
    // through QtTest when it breaks.
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<int> lines = index.find(BookSearch::parse(QStringLiteral("cafe"), de, Clock::today()), false);
    results.setResults(index.book(), lines);
    QCOMPARE(results.rowCount(), 3);
    QCOMPARE(results.columnCount(), int(FindResults::ColumnCount));

    // The first line found: cleared, in the locale's forms.
    auto row = [&results](int r) {
        QStringList fields;
        for (int c = 0; c < FindResults::ColumnCount; ++c)
            fields.append(results.index(r, c).data().toString());
        return fields;
    };
    // Fields in column order: page, line, date, check, description, payment, deposit, running
    // balance and mark. Here the date is 05.01.26, 45,10 is the payment, and "c" marks a cleared
    // line.
    QCOMPARE(
        row(0),
        (QStringList{"jan.cbk", "1", "05.01.26", "1043", QStringLiteral("Café Central"), "45,10", "", "954,90", "c"}));
    // The mark column shows a single letter, with the full word in its tooltip.
    QCOMPARE(results.index(0, FindResults::Mark).data(Qt::ToolTipRole).toString(), QStringLiteral("Cleared"));
    // 1100 − 12,50 = 1.087,50, the February running balance after its first line.
    QCOMPARE(row(1), (QStringList{"feb.cbk", "1", "03.02.26", "1044", "cafe  central", "12,50", "", "1.087,50", ""}));
    // 1200 − 19,99 + 100 − 1.234,56 = 45,45. The check keeps the leading zeros it was typed with.
    QCOMPARE(row(2), (QStringList{"mar.cbk", "3", "31.03.26", "001047", "Straße Café", "1.234,56", "", "45,45", ""}));
    // A row past the end gives no line.
    QVERIFY(!results.line(3));

    // The clipboard's text: a header row, then the rows asked for, each field
    // between tabs; a tab in a description becomes a blank.
    const QList<int> grocery = index.find(BookSearch::parse(QStringLiteral("groceries"), de, Clock::today()), false);
    results.setResults(index.book(), grocery);
    // The argument lists the rows to copy. The balance is 1100 − 12,50 − 250,00 = 837,50, and the
    // empty mark still leaves a tab before the newline.
    QCOMPARE(results.tabSeparated({0}),
             QStringLiteral("Page\tLine\tDate\tChk No.\tDescription\tPayment\tDeposit\tBalance\tMark\n"
                            "feb.cbk\t3\t28.02.26\t#1045\tGroceries weekly\t250,00\t\t837,50\t\n"));
    // With no results the model is empty, and the clipboard text is the header row alone.
    results.setResults(index.book(), {});
    QCOMPARE(results.rowCount(), 0);
    QCOMPARE(results.tabSeparated({}),
             QStringLiteral("Page\tLine\tDate\tChk No.\tDescription\tPayment\tDeposit\tBalance\tMark\n"));
}

// The tests build no widgets, so no GUI application is started.
QTEST_GUILESS_MAIN(BookSearchTest)
#include "tst_booksearch.moc"
