// The register's spreadsheet export: what an amount and a date cell read as,
// and the workbook's cells, formats and sheet settings as the file holds
// them (read back with Python's zipfile).
#include "platform/logic/clock.h"
#include "register/logic/exportvalues.h"
#include "register/logic/linemap.h"
#include "register/logic/registerxlsx.h"
#include "support/processseams.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <optional>

namespace {

// The workbook's first sheet: each cell as "type|value|format code" (no
// code for a cell without a format of its own), the
// frozen pane, the column widths and whether any formula is there.
const char *const Reader = R"py(
import html, json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
sheet = z.read('xl/worksheets/sheet1.xml').decode()
strings = [html.unescape(x) for x in re.findall(r'<si><t[^>]*>(.*?)</t></si>', z.read('xl/sharedStrings.xml').decode(), re.S)]
styles = z.read('xl/styles.xml').decode()
# the built-in formats the library refers to by number
codes = {'0': 'General', '2': '0.00', '14': 'm/d/yy'}
codes.update({k: html.unescape(v) for k, v in re.findall(r'<numFmt numFmtId="(\d+)" formatCode="([^"]*)"', styles)})
xfs = re.search(r'<cellXfs[^>]*>(.*?)</cellXfs>', styles, re.S).group(1)
fmt = [codes.get(n, n) for n in re.findall(r'<xf numFmtId="(\d+)"', xfs)]
cells = {}
for ref, attrs, body in re.findall(r'<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>(.*?)</c>)', sheet, re.S):
    t = re.search(r't="(\w+)"', attrs)
    s = re.search(r's="(\d+)"', attrs)
    v = re.search(r'<v>(.*?)</v>', body or '')
    kind = t.group(1) if t else 'n'
    value = v.group(1) if v else ''
    if kind == 's':
        value = strings[int(value)]
    cells[ref] = '%s|%s|%s' % (kind, value, fmt[int(s.group(1))] if s else '')
# the values of the number cells and the column widths as the file writes them
raw = {ref: re.search(r'<v>(.*?)</v>', body).group(1)
       for ref, attrs, body in re.findall(r'<c r="([A-Z]+[0-9]+)"([^>]*?)>(.*?)</c>', sheet, re.S)
       if 't=\x22' not in attrs and '<v>' in body}
json.dump({'cells': cells, 'raw': raw, 'widthTexts': re.findall(r'<col [^>]*width="([^\x22]*)"', sheet),
           'pane': re.search(r'<pane [^>]*/>', sheet).group(0) if '<pane' in sheet else '',
           'widths': [float(w) for w in re.findall(r'<col [^>]*width="([0-9.]+)"', sheet)],
           'formula': '<f>' in sheet or '<f ' in sheet}, sys.stdout)
)py";

// Writes the workbook into a file in a fresh temporary folder, runs python3 on it with the Reader
// script and returns the JSON the script prints. It returns an empty object if python3 is not
// found, the file cannot be written in full, the script runs over 60 seconds or exits with an
// error. The tests that use it skip first when python3 is absent, so an empty result there means a
// broken workbook.
QJsonObject readBack(const QByteArray &workbook)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The folder and the file in it are removed when this returns, which is only after the script
    // has finished with the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    // A short write is treated as a failure, since a partly written zip could not be read back and
    // would only give a less telling error later.
    if (python.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(workbook) != workbook.size())
        return {};
    // Closing flushes the bytes to disk before the separate python process opens the same path.
    file.close();
    QProcess reader;
    // The script goes in through -c, so no script file is needed, and the workbook's path becomes
    // sys.argv[1].
    reader.start(python, {QStringLiteral("-c"), QString::fromUtf8(Reader), path});
    // The script's error output is passed to qWarning so a failed read shows the python traceback
    // in the test log.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("%s", reader.readAllStandardError().constData());
        return {};
    }
    // Output that is not JSON gives a null document, whose object() is empty, the same result as
    // the failures above.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Excel's day number of a date.
QString serial(const QDate &date)
{
    // Counts days from 30 December 1899, the zero point of the spreadsheet's date numbers; 1
    // January 1900, for example, gives 2.
    return QString::number(QDate(1899, 12, 30).daysTo(date));
}

} // namespace

// Checks what the export makes of cell texts and what the written workbook holds, read back by the
// Reader script.
class RegisterXlsxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes today at 1 June 2026, so two-digit years resolve the same on every run: "1/2/77" lies
    // 49 years back and becomes 1977, while "1/2/76" lies 50 years ahead and becomes 2076.
    void init() { Clock::setToday(QDate(2026, 6, 1)); }
    // Sets an invalid date, undoing init, so the fixed day does not carry over past this test.
    void cleanup() { Clock::setToday(QDate()); }

    // Without its plugin the export says which file is missing. (First: a
    // plugin once loaded stays loaded.)
    void pluginMissing()
    {
        // An empty folder as the plugin path leaves nothing for the export to load.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // The variable holds the empty folder only while this object lives.
        const ProcessSeams::ScopedEnvironment plugins("VANTREL_PLUGIN_PATH", QFile::encodeName(empty.path()));
        // Empty texts suffice, since the plugin is needed before any cell is written.
        const RegisterXlsx::Workbook book = RegisterXlsx::fromPage(RegisterFile::Texts());
        QVERIFY(!book.result.ok);
        // Only the start is compared, up to the folder that was searched, so the message may go on
        // after the path.
        QVERIFY2(book.result.error.startsWith(QStringLiteral("The spreadsheet could not be written: The plugin "
                                                             "\"vantrel_xlsx.so\" was not found; Vantrel looked "
                                                             "for it in ")
                                              + empty.path()),
                 qPrintable(book.result.error));
    }

    // Numbers and column widths are written with a period whatever the C
    // library's LC_NUMERIC (which Qt sets from the user's locale), and each
    // amount as the register shows it: 1000 - 432.18 is 567.82, not
    // 567.8200000000001.
    void numbersInEveryLocale_data()
    {
        // Each row names the LC_NUMERIC locale in force while the workbook is written; the German
        // and French ones use a decimal comma.
        QTest::addColumn<QByteArray>("numeric");
        QTest::newRow("C") << QByteArray("C");
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
        QTest::newRow("fr_FR") << QByteArray("fr_FR.UTF-8");
    }

    void numbersInEveryLocale()
    {
        QFETCH(QByteArray, numeric);
        // Checked before the locale is changed, so a skip leaves the process's LC_NUMERIC as it
        // was.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed; it reads the workbook back");
        // The current name is copied into a QByteArray because the pointer setlocale returns may
        // be overwritten by the next setlocale call.
        const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
        // setlocale returns null when the locale is not installed and then changes nothing, so
        // skipping needs no restore.
        if (!std::setlocale(LC_NUMERIC, numeric.constData()))
            QSKIP("the locale is not installed (scripts/vantrel.sh test makes it)");
        RegisterFile::Texts texts;
        texts[LineMap::OpeningBalance] = QStringLiteral("1000");
        texts[LineMap::cell(1, LineMap::Payment)] = QStringLiteral("432.18");
        texts[LineMap::cell(1, LineMap::Balance)] = QStringLiteral("567.82");
        texts[LineMap::cell(2, LineMap::Deposit)] = QStringLiteral("0.1");
        texts[LineMap::cell(2, LineMap::Balance)] = QStringLiteral("567.92");
        texts[LineMap::cell(3, LineMap::Payment)] = QStringLiteral("1.5E+15");
        // The texts are read as en_US, apart from the C library's locale, so any comma in the file
        // can only come from how numbers are written.
        const RegisterXlsx::Workbook book = RegisterXlsx::fromPage(texts, QLocale(QStringLiteral("en_US")));
        // Restored before any check, because a failing QVERIFY returns at once and would leave the
        // rest of the run in the test's locale.
        std::setlocale(LC_NUMERIC, before.constData());
        QVERIFY2(book.result.ok, qPrintable(book.result.error));
        const QJsonObject read = readBack(book.bytes);
        const QJsonObject raw = read[QStringLiteral("raw")].toObject();
        QCOMPARE(raw[QStringLiteral("G2")].toString(), QStringLiteral("1000"));
        QCOMPARE(raw[QStringLiteral("D3")].toString(), QStringLiteral("432.18"));
        QCOMPARE(raw[QStringLiteral("G3")].toString(), QStringLiteral("567.82"));
        QCOMPARE(raw[QStringLiteral("E4")].toString(), QStringLiteral("0.1"));
        QCOMPARE(raw[QStringLiteral("G4")].toString(), QStringLiteral("567.92"));
        // Compared as a number, since 1.5E+15 may be written either in exponent form or in full.
        QCOMPARE(raw[QStringLiteral("D5")].toString().toDouble(), 1.5e15);
        const QJsonArray widths = read[QStringLiteral("widthTexts")].toArray();
        // One width is written for each column of the register.
        QCOMPARE(widths.size(), LineMap::ColumnCount);
        for (const QJsonValue &width : widths) {
            bool isNumber = false;
            QVERIFY2(width.toString().toDouble(&isNumber) > 0 && isNumber, qPrintable(width.toString()));
        }
    }

    // A temporary folder without room gives the reason in words, not the
    // library's "Zip generic error".
    void temporaryFolderFull()
    {
        // The test runs itself again in a temporary folder of only 16 KiB; the outer run passes
        // when that child exits with 0 and shows the child's output otherwise.
        if (!ProcessSeams::inSmallTemporaryFolder()) {
            const auto rerun = ProcessSeams::rerunInSmallTemporaryFolder("temporaryFolderFull", 16 * 1024);
            if (!rerun)
                QSKIP("no file system of its own can be mounted here (unshare, user namespaces)");
            QVERIFY2(rerun->exitCode == 0, qPrintable(rerun->output));
            return;
        }
        // Each line gets a 2000-character description, each made of one letter chosen by the
        // line's number; the 31 lines the register has at least already give 62,000 characters,
        // far beyond the 16 KiB folder.
        RegisterFile::Texts texts;
        for (int l = 1; l <= LineMap::LineCount; ++l)
            texts[LineMap::cell(l, LineMap::Description)] = QString(2000, QChar(u'a' + l % 26));
        const RegisterXlsx::Workbook book = RegisterXlsx::fromPage(texts);
        // QDir::tempPath() in the child run is the small folder, so the message names where the
        // room ran out.
        QCOMPARE(book.result.error,
                 QStringLiteral("The spreadsheet could not be written: the disk is full. It is "
                                "made in the temporary folder %1 before it is saved.")
                     .arg(QDir::tempPath()));
        // A failed write hands back no partial workbook.
        QVERIFY(book.bytes.isEmpty());
    }

    // An amount is a number only when the whole text is one.
    void amounts_data()
    {
        // Each row gives a cell text and the number it should read as.
        QTest::addColumn<QString>("text");
        // NaN never equals itself, so it cannot be compared; amounts() checks it with qIsNaN
        // instead.
        QTest::addColumn<double>("value"); // NaN: none
        const double none = qQNaN();
        QTest::newRow("whole") << "100" << 100.0;
        QTest::newRow("decimal") << "12.50" << 12.5;
        QTest::newRow("negative") << "-11345.67" << -11345.67;
        QTest::newRow("plus") << "+40" << 40.0;
        QTest::newRow("blanks around") << "  7.25 " << 7.25;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("exponent") << "1.5E+15" << 1.5e15;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("text") << "Rent" << none;
        QTest::newRow("trailing text") << "12.50 EUR" << none;
        QTest::newRow("currency sign") << "$40" << none;
        // Commas are taken as thousands separators only in groups of three, so "1,250.00" reads as
        // 1250 while "1,25.00" is refused.
        QTest::newRow("thousands separator") << "1,250.00" << 1250.0;
        QTest::newRow("misplaced separator") << "1,25.00" << none;
        QTest::newRow("blank inside") << "1 250" << none;
        // "Overflow" is an ordinary word here, not a reading of a number that is too large.
        QTest::newRow("overflow") << "Overflow" << none;
        // 1E+999 is beyond any double, so the text is left as text rather than made infinite.
        QTest::newRow("too large") << "1E+999" << none;
        // A leading "=" does not make a number; the text stays as it is written.
        QTest::newRow("formula") << "=1+1" << none;
        QTest::newRow("lone sign") << "-" << none;
    }

    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // Read in the C locale, so a period is the decimal point and a comma the thousands
        // separator, as the rows above expect.
        const std::optional<double> read = ExportValues::amount(text, QLocale::c(), LineMap::cell(1, LineMap::Payment));
        // The read must yield a value exactly when the row gives a number.
        QCOMPARE(read.has_value(), !qIsNaN(value));
        // QCOMPARE compares doubles fuzzily, so 12.50 and 12.5 or -11345.67 match despite binary
        // rounding.
        if (read)
            QCOMPARE(*read, value);
    }

    // A date is a date only in the locale's short format; a two-digit year
    // is taken in the century nearest to today (2026 here).
    void dates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // value_or in dates() turns "no date" into an invalid QDate, so both cases compare with
        // one QCOMPARE.
        QTest::addColumn<QDate>("date"); // invalid: none
        // clang-format off
        QTest::newRow("en_US") << "en_US" << "12/13/26" << QDate(2026, 12, 13);
        QTest::newRow("en_US, blanks") << "en_US" << " 1/2/27 " << QDate(2027, 1, 2);
        QTest::newRow("en_US, last century") << "en_US" << "1/2/77" << QDate(1977, 1, 2);
        QTest::newRow("en_US, 50 years on") << "en_US" << "1/2/76" << QDate(2076, 1, 2);
        QTest::newRow("de_DE") << "de_DE" << "13.12.26" << QDate(2026, 12, 13);
        QTest::newRow("en_GB, four digits") << "en_GB" << "13/12/1999" << QDate(1999, 12, 13);
        // The ISO form is read as a date when the locale is C.
        QTest::newRow("C, as the register stamps it") << "C" << "2026-12-13" << QDate(2026, 12, 13);
        // The text is valid in en_US but not in de_DE, which has no month 13 and uses dots; only
        // the given locale's form counts.
        QTest::newRow("another locale's form") << "de_DE" << "12/13/26" << QDate();
        // February has no 30th, so a text in the right form can still be refused.
        QTest::newRow("no such day") << "en_US" << "2/30/26" << QDate();
        // 2028 is a leap year, so 29 February is a real day there.
        QTest::newRow("29 February, leap year") << "de_DE" << "29.02.28" << QDate(2028, 2, 29);
        QTest::newRow("text") << "en_US" << "today" << QDate();
        QTest::newRow("empty") << "en_US" << "" << QDate();
        // clang-format on
    }

    void dates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // The locale is built from its name in each row, so en_GB reads day first where en_US
        // reads month first.
        const std::optional<QDate> read = ExportValues::date(text, QLocale(locale));
        QCOMPARE(read.value_or(QDate()), date);
    }

    // Every kind of cell as the workbook holds it.
    void workbook()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed; it reads the workbook back");
        RegisterFile::Texts texts;
        texts[LineMap::OpeningBalance] = QStringLiteral("1000");
        // Writes every column of line l from the list; QStringList::value gives an empty string
        // past its end, so shorter lists leave the remaining columns empty.
        const auto line = [&texts](int l, QStringList cells) {
            for (int c = 0; c < LineMap::ColumnCount; ++c)
                texts[LineMap::cell(l, LineMap::Column(c))] = cells.value(c);
        };
        line(1, {"101", "12/13/26", "Rent, a long description of the month", "800.25", "", "-", "199.75"});
        line(3, {"=HYPERLINK(\"x\")", "someday", "@cmd", "12.50 EUR", "+1+1", "+", "Overflow"});
        line(31, {"", "", "last", "", "5", "", ""});
        const RegisterXlsx::Workbook book = RegisterXlsx::fromPage(texts, QLocale(QStringLiteral("en_US")));
        QVERIFY2(book.result.ok, qPrintable(book.result.error));
        const QJsonObject read = readBack(book.bytes);
        QVERIFY(!read.isEmpty());
        const QJsonObject cells = read[QStringLiteral("cells")].toObject();

        // The shape of a shared-string cell with no number format of its own.
        const QString text = QStringLiteral("s|%1|");
        // The shape of a number cell with the two-decimal format.
        const QString amount = QStringLiteral("n|%1|0.00");
        QStringList header;
        for (const char *ref : {"A1", "B1", "C1", "D1", "E1", "F1", "G1"})
            header << cells[QLatin1String(ref)].toString().section(u'|', 1, 1);
        QCOMPARE(header, (QStringList{"Check No.", "Date", "Description", "Payment", "Deposit", "Sign", "Balance"}));
        // arg(1000) gives "1000", so the cell must be a plain number 1000 with format 0.00.
        QCOMPARE(cells[QStringLiteral("G2")].toString(), amount.arg(1000));
        // A check number stays text even when it is all digits.
        QCOMPARE(cells[QStringLiteral("A3")].toString(), text.arg(QStringLiteral("101")));
        // A date becomes the day number with the built-in m/d/yy format, the en_US short form.
        QCOMPARE(cells[QStringLiteral("B3")].toString(),
                 QStringLiteral("n|%1|m/d/yy").arg(serial(QDate(2026, 12, 13))));
        // arg(800.25) prints the shortest form, so the cell value must be exactly 800.25.
        QCOMPARE(cells[QStringLiteral("D3")].toString(), amount.arg(800.25));
        QVERIFY(!cells.contains(QStringLiteral("E3"))); // empty cells stay empty
        QCOMPARE(cells[QStringLiteral("F3")].toString(), text.arg(QStringLiteral("-")));
        // Texts stay texts, formula-like ones included; nothing else is
        // taken for a number or a date.
        QCOMPARE(cells[QStringLiteral("A4")].toString(), text.arg(QStringLiteral("=HYPERLINK(\"x\")")));
        QCOMPARE(cells[QStringLiteral("B4")].toString(), text.arg(QStringLiteral("someday")));
        QCOMPARE(cells[QStringLiteral("C4")].toString(), text.arg(QStringLiteral("@cmd")));
        QCOMPARE(cells[QStringLiteral("D4")].toString(), text.arg(QStringLiteral("12.50 EUR")));
        QCOMPARE(cells[QStringLiteral("E4")].toString(), text.arg(QStringLiteral("+1+1")));
        QCOMPARE(cells[QStringLiteral("G4")].toString(), text.arg(QStringLiteral("Overflow")));
        // No cell anywhere holds an <f> element, so nothing in the sheet is computed when it is
        // opened.
        QVERIFY(!read[QStringLiteral("formula")].toBool());
        // Line 31 follows right after the lines with text.
        QCOMPARE(cells[QStringLiteral("E5")].toString(), amount.arg(5));
        QVERIFY(!cells.contains(QStringLiteral("A6")));

        // The header row stays in view; the columns fit their longest entry.
        const QString pane = read[QStringLiteral("pane")].toString();
        // The pane must split after one row and be frozen, keeping the header in place while
        // scrolling.
        QVERIFY2(pane.contains(QStringLiteral("ySplit=\"1\"")) && pane.contains(QStringLiteral("frozen")),
                 qPrintable(pane));
        const QJsonArray widths = read[QStringLiteral("widths")].toArray();
        QCOMPARE(widths.size(), LineMap::ColumnCount);
        const double description = widths[LineMap::Description].toDouble();
        // The longest description has 37 characters, so its column is expected a little wider,
        // between 38 and 45.
        QVERIFY2(description >= 38 && description <= 45, qPrintable(QString::number(description)));
        // The longest check cell is the 15-character =HYPERLINK("x") text, so its column is at
        // least 16 wide.
        QVERIFY(widths[LineMap::Check].toDouble() >= 16); // "=HYPERLINK("x")"
        // The sign column holds only one-character texts and its header, so it must come out
        // narrower than the description column.
        QVERIFY(widths[LineMap::Sign].toDouble() < widths[LineMap::Description].toDouble());
    }

    // A date cell takes the locale's own short form.
    void dateFormatFollowsTheLocale()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed; it reads the workbook back");
        RegisterFile::Texts texts;
        // de_DE writes day first with dots, so this is 13 December 2026.
        texts[LineMap::cell(1, LineMap::Date)] = QStringLiteral("13.12.26");
        // A failed export gives empty bytes, which readBack turns into an empty object, so the
        // comparison below fails rather than crashing.
        const QJsonObject read = readBack(RegisterXlsx::fromPage(texts, QLocale(QStringLiteral("de_DE"))).bytes);
        QCOMPARE(read[QStringLiteral("cells")].toObject()[QStringLiteral("B3")].toString(),
                 QStringLiteral("n|%1|dd.mm.yy").arg(serial(QDate(2026, 12, 13))));
    }

    // What no spreadsheet cell can hold is refused, not cut.
    void overlongCell()
    {
        RegisterFile::Texts texts;
        // 32768 characters, one more than a spreadsheet cell holds.
        texts[LineMap::cell(2, LineMap::Description)] = QString(32768, u'x');
        const RegisterXlsx::Workbook book = RegisterXlsx::fromPage(texts);
        QVERIFY(!book.result.ok);
        // The message names the limit, written with a thousands separator.
        QVERIFY2(book.result.error.contains(QStringLiteral("32,767")), qPrintable(book.result.error));
        // With one character off the text is exactly 32,767 long and is written.
        texts[LineMap::cell(2, LineMap::Description)].chop(1);
        QVERIFY(RegisterXlsx::fromPage(texts).result.ok);
    }
};

// Builds a main that runs these tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(RegisterXlsxTest)
#include "tst_registerxlsx.moc"
