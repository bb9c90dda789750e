// CSV statements read without set-up: each layout's encoding, separator,
// lines before the table, header, column roles, date order and decimal mark
// found from the file; rows that cannot be read listed with their line and
// reason; a role, date order or decimal mark changed and the rows read
// again; and the user's choices remembered per layout.
#include "register/logic/statement.h"
#include "register/logic/statementcsv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using Role = CsvReading::Role;

// Qt Test runs each private slot in declaration order, and a slot named with "_data" supplies the
// rows for the slot of the same name without it. The temporary directory is created once in
// initTestCase and shared by the tests that write remembered choices.
class StatementCsvTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots. A failed QVERIFY here stops the whole run, so no later
    // test writes into a directory that could not be made.
    void initTestCase();
    void layouts_data();
    void layouts();
    void contents_data();
    void contents();
    void refused_data();
    void refused();
    void dateOrderLeftToTheLocale_data();
    void dateOrderLeftToTheLocale();
    void choicesReadAgain();
    void oneColumnOfEachKind();
    void rejectedText();
    void throughTheStatementReader();
    void profiles();
    void damagedProfilesKept_data();
    void damagedProfilesKept();
    void readAsRemembered();

private:
    // QFINDTESTDATA looks for the file near the test's source and build folders. It yields an
    // empty string when the file is not found, which layouts checks before reading.
    static QString fixture(const QString &name) { return QFINDTESTDATA(QStringLiteral("statements/") + name); }
    // Owned by the test object, and removed with everything in it when the object goes. Profile
    // files written by different slots get different names, so they never share state.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Detection must not depend on these locales where the file itself decides. They only fill in a
// date order or decimal mark that the rows leave open: English gives month first, German gives day
// first.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);
// Passed to every detection and read. Two-digit years are placed near it, so "99" becomes 1999 in
// the UTF-16 case.
const QDate Reference(2027, 1, 5);

// An unreadable file gives an empty array rather than an error. A missing fixture therefore shows
// up as a refused or mismatched reading.
QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A tab is written as a word so that expected strings stay readable. Every other separator is
// shown as itself.
QString separatorName(QChar c)
{
    return c == u'\t' ? QStringLiteral("tab") : QString(c);
}

// What was found, as lines of text, so a whole reading compares at once.
QString describe(const CsvReading &r)
{
    // The order is fixed: the layout line, the roles, the number formats, the account, one line
    // per transaction, then one per rejected row. Expected strings must follow the same order.
    QStringList lines;
    QStringList roles;
    for (Role role : r.roles())
        roles << CsvReading::roleKey(role);
    // The two-argument arg fills %1 and %2 at once, then the later calls fill %3 and %4. The
    // result reads like "UTF-8, ',', 0 lines before, header".
    lines << QStringLiteral("%1, '%2', %3 lines before, %4")
                 .arg(r.encoding(), separatorName(r.separator()))
                 .arg(r.linesBeforeTable())
                 .arg(r.hasHeader() ? QStringLiteral("header") : QStringLiteral("no header"));
    lines << QStringLiteral("roles ") + roles.join(u' ');
    // "(locale)" marks an order or mark that came from the locale rather than from the rows. "-"
    // stands for no thousands separator. A space separator leaves "thousands " with a trailing
    // space.
    lines << QStringLiteral("dates %1%2, decimal %3%4, thousands %5")
                 .arg(CsvReading::dateOrderKey(r.dateOrder()),
                      r.dateOrderFromLocale() ? QStringLiteral(" (locale)") : QString(),
                      CsvReading::decimalKey(r.decimal()),
                      r.decimalFromLocale() ? QStringLiteral(" (locale)") : QString(),
                      r.thousands().isNull() ? QStringLiteral("-") : QString(r.thousands()));
    // describe expects the statement to hold at least one account. Every successful detection in
    // these tests yields exactly one.
    const Statement s = r.statement();
    const StatementAccount &a = s.accounts.first();
    // "-" is shown when the statement carries no account id, no ledger balance or no ledger date.
    lines << QStringLiteral("account %1 ledger %2 on %3")
                 .arg(a.accountId.isEmpty() ? QStringLiteral("-") : a.accountId,
                      a.ledgerBalance ? a.ledgerBalance->toString() : QStringLiteral("-"),
                      a.ledgerDate.isValid() ? a.ledgerDate.toString(Qt::ISODate) : QStringLiteral("-"));
    // Each transaction shows its date, amount, check number in brackets, "payee / memo", bank id
    // and the file line it came from. The line counts physical lines, so a row after a quoted line
    // break skips a number.
    for (const StatementTransaction &t : a.transactions)
        lines << QStringLiteral("  %1 %2 [%3] %4 / %5 id %6 line %7")
                     .arg(t.date.toString(Qt::ISODate), t.amount.toString(), t.checkNumber, t.payee, t.memo,
                          t.bankTransactionId)
                     .arg(t.line);
    // Rejected rows come after the kept ones, in the order the reading lists them.
    for (const CsvReading::Rejected &x : r.rejected())
        lines << QStringLiteral("  rejected line %1: %2").arg(x.line).arg(x.reason);
    return lines.join(u'\n');
}

// Reads the bytes under a fixed name with no file on disk. A failed detection only warns, so the
// caller's compares are what fail. English is the default locale.
CsvReading detected(const QByteArray &contents, const QLocale &locale = English)
{
    CsvReading r;
    const Result result = CsvReading::detect(QStringLiteral("bank.csv"), contents, locale, Reference, r);
    if (!result)
        qWarning("%s", qPrintable(result.error));
    return r;
}

} // namespace

// Built here rather than in the constructor so that the validity check can fail the run.
void StatementCsvTest::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Six layouts that differ in every property found.
void StatementCsvTest::layouts_data()
{
    // "file" is a name under the statements fixture folder. "expected" is the whole describe()
    // text for it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("US-style, signed, no header") << "us-signed-noheader.csv"
                                                 << "UTF-8, ',', 0 lines before, no header\n"
                                                    "roles date amount ignore check description\n"
                                                    // 12/13 is no day-first date.
                                                    "dates MDY, decimal period, thousands -\n"
                                                    "account - ledger - on -\n"
                                                    "  2026-12-01 -120.00 [1043] CHECK 1043 /  id  line 1\n"
                                                    "  2026-12-03 1250.00 [] PAYROLL ACME TOOLS /  id  line 2\n"
                                                    "  2026-12-09 -45.37 [1044] CHECK 1044 /  id  line 3\n"
                                                    "  2026-12-13 -0.10 [] SERVICE CHARGE /  id  line 4\n"
                                                    "  2026-12-28 1.01 [] INTEREST PAYMENT /  id  line 5";
    QTest::newRow("debits and credits, running balance, newest first")
        << "debit-credit-balance.csv"
        << "UTF-8, ',', 0 lines before, header\n"
           "roles date description debit credit balance\n"
           "dates DMY, decimal period, thousands ,\n"
           // The balance after the newest row.
           "account - ledger 2586.54 on 2026-12-28\n"
           "  2026-12-28 1.01 [] INTEREST /  id  line 2\n"
           "  2026-12-14 -0.10 [] SERVICE CHARGE /  id  line 3\n"
           "  2026-12-09 -45.37 [] TESCO STORES 3317 /  id  line 5\n"
           "  2026-12-05 1250.00 [] ACME TOOLS SALARY /  id  line 6\n"
           "  2026-12-03 -120.00 [] CHEQUE 1043 /  id  line 7\n"
           "  rejected line 4: the date \"31/02/2026\" is not a date (Day/Month/Year).";
    // The indicator column decides each sign, so one unsigned amount column yields both -120.00
    // and 1250.00. Dates written as eight digits read year first.
    QTest::newRow("decimal comma, Af/Bij indicator, dates as eight digits")
        << "decimal-comma-indicator.csv"
        << "UTF-8, ',', 0 lines before, header\n"
           "roles date payee ignore ignore ignore indicator amount ignore memo\n"
           "dates YMD, decimal comma, thousands .\n"
           "account - ledger - on -\n"
           "  2026-12-03 -120.00 [] Gemeente Utrecht / Afvalstoffenheffing id  line 2\n"
           "  2026-12-05 1250.00 [] Acme Tools BV / Salaris december id  line 3\n"
           "  2026-12-09 -45.37 [] Albert Heijn 1234 / Pasvolgnummer 001 id  line 4\n"
           "  2026-12-14 -0.10 [] Kosten / Kosten betaalrekening id  line 5";
    QTest::newRow("Windows-1252, account details above, semicolons")
        << "windows1252-preamble.csv"
        << "Windows-1252, ';', 5 lines before, header\n"
           "roles date ignore payee memo amount ignore\n"
           "dates DMY, decimal comma, thousands .\n"
           "account DE89370400440532013000 ledger - on -\n"
           "  2026-12-03 -120.00 [] Stadtwerke M\u00fcnchen / Abschlag Strom 12/2026 id  line 7\n"
           "  2026-12-05 1250.00 [] Acme Werkzeuge GmbH / Gehalt Dezember id  line 8\n"
           "  2026-12-09 -45.37 [] B\u00e4ckerei Sch\u00e4fer / Kartenzahlung id  line 9\n"
           "  2026-12-14 -0.10 [] Kontof\u00fchrungsentgelt /  id  line 10\n"
           "  rejected line 11: the date \"Alter Kontostand\" is not a date (Day/Month/Year).";
    // The byte order mark does not change the reported UTF-8. The id joins the date, the amount
    // and the reference, and the last row, which has no reference, gets no id.
    QTest::newRow("tabs, byte order mark, ISO dates, payee and memo, references")
        << "tab-separated.txt"
        << "UTF-8, 'tab', 0 lines before, header\n"
           "roles date reference payee memo amount\n"
           "dates YMD, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  2026-12-03 -120.00 [] City Water / Quarterly bill id 2026-12-03 -120.00 TX-9001 line 2\n"
           "  2026-12-05 1250.00 [] Acme Tools / Salary id 2026-12-05 1250.00 TX-9002 line 3\n"
           "  2026-12-09 -45.37 [] Grocer /  id 2026-12-09 -45.37 TX-9003 line 4\n"
           "  2026-12-14 -0.10 [] Bank fee /  id  line 5";
    // No "(locale)" mark appears because one row settles the order for all rows, including 07/12
    // and 03/11.
    QTest::newRow("bars, dates that only one row decides")
        << "ambiguous-dates.csv"
        << "UTF-8, '|', 0 lines before, header\n"
           "roles date description amount\n"
           // In English the month would come first; 13/12 says otherwise.
           "dates DMY, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  2026-12-07 -850.00 [] Rent /  id  line 2\n"
           "  2026-11-03 25.00 [] Refund /  id  line 3\n"
           "  2026-12-13 -61.20 [] Groceries /  id  line 4\n"
           "  2026-12-01 500.00 [] Opening deposit /  id  line 5";
}

// Each fixture is detected under both locales and must give the same description, so nothing in
// these layouts is left to the locale. An empty missing() means every role a statement needs was
// assigned.
void StatementCsvTest::layouts()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QString path = fixture(file);
    QVERIFY(!path.isEmpty());
    // The same expected text serves both locales. A difference between them fails on the second
    // pass of the loop.
    for (const QLocale &locale : {English, German}) {
        CsvReading r;
        const Result result = CsvReading::detect(path, contentsOf(path), locale, Reference, r);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(describe(r), expected);
        QCOMPARE(r.path(), path);
        QVERIFY(r.missing().isEmpty());
    }
}

// Inline bytes rather than fixtures, each detected under English.
void StatementCsvTest::contents_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted separators, doubled quotes and a line end inside quotes")
        << QByteArray("Date,Description,Amount\n"
                      "2026-01-02,\"Smith, J. \"\"Jo\"\"\",-5.00\n"
                      "2026-01-03,\"two\nlines\",7\n"
                      "2026-01-04,after,1\n")
        << "UTF-8, ',', 0 lines before, header\n"
           "roles date description amount\n"
           "dates YMD, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  2026-01-02 -5.00 [] Smith, J. \"Jo\" /  id  line 2\n"
           "  2026-01-03 7.00 [] two lines /  id  line 3\n"
           "  2026-01-04 1.00 [] after /  id  line 5";
    QTest::newRow("a quote without its end, a row of other width, a blank line, an amount that is none")
        << QByteArray("Date;Text;Amount\n"
                      "13.02.2026;Rent;-500,00\n"
                      "\n"
                      "02.02.2026;Extra;column;-1,00\n"
                      "03.02.2026;Shop;12 Euro\n"
                      "04.02.2026;\"Open;-3,00\n"
                      "05.02.2026;Hidden;-4,00\n")
        << "UTF-8, ';', 0 lines before, header\n"
           "roles date description amount\n"
           "dates DMY, decimal comma, thousands -\n"
           "account - ledger - on -\n"
           "  2026-02-13 -500.00 [] Rent /  id  line 2\n"
           "  rejected line 4: it has 4 columns where the table has 3.\n"
           "  rejected line 5: the amount \"12 Euro\" is not a number.\n"
           "  rejected line 6: a quoted text begins here and has no end.";
    // A date that fails in the first data row does not hide the header. The rejection names the
    // order found from the other rows, Year/Month/Day.
    QTest::newRow("the first row's date does not read: the header is still found")
        << QByteArray("Date,Description,Amount,Running Bal.\n"
                      "Pending,Card,-1.00,\n"
                      "2026-01-02,Rent,-5.00,95.00\n")
        << "UTF-8, ',', 0 lines before, header\n"
           "roles date description amount balance\n"
           "dates YMD, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  2026-01-02 -5.00 [] Rent /  id  line 3\n"
           "  rejected line 2: the date \"Pending\" is not a date (Year/Month/Day).";
    // Currency signs and codes are dropped. Parentheses, a trailing minus and "DR" make the amount
    // negative, and "+.5" reads as 0.50. The thousands comma is found from "$1,234.56".
    QTest::newRow("amounts as banks write them") << QByteArray("Date,Description,Amount\n"
                                                               "1/2/2026,a,\"$1,234.56\"\n"
                                                               "1/2/2026,b,(12.50)\n"
                                                               "1/2/2026,c,12.50-\n"
                                                               "1/2/2026,d,USD 7\n"
                                                               "1/2/2026,e,3.00 DR\n"
                                                               "1/2/2026,f,+.5\n"
                                                               "1/2/2026,g,-\u00a31.005\n")
                                                 << "UTF-8, ',', 0 lines before, header\n"
                                                    "roles date description amount\n"
                                                    // Every date reads either way.
                                                    "dates MDY (locale), decimal period, thousands ,\n"
                                                    "account - ledger - on -\n"
                                                    "  2026-01-02 1234.56 [] a /  id  line 2\n"
                                                    "  2026-01-02 -12.50 [] b /  id  line 3\n"
                                                    "  2026-01-02 -12.50 [] c /  id  line 4\n"
                                                    "  2026-01-02 7.00 [] d /  id  line 5\n"
                                                    "  2026-01-02 -3.00 [] e /  id  line 6\n"
                                                    "  2026-01-02 0.50 [] f /  id  line 7\n"
                                                    // Amounts are whole cents: three decimals do not read.
                                                    "  rejected line 8: the amount \"-\u00a31.005\" is not a number.";
    // Times and month names still read. Only the first date column takes the role. A debit written
    // as -3.20 is still money out, and a row filling both debit 1.00 and credit 5.00 nets to 4.00.
    QTest::newRow("dates with times and month names; a second date column; debits as negatives")
        << QByteArray("Posted,Value date,Details,Debit,Credit\n"
                      "\"13 Dec 2026 10:22\",2026-12-14,Coffee,-3.20,\n"
                      "\"Dec 14, 2026\",2026-12-14,Refund,,3.20\n"
                      "2026-12-15T08:00:00Z,2026-12-15,Both,1.00,5.00\n")
        << "UTF-8, ',', 0 lines before, header\n"
           "roles date ignore description debit credit\n"
           "dates YMD, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  2026-12-13 -3.20 [] Coffee /  id  line 2\n"
           "  2026-12-14 3.20 [] Refund /  id  line 3\n"
           "  2026-12-15 4.00 [] Both /  id  line 4";
    // Each row fills only one of the two money columns, which tells debit from credit. The balance
    // runs 100, 70, 1070 in step with the amounts, so the last row gives the ledger.
    QTest::newRow("no header: debits and credits told by each row filling one, balance oldest first")
        << QByteArray("2026-03-01,Opening,,100.00,100.00\n"
                      "2026-03-02,Shop,30.00,,70.00\n"
                      "2026-03-05,Salary,,1000.00,1070.00\n")
        << "UTF-8, ',', 0 lines before, no header\n"
           "roles date description debit credit balance\n"
           "dates YMD, decimal period, thousands -\n"
           "account - ledger 1070.00 on 2026-03-05\n"
           "  2026-03-01 100.00 [] Opening /  id  line 1\n"
           "  2026-03-02 -30.00 [] Shop /  id  line 2\n"
           "  2026-03-05 1000.00 [] Salary /  id  line 3";
    // The balance rises by 30 and 50 and falls by 80 in step with the signed amounts. The signs
    // are kept as written, and the last balance, 0.00, becomes the ledger.
    QTest::newRow("no header: a card export, purchases as + with a balance owed")
        << QByteArray("2026-03-01;Shop;30,00;30,00\n"
                      "2026-03-02;Fuel;50,00;80,00\n"
                      "2026-03-05;Payment;-80,00;0,00\n")
        << "UTF-8, ';', 0 lines before, no header\n"
           "roles date description amount balance\n"
           "dates YMD, decimal comma, thousands -\n"
           "account - ledger 0.00 on 2026-03-05\n"
           "  2026-03-01 30.00 [] Shop /  id  line 1\n"
           "  2026-03-02 50.00 [] Fuel /  id  line 2\n"
           "  2026-03-05 -80.00 [] Payment /  id  line 3";
    // The balance falls by 5.00 while the amount is -1.00, so the steps disagree and no ledger
    // balance is set. The rows themselves still read.
    QTest::newRow("a balance whose steps are not the amounts is no ledger balance")
        << QByteArray("Date,Description,Amount,Balance\n"
                      "2026-03-01,a,-1.00,10.00\n"
                      "2026-03-02,b,-1.00,5.00\n")
        << "UTF-8, ',', 0 lines before, header\n"
           "roles date description amount balance\n"
           "dates YMD, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  2026-03-01 -1.00 [] a /  id  line 2\n"
           "  2026-03-02 -1.00 [] b /  id  line 3";
    // The space in "1 250,00" is taken as the thousands separator. DR gives a negative amount and
    // CR a positive one, even without a header naming the indicator column.
    QTest::newRow("indicator DR/CR without header; French thousands")
        << QByteArray("02/01/2026\tLoyer\t1 250,00\tDR\n"
                      "15/01/2026\tSalaire\t2 000,00\tCR\n")
        << "UTF-8, 'tab', 0 lines before, no header\n"
           "roles date description amount indicator\n"
           "dates DMY, decimal comma, thousands  \n"
           "account - ledger - on -\n"
           "  2026-01-02 -1250.00 [] Loyer /  id  line 1\n"
           "  2026-01-15 2000.00 [] Salaire /  id  line 2";
    // The explicit length is needed because the bytes contain zeros, which would end a plain
    // C-string construction. It is 2 bytes of byte order mark plus 30 two-byte code units, 62 in
    // all.
    QTest::newRow("UTF-16 with its byte order mark; two-digit years near the reference")
        << QByteArray("\xFF\xFE"
                      "D\0a\0t\0e\0,\0N\0a\0m\0e\0,\0A\0m\0o\0u\0n\0t\0\n\0"
                      "3\0\x31\0/\0\x31\0\x32\0/\0\x39\0\x39\0,\0x\0,\0\x31\0\n\0",
                      2 * 30 + 2)
        << "UTF-16, ',', 0 lines before, header\n"
           "roles date payee amount\n"
           "dates DMY, decimal period, thousands -\n"
           "account - ledger - on -\n"
           "  1999-12-31 1.00 [] x /  id  line 2";
}

// Every row here is detected under the English locale through detected().
void StatementCsvTest::contents()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    const CsvReading r = detected(contents);
    QCOMPARE(describe(r), expected);
}

// Contents that detection must refuse, each with the reason that follows the common prefix of the
// error.
void StatementCsvTest::refused_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    // Shared by the empty and the binary rows, which give no more specific reason.
    const QString notAStatement = QStringLiteral(
        "it is not a bank statement. Vantrel reads OFX, QFX, QIF, CSV and CAMT.053 files.");
    QTest::newRow("empty") << QByteArray() << notAStatement;
    // The length 16 is given because the bytes contain zeros.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << notAStatement;
    QTest::newRow("one column")
        << QByteArray("Dear customer\nyour statement follows\n2026-01-02\n")
        << "it is not a bank statement: its lines have one column only, and a CSV statement has the date, the "
           "description and the amount in columns of their own.";
    QTest::newRow("no dates") << QByteArray("Name,Amount\nRent,-5.00\nShop,3\n")
                              << "it is not a bank statement: no column holds dates, and a CSV statement needs "
                                 "the date of each transaction.";
    // Each line is one date plus 300 copies of ",1.00", which makes 301 columns, repeated on two
    // lines.
    QTest::newRow("hundreds of columns")
        << QByteArray("2026-01-02" + QByteArray(",1.00").repeated(300) + "\n").repeated(2)
        << "it is not a bank statement: its table has 301 columns, far more than any bank writes.";
    QTest::newRow("no amounts") << QByteArray("Date,Name\n2026-01-02,Rent\n2026-01-03,Shop\n")
                                << "it is not a bank statement: no column holds amounts.";
}

// Every refusal must fail the result and quote the given path before the reason. The path only
// appears in the message: the bytes are passed directly and no file is opened.
void StatementCsvTest::refused()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    CsvReading r;
    const Result result = CsvReading::detect(QStringLiteral("/home/me/bank.csv"), contents, English, Reference, r);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("\"/home/me/bank.csv\" could not be read: ") + reason);
}

// Both dates read either way, so only the locale decides. 07/12 becomes July 12 month first and 7
// December day first.
void StatementCsvTest::dateOrderLeftToTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("first");
    QTest::newRow("English: month first") << English << "MDY"
                                          << "2026-07-12";
    QTest::newRow("German: day first") << German << "DMY"
                                       << "2026-12-07";
    QTest::newRow("Swedish: year first, else month first") << QLocale(QLocale::Swedish, QLocale::Sweden) << "MDY"
                                                           << "2026-07-12";
}

// The decimal mark comes from the rows, since "-850.00" shows a period, while the date order comes
// from the locale.
void StatementCsvTest::dateOrderLeftToTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, order);
    QFETCH(QString, first);
    const CsvReading r = detected("Date|Description|Amount\n07/12/2026|Rent|-850.00\n03/11/2026|Refund|25.00\n",
                                  locale);
    QCOMPARE(CsvReading::dateOrderKey(r.dateOrder()), order);
    QVERIFY(r.dateOrderFromLocale());
    QVERIFY(!r.decimalFromLocale());
    QCOMPARE(r.rows().first().transaction.date.toString(Qt::ISODate), first);
    // Dates that read alike either way leave nothing to the locale.
    QVERIFY(!detected("Date|Description|Amount\n01/01/2026|a|1\n", locale).dateOrderFromLocale());
}

// The fixture has six data rows, and one of them, with 31/02, is rejected, leaving five.
void StatementCsvTest::choicesReadAgain()
{
    const QString path = fixture(QStringLiteral("debit-credit-balance.csv"));
    CsvReading r;
    QVERIFY(CsvReading::detect(path, contentsOf(path), English, Reference, r).ok);
    QCOMPARE(r.rows().size(), 5);

    // The payments taken for credits and the other way round.
    r.setRole(2, Role::Credit);
    // The first row, interest of 1.01, now reads as money out: -1.01.
    r.setRole(3, Role::Debit);
    QCOMPARE(r.roles(), (QList<Role>{Role::Date, Role::Description, Role::Credit, Role::Debit, Role::Balance}));
    QCOMPARE(r.rows().first().transaction.amount.toString(), QStringLiteral("-1.01"));
    // Then one signed column: the debits and credits go.
    r.setRole(4, Role::Amount);
    QCOMPARE(r.roles(), (QList<Role>{Role::Date, Role::Description, Role::Ignore, Role::Ignore, Role::Amount}));
    QCOMPARE(r.rows().first().transaction.amount.toString(), QStringLiteral("2586.54"));
    // No amount at all: nothing reads, and the reading says what it lacks.
    r.setRole(4, Role::Ignore);
    QVERIFY(r.rows().isEmpty());
    QCOMPARE(r.missing(), QStringLiteral("Choose the column of the amounts, or those of the debits and the credits."));
    // With both the date and the amount missing, the message names the date.
    r.setRole(0, Role::Memo);
    QCOMPARE(r.missing(), QStringLiteral("Choose the column of the dates."));
    r.setRole(0, Role::Date);
    r.setRole(2, Role::Debit);
    r.setRole(3, Role::Credit);
    QCOMPARE(r.rows().size(), 5);

    // The month first: the rows with a day above 12 no longer read.
    r.setDateOrder(CsvReading::DateOrder::MonthDayYear);
    QCOMPARE(r.rows().size(), 3);
    QCOMPARE(r.rejected().size(), 3);
    QCOMPARE(r.rejected().first().reason, QStringLiteral("the date \"28/12/2026\" is not a date (Month/Day/Year)."));
    // A role changed keeps the order chosen.
    r.setRole(1, Role::Payee);
    QCOMPARE(r.dateOrder(), CsvReading::DateOrder::MonthDayYear);

    // The decimal comma: no amount of this file reads under it.
    r.setDateOrder(CsvReading::DateOrder::DayMonthYear);
    r.setDecimal(CsvReading::Decimal::Comma);
    QCOMPARE(r.decimal(), CsvReading::Decimal::Comma);
    QVERIFY(r.rows().isEmpty());
    QCOMPARE(r.rejected().size(), 6);
    QCOMPARE(r.rejected().first().reason, QStringLiteral("the amount \"1.01\" is not a number."));
    r.setDecimal(CsvReading::Decimal::Period);
    QCOMPARE(r.rows().size(), 5);
}

// Detection gives the Date role to the first date column and the Amount role to the first amount
// column. The second of each is ignored.
void StatementCsvTest::oneColumnOfEachKind()
{
    CsvReading r = detected("Date,Booked,Text,Amount,Fee\n2026-01-02,2026-01-03,a,-1.00,0.10\n");
    QCOMPARE(r.roles(), (QList<Role>{Role::Date, Role::Ignore, Role::Description, Role::Amount, Role::Ignore}));
    // The Date role moves: the column that held it becomes Ignore, and dates now come from the
    // booked column.
    r.setRole(1, Role::Date);
    QCOMPARE(r.roles(), (QList<Role>{Role::Ignore, Role::Date, Role::Description, Role::Amount, Role::Ignore}));
    QCOMPARE(r.rows().first().transaction.date, QDate(2026, 1, 3));
    // The Amount column drops to Ignore, and the fee 0.10 is read with its sign turned, giving
    // -0.10.
    r.setRole(4, Role::AmountReversed);
    QCOMPARE(r.roles(), (QList<Role>{Role::Ignore, Role::Date, Role::Description, Role::Ignore, Role::AmountReversed}));
    QCOMPARE(r.rows().first().transaction.amount.toString(), QStringLiteral("-0.10"));
    // Texts may come from several columns, joined.
    r.setRole(0, Role::Description);
    QCOMPARE(r.rows().first().transaction.payee, QStringLiteral("2026-01-02 a"));
}

// The rejected text gives each rejected row as a "Line N: reason" line followed by the row as it
// stands in the file, with its quotes and separators.
void StatementCsvTest::rejectedText()
{
    const QString path = fixture(QStringLiteral("windows1252-preamble.csv"));
    CsvReading r;
    QVERIFY(CsvReading::detect(path, contentsOf(path), German, Reference, r).ok);
    QCOMPARE(QString::fromUtf8(r.rejectedText()),
             QStringLiteral("Line 11: the date \"Alter Kontostand\" is not a date (Day/Month/Year).\n"
                            "\"Alter Kontostand\";\"\";\"\";\"\";\"1.501,00\";\"EUR\"\n"));
}

void StatementCsvTest::throughTheStatementReader()
{
    // StatementReader::read takes its locale from the application default. The default goes back
    // to C before any check, so a failing check cannot leave German in place for later slots.
    QLocale::setDefault(German);
    const QString path = fixture(QStringLiteral("ambiguous-dates.csv"));
    const StatementReader::Read read = StatementReader::read(path, Reference);
    QLocale::setDefault(QLocale::c());
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    // A CSV read carries its reading for a later preview or role change.
    QVERIFY(read.csv);
    QCOMPARE(read.statement.path, path);
    QCOMPARE(read.statement.accounts.size(), 1);
    QCOMPARE(read.statement.accounts.first().transactions.size(), 4);
    // The other kinds carry no CSV reading.
    QVERIFY(!StatementReader::read(fixture(QStringLiteral("checking.qif")), Reference).csv);
}

void StatementCsvTest::profiles()
{
    // The nested folders do not exist yet. Remembering succeeds, so it creates them.
    const QString file = m_dir->filePath(QStringLiteral("profiles/sub/csv-profiles.json"));
    const QString path = fixture(QStringLiteral("decimal-comma-indicator.csv"));
    CsvReading r;
    QVERIFY(CsvReading::detect(path, contentsOf(path), English, Reference, r).ok);
    CsvProfiles profiles(file);
    // A missing profile file counts as an empty set of profiles, not as an error.
    QVERIFY(profiles.load().ok); // no file: no profile
    QVERIFY(!profiles.find(r));

    r.setRole(2, Role::Reference);
    r.setDateOrder(CsvReading::DateOrder::YearMonthDay);
    // The second argument is whether to show the preview every time. It is true here and
    // overwritten by the later false.
    QVERIFY(profiles.remember(r, true).ok);
    // Another layout beside it; the first one changed again.
    const CsvReading other = detected("a;b;c\n2026-01-02;x;1,00\n");
    QVERIFY(profiles.remember(other, false).ok);
    r.setRole(3, Role::Memo);
    // Remembering the same layout again replaces its profile: two profiles remain, and the later
    // role and the false preview flag win.
    QVERIFY(profiles.remember(r, false).ok);

    CsvProfiles again(file);
    QVERIFY(again.load().ok);
    QCOMPARE(again.profiles().size(), 2);
    const CsvProfiles::Profile *p = again.find(r);
    QVERIFY(p);
    QCOMPARE(p->roles, r.roles());
    QCOMPARE(p->header, r.header());
    // The separator is a comma even though the amounts use a decimal comma. Both are stored
    // separately.
    QCOMPARE(p->separator, QChar(u','));
    QCOMPARE(p->dateOrder, CsvReading::DateOrder::YearMonthDay);
    QCOMPARE(p->decimal, CsvReading::Decimal::Comma);
    QVERIFY(!p->previewAlways);
    const CsvProfiles::Profile *q = again.find(other);
    QVERIFY(q);
    QCOMPARE(q->header, other.header());
    // The same header with another separator is another layout.
    QVERIFY(!again.find(detected("a,b,c\n2026-01-02,x,1\n")));
    QVERIFY(!again.find(detected("a;b;d\n2026-01-02;x;1,00\n")));
    // Headerless layouts go by their number of columns and separator.
    const CsvReading bare = detected("2026-01-02;x;1,00\n");
    QVERIFY(!bare.hasHeader());
    QVERIFY(!again.find(bare));
    QVERIFY(again.remember(bare, false).ok);
    QVERIFY(again.find(detected("2026-02-03;y;2,00\n")));
    QVERIFY(!again.find(detected("2026-02-03;y;2,00;z\n")));

    // Readable by the next start as JSON, and only as that.
    QJsonParseError error{};
    QJsonDocument::fromJson(contentsOf(file), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

// "good" is one valid profile. Each row damages it in a single way.
void StatementCsvTest::damagedProfilesKept_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("fault");
    const QByteArray good = "{\"version\":1,\"profiles\":[{\"separator\":\",\",\"columns\":2,\"roles\":[\"date\","
                            "\"amount\"],\"dateOrder\":\"DMY\",\"decimal\":\"comma\",\"previewAlways\":false}]}";
    // The first 40 bytes end mid-object. Only the prefix is compared, since the parser's own
    // wording follows it.
    QTest::newRow("cut short") << good.first(40) << "it is damaged:";
    QTest::newRow("not an object") << QByteArray("[]") << "it is damaged: it is not a JSON object.";
    QTest::newRow("another version") << QByteArray(good).replace("\"version\":1", "\"version\":2")
                                     << "it is damaged: it has no version 1 and list of profiles.";
    QTest::newRow("an unknown role") << QByteArray(good).replace("\"amount\"", "\"amuont\"")
                                     << "it is damaged: a profile has an unknown role.";
    QTest::newRow("roles not one per column") << QByteArray(good).replace("\"columns\":2", "\"columns\":3")
                                              << "it is damaged: a profile's roles are not one per column.";
    QTest::newRow("an unknown key") << QByteArray(good).replace("\"decimal\"", "\"decimal\":\"comma\",\"x\"")
                                    << "it is damaged: a profile has the unknown key \"x\".";
    // Empty contents tell the test to make a folder at the path instead of a file.
    QTest::newRow("a folder in its place") << QByteArray() << "it is a folder.";
}

void StatementCsvTest::damagedProfilesKept()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, fault);
    // The data tag makes the file name unique to each row, so one row's leftovers cannot affect
    // another.
    const QString file = m_dir->filePath(QStringLiteral("damaged-%1.json").arg(QTest::currentDataTag()));
    if (contents.isEmpty()) {
        QVERIFY(QDir().mkpath(file));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    CsvProfiles profiles(file);
    const Result loaded = profiles.load();
    QVERIFY(!loaded.ok);
    QVERIFY2(loaded.error.startsWith(u'"' + file + QStringLiteral("\" could not be read: ") + fault),
             qPrintable(loaded.error));
    // Remembering leaves the file as it is, and says why.
    const Result remembered = profiles.remember(detected("Date,Amount\n2026-01-02,1\n"), false);
    QVERIFY(!remembered.ok);
    QVERIFY2(remembered.error.startsWith(loaded.error), qPrintable(remembered.error));
    QVERIFY(remembered.error.endsWith(
        QStringLiteral("What you chose for this layout was not remembered, and the file was left as it is.")));
    // The folder row has no bytes to compare.
    if (!contents.isEmpty())
        QCOMPARE(contentsOf(file), contents);
}

void StatementCsvTest::readAsRemembered()
{
    // remembered.json does not exist yet, so the first read finds no profile.
    const QString file = m_dir->filePath(QStringLiteral("remembered.json"));
    const QString path = fixture(QStringLiteral("us-signed-noheader.csv"));
    QLocale::setDefault(English);
    const auto read = [&path] { return StatementReader::read(path, Reference); };

    // A layout not seen before waits for the preview.
    StatementReader::Read first = read();
    // readAsRemembered returns straight only for a layout that has a remembered profile.
    QVERIFY(!CsvProfiles::readAsRemembered(first, file).straight);

    // Seen, with the sign turned by the user: straight through, as chosen.
    first.csv->setRole(1, Role::AmountReversed);
    QVERIFY(CsvProfiles(file).remember(*first.csv, false).ok);
    StatementReader::Read second = read();
    // A fresh read shows -120.00 first. readAsRemembered applies the profile to both the reading
    // and the statement inside "second".
    QVERIFY(CsvProfiles::readAsRemembered(second, file).straight);
    QCOMPARE(second.statement.accounts.first().transactions.first().amount.toString(), QStringLiteral("120.00"));
    QCOMPARE(second.csv->role(1), Role::AmountReversed);

    // The preview wanted every time.
    QVERIFY(CsvProfiles(file).remember(*second.csv, true).ok);
    StatementReader::Read third = read();
    const CsvProfiles::Remembered always = CsvProfiles::readAsRemembered(third, file);
    QVERIFY(!always.straight);
    QVERIFY(always.previewAlways);
    QCOMPARE(third.statement.accounts.first().transactions.first().amount.toString(), QStringLiteral("120.00"));

    // Rows that do not read are shown, however well the layout is known.
    QVERIFY(CsvProfiles(file).remember(*second.csv, false).ok);
    third.csv->setDateOrder(CsvReading::DateOrder::DayMonthYear);
    QVERIFY(CsvProfiles(file).remember(*third.csv, false).ok);
    StatementReader::Read fourth = read();
    // Day first, 12/13 and 12/28 have month 13 and 28 and fail, which makes 2 rejected. Any
    // rejection stops the straight path.
    QVERIFY(!CsvProfiles::readAsRemembered(fourth, file).straight);
    QCOMPARE(fourth.csv->rejected().size(), 2);

    // Other kinds of statement go straight on.
    StatementReader::Read qif = StatementReader::read(fixture(QStringLiteral("checking.qif")), Reference);
    QVERIFY(CsvProfiles::readAsRemembered(qif, file).straight);
    QLocale::setDefault(QLocale::c());
}

// Builds a main that creates a QCoreApplication and runs this test object. The moc include follows
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(StatementCsvTest)
#include "tst_statementcsv.moc"
