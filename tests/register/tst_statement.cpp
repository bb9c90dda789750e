// Bank statement files read in: OFX 1 and 2, QFX and QIF as banks write
// them, and every way a file is refused, including what the OFX library
// itself would let through.
#include "platform/logic/plugins.h"
#include "platform/logic/regularfile.h"
#include "register/logic/statement.h"
#include "register/logic/statementchild.h"
#include "support/hostilefiles.h"
#include "support/processseams.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using ProcessSeams::ScopedEnvironment;

// Reads statement files from fixtures and from bytes in memory, and checks each accepted file's
// contents and each refusal's exact message.
class StatementTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void files_data();
    void files();
    void qif_data();
    void qif();
    void camt_data();
    void camt();
    void refused_data();
    void refused();
    void refusedContents_data();
    void refusedContents();
    void notRegularFiles_data();
    void notRegularFiles();
    void sizeLimit();
    void ofxLibraryKeepsQuiet();
    void ofxLimits_data();
    void ofxLimits();
    void withinEveryLimit();
    void progressCountsTransactions();
    void privateTemporaryFolder();
    void cancelStopsTheReader();
    void readerMissing_data();
    void readerMissing();
    void temporaryFolderFull();

private:
    // Returns the path of a file under statements/ in the test data, or an empty string when it is
    // not found; callers verify it.
    QString fixture(const char *name) const;
    // Made in initTestCase and shared by every test that writes files; it is removed when the test
    // object is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// A statement as lines of text, so a whole file's reading compares at once.
QString dump(const Statement &s)
{
    QStringList lines;
    // An invalid date prints as "-", so a missing date stays visible in the compared text.
    const auto date = [](const QDate &d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-"); };
    for (const StatementAccount &a : s.accounts) {
        // Empty bank ids and currencies, a missing ledger balance and invalid dates print as "-";
        // the type prints as it is, so an empty type leaves two blanks in a row.
        lines << QStringLiteral("account %1 bank %2 %3 %4 ledger %5 on %6 from %7 to %8")
                     .arg(a.accountId, a.bankId.isEmpty() ? QStringLiteral("-") : a.bankId, a.type,
                          a.currency.isEmpty() ? QStringLiteral("-") : a.currency,
                          a.ledgerBalance ? a.ledgerBalance->toString() : QStringLiteral("-"), date(a.ledgerDate),
                          date(a.start), date(a.end));
        for (const StatementTransaction &t : a.transactions) {
            // The line is the line of the source file where the transaction begins; it takes a
            // second arg because the multi-argument arg takes only strings.
            lines << QStringLiteral("  %1 %2 [%3] %4 / %5 id %6 line %7")
                         .arg(date(t.date), t.amount.toString(), t.checkNumber, t.payee, t.memo, t.bankTransactionId)
                         .arg(t.line);
        }
    }
    // Joined without a final newline, so an account without transactions is just its own line.
    return lines.join(u'\n');
}

// Wraps a reason in the full message that RegularFile forms with the path, the form every refusal
// is compared in.
QString why(const QString &path, const QString &reason)
{
    return RegularFile::cannotRead(path, reason);
}

// An OFX 1 statement with a line of its own for each transaction (line 5
// on), each holding `inEach` besides its own six tags, then `outside` on a
// line of its own after the transactions, then the ledger balance.
QByteArray ofxStatement(int transactions, const QByteArray &inEach = {}, const QByteArray &outside = {},
                        const QByteArray &firstAmount = "-1.00", const QByteArray &ledger = "100.00")
{
    QByteArray out = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM>"
                     "<BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\n";
    // Each transaction ends with a newline, so each takes a line of its own; FITID is the index,
    // and only the first may carry a different amount.
    for (int i = 0; i < transactions; ++i)
        out += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260105<TRNAMT>" + (i == 0 ? firstAmount : QByteArray("-1.00"))
            + "<FITID>" + QByteArray::number(i) + inEach + "</STMTTRN>\n";
    out += "</BANKTRANLIST>" + outside + "\n<LEDGERBAL><BALAMT>" + ledger
        + "<DTASOF>20261231</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    return out;
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Writes a count with the system locale's grouping, as the limit messages do.
QString counted(qint64 n)
{
    return QLocale::system().toString(n);
}

// The names in a folder, hidden ones too.
QStringList namesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so no leftover escapes the comparison by its name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

void StatementTest::initTestCase()
{
    // One folder for the whole run; tests name their files by data tag so rows do not collide.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString StatementTest::fixture(const char *name) const
{
    return QFINDTESTDATA(QStringLiteral("statements/") + QLatin1String(name));
}

void StatementTest::files_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("OFX 1.02 SGML, checks and deposits")
        << "checking-sgml.ofx"
        << "account 4417890012 bank 121000248 Checking USD ledger 1432.18 on 2026-12-31 from 2026-12-01 to 2026-12-31\n"
           "  2026-12-03 -120.00 [1043] Check 1043 /  id 2026120301 line 39\n"
           // The bank's own day, not moved by its time zone.
           "  2026-12-05 1250.00 [] Payroll Acme Tools & Dies / Salary December id 2026120502 line 47\n"
           "  2026-12-09 -45.37 [1044] Check 1044 /  id 2026120903 line 55\n"
           // Windows-1252 as the header says.
           "  2026-12-14 -0.10 [] Caf\u00e9 Fee / Service charge id 2026121404 line 63\n"
           // The amount as the bank wrote it, rounded half away from zero.
           "  2026-12-28 1.01 [] Interest /  id 2026122805 line 71";
    QTest::newRow("OFX 2 XML")
        << "savings-xml.ofx"
        << "account 0648489890 bank 50010517 Savings EUR ledger 2480.01 on 2026-03-15 from 2026-03-01 to 2026-03-15\n"
           "  2026-03-02 500.00 [] Transfer from checking /  id S-0302-1 line 25\n"
           "  2026-03-10 -19.99 [] M\u00fcller & S\u00f6hne / Card 1234 id S-0310-1 line 32";
    QTest::newRow("QFX with Intuit's own tags")
        << "checking.qfx"
        << "account 000123456789 bank 011000138 Checking USD ledger -9.50 on 2026-10-31 from 2026-10-01 to 2026-10-31\n"
           "  2026-10-06 -75.00 [000512] CHECK 512 /  id QF1006A line 45\n"
           "  2026-10-14 -1234.50 [] HARDWARE DEPOT /  id QF1014A line 53\n"
           "  2026-10-30 2000.00 [] ACME PAYROLL /  id QF1030A line 60";
    // The card account has no bank id, the savings account no transactions and prints as one line,
    // and an amount with a decimal comma still reads as cents.
    QTest::newRow("three accounts, one a card, one without transactions, a decimal comma")
        << "three-accounts.ofx"
        << "account 111222333 bank 021000021 Checking USD ledger 940.00 on 2026-01-31 from 2026-01-01 to 2026-01-31\n"
           "  2026-01-12 -60.00 [88] Check 88 /  id C1 line 39\n"
           "account 444555666 bank 021000021 Savings USD ledger 5000.00 on 2026-01-31 from 2026-01-01 to 2026-01-31\n"
           "account 4111111111111111 bank - Credit card USD ledger -120.55 on 2026-01-31 from 2026-01-01 to 2026-01-31\n"
           "  2026-01-20 -42.10 [] Grocer /  id CC1 line 93\n"
           "  2026-01-25 42.10 [] Payment received /  id CC2 line 100";
    // A batched entry is split into its transactions, whose ids get -1, -2 and /3, and a pending
    // entry gives no transaction at all.
    QTest::newRow("CAMT.053 version 2: a batch that adds up, a pending entry left out")
        << "camt053-v02.xml"
        << "account DE89370400440532013000 bank COBADEFFXXX Checking EUR ledger 1432.18 on 2026-12-31 from 2026-12-01 "
           "to 2026-12-31\n"
           "  2026-12-03 -120.00 [] Stadtwerke Muenchen / Abschlag Strom Dezember 2026 id 2026120301 line 33\n"
           "  2026-12-05 1250.00 [] Acme Werkzeuge & Co. GmbH / Gehalt Dezember id 2026120502 line 55\n"
           "  2026-12-10 -100.00 [] Landlord Ltd / Garage rent id 2026121003-1 line 83\n"
           "  2026-12-10 -50.00 [] Sports Club / Membership id 2026121003-2 line 89\n"
           "  2026-12-10 -30.00 [] Newspaper / SAMMEL-UEBERWEISUNG id 2026121003/3 line 95\n"
           // The closing balance as the bank gives it, though the entries
           // do not add up to it.
           "  2026-12-14 -0.10 []  / Kontofuehrung id  line 111";
    // This file gives no start date and no account type, so both print empty or "-".
    QTest::newRow("CAMT.053 version 8: two accounts, a batch that does not add up, times with zones")
        << "camt053-v08.xml"
        << "account CH9300762011623852957 bank UBSWCHZH80A  CHF ledger -75.50 on 2026-01-31 from - to 2026-01-31\n"
           "  2026-01-12 -60.00 [88] Garage Meier AG /  id N-1 line 19\n"
           "  2026-01-20 -100.00 []  / Batch of 2 transactions id N-2 line 36\n"
           "account 4111-2222-SAV bank - Savings CHF ledger 5000.00 on 2026-01-31 from - to 2026-01-31\n"
           "  2026-01-25 42.10 [] Interest / Zins 2026 id SAV-0125 line 72";
    // A QIF file has no bank id, currency, balance or period; its account name comes from the
    // file.
    QTest::newRow("QIF") << "checking.qif"
                         << "account Everyday Checking bank - Bank - ledger - on - from - to -\n"
                            "  2026-12-03 -120.00 [1043] City Water / Quarterly bill id  line 12\n"
                            "  2026-12-05 1250.00 [] Acme Tools / Salary id  line 20\n"
                            "  2026-12-09 -45.37 [1044] Grocer /  id  line 27\n"
                            "  2026-12-14 -0.10 [] Bank fee /  id  line 32";
}

void StatementTest::files()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QString path = fixture(qPrintable(file));
    QVERIFY(!path.isEmpty());
    // The reference date is used for two-digit years, as the QIF rows below show.
    const StatementReader::Read read = StatementReader::read(path, QDate(2026, 12, 31));
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    // A success leaves the error empty rather than holding a warning.
    QVERIFY(read.result.error.isEmpty());
    // The statement keeps the path it was read from.
    QCOMPARE(read.statement.path, path);
    QCOMPARE(dump(read.statement), expected);
}

void StatementTest::qif_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    // The 13 in the second date can only be a day, so the whole file is read day first and 05/01
    // becomes 5 January.
    QTest::newRow("day first, found from a day above 12")
        << QByteArray("!Type:Bank\nD05/01/2026\nT-1.00\n^\nD13/01/2026\nT-2.00\n^\n")
        << "account  bank - Bank - ledger - on - from - to -\n"
           "  2026-01-05 -1.00 []  /  id  line 2\n"
           "  2026-01-13 -2.00 []  /  id  line 5";
    // With 31 December 2026 as reference, 99 becomes 1999 and 03 becomes 2003; a comma is the
    // decimal point and dots group thousands.
    QTest::newRow("dots: day first; two-digit years near the reference")
        << QByteArray("!type:ccard\nD31.12.99\nT12,50\n^\nD1.2.03\nT-1.234,56\n^\n")
        << "account  bank - Credit card - ledger - on - from - to -\n"
           "  1999-12-31 12.50 []  /  id  line 2\n"
           "  2003-02-01 -1234.56 []  /  id  line 5";
    // CRLF line ends, blanks inside dates and apostrophe years are read: ' 7 is 2007; U stands in
    // for the missing T; "1,234" reads as 1234.00.
    QTest::newRow("Quicken's apostrophe years, blanks, U without T, thousands")
        << QByteArray("!Type:Bank\r\nD 1/ 5' 7\r\nU-1,234,567.89\r\n^\r\nD12/31'99\r\nT1,234\r\n^\r\n")
        << "account  bank - Bank - ledger - on - from - to -\n"
           "  2007-01-05 -1234567.89 []  /  id  line 2\n"
           "  1999-12-31 1234.00 []  /  id  line 5";
    // Category, memorized and investment sections are passed over, as are fields that do not fit a
    // transaction; each !Account names the section that follows, and a cash N field becomes the
    // check number ATM.
    QTest::newRow("two accounts, other sections and fields passed over")
        << QByteArray("!Type:Cat\nNFood\n^\n!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/2/26\nT5\nLFood\n"
                      "SFood\n$5\nA1 Main St\nXunknown\n^\n!Type:Memorized\nT9\n^\n!Account\nNPurse\n^\n"
                      "!Type:Cash\nD1/3/26\nT-3\nNATM\n^\n!Type:Invst\nD1/4/26\nNBuy\nT100\n^\n")
        << "account Checking bank - Bank - ledger - on - from - to -\n"
           "  2026-01-02 5.00 []  /  id  line 9\n"
           "account Purse bank - Cash - ledger - on - from - to -\n"
           "  2026-01-03 -3.00 [ATM]  /  id  line 24";
    // The byte order mark is dropped, and the last transaction may end with "^" and no newline.
    QTest::newRow("UTF-8 payee, byte order mark, no blank lines needed")
        << QByteArray("\xEF\xBB\xBF!Type:Bank\nD2026-02-03\nT-9.99\nPB\xC3\xA4"
                      "ckerei\n^")
        << "account  bank - Bank - ledger - on - from - to -\n"
           "  2026-02-03 -9.99 [] B\u00e4ckerei /  id  line 2";
    // Bytes that are not UTF-8 are read as Windows-1252, giving an e with accent and the euro
    // sign.
    QTest::newRow("Windows-1252 payee") << QByteArray("!Type:Bank\nD2026-02-03\nT-9.99\nPCaf\xE9 \x80\n^\n")
                                        << "account  bank - Bank - ledger - on - from - to -\n"
                                           "  2026-02-03 -9.99 [] Caf\u00e9 \u20ac /  id  line 2";
    // A section header with nothing after it is accepted and gives an account without
    // transactions.
    QTest::newRow("a section without transactions")
        << QByteArray("!Type:Bank\n") << "account  bank - Bank - ledger - on - from - to -";
}

void StatementTest::camt_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    // One booked credit of 1.00 with a booking date and a reference, reused by the rows below.
    const QByteArray entry = "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                             "<BookgDt><Dt>2026-01-02</Dt></BookgDt><NtryRef>R1</NtryRef></Ntry>";
    QTest::newRow("camt.054: booked notifications, without balance")
        << QByteArray("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\">"
                      "<BkToCstmrDbtCdtNtfctn><Ntfctn><Acct><Id><IBAN>DE1</IBAN></Id></Acct>"
                      + entry + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>")
        << "account DE1 bank -  - ledger - on - from - to -\n"
           "  2026-01-02 1.00 []  /  id R1 line 1";
    // Both reports name IBAN DE1 and merge into one account; the balance of 3 January wins though
    // it comes first, and it also sets the period's end.
    QTest::newRow("camt.052: a day's statements of one account are one account, the later balance kept")
        << QByteArray("<Document><BkToCstmrAcctRpt>"
                      "<Rpt><Acct><Id><IBAN>DE1</IBAN></Id></Acct><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp>"
                      "<Amt>9.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-01-03</Dt></Dt></Bal>\n"
                      + entry
                      + "</Rpt>\n<Rpt><Acct><Id><IBAN>DE1</IBAN></Id></Acct><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd>"
                        "</CdOrPrtry></Tp><Amt>8.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-01-02</Dt></Dt></Bal>"
                      + QByteArray(entry).replace("R1", "R2") + "</Rpt></BkToCstmrAcctRpt></Document>")
        << "account DE1 bank -  - ledger 9.00 on 2026-01-03 from - to 2026-01-03\n"
           "  2026-01-02 1.00 []  /  id R1 line 2\n"
           "  2026-01-02 1.00 []  /  id R2 line 3";
}

void StatementTest::camt()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    // Only contents are passed; the name carries an extension, though the rows above show the
    // format is read from the contents.
    const StatementReader::Read read = StatementReader::fromContents(QStringLiteral("x.xml"), contents);
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    QCOMPARE(dump(read.statement), expected);
}

void StatementTest::qif()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    // The reference date matters here for two-digit years such as 99 and 03.
    const StatementReader::Read read = StatementReader::fromContents(QStringLiteral("x.qif"), contents,
                                                                     QDate(2026, 12, 31));
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    QCOMPARE(dump(read.statement), expected);
}

void StatementTest::refused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("OFX 1 cut short") << "damaged-sgml.ofx"
                                     << "it is damaged: transaction 4, on line 63, has no end.";
    QTest::newRow("OFX 2 with an end tag lost") << "damaged-xml.ofx"
                                                << "it is damaged: transaction 1, on line 25, has no end.";
    QTest::newRow("QFX with a block of zeros") << "damaged.qfx" << "it is damaged: it holds binary data on line 53.";
    QTest::newRow("QIF cut short") << "damaged.qif"
                                   << "it is damaged: the transaction that begins on line 27 has no end (\"^\").";
    // clang-format on
    // What libofx reads without complaint: 0.00, 31 July 2012, 1432.18 and
    // -1.234.
    // clang-format off
    QTest::newRow("amount with a currency sign")
        << "lenient-dollar-amount.ofx" << "the amount \"$120\" of transaction 1, on line 42, is not a number.";
    QTest::newRow("date with month 20")
        << "lenient-month-20.ofx" << "the date \"201120000000\" of transaction 3, on line 57, is not a date.";
    QTest::newRow("ledger balance with a currency")
        << "lenient-ledger-balance.ofx" << "the ledger balance \"1432.18 USD\", on line 80, is not a number.";
    QTest::newRow("amount with a thousands separator")
        << "lenient-thousands.qfx" << "the amount \"-1,234.50\" of transaction 2, on line 56, is not a number.";
    // clang-format on
}

// A refused file yields the exact message and no accounts, not the ones read before the fault.
void StatementTest::refused()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const QString path = fixture(qPrintable(file));
    QVERIFY(!path.isEmpty());
    const StatementReader::Read read = StatementReader::read(path);
    QVERIFY(!read.result.ok);
    // why() adds the path, so the reason alone differs between rows.
    QCOMPARE(read.result.error, why(path, reason));
    QVERIFY(read.statement.accounts.isEmpty());
}

void StatementTest::refusedContents_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    // The message for anything that looks like no known statement format.
    const QString notAStatement = QStringLiteral(
        "it is not a bank statement. Vantrel reads OFX, QFX, QIF, CSV and CAMT.053 files.");
    const QByteArray ofx = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
                           "<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>";
    const QByteArray ofxEnd = "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    QTest::newRow("empty") << QByteArray() << notAStatement;
    QTest::newRow("text") << QByteArray("Dear customer,\n") << notAStatement;
    QTest::newRow("PDF") << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") << notAStatement;
    // A CSV without a date column gets its own reason rather than the general one.
    QTest::newRow("CSV without dates")
        << QByteArray("Name,Amount\nRent,-5.00\n")
        << "it is not a bank statement: no column holds dates, and a CSV statement needs the date of each "
           "transaction.";
    QTest::newRow("XML that is no statement")
        << QByteArray("<?xml version=\"1.0\"?><html><body/></html>") << notAStatement;
    const QByteArray camt
        = "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
          "<BkToCstmrStmt><Stmt><Acct><Id><IBAN>DE1</IBAN></Id></Acct>\n";
    const QByteArray camtEnd = "</Stmt></BkToCstmrStmt></Document>\n";
    const QByteArray entry = "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts>"
                             "<BookgDt><Dt>2026-01-02</Dt></BookgDt></Ntry>\n";
    // Any document type declaration is refused before its entities are read, whether it defines
    // entities or points to an outside file.
    QTest::newRow("CAMT with a document type declaration")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [<!ENTITY a \"aaaaaaaa\">]>\n<Document>&a;</Document>")
        << "it is not a bank statement: it holds a document type declaration, which no ISO 20022 statement has.";
    QTest::newRow("CAMT with an external entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE d SYSTEM \"/etc/passwd\">\n<Document/>")
        << "it is not a bank statement: it holds a document type declaration, which no ISO 20022 statement has.";
    // The XML parser's own message is passed on with its line number.
    QTest::newRow("CAMT cut short") << QByteArray(camt + entry)
                                    << "it is damaged: Premature end of document on line 4.";
    QTest::newRow("CAMT with a broken tag") << QByteArray(camt + "<Ntry><Amt>1</Amtt></Ntry>" + camtEnd)
                                            << "it is damaged: Opening and ending tag mismatch on line 3.";
    QTest::newRow("ISO 20022 but no statement")
        << QByteArray("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">"
                      "<CstmrCdtTrfInitn/></Document>")
        << notAStatement;
    // An ISO 20022 statement document with no Stmt inside gets a reason of its own.
    QTest::newRow("CAMT without statements")
        << QByteArray("<Document><BkToCstmrStmt><GrpHdr/></BkToCstmrStmt></Document>")
        << "it holds no statement of an account.";
    // The amount must be a plain figure with a period; its direction comes only from CdtDbtInd, so
    // a minus sign is refused too.
    QTest::newRow("CAMT amount with a comma") << QByteArray(camt + QByteArray(entry).replace("1.00", "1,00") + camtEnd)
                                              << "the amount \"1,00\" of the entry on line 3 is not a number.";
    QTest::newRow("CAMT negative amount") << QByteArray(camt + QByteArray(entry).replace("1.00", "-1.00") + camtEnd)
                                          << "the amount \"-1.00\" of the entry on line 3 is not a number.";
    // Only CRDT and DBIT are read as directions.
    QTest::newRow("CAMT entry without direction")
        << QByteArray(camt + QByteArray(entry).replace("DBIT", "DEBIT") + camtEnd)
        << "the entry on line 3 is neither a credit nor a debit (CdtDbtInd \"DEBIT\").";
    QTest::newRow("CAMT date 30 February")
        << QByteArray(camt + QByteArray(entry).replace("2026-01-02", "2026-02-30") + camtEnd)
        << "the date \"2026-02-30\" of the entry on line 3 is not a date.";
    QTest::newRow("CAMT entry without a date")
        << QByteArray(camt + QByteArray(entry).replace("<BookgDt><Dt>2026-01-02</Dt></BookgDt>", "") + camtEnd)
        << "the entry on line 3 has no date.";
    QTest::newRow("CAMT closing balance without amount")
        << QByteArray(camt
                      + "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><CdtDbtInd>CRDT</CdtDbtInd>"
                        "<Dt><Dt>2026-01-31</Dt></Dt></Bal>"
                      + camtEnd)
        << "the closing balance on line 3 has no amount.";
    // Pending entries are left out, so a report holding only them has nothing to read.
    QTest::newRow("camt.052 with pending entries only")
        << QByteArray("<Document><BkToCstmrAcctRpt><Rpt>" + QByteArray(entry).replace("BOOK", "PDNG")
                      + "</Rpt></BkToCstmrAcctRpt></Document>")
        << "it holds no booked entries, only pending ones or none.";
    // A sign-on reply with an error status and no statement message.
    QTest::newRow("OFX without statements")
        << QByteArray("OFXHEADER:100\n\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15500<SEVERITY>ERROR</STATUS>"
                      "</SONRS></SIGNONMSGSRSV1></OFX>")
        << "it holds no bank or credit card statement.";
    QTest::newRow("OFX header only") << QByteArray("OFXHEADER:100\nDATA:OFXSGML\n")
                                     << "it is damaged: it has no <OFX> part.";
    QTest::newRow("OFX without its end") << QByteArray("OFXHEADER:100\n\n<OFX><SIGNONMSGSRSV1>")
                                         << "it is damaged: it stops before its end.";
    // A comment opened and never closed runs to the end of the file.
    QTest::newRow("OFX comment without an end")
        << QByteArray(ofx + "<!-- " + ofxEnd) << "it is damaged: it stops before its end.";
    QTest::newRow("OFX transaction without amount")
        << QByteArray(ofx + "\n<STMTTRN><DTPOSTED>20260101<FITID>1</STMTTRN>" + ofxEnd)
        << "transaction 1, on line 5, has no amount.";
    QTest::newRow("OFX transaction without date")
        << QByteArray(ofx + "<STMTTRN><TRNAMT>1.00</STMTTRN>" + ofxEnd) << "transaction 1, on line 4, has no date.";
    QTest::newRow("OFX amount with two decimal points")
        << QByteArray(ofx + "<STMTTRN><TRNAMT>1.000,00<DTPOSTED>20260101</STMTTRN>" + ofxEnd)
        << "the amount \"1.000,00\" of transaction 1, on line 4, is not a number.";
    QTest::newRow("OFX date 31 April") << QByteArray(ofx + "<STMTTRN><TRNAMT>1<DTPOSTED>20260431</STMTTRN>" + ofxEnd)
                                       << "the date \"20260431\" of transaction 1, on line 4, is not a date.";
    // Hour 24 is refused though its date is valid.
    QTest::newRow("OFX date hour 24") << QByteArray(ofx + "<STMTTRN><TRNAMT>1<DTPOSTED>20260401240000</STMTTRN>"
                                                    + ofxEnd)
                                      << "the date \"20260401240000\" of transaction 1, on line 4, is not a date.";
    // A time zone whose bracket is never closed makes the whole date invalid.
    QTest::newRow("OFX date with a broken zone")
        << QByteArray(ofx + "<STMTTRN><TRNAMT>1<DTPOSTED>20260401120000[-5:EST</STMTTRN>" + ofxEnd)
        << "the date \"20260401120000[-5:EST\" of transaction 1, on line 4, is not a date.";
    QTest::newRow("OFX start date") << QByteArray(ofx + "<DTSTART>2026\n<DTEND>20260131" + ofxEnd)
                                    << "the statement's start date \"2026\", on line 4, is not a date.";
    // 100 nines and an x: the message shows the first 40 characters and an ellipsis.
    QTest::newRow("OFX long value cut in the message")
        << QByteArray(ofx + "<STMTTRN><TRNAMT>" + QByteArray(100, '9') + "x<DTPOSTED>20260101</STMTTRN>" + ofxEnd)
        << "the amount \"" + QString(40, u'9') + u'\u2026' + "\" of transaction 1, on line 4, is not a number.";
    // Amounts beyond what is counted are named so, not read as 0.00 or
    // called damaged.
    QTest::newRow("OFX amount too large for cents")
        << QByteArray(ofx + "<STMTTRN><TRNAMT>-99999999999999999.00<DTPOSTED>20260101</STMTTRN>" + ofxEnd)
        << "the amount \"-99999999999999999.00\" of transaction 1, on line 4, is too large to count.";
    QTest::newRow("OFX amount too large to count")
        << QByteArray(ofx + "<STMTTRN><TRNAMT>10000000000000,00<DTPOSTED>20260101</STMTTRN>" + ofxEnd)
        << "the amount \"10000000000000,00\" of transaction 1, on line 4, is too large to count.";
    // The first 15 bytes of ofxEnd are the closing tag of the transaction list, so the ledger
    // balance goes in after the list and before the statement closes; a 1 followed by 20 zeros is
    // too large.
    QTest::newRow("OFX ledger balance too large")
        << QByteArray(ofx + ofxEnd.left(15) + "<LEDGERBAL><BALAMT>1" + QByteArray(20, '0')
                      + "<DTASOF>20260131</LEDGERBAL>" + ofxEnd.mid(15))
        << "the ledger balance \"1" + QString(20, u'0') + "\", on line 4, is too large to count.";
    // QIF amounts have the same limit as OFX ones, with dots or commas as grouping.
    QTest::newRow("QIF amount too large")
        << QByteArray("!Type:Bank\nD1/2/26\nT-99999999999999999.00\n^\n")
        << "the amount \"-99999999999999999.00\" of the transaction on line 3 is too large to count.";
    QTest::newRow("QIF amount in thousands too large")
        << QByteArray("!Type:Bank\nD1/2/26\nT10.000.000.000.000,00\n^\n")
        << "the amount \"10.000.000.000.000,00\" of the transaction on line 3 is too large to count.";
    QTest::newRow("QIF without a date") << QByteArray("!Type:Bank\nT5\n^\n")
                                        << "the transaction on line 2 has no date.";
    QTest::newRow("QIF without an amount")
        << QByteArray("!Type:Bank\nD1/2/26\nPShop\n^\n") << "the transaction on line 2 has no amount.";
    QTest::newRow("QIF day 45") << QByteArray("!Type:Bank\nD13/45/26\nT5\n^\n")
                                << "the date \"13/45/26\" of the transaction on line 2 is not a date.";
    // The first date fixes the file as day first, so 01/13 has month 13 and is refused on its own
    // line.
    QTest::newRow("QIF day-first file with a month above 12")
        << QByteArray("!Type:Bank\nD13/01/26\nT5\n^\nD01/13/26\nT5\n^\n")
        << "the date \"01/13/26\" of the transaction on line 5 is not a date.";
    QTest::newRow("QIF amount with a currency sign")
        << QByteArray("!Type:Bank\nD1/2/26\nT$12.00\n^\n")
        << "the amount \"$12.00\" of the transaction on line 3 is not a number.";
    // Groups of two digits are refused, as in the export's amounts.
    QTest::newRow("QIF thousands in wrong groups")
        << QByteArray("!Type:Bank\nD1/2/26\nT1,23,456.00\n^\n")
        << "the amount \"1,23,456.00\" of the transaction on line 3 is not a number.";
    // A header before the closing "^" leaves the open transaction without its end.
    QTest::newRow("QIF header inside a transaction")
        << QByteArray("!Type:Bank\nD1/2/26\nT5\n!Type:Bank\n")
        << "it is damaged: the transaction that begins on line 2 has no end (\"^\").";
    QTest::newRow("QIF without transactions")
        << QByteArray("!Type:Cat\nNFood\n^\n") << "it holds no bank, cash or credit card transactions.";
}

// Every row uses a .ofx path, QIF and CAMT contents included, so the refusals come from the
// contents, not the name.
void StatementTest::refusedContents()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QString path = QStringLiteral("/home/me/statement.ofx");
    const StatementReader::Read read = StatementReader::fromContents(path, contents);
    QVERIFY(!read.result.ok);
    QCOMPARE(read.result.error, why(path, reason));
    QVERIFY(read.statement.accounts.isEmpty());
}

void StatementTest::notRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("named pipe") << "pipe" << "it is not a regular file.";
    QTest::newRow("link to a named pipe") << "pipelink" << "it is not a regular file.";
    QTest::newRow("device") << "device" << "it is not a regular file.";
    QTest::newRow("folder") << "folder" << "it is a folder.";
    QTest::newRow("missing") << "missing" << "it does not exist.";
    // clang-format on
}

void StatementTest::notRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Names carry the data tag so rows do not meet each other's pipes or files in the shared
    // folder.
    const QString pipe = m_dir->filePath(QStringLiteral("pipe-") + QTest::currentDataTag());
    QString path = m_dir->filePath(QStringLiteral("statement-") + QTest::currentDataTag() + QStringLiteral(".ofx"));
    // The pipe row reads the pipe itself; the link row reads a symbolic link with the statement's
    // name that points at the pipe.
    if (kind == u"pipe" || kind == u"pipelink") {
        QVERIFY(HostileFiles::makePipe(pipe));
        if (kind == u"pipelink")
            QVERIFY(QFile::link(pipe, path));
        else
            path = pipe;
    } else if (kind == u"device") {
        // Making a device node needs root, so that row is skipped without it.
        if (!HostileFiles::makeNullDevice(path))
            QSKIP("making a device node needs root");
    } else if (kind == u"folder") {
        // The folder gets a statement's name, so only its kind tells it apart.
        QVERIFY(QDir().mkpath(path));
    }
    // Were the pipe opened, it would give a good statement.
    QFile good(fixture("checking-sgml.ofx"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const HostileFiles::PipeFeeder feeder(pipe, good.readAll());
    const StatementReader::Read read = StatementReader::read(path);
    QCOMPARE(read.result.error, why(path, reason));
    QVERIFY(read.statement.accounts.isEmpty());
    // The feeder has given nothing, so the pipe was never opened, not even through the link.
    QCOMPARE(feeder.fed(), 0);
}

void StatementTest::sizeLimit()
{
    // Sparse files: the limit is judged before anything is read.
    const QString atLimit = m_dir->filePath(QStringLiteral("at-limit.ofx"));
    const QString overLimit = m_dir->filePath(QStringLiteral("over-limit.ofx"));
    // resize extends each file without writing its bytes; one file is exactly at the general
    // limit, the other one byte over it.
    for (const auto &[path, size] :
         {std::pair{atLimit, StatementReader::kMaxFileSize}, std::pair{overLimit, StatementReader::kMaxFileSize + 1}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the OFX header is real, so the file at the limit gets past the general check to the
        // OFX reader's own smaller limit.
        QVERIFY(f.write("OFXHEADER:100\n\n<OFX>") > 0);
        QVERIFY(f.resize(size));
    }
    // The one at the limit is read, and found too large for the OFX reader.
    QCOMPARE(StatementReader::read(atLimit).result.error,
             why(atLimit, QStringLiteral("it is larger than 4 MB, more than Vantrel reads from one OFX file.")));
    QCOMPARE(StatementReader::read(overLimit).result.error,
             why(overLimit, QStringLiteral("it is larger than 64 MB, far more than any bank statement.")));
}

void StatementTest::ofxLibraryKeepsQuiet()
{
    // An entity the OFX grammar does not know makes libofx's parser complain,
    // and it prints its complaints unless told not to.
    const QString path = m_dir->filePath(QStringLiteral("entity.ofx"));
    QFile source(fixture("checking-sgml.ofx"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An entity the OFX grammar does not know makes the library report it.
    QVERIFY(f.write(source.readAll().replace("Check 1044", "Check &eacute; 1044")) > 0);
    f.close();

    // Standard output and error both go to a file while the statement is read.
    const QString output = m_dir->filePath(QStringLiteral("output.txt"));
    ::fflush(stdout);
    // Copies of the current descriptors let both streams be put back afterwards.
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    const int sink = ::open(QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Verified before redirecting, so a failure here returns with nothing redirected.
    QVERIFY(savedOut >= 0 && savedErr >= 0 && sink >= 0);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(sink, STDERR_FILENO);
    const StatementReader::Read read = StatementReader::read(path);
    ::fflush(stdout);
    ::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    // The saved copies and the sink are closed after the streams are back.
    for (int fd : {savedOut, savedErr, sink})
        ::close(fd);

    // Checked only after the streams are restored, so failure messages reach the real output.
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    // The entity does not stop the reading: all five transactions are there.
    QCOMPARE(read.statement.accounts.value(0).transactions.size(), 5);
    // Nothing was printed on either stream while the statement was read.
    QCOMPARE(QFileInfo(output).size(), 0);
}

// What the OFX library would take long over is refused before it sees it,
// with what is too much.
void StatementTest::ofxLimits_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    // One transaction over the limit.
    QTest::newRow("transactions")
        << ofxStatement(StatementReader::kMaxOfxTransactions + 1)
        << QStringLiteral("it holds %1 transactions, more than the %2 Vantrel reads from one file. Ask the bank for "
                          "a statement of a shorter period.")
               .arg(counted(StatementReader::kMaxOfxTransactions + 1), counted(StatementReader::kMaxOfxTransactions));
    // Four open around the nesting: OFX, BANKMSGSRSV1, STMTTRNRS, STMTRS.
    QTest::newRow("nesting") << ofxStatement(1, {}, repeated("<XGROUP>", StatementReader::kMaxOfxNesting - 3))
                             << QStringLiteral(
                                    "its tags are nested more than %1 deep on line 6, deeper than Vantrel reads.")
                                    .arg(counted(StatementReader::kMaxOfxNesting));
    // Twenty of the statement's own.
    QTest::newRow("tags outside the transactions")
        << ofxStatement(1, {}, repeated("<XNOTE>1", StatementReader::kMaxOfxTagsOutsideTransactions - 19))
        << QStringLiteral("it holds %1 tags outside its transactions, more than the %2 Vantrel reads.")
               .arg(counted(StatementReader::kMaxOfxTagsOutsideTransactions + 1),
                    counted(StatementReader::kMaxOfxTagsOutsideTransactions));
    QTest::newRow("tags in one transaction")
        << ofxStatement(3, repeated("<XNOTE>1", StatementReader::kMaxOfxTagsPerTransaction - 5))
        << QStringLiteral("transaction 1, on line 5, holds %1 tags, more than the %2 Vantrel reads in one transaction.")
               .arg(counted(StatementReader::kMaxOfxTagsPerTransaction + 1),
                    counted(StatementReader::kMaxOfxTagsPerTransaction));
    // A memo of the limit's size alone puts the whole file over it.
    QTest::newRow("size") << ofxStatement(1, "<MEMO>" + QByteArray(StatementReader::kMaxOfxFileSize, 'm'))
                          << QStringLiteral("it is larger than 4 MB, more than Vantrel reads from one OFX file.");
}

void StatementTest::ofxLimits()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QString path = QStringLiteral("/home/me/statement.ofx");
    const StatementReader::Read read = StatementReader::fromContents(path, contents);
    // A nonempty error is the only result checked, and a refusal is what gives one.
    QCOMPARE(read.result.error, why(path, reason));
    QVERIFY(read.statement.accounts.isEmpty());
}

// A statement at every limit at once, its largest amounts included, is read
// whole.
void StatementTest::withinEveryLimit()
{
    // With the four open tags around them, these raise the nesting exactly to the limit.
    const int outsideNesting = StatementReader::kMaxOfxNesting - 4;
    // Each tag is opened and closed, and both count among the tags outside the transactions.
    const QByteArray nesting = repeated("<XGROUP>", outsideNesting) + repeated("</XGROUP>", outsideNesting);
    // Each transaction has its six tags plus limit - 6, and outside there are 20, 2 ×
    // outsideNesting and the rest, each exactly at its limit; the largest amount and ledger
    // balance are also given.
    const QByteArray contents = ofxStatement(
        StatementReader::kMaxOfxTransactions, repeated("<XNOTE>1", StatementReader::kMaxOfxTagsPerTransaction - 6),
        nesting + repeated("<XNOTE>1", StatementReader::kMaxOfxTagsOutsideTransactions - 20 - 2 * outsideNesting),
        "-9999999999999.99", "9999999999999.99");
    // The file must stay within the OFX size limit, or the test would show a size refusal instead.
    QVERIFY(contents.size() <= StatementReader::kMaxOfxFileSize);
    const StatementReader::Read read = StatementReader::fromContents(QStringLiteral("limits.ofx"), contents);
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    const StatementAccount account = read.statement.accounts.value(0);
    QCOMPARE(account.transactions.size(), StatementReader::kMaxOfxTransactions);
    QCOMPARE(account.transactions.first().amount.toString(), QStringLiteral("-9999999999999.99"));
    // value_or gives a default Cents when the balance is missing, so the comparison fails instead
    // of reading an empty optional.
    QCOMPARE(account.ledgerBalance.value_or(Cents()).toString(), QStringLiteral("9999999999999.99"));
}

void StatementTest::progressCountsTransactions()
{
    QList<std::pair<qsizetype, qsizetype>> told;
    StatementReader::Options options;
    // Records each report of done and total.
    options.progress = [&told](qsizetype done, qsizetype total) { told.append({done, total}); };
    const StatementReader::Read read = StatementReader::fromContents(QStringLiteral("x.ofx"), ofxStatement(300),
                                                                     options);
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    QVERIFY(!told.isEmpty());
    // Every report names 300 as the total, a done count between 1 and 300 that never goes down,
    // and the last report says 300.
    for (qsizetype i = 0; i < told.size(); ++i) {
        QCOMPARE(told[i].second, 300);
        QVERIFY(told[i].first > 0 && told[i].first <= 300);
        QVERIFY(i == 0 || told[i].first >= told[i - 1].first);
    }
    QCOMPARE(told.last().first, 300);
}

// The OFX library reads and writes only in a folder of its own: a named pipe
// called "catalog" in the shared temporary folder, where OpenSP would look
// beside the library's temporary copy, is never opened (were it opened
// with no writer, the reading would wait for ever), and nothing is left
// behind.
void StatementTest::privateTemporaryFolder()
{
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    // The temporary folder the library sees is the shared one, so a file planted there is where it
    // would look.
    const ScopedEnvironment tmp("TMPDIR", QFile::encodeName(shared.path()));
    const QString catalog = shared.filePath(QStringLiteral("catalog"));
    // The pipe carries catalog text, ready for anyone who opens it.
    QVERIFY(HostileFiles::makePipe(catalog));
    const HostileFiles::PipeFeeder feeder(catalog, "SYSTEM \"x\" \"/dev/zero\"\n");

    const StatementReader::Read read = StatementReader::read(fixture("checking-sgml.ofx"));
    QVERIFY2(read.result.ok, qPrintable(read.result.error));
    QCOMPARE(read.statement.accounts.value(0).transactions.size(), 5);
    // The feeder has given nothing, so the catalog was never opened.
    QCOMPARE(feeder.fed(), 0);
    // Only the planted pipe is left, so the reading created nothing in the shared folder or
    // removed all it made.
    QCOMPARE(namesIn(shared.path()), QStringList{QStringLiteral("catalog")});
}

// A cancel kills the reader, which may be stuck, and removes its folder.
void StatementTest::cancelStopsTheReader()
{
    QTemporaryDir shared;
    QTemporaryDir helpers;
    QVERIFY(shared.isValid() && helpers.isValid());
    const QString pidFile = helpers.filePath(QStringLiteral("pid"));
    // Puts a program under the reader helper's name into the helpers folder; pidFile appears once
    // it has started.
    QVERIFY(ProcessSeams::writeStalledHelper(helpers.path(), QLatin1String(StatementChild::HelperName), pidFile));
    const ScopedEnvironment tmp("TMPDIR", QFile::encodeName(shared.path()));
    // The reader looks for its helper in that folder.
    const ScopedEnvironment plugins("VANTREL_PLUGIN_PATH", QFile::encodeName(helpers.path()));

    std::atomic<bool> cancel = false;
    // Waits up to 6000 × 10 ms, 60 seconds, for the pid file, then sets cancel either way so the
    // read cannot wait for ever.
    std::thread canceller([&cancel, pidFile] {
        // Once the reader runs.
        for (int i = 0; i < 6000 && !QFile::exists(pidFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    StatementReader::Options options;
    // The reader is given the flag to watch.
    options.cancel = &cancel;
    const StatementReader::Read read = StatementReader::read(fixture("checking-sgml.ofx"), options);
    // Joined before any check, because a QVERIFY that returns would destroy a joinable
    // std::thread, which calls std::terminate.
    canceller.join();
    QVERIFY(read.cancelled);
    QVERIFY(!read.result.ok);
    QVERIFY(read.statement.accounts.isEmpty());
    // The pid file shows the helper did start before the cancel.
    QVERIFY(QFile::exists(pidFile));
    // The helper is no longer running, so the cancel killed it.
    QVERIFY(!ProcessSeams::stillRunning(pidFile));
    // The reader's temporary folder is gone as well.
    QCOMPARE(namesIn(shared.path()), QStringList());
}

void StatementTest::readerMissing_data()
{
    QTest::addColumn<bool>("withHelper");
    QTest::addColumn<QString>("named");
    // Without the helper, the error names the helper program.
    QTest::newRow("no helper program") << false << "Its helper program \"vantrel-statement-reader\" was not found";
    // With the helper present, the plugin it needs is the missing part.
    QTest::newRow("no plugin") << true << "The plugin \"vantrel_ofx.so\" was not found";
}

// A reader that is not installed is named; QIF files are read all the same.
void StatementTest::readerMissing()
{
    QFETCH(bool, withHelper);
    QFETCH(QString, named);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (withHelper) {
        // Found before the plugin path is changed, so the installed helper can be copied into the
        // otherwise empty folder.
        const QString helper = Plugins::find(QLatin1String(StatementChild::HelperName));
        QVERIFY(!helper.isEmpty());
        QVERIFY(QFile::copy(helper, folder.filePath(QLatin1String(StatementChild::HelperName))));
    }
    const ScopedEnvironment plugins("VANTREL_PLUGIN_PATH", QFile::encodeName(folder.path()));
    const QString path = fixture("checking-sgml.ofx");
    const StatementReader::Read read = StatementReader::read(path);
    QVERIFY(!read.result.ok);
    // Only the start is compared; the message may go on after the name.
    QVERIFY2(read.result.error.startsWith(why(path, QStringLiteral("the OFX reader is not available. ") + named)),
             qPrintable(read.result.error));
    // QIF needs neither helper nor plugin, so it is read under the same plugin path.
    QVERIFY(StatementReader::read(fixture("checking.qif")).result.ok);
}

// With its temporary folder all but full, a statement is not "damaged": the
// message says where the room is missing.
void StatementTest::temporaryFolderFull()
{
    if (!ProcessSeams::inSmallTemporaryFolder()) {
        // The test runs itself again in a temporary folder of 64 KiB, and the outer run passes
        // when that child exits with 0.
        const auto rerun = ProcessSeams::rerunInSmallTemporaryFolder("temporaryFolderFull", 64 * 1024);
        if (!rerun)
            QSKIP("no file system of its own can be mounted here (unshare, user namespaces)");
        QVERIFY2(rerun->exitCode == 0, qPrintable(rerun->output));
        return;
    }
    const QString path = fixture("checking-sgml.ofx");
    const StatementReader::Read read = StatementReader::read(path);
    // The message names the folder that is full rather than calling the statement damaged.
    QCOMPARE(read.result.error, why(path, QStringLiteral("the temporary folder is full (%1).").arg(QDir::tempPath())));
    // Nothing whose name contains the filter text is left behind in the small folder.
    QCOMPARE(namesIn(QDir::tempPath()).filter(QStringLiteral("vantrel")), QStringList());
}

// Builds a main that runs these tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(StatementTest)
#include "tst_statement.moc"
