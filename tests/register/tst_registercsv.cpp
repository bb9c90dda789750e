// A register page exported as CSV: the fields as spreadsheet programs must
// read them (where the decimal mark is a comma too), and a filled page read
// back by Python's csv module; and the spreadsheet export's menu item and
// dialog.
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/registercsv.h"
#include "shell/gui/app.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

using namespace TestSupport;

// Each test gets a fresh App showing the register screen, built in init and destroyed in cleanup,
// so no page text or menu state carries from one test to the next.
class RegisterCsvTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fields_data();
    void fields();
    void commaLocaleFields_data();
    void commaLocaleFields();
    void commaLocalePage();
    void filledPageReadsBackExactly();
    void failedExportIsReported();
    void spreadsheetExport();

private:
    // Looked up anew on each call, so it always follows the App that init made for the current
    // test.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    // Found by object name among the page's children; findChild returns null if no action has that
    // name, so a renamed action makes the tests dereference null instead of failing a comparison.
    QAction *exportCommand() const { return reg()->findChild<QAction *>(QStringLiteral("mnuExportCsv")); }
    std::unique_ptr<App> m_app;
};

// The documents folder is emptied before the App starts, so files from an earlier test (March.csv,
// Register.xlsx, the locked folder) cannot satisfy or spoil this test's file checks.
void RegisterCsvTest::init()
{
    QDir(documentsFolder()).removeRecursively();
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
}

void RegisterCsvTest::cleanup()
{
    // The App is destroyed here rather than left to the next init, so its windows close before the
    // folder is cleared again.
    m_app.reset();
}

// Each row pairs a cell text with the exact field RegisterCsv::field writes for it with the comma
// separator: quotes are added only for a comma, a quote or a line break, and an apostrophe goes
// before text a spreadsheet would take as a formula.
void RegisterCsvTest::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // clang-format off
    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain") << "Groceries" << "Groceries";
    QTest::newRow("blanks kept") << "  two  " << "  two  ";
    QTest::newRow("accents") << "Café Müller" << "Café Müller";
    QTest::newRow("comma") << "Smith, John" << "\"Smith, John\"";
    // The inner quotes are doubled and the whole field is quoted: say "hi" becomes "say ""hi""".
    QTest::newRow("quotes") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break") << "one\r\ntwo" << "\"one\r\ntwo\"";
    QTest::newRow("negative amount") << "-25" << "-25";
    QTest::newRow("negative decimal") << "-11345.67" << "-11345.67";
    QTest::newRow("plus sign number") << "+40" << "+40";
    QTest::newRow("exponent") << "-1.5E+15" << "-1.5E+15";
    QTest::newRow("formula") << "=SUM(A1:A9)" << "'=SUM(A1:A9)";
    // The apostrophe is added first, and then the field is quoted because of its commas, so the
    // apostrophe ends up inside the quotes.
    QTest::newRow("formula with comma") << "=HYPERLINK(\"x\",\"y\")" << "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"";
    // A leading sign is guarded only when the text is not a whole number: -25, +40 and -1.5E+15
    // stay as typed, while +1+1 and -2+3 get the apostrophe.
    QTest::newRow("plus formula") << "+1+1" << "'+1+1";
    QTest::newRow("minus formula") << "-2+3" << "'-2+3";
    // A single - or + is a sign marker and stays, but a single = is guarded.
    QTest::newRow("sign markers stay") << "-" << "-";
    QTest::newRow("plus marker stays") << "+" << "+";
    QTest::newRow("lone equals") << "=" << "'=";
    QTest::newRow("at") << "@SUM(1)" << "'@SUM(1)";
    QTest::newRow("tab") << "\tcmd" << "'\tcmd";
    // The carriage return after the apostrophe also forces quotes, so this one row shows both
    // guards at once.
    QTest::newRow("carriage return") << "\rcmd" << "\"'\rcmd\"";
    QTest::newRow("Basic exponent is no spreadsheet number") << "-1D5" << "'-1D5";
    // Text that already starts with an apostrophe is written unchanged, not guarded a second time.
    QTest::newRow("apostrophe already") << "'=x" << "'=x";
    QTest::newRow("formula sign inside") << "a=b" << "a=b";
    // clang-format on
}

void RegisterCsvTest::fields()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(RegisterCsv::field(text), written);
}

// Where the decimal mark is a comma, amounts that read as a number are
// written with a decimal comma and fields are separated by ";"; whatever
// else was typed stays as typed (and guarded).
void RegisterCsvTest::commaLocaleFields_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // The columns are kept as plain ints so they fit a QTest data column; the test turns them back
    // into LineMap::Column.
    const int payment = LineMap::Payment, deposit = LineMap::Deposit, balance = LineMap::Balance;
    const int description = LineMap::Description, check = LineMap::Check, sign = LineMap::Sign;
    // clang-format off
    QTest::newRow("decimal amount") << payment << "12.50" << "12,5";
    QTest::newRow("whole amount") << deposit << "100" << "100";
    QTest::newRow("negative balance") << balance << "-11345.67" << "-11345,67";
    QTest::newRow("blanks around") << payment << " 40.5 " << "40,5";
    QTest::newRow("leading point") << payment << ".75" << "0,75";
    QTest::newRow("exponent") << balance << "1.5E+15" << "1,5E+15";
    // Text that does not read as a plain number (thousands separator, currency, Overflow) passes
    // through unconverted.
    QTest::newRow("thousands separator: as typed") << payment << "1,250.00" << "1,250.00";
    QTest::newRow("currency: as typed") << payment << "12.50 EUR" << "12.50 EUR";
    QTest::newRow("typed with a decimal comma") << payment << "12,50" << "12,5";
    QTest::newRow("overflow: as typed") << balance << "Overflow" << "Overflow";
    QTest::newRow("formula in an amount") << payment << "=1+1" << "'=1+1";
    QTest::newRow("minus formula in an amount") << deposit << "-2+3" << "'-2+3";
    // With ";" as the separator, a semicolon is what forces quotes, while a comma in a description
    // (next rows) needs none.
    QTest::newRow("amount with a semicolon") << payment << "1;2" << "\"1;2\"";
    // Only amount columns are converted; a check number that looks like a decimal stays with its
    // point.
    QTest::newRow("check number stays text") << check << "101.5" << "101.5";
    QTest::newRow("comma in a text needs no quotes") << description << "Smith, John" << "Smith, John";
    QTest::newRow("semicolon in a text") << description << "rent; March" << "\"rent; March\"";
    QTest::newRow("quotes") << description << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("formula in a text") << description << "@SUM(1)" << "'@SUM(1)";
    QTest::newRow("sign marker") << sign << "-" << "-";
    // clang-format on
}

void RegisterCsvTest::commaLocaleFields()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, written);
    RegisterFile::Texts texts;
    texts[LineMap::cell(3, LineMap::Column(column))] = text;
    // The same in every locale with a decimal comma.
    for (const char *name : {"de_DE", "fr_FR"}) {
        const QString csv = QString::fromUtf8(RegisterCsv::fromPage(texts, QLocale(QLatin1String(name))));
        // QStringList(n) gives n empty strings, so every column except the one under test is
        // expected to be empty.
        QStringList fields(LineMap::ColumnCount);
        fields[column] = written;
        const QString row = fields.join(u';') + QStringLiteral("\r\n");
        // The leading newline ties the match to the start of the last row, so a longer row that
        // merely ends the same way cannot pass.
        QVERIFY2(csv.endsWith(u'\n' + row), qPrintable(QLatin1String(name) + QStringLiteral(": ") + csv));
    }
}

// A whole page in de_DE, and the same page elsewhere as before.
void RegisterCsvTest::commaLocalePage()
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    // cells.value(c) gives an empty string past the list's end, so each call also clears any
    // column it was not given.
    const auto line = [&texts](int l, QStringList cells) {
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            texts[LineMap::cell(l, LineMap::Column(c))] = cells.value(c);
    };
    line(1, {"101", "13.12.26", "Miete, Dezember", "800.25", "", "-", "199.75"});
    line(2, {"", "14.12.26", "Gehalt", "", "1250", "+", "1449.75"});
    // In German the separator is ";" and only the amounts change: 800.25 becomes 800,25, while the
    // date 13.12.26 and the unquoted "Miete, Dezember" stay as typed; the opening balance row has
    // six empty fields before it.
    const QByteArray german = RegisterCsv::fromPage(texts, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(german,
             QByteArray("\xEF\xBB\xBF"
                        "Check No.;Date;Description;Payment;Deposit;Sign;Balance\r\n"
                        ";;;;;;1000\r\n"
                        "101;13.12.26;Miete, Dezember;800,25;;-;199,75\r\n"
                        ";14.12.26;Gehalt;;1250;+;1449,75\r\n"));
    const QByteArray american = RegisterCsv::fromPage(texts, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(american,
             QByteArray("\xEF\xBB\xBF"
                        "Check No.,Date,Description,Payment,Deposit,Sign,Balance\r\n"
                        ",,,,,,1000\r\n"
                        "101,13.12.26,\"Miete, Dezember\",800.25,,-,199.75\r\n"
                        ",14.12.26,Gehalt,,1250,+,1449.75\r\n"));
    // The C locale writes byte for byte what the US English locale writes.
    QCOMPARE(RegisterCsv::fromPage(texts, QLocale::c()), american);
}

// The page is filled through its cells and exported through the menu, and the file is then parsed
// by Python's csv module, so quoting, line endings and the BOM are checked by an independent
// reader.
void RegisterCsvTest::filledPageReadsBackExactly()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed; it reads the CSV back");

    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("1000"));
    struct Entry {
        int line;
        const char *check, *date, *description, *payment, *deposit;
    };
    // The lines are not contiguous; lines left empty (3, 5, 6 and so on) are expected to be
    // missing from the CSV, which is what the row count at the end checks.
    const Entry entries[] = {
        {1, "101", "3/1/2025", "Rent, March", "800", ""},
        {2, "", "3/2/2025", "Paycheck \"bonus\"", "", "1250.5"},
        {4, "=1+1", "", "Café Müller\r\nsecond line", "12.75", ""},
        {7, "@cmd", "3/9/2025", "-withdrawal note", "10000", ""},
        {31, "", "", "Last line, at the end", "", "5"},
    };
    for (const Entry &e : entries) {
        reg()->setCellText(LineMap::cell(e.line, LineMap::Check), QString::fromUtf8(e.check));
        reg()->setCellText(LineMap::cell(e.line, LineMap::Date), QString::fromUtf8(e.date));
        reg()->setCellText(LineMap::cell(e.line, LineMap::Description), QString::fromUtf8(e.description));
        reg()->setCellText(LineMap::cell(e.line, LineMap::Payment), QString::fromUtf8(e.payment));
        reg()->setCellText(LineMap::cell(e.line, LineMap::Deposit), QString::fromUtf8(e.deposit));
    }
    reg()->savePromptTimer()->stop();
    // A line with only a sign counts as holding text.
    reg()->setCellText(LineMap::cell(10, LineMap::Sign), QStringLiteral("+"));

    FileDialogStub dialogs;
    // A bare name is accepted, and the file is expected as March.csv in the documents folder.
    dialogs.accept(QStringLiteral("March")); // the extension is added
    exportCommand()->trigger();
    QCOMPARE(dialogs.last().title, QStringLiteral("Export as CSV"));
    QCOMPARE(dialogs.last().filters.size(), 1);
    QCOMPARE(dialogs.last().filters[0].pattern, QStringLiteral("*.csv"));
    const QString path = QDir(documentsFolder()).filePath(QStringLiteral("March.csv"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "Check No.,Date,Description,Payment,Deposit,Sign,Balance\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n")); // CRLF throughout

    QProcess reader;
    // utf-8-sig drops the BOM, newline='' lets the csv module read the quoted line break, and
    // strict=True turns bad quoting into an exception, which gives a nonzero exit and stderr text
    // for the message.
    reader.start(python,
                 {QStringLiteral("-c"), QStringLiteral(R"(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    json.dump(list(csv.reader(f, strict=True)), sys.stdout)
)"),
                  path});
    QVERIFY(reader.waitForFinished(30000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();

    // What the page holds, as the CSV must give it back.
    // (The page's amounts here are plain decimals; signs are alone.)
    auto expected = [](const QString &text) {
        static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const bool formula = text.size() > 1 && QStringLiteral("=+-@").contains(text.front());
        return formula && !number.match(text).hasMatch() ? u'\'' + text : text;
    };
    QList<QStringList> want;
    want << QStringList{"Check No.", "Date", "Description", "Payment", "Deposit", "Sign", "Balance"};
    // Expected values are read back from the page, so balances the page computed are compared
    // without being written out here.
    want << QStringList{"", "", "", "", "", "", reg()->cellText(LineMap::OpeningBalance)};
    for (int l : {1, 2, 4, 7, 10, 31}) {
        QStringList line;
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            line << expected(reg()->cellText(LineMap::cell(l, LineMap::Column(c))));
        want << line;
    }
    // Header, opening balance and six filled lines make eight rows.
    QCOMPARE(rows.size(), want.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList got;
        for (const QJsonValue &v : rows[r].toArray())
            got << v.toString();
        QCOMPARE(got, want[r]);
    }
    // The texts that matter, spelled out.
    QCOMPARE(rows[2].toArray()[2].toString(), QStringLiteral("Rent, March"));
    QCOMPARE(rows[3].toArray()[2].toString(), QStringLiteral("Paycheck \"bonus\""));
    QCOMPARE(rows[4].toArray()[0].toString(), QStringLiteral("'=1+1"));
    QCOMPARE(rows[4].toArray()[2].toString(), QStringLiteral("Café Müller\r\nsecond line"));
    QCOMPARE(rows[5].toArray()[0].toString(), QStringLiteral("'@cmd"));
    QCOMPARE(rows[5].toArray()[2].toString(), QStringLiteral("'-withdrawal note"));
    QCOMPARE(rows[5].toArray()[6].toString(), reg()->cellText(LineMap::cell(7, LineMap::Balance)));
    // A negative balance must arrive as the number it is, with no apostrophe, even though it
    // starts with a minus sign.
    QVERIFY(reg()->cellText(LineMap::cell(7, LineMap::Balance)).startsWith(u'-')); // a negative balance, as it is
    QCOMPARE(rows[6].toArray()[5].toString(), QStringLiteral("+"));
}

void RegisterCsvTest::failedExportIsReported()
{
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    // With read and execute only for the owner, no file can be created in the folder, so the
    // export's write fails.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    dialogs.accept(folder + QStringLiteral("/page.csv"));
    exportCommand()->trigger();
    // Write permission is restored at once so the next init can remove the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The CSV file was not saved.\n\n")),
             qPrintable(boxes.last().text));
    // Hidden entries are listed too, so a temporary file left after the failed save would also
    // fail the test.
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// File, "Export as Spreads&heet...", right after the CSV export, saves a
// workbook where the user chooses.
void RegisterCsvTest::spreadsheetExport()
{
    QMenu *file = reg()->findChild<QMenu *>(QStringLiteral("mnuFile"));
    QVERIFY(file);
    const QList<QAction *> items = file->actions();
    const qsizetype csv = items.indexOf(exportCommand());
    // Checking that the index and the next one are in range keeps the items[csv + 1] lookup below
    // valid.
    QVERIFY(csv >= 0 && csv + 1 < items.size());
    QAction *xlsx = items[csv + 1];
    QCOMPARE(xlsx->objectName(), QStringLiteral("mnuExportXlsx"));
    QCOMPARE(xlsx->text(), QStringLiteral("Export as Spreads&heet..."));

    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("1000"));
    reg()->setCellText(LineMap::cell(1, LineMap::Payment), QStringLiteral("12.50"));
    FileDialogStub dialogs;
    // The dialog's preset name is accepted, which the checks below expect to be Register.xlsx in
    // the documents folder.
    dialogs.acceptPreset();
    MessageBoxSpy boxes;
    xlsx->trigger();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(dialogs.last().title, QStringLiteral("Export as Spreadsheet"));
    QCOMPARE(QFileInfo(dialogs.last().fileName).fileName(), QStringLiteral("Register.xlsx"));
    QCOMPARE(dialogs.last().filters.size(), 1);
    QCOMPARE(dialogs.last().filters[0].description, QStringLiteral("Excel workbooks (*.xlsx)"));
    QCOMPARE(dialogs.last().filters[0].pattern, QStringLiteral("*.xlsx"));
    QFile written(QDir(documentsFolder()).filePath(QStringLiteral("Register.xlsx")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A workbook is a zip archive, and these are the zip local file header bytes.
    QVERIFY(written.readAll().startsWith("PK\x03\x04")); // a zip container, as every workbook
    // The library's own working files went with it.
    QCOMPARE(QDir(documentsFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Register.xlsx")});

    // A failure is told, as the CSV export's is.
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    dialogs.accept(folder + QStringLiteral("/page.xlsx"));
    xlsx->trigger();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The success above showed no box, so exactly one box means the failed save produced exactly
    // one message.
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The spreadsheet was not saved.\n\n")),
             qPrintable(boxes.last().text));
}

VANTREL_TEST_MAIN(RegisterCsvTest)
#include "tst_registercsv.moc"
