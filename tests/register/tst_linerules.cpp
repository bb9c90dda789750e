// The line rules over a page held in a plain map.
#include "register/logic/linemap.h"
#include "register/logic/linerules.h"

#include <QHash>
#include <QTest>

namespace {

// Stands in for a page by keeping cell texts in a hash keyed by cell number. An unset cell reads
// as an empty QString, so a rule sees empty text in every cell a test leaves alone.
class FakePage : public PageCells
{
public:
    QString cellText(int cell) const override { return m_cells.value(cell); }
    void setCellText(int cell, const QString &text) override
    {
        m_cells[cell] = text;
        // Counts every write a rule makes, so a test can prove how many cells a rule set:
        // noRuleTouchesAnotherLine expects exactly two.
        ++writes;
    }
    QLocale locale() const override { return m_locale; }
    QHash<int, QString> m_cells;
    // Amounts are read with C rules unless a test sets a locale, as amountsReadAndRemarked does to
    // match the locale passed to read().
    QLocale m_locale = QLocale::c();
    int writes = 0;
};

using LineMap::cell;
// Short names for the columns, used with cell(line, column) and as the column values in the amount
// table.
constexpr auto P = LineMap::Payment;
constexpr auto D = LineMap::Deposit;
constexpr auto S = LineMap::Sign;
constexpr auto B = LineMap::Balance;

} // namespace

class LineRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void payment_data();
    void payment();
    void deposit_data();
    void deposit();
    void signClick_data();
    void signClick();
    void line1Key_data();
    void line1Key();
    void onlyLine31SignalsAFullPage();
    void noRuleTouchesAnotherLine();
    void amountsReadAndRemarked_data();
    void amountsReadAndRemarked();
};

void LineRulesTest::payment_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    // clang-format off
    QTest::newRow("empty opening balance") << 1 << "" << "25" << "-" << "-25";
    // 100 − 25.5 = 74.5; the decimal survives the write.
    QTest::newRow("opening 100") << 1 << "100" << "25.5" << "-" << "74.5";
    // With the C locale the comma groups thousands, so 10 − 1250 = −1240, written without the
    // ".00".
    QTest::newRow("thousands separator") << 3 << "10" << "1,250.00" << "-" << "-1240";
    // "1,25.00" is not read as a grouped number; only its leading 1 counts, so 10 − 1 = 9.
    QTest::newRow("misplaced separator: its leading number") << 3 << "10" << "1,25.00" << "-" << "9";
    // The "$" stops the reading before any digit, so the payment counts as 0 and 12 stays 12 while
    // the sign is still "-".
    QTest::newRow("currency sign counts 0") << 7 << "12" << "$40" << "-" << "12";
    QTest::newRow("previous line empty counts 0") << 20 << "" << "3" << "-" << "-3";
    QTest::newRow("to zero") << 5 << "10" << "10" << "-" << "0";
    // 0.3 − 0.1 in double arithmetic is not exactly 0.2, so this row requires the balance to be
    // written rounded rather than at full precision.
    QTest::newRow("floating sums") << 2 << "0.3" << "0.1" << "-" << "0.2";
    QTest::newRow("cents as written") << 2 << "1500" << "1432.18" << "-" << "67.82";
    // 10.005 − 0.1 = 9.905, so the third decimal is kept and the balance is not cut to cents.
    QTest::newRow("more decimals kept") << 2 << "10.005" << "0.1" << "-" << "9.905";
    // 1e308 − (−1e308) = 2e308, beyond the largest double, and the balance cell shows "Overflow"
    // in place of a number.
    QTest::newRow("overflow") << 9 << "1e308" << "-1e308" << "-" << "Overflow";
    // clang-format on
}

void LineRulesTest::payment()
{
    QFETCH(int, line);
    QFETCH(QString, previous);
    QFETCH(QString, payment);
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    FakePage page;
    page.m_cells[LineMap::previousBalance(line)] = previous;
    page.m_cells[cell(line, P)] = payment;
    // The page starts empty apart from the two cells set above, so any other cell the rule reads
    // is empty.
    LineRules::paymentChanged(page, line);
    QCOMPARE(page.cellText(cell(line, S)), sign);
    QCOMPARE(page.cellText(cell(line, B)), balance);
}

void LineRulesTest::deposit_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    // clang-format off
    QTest::newRow("plain deposit") << "100" << "" << "50" << "+" << "150";
    // The deposit wins over the payment: 100 + 5 = 105, and the 30 has no part in the result.
    QTest::newRow("deposit over a payment line") << "100" << "30" << "5" << "+" << "105";
    // With the deposit emptied the payment's result stays: sign "-" and 100 − 30 = 70.
    QTest::newRow("empty deposit changes nothing") << "100" << "30" << "" << "-" << "70";
    // clang-format on
}

void LineRulesTest::deposit()
{
    QFETCH(QString, previous);
    QFETCH(QString, payment);
    QFETCH(QString, deposit);
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    const int line = 4;
    FakePage page;
    page.m_cells[LineMap::previousBalance(line)] = previous;
    page.m_cells[cell(line, P)] = payment;
    LineRules::paymentChanged(page, line);
    // The deposit is written only after the payment rule has run, so the payment rule never sees
    // it.
    page.m_cells[cell(line, D)] = deposit;
    LineRules::depositChanged(page, line);
    QCOMPARE(page.cellText(cell(line, S)), sign);
    QCOMPARE(page.cellText(cell(line, B)), balance);
}

// Rows give the amounts and the sign before the click, then the sign and balance after it. A line
// with amounts gets its sign from them, "+" for a deposit even over a payment (40 + 5 = 45) and
// "-" for a payment alone (40 − 10 = 30). A line without amounts carries 40 down only when its
// sign is exactly "+" or "-"; any other text, "+ " included, leaves both cells as they were.
void LineRulesTest::signClick_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("signBefore");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    // Previous balance 40, balance before the click "old".
    // clang-format off
    QTest::newRow("deposit wins over payment") << "10" << "5" << "-" << "+" << "45";
    QTest::newRow("payment only") << "10" << "" << "" << "-" << "30";
    QTest::newRow("no amounts, plus") << "" << "" << "+" << "+" << "40";
    QTest::newRow("no amounts, minus") << "" << "" << "-" << "-" << "40";
    QTest::newRow("no amounts, other text") << "" << "" << "x" << "x" << "old";
    QTest::newRow("no amounts, empty") << "" << "" << "" << "" << "old";
    QTest::newRow("no amounts, plus with blank") << "" << "" << "+ " << "+ " << "old";
    // clang-format on
}

void LineRulesTest::signClick()
{
    QFETCH(QString, payment);
    QFETCH(QString, deposit);
    QFETCH(QString, signBefore);
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    const int line = 12;
    FakePage page;
    page.m_cells[LineMap::previousBalance(line)] = QStringLiteral("40");
    page.m_cells[cell(line, P)] = payment;
    page.m_cells[cell(line, D)] = deposit;
    page.m_cells[cell(line, S)] = signBefore;
    // "old" marks a balance the click must leave untouched, as in the rows whose sign is neither
    // "+" nor "-".
    page.m_cells[cell(line, B)] = QStringLiteral("old");
    LineRules::signClicked(page, line);
    QCOMPARE(page.cellText(cell(line, S)), sign);
    QCOMPARE(page.cellText(cell(line, B)), balance);
}

// With cell 1 at 100 and cell 7 at 7, only a sign of exactly "+" writes 100 + 7 = 107; any other
// sign, "++" and "" among them, leaves "old".
void LineRulesTest::line1Key_data()
{
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    // clang-format off
    QTest::newRow("plus") << "+" << "107";
    QTest::newRow("minus") << "-" << "old";
    QTest::newRow("plus with more") << "++" << "old";
    QTest::newRow("empty") << "" << "old";
    // clang-format on
}

// Uses raw cell numbers, so this test depends on the numbering of the cells this rule reads and
// writes.
void LineRulesTest::line1Key()
{
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    FakePage page;
    page.m_cells[1] = QStringLiteral("100");
    page.m_cells[7] = QStringLiteral("7");
    // The expected 107 comes from 100 + 7, so this 50 must not be subtracted.
    page.m_cells[5] = QStringLiteral("50"); // a payment is ignored by this rule
    page.m_cells[9] = sign;
    page.m_cells[10] = QStringLiteral("old");
    LineRules::line1KeyDown(page);
    QCOMPARE(page.cellText(10), balance);
    // This rule never changes the sign cell, whatever it holds.
    QCOMPARE(page.cellText(9), sign);
}

void LineRulesTest::onlyLine31SignalsAFullPage()
{
    for (int line = 1; line <= 31; ++line) {
        FakePage page;
        page.m_cells[cell(line, P)] = QStringLiteral("1");
        QCOMPARE(LineRules::paymentChanged(page, line), line == 31);
    }
    FakePage empty;
    QVERIFY(!LineRules::paymentChanged(empty, 31)); // an emptied payment is no entry
}

// A rule reads the balance above its line but writes only its own line. A later line keeps its
// balance until one of its own rules runs again.
void LineRulesTest::noRuleTouchesAnotherLine()
{
    FakePage page;
    page.m_cells[cell(3, B)] = QStringLiteral("100");
    page.m_cells[cell(4, P)] = QStringLiteral("10");
    page.m_cells[cell(5, P)] = QStringLiteral("5");
    page.m_cells[cell(5, B)] = QStringLiteral("85");
    page.m_cells[cell(5, S)] = QStringLiteral("-");
    LineRules::paymentChanged(page, 4);
    QCOMPARE(page.writes, 2);                         // sign and balance of line 4 only
    page.m_cells[cell(3, B)] = QStringLiteral("200"); // a correction above
    LineRules::paymentChanged(page, 4);
    QCOMPARE(page.cellText(cell(4, B)), QStringLiteral("190"));
    // The change above does not ripple down; 85 still reflects the old 100 − 10 − 5.
    QCOMPARE(page.cellText(cell(5, B)), QStringLiteral("85")); // stale until its sign is clicked
    LineRules::signClicked(page, 5);
    QCOMPARE(page.cellText(cell(5, B)), QStringLiteral("185"));
}

// How each amount cell reads what is typed, per locale, and what the cell
// says of it; a payment or deposit with the balance its rule writes from
// 100, which a remark never changes.
void LineRulesTest::amountsReadAndRemarked_data()
{
    QTest::addColumn<QString>("locale");
    // The column is stored as an int so the opening balance, which has no column, can be given as
    // -1.
    QTest::addColumn<int>("column"); // P, D, or -1 for the opening balance
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("remark");
    // Opening-balance rows leave this empty because no rule runs for them.
    QTest::addColumn<QString>("balance"); // from 100; for a payment or deposit
    // O names the -1 that stands for the opening balance cell in the table below.
    constexpr int O = -1;
    // The same text can read differently by locale and cell. "1.250" is 1250 with this remark in
    // de_DE (100 − 1250 = −1150) but 1.25 with no remark in en_US and fr_FR. In de_DE the opening
    // balance reads "1.432" as 1.432, again with a remark.
    const QString readAs1250 = QStringLiteral("Read as 1250");
    // A negative payment raises the balance: 100 − (−25) = 125. When the amount was also read in
    // part, as in de_DE "-1.250", the read remark comes first and this one follows after a
    // newline.
    const QString negativePayment = QStringLiteral("A negative payment adds to the balance");
    const QString negativeDeposit = QStringLiteral("A negative deposit takes from the balance");
    // A table of Row keeps each case on one line. The remark is a QString so it can be built from
    // the shared texts above. It must equal what remark() returns, with an empty remark meaning
    // nothing to say.
    struct Row {
        const char *locale;
        int column;
        const char *text;
        // A double compared with QCOMPARE, which allows for rounding. The rows show a remark from
        // 1e13 upward but none at 9999999999999.99, and the balance is still written past the
        // limit: 100 − 1e17 appears as "-9.99999999999999E+16".
        double value;
        QString remark;
        const char *balance;
    };
    // clang-format off
    const Row rows[] = {
        // As typed: nothing to say.
        {"C",     P, "1432.18",           1432.18,  {},                                   "-1332.18"},
        {"C",     P, "1,250.00",          1250,     {},                                   "-1150"},
        {"en_US", D, "1,432.18",          1432.18,  {},                                   "1532.18"},
        {"en_US", P, "1.250",             1.25,     {},                                   "98.75"},
        {"de_DE", P, "1.250,00",          1250,     {},                                   "-1150"},
        {"de_DE", D, "76,42",             76.42,    {},                                   "176.42"},
        {"de_DE", P, "1.5",               1.5,      {},                                   "98.5"},
        {"fr_FR", P, "1 432,18",          1432.18,  {},                                   "-1332.18"},
        {"fr_FR", D, "1.250",             1.25,     {},                                   "101.25"},
        {"de_DE", O, "-250",              -250,     {},                                   ""},
        // Digits grouped by periods where the period groups thousands.
        {"de_DE", P, "1.250",             1250,     readAs1250,                           "-1150"},
        {"de_DE", D, "12.500.000",        12500000, "Read as 12500000",                   "12500100"},
        {"de_DE", O, "1.250",             1250,     readAs1250,                           ""},
        {"de_DE", O, "1.432",             1.432,    "Read as 1.432",                      ""}, // a carried balance
        // Read in part.
        {"en_US", P, "12abc",             12,       "Read as 12",                         "88"},
        {"C",     D, "1 250",             1250,     "Read as 1250",                       "1350"},
        {"en_US", P, "12.500.000",        12.5,     "Read as 12.5",                       "87.5"},
        // Negative amounts.
        {"C",     P, "-25",               -25,      negativePayment,                      "125"},
        {"en_US", D, "-25",               -25,      negativeDeposit,                      "75"},
        {"de_DE", P, "-1.250",            -1250,    "Read as -1250\n" + negativePayment, "1350"},
        {"fr_FR", D, "-0,5",              -0.5,     negativeDeposit,                      "99.5"},
        // Beyond what is counted.
        {"en_US", P, "99999999999999999", 1e17,     "Too large to count: 1E+17",          "-9.99999999999999E+16"},
        {"de_DE", D, "10000000000000",    1e13,     "Too large to count: 10000000000000", "10000000000100"},
        {"C",     P, "9999999999999.99",  9999999999999.99, {},                           "-9999999999899.99"},
        {"fr_FR", O, "1e400",             qInf(),   "Too large to count: Overflow",       ""},
        {"C",     P, "-1E+17",            -1e17,    "Too large to count: -1E+17",         "1E+17"},
    };
    // clang-format on
    for (const Row &r : rows)
        QTest::addRow("%s %d \"%s\"", r.locale, r.column, r.text)
            << QString::fromLatin1(r.locale) << r.column << QString::fromLatin1(r.text) << r.value << r.remark
            << QString::fromLatin1(r.balance);
}

void LineRulesTest::amountsReadAndRemarked()
{
    QFETCH(QString, locale);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, remark);
    QFETCH(QString, balance);
    const int line = 2;
    const int n = column < 0 ? LineMap::OpeningBalance : cell(line, LineMap::Column(column));
    // read() is given the cell as well as the locale, which is how "1.250" in de_DE and "1.432" in
    // the opening balance come out differently.
    const Number::Reading reading = LineRules::read(text, QLocale(locale), n);
    QCOMPARE(reading.value, value);
    QCOMPARE(LineRules::remark(reading, n), remark);
    // Opening-balance rows end here; no line rule runs for them, so their balance column is not
    // checked.
    if (column < 0)
        return;
    FakePage page;
    // The page gets the row's locale so the rule reads the typed text the same way read() did
    // above.
    page.m_locale = QLocale(locale);
    page.m_cells[LineMap::previousBalance(line)] = QStringLiteral("100");
    page.m_cells[n] = text;
    if (column == P)
        LineRules::paymentChanged(page, line);
    else
        LineRules::depositChanged(page, line);
    QCOMPARE(page.cellText(cell(line, B)), balance);
}

QTEST_GUILESS_MAIN(LineRulesTest)
#include "tst_linerules.moc"
