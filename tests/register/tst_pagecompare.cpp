// Two versions of a page compared line by line, and the page made of the
// differences taken from either: which lines are the same, changed or only
// in one, and what the merged page holds, its balances written anew.
#include "register/logic/linemap.h"
#include "register/logic/pagecompare.h"

#include <QRegularExpression>
#include <QTest>

using namespace PageCompare;
using LineMap::cell;

namespace {

// Passed to every compare and merge here, so both pages and the merge read amounts and dates with
// the same rules.
const QLocale English(QLocale::English, QLocale::UnitedStates);

// Lines written "check|date|description|payment|deposit", "|c" after them
// for a cleared line; "" is an empty line. The balances as the register
// writes them.
Side side(const QString &opening, const QStringList &lines)
{
    Side s;
    s.texts[LineMap::OpeningBalance] = opening;
    double balance = opening.toDouble();
    for (int l = 1; l <= lines.size(); ++l) {
        const QStringList f = lines[l - 1].split(u'|');
        // A line with fewer than five fields, "" among them, is left empty: no texts, sign or
        // balance, and the balance carries past it.
        if (f.size() < 5)
            continue;
        const LineMap::Column columns[] = {LineMap::Check, LineMap::Date, LineMap::Description, LineMap::Payment,
                                           LineMap::Deposit};
        for (int c = 0; c < 5; ++c)
            s.texts[cell(l, columns[c])] = f[c];
        // Only a line with an amount gets a sign and balance. A deposit wins when both are given:
        // "|x|y|30|20" adds 20 and writes "+".
        if (!f[3].isEmpty() || !f[4].isEmpty()) {
            balance += f[4].isEmpty() ? -f[3].toDouble() : f[4].toDouble();
            s.texts[cell(l, LineMap::Sign)] = f[4].isEmpty() ? QStringLiteral("-") : QStringLiteral("+");
            // Two decimals, then trailing zeros and a bare period are removed: 2154.90 becomes
            // "2154.9" and 2200.00 becomes "2200", matching the balances the tests expect.
            s.texts[cell(l, LineMap::Balance)]
                = QString::number(balance, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        }
        // A sixth field of "c" clears the line; marks are indexed by line number, like the cells.
        if (f.size() > 5 && f[5] == u"c")
            s.marks[std::size_t(l)].state = LineMark::State::Cleared;
    }
    return s;
}

// Spells the line rows of a comparison as letters, skipping the opening-balance and header rows.
// The letters follow the kind's value in the order Same, OnlyMine, OnlyTheirs, Changed, so that
// order must match the enum.
QString kinds(const QList<Row> &rows)
{
    QString out;
    for (const Row &r : rows) {
        if (r.part != Part::Line)
            continue;
        const char *k[] = {"S", "M", "T", "C"};
        out += QLatin1String(k[int(r.kind)]);
    }
    return out;
}

} // namespace

class PageCompareTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compareAndMerge_data();
    void compareAndMerge();
    void allMineIsMineExactly();
    void tooManyLinesDoNotFit();
    void headersAndOpeningBalance();
};

// Both sides start at 1000 with the balances side() writes. The expected last balance is the sum
// of the amounts on the merged lines; with Salary and Rent alone it is 1000 + 2000 − 800 = 2200.
void PageCompareTest::compareAndMerge_data()
{
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QString>("kinds");      // of the line rows: Same, only Mine, only Theirs, Changed
    QTest::addColumn<QString>("takes");      // for each difference in turn: M or T
    QTest::addColumn<QStringList>("merged"); // descriptions of the merged page's lines, "" for an empty one
    QTest::addColumn<QString>("last");       // the last line's balance
    const QString rent = QStringLiteral("|12/1/26|Rent|800|");
    const QString pay = QStringLiteral("|12/1/26|Salary||2000");
    const QString food = QStringLiteral("|12/3/26|Groceries|45.10|");
    const QString gas = QStringLiteral("|12/4/26|Gas|30|");
    const QString check = QStringLiteral("1043|12/5/26|Plumber|120|");
    // clang-format off
    QTest::newRow("the same")                 << QStringList{pay, rent} << QStringList{pay, rent} << "SS" << "" << QStringList{"Salary", "Rent"} << "2200";
    // The commonest conflict: each computer wrote a line after the same ones.
    QTest::newRow("each added one, both taken") << QStringList{pay, rent, food} << QStringList{pay, rent, gas} << "SSMT" << "MT" << QStringList{"Salary", "Rent", "Groceries", "Gas"} << "2124.9";
    // Only Groceries is kept: 2200 − 45.10 = 2154.9. Taking both gives 2200 − 45.10 − 30 = 2124.9.
    QTest::newRow("each added one, mine kept")  << QStringList{pay, rent, food} << QStringList{pay, rent, gas} << "SSMT" << "MM" << QStringList{"Salary", "Rent", "Groceries"} << "2154.9";
    QTest::newRow("each added one, theirs kept") << QStringList{pay, rent, food} << QStringList{pay, rent, gas} << "SSMT" << "TT" << QStringList{"Salary", "Rent", "Gas"} << "2170";
    // Mine's Gas (12/4) and theirs' Groceries (12/3) are merged by date, Groceries first, even
    // though theirs' row comes first in the comparison.
    QTest::newRow("each added one, in date order") << QStringList{pay, rent, gas} << QStringList{pay, rent, food} << "SSTM" << "TM" << QStringList{"Salary", "Rent", "Groceries", "Gas"} << "2124.9";
    // The undated Tip follows Gas, the line above it on mine, wherever Gas goes: 2124.9 − 2 =
    // 2122.9.
    QTest::newRow("an undated line goes with the one above") << QStringList{pay, rent, gas, "||Tip|2|"} << QStringList{pay, rent, food} << "SSTMM" << "TMM" << QStringList{"Salary", "Rent", "Groceries", "Gas", "Tip"} << "2122.9";
    // With nothing dated above it on its own side but lines both share, Tip stays in mine's order,
    // and the lines are not sorted by date.
    QTest::newRow("a first line undated: as they stand") << QStringList{pay, rent, "||Tip|2|", gas} << QStringList{pay, rent, food} << "SSMMT" << "MMT" << QStringList{"Salary", "Rent", "Tip", "Gas", "Groceries"} << "2122.9";
    // The line is reported as changed, not as one line only on each side: 1000 + 2000 − 45.01 =
    // 2954.99.
    QTest::newRow("an amount corrected")      << QStringList{pay, food} << QStringList{pay, "|12/3/26|Groceries|45.01|"} << "SC" << "T" << QStringList{"Salary", "Groceries"} << "2954.99";
    QTest::newRow("a description corrected")  << QStringList{check} << QStringList{"1043|12/5/26|Plumber, kitchen|120|"} << "C" << "T" << QStringList{"Plumber, kitchen"} << "880";
    QTest::newRow("cleared on theirs")        << QStringList{pay, rent} << QStringList{pay, rent + "|c"} << "SC" << "T" << QStringList{"Salary", "Rent"} << "2200";
    // A line only on mine is dropped by taking theirs, and Rent's balance is then 2200 without the
    // 45.10.
    QTest::newRow("a line deleted on theirs") << QStringList{pay, food, rent} << QStringList{pay, rent} << "SMS" << "T" << QStringList{"Salary", "Rent"} << "2200";
    QTest::newRow("a line deleted, kept")     << QStringList{pay, food, rent} << QStringList{pay, rent} << "SMS" << "M" << QStringList{"Salary", "Groceries", "Rent"} << "2154.9";
    // An empty line on one side against a filled one is a change, not a line only on theirs.
    QTest::newRow("an empty line filled")     << QStringList{pay, "", rent} << QStringList{pay, gas, rent} << "SCS" << "T" << QStringList{"Salary", "Gas", "Rent"} << "2170";
    QTest::newRow("a line added above")       << QStringList{pay, rent} << QStringList{check, pay, rent} << "TSS" << "T" << QStringList{"Plumber", "Salary", "Rent"} << "2080";
    // Every line of a side with no lines is only on the other side, and each is taken separately.
    QTest::newRow("mine empty, theirs full")  << QStringList{} << QStringList{pay, rent} << "TT" << "TT" << QStringList{"Salary", "Rent"} << "2200";
    // clang-format on
}

void PageCompareTest::compareAndMerge()
{
    QFETCH(QStringList, mine);
    QFETCH(QStringList, theirs);
    QFETCH(QString, kinds);
    QFETCH(QString, takes);
    QFETCH(QStringList, merged);
    QFETCH(QString, last);
    const Side a = side(QStringLiteral("1000"), mine);
    const Side b = side(QStringLiteral("1000"), theirs);
    QList<Row> rows = compare(a, b, English);
    QCOMPARE(::kinds(rows), kinds);
    int choice = 0;
    // The letters in takes are used in the order the rows come, one for each difference; the count
    // check below fails if a row has more or fewer differences than letters.
    for (Row &row : rows) {
        if (row.isDifference())
            row.take = takes.at(choice++) == u'T' ? Take::Theirs : Take::Mine;
    }
    QCOMPARE(choice, int(takes.size()));
    const Merged page = merge(a, b, rows, English);
    QVERIFY(page.fits());
    QCOMPARE(page.lines, int(merged.size()));
    QStringList descriptions;
    for (int l = 1; l <= page.lines; ++l)
        descriptions << page.texts[cell(l, LineMap::Description)];
    QCOMPARE(descriptions, merged);
    // Every line past the merged ones must come out with no description or balance, so nothing
    // from a longer side is left behind.
    for (int l = page.lines + 1; l <= LineMap::LineCount; ++l) {
        QCOMPARE(page.texts[cell(l, LineMap::Description)], QString());
        QCOMPARE(page.texts[cell(l, LineMap::Balance)], QString());
    }
    // Each line keeps its own mark, wherever it went.
    for (int l = 1; l <= page.lines; ++l) {
        const bool cleared = page.marks[std::size_t(l)].state == LineMark::State::Cleared;
        QCOMPARE(cleared, QTest::currentDataTag() == QByteArray("cleared on theirs") && l == 2);
    }
    QCOMPARE(page.texts[cell(page.lines, LineMap::Balance)], last);
    // The merge reports itself equal to mine exactly when no difference was taken from theirs.
    QCOMPARE(page.sameAsMine, !takes.contains(u'T'));
}

// Taking nothing of theirs gives back the page on screen to the letter,
// whatever its balances say (a page whose balances were never recomputed
// is not recomputed by a comparison that changes nothing).
void PageCompareTest::allMineIsMineExactly()
{
    Side a = side(QStringLiteral("1000"), {QStringLiteral("|12/1/26|Rent|800|"), QStringLiteral("|12/3/26|Food|45|")});
    // A balance that does not match the amounts is kept as it stands, since nothing is recomputed.
    a.texts[cell(2, LineMap::Balance)] = QStringLiteral("1.5E+3"); // stale, as the user left it
    a.texts[LineMap::SignHeader] = QStringLiteral("±");
    const Side b = side(QStringLiteral("900"), {QStringLiteral("|12/2/26|Gas|30|")});
    // No take is set on any row, so the takes the comparison returns must select mine for
    // sameAsMine to hold.
    const QList<Row> rows = compare(a, b, English);
    const Merged page = merge(a, b, rows, English);
    QVERIFY(page.sameAsMine);
    // The whole cell map is compared, so the stale balance and the changed header must both come
    // back unchanged.
    QCOMPARE(page.texts, a.texts);
}

// Mine fills every line; theirs shares the first 30 and adds one of its own in place of mine's
// last. Taking both would need one line more than the page holds.
void PageCompareTest::tooManyLinesDoNotFit()
{
    QStringList full, other;
    for (int l = 1; l <= LineMap::LineCount; ++l)
        full << QStringLiteral("|12/1/26|Line %1|1|").arg(l);
    other = full.mid(0, 30);
    other << QStringLiteral("|12/2/26|Theirs|5|");
    const Side a = side(QStringLiteral("1000"), full);
    const Side b = side(QStringLiteral("1000"), other);
    QList<Row> rows = compare(a, b, English);
    // The page holds 31 lines: 30 shared, then mine's last as M and theirs' new line as T.
    QCOMPARE(kinds(rows), QString(30, u'S') + QStringLiteral("MT"));
    for (Row &row : rows)
        row.take = Take::Theirs;
    QVERIFY(merge(a, b, rows, English).fits()); // theirs alone: 31 lines
    for (Row &row : rows) {
        if (row.kind == Kind::OnlyMine)
            row.take = Take::Mine;
    }
    const Merged both = merge(a, b, rows, English);
    // 30 shared lines plus one from each side make 32, one more than fits.
    QCOMPARE(both.lines, 32);
    QVERIFY(!both.fits());
}

// The opening balance and the headers come back as their own rows, in that order, ahead of the
// line rows, and each is taken separately from the lines.
void PageCompareTest::headersAndOpeningBalance()
{
    Side a = side(QStringLiteral("1000"), {QStringLiteral("|12/1/26|Rent|800|")});
    Side b = side(QStringLiteral("1500"), {QStringLiteral("|12/1/26|Rent|800|")});
    b.texts[LineMap::HeaderTabOrder[2]] = QStringLiteral("What for");
    QList<Row> rows = compare(a, b, English);
    QCOMPARE(rows[0].part, Part::OpeningBalance);
    QCOMPARE(rows[0].kind, Kind::Changed);
    QCOMPARE(rows[1].part, Part::Headers);
    QCOMPARE(rows[1].kind, Kind::Changed);
    rows[0].take = Take::Theirs;
    const Merged page = merge(a, b, rows, English);
    QCOMPARE(page.texts[LineMap::OpeningBalance], QStringLiteral("1500"));
    // Taking theirs' opening balance rewrites the line balances from it: 1500 − 800 = 700.
    QCOMPARE(page.texts[cell(1, LineMap::Balance)], QStringLiteral("700")); // written anew
    // The headers stay mine until their own row takes theirs.
    QCOMPARE(page.texts[LineMap::HeaderTabOrder[2]], a.texts[LineMap::HeaderTabOrder[2]]);
    rows[1].take = Take::Theirs;
    QCOMPARE(merge(a, b, rows, English).texts[LineMap::HeaderTabOrder[2]], QStringLiteral("What for"));
}

QTEST_GUILESS_MAIN(PageCompareTest)
#include "tst_pagecompare.moc"
