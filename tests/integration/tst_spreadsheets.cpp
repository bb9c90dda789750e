// The register's exports opened by a real spreadsheet program: LibreOffice,
// headless, in de_DE, fr_FR and en_US, each written as the program writes it
// there (the C library's LC_NUMERIC in that locale, as Qt sets it). Each file is converted to a flat
// OpenDocument spreadsheet, whose cells say whether they hold numbers; the
// payments must all be numbers and add up to the page's sum. Skipped where
// LibreOffice is not installed (libreoffice-calc-nogui).
#include "register/logic/linemap.h"
#include "register/logic/registercsv.h"
#include "register/logic/registerxlsx.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <clocale>
#include <cmath>

namespace {

// The page: payments, deposits and balances as a user types them, and texts
// that must not become numbers.
RegisterFile::Texts page()
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    const auto line = [&texts](int l, QStringList cells) {
        for (int c = 0; c < LineMap::ColumnCount; ++c)
            texts[LineMap::cell(l, LineMap::Column(c))] = cells.value(c);
    };
    line(1, {"101", "", "Rent, December", "800.25", "", "-", "199.75"});
    line(2, {"", "", "Paycheck", "", "1250.5", "+", "1450.25"});
    line(3, {"102", "", "=SUM(D1:D9)", "12.50", "", "-", "1437.75"});
    line(4, {"103", "", "Groceries; market", "0.99", "", "-", "1436.76"});
    line(5, {"", "", "Fee", "7", "", "-", "1429.76"});
    return texts;
}
const double PaymentSum = 800.25 + 12.50 + 0.99 + 7;
const int Payments = 4;
const double BalanceSum = 1000 + 199.75 + 1450.25 + 1437.75 + 1436.76 + 1429.76;

// The column's number cells (their sum and count) and its text cells, from
// a flat OpenDocument spreadsheet.
struct Column {
    double sum = 0;
    int numbers = 0;
    QStringList texts;
};

Column readColumn(const QString &fods, int wanted)
{
    QFile file(fods);
    Column column;
    if (!file.open(QIODevice::ReadOnly))
        return column;
    QXmlStreamReader xml(&file);
    int col = -1;
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"table")
            inTable = true;
        if (!inTable)
            continue;
        if (xml.isStartElement() && xml.name() == u"table-row") {
            col = 0;
        } else if (xml.isStartElement() && (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell")) {
            const auto attrs = xml.attributes();
            const int repeated = std::max(1, attrs.value(QStringLiteral("table:number-columns-repeated")).toInt());
            if (col <= wanted && wanted < col + repeated) {
                const QStringView type = attrs.value(QStringLiteral("office:value-type"));
                if (type == u"float" || type == u"currency" || type == u"percentage") {
                    column.sum += attrs.value(QStringLiteral("office:value")).toDouble();
                    ++column.numbers;
                } else if (type == u"string") {
                    column.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                }
            }
            col += repeated;
        } else if (xml.isEndElement() && xml.name() == u"table") {
            break;
        }
    }
    return column;
}

} // namespace

class SpreadsheetsTest : public QObject
{
    Q_OBJECT
private:
    QString m_soffice;
    std::unique_ptr<QTemporaryDir> m_dir;

    // The file converted by LibreOffice in that locale; empty on failure.
    QString convert(const QString &path, const QString &locale, const QString &inFilter)
    {
        const QString out = m_dir->filePath(QStringLiteral("out-") + locale);
        QDir().mkpath(out);
        // A profile of the test's own: no user's settings, no lock shared
        // with a LibreOffice the user runs.
        const QString profile = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("profile"))).toString();
        QStringList args{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                         QStringLiteral("--norestore"), QStringLiteral("--nolockcheck")};
        if (!inFilter.isEmpty())
            args << QStringLiteral("--infilter=") + inFilter;
        args << QStringLiteral("--convert-to") << QStringLiteral("fods") << QStringLiteral("--outdir") << out << path;
        QProcess office;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), locale + QStringLiteral(".UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
        env.insert(QStringLiteral("HOME"), m_dir->path());
        office.setProcessEnvironment(env);
        office.setProcessChannelMode(QProcess::MergedChannels);
        office.start(m_soffice, args);
        if (!office.waitForFinished(240000)) {
            office.kill();
            office.waitForFinished();
            qWarning("LibreOffice did not finish converting %s", qPrintable(path));
            return {};
        }
        const QString fods = QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".fods"));
        if (office.exitCode() != 0 || !QFileInfo::exists(fods)) {
            qWarning("LibreOffice: %s", office.readAll().constData());
            return {};
        }
        return fods;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *name : {"soffice", "libreoffice"}) {
            m_soffice = QStandardPaths::findExecutable(QLatin1String(name));
            if (!m_soffice.isEmpty())
                break;
        }
        if (m_soffice.isEmpty())
            QSKIP("LibreOffice is not installed (package libreoffice-calc-nogui): the exports are not opened");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void payments_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        // clang-format off
        QTest::newRow("de_DE, CSV") << "de_DE" << "csv";
        QTest::newRow("de_DE, spreadsheet") << "de_DE" << "xlsx";
        QTest::newRow("fr_FR, CSV") << "fr_FR" << "csv";
        QTest::newRow("fr_FR, spreadsheet") << "fr_FR" << "xlsx";
        QTest::newRow("en_US, CSV") << "en_US" << "csv";
        QTest::newRow("en_US, spreadsheet") << "en_US" << "xlsx";
        // clang-format on
    }

    void payments()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        const QLocale qlocale(locale);
        const QString path = m_dir->filePath(QStringLiteral("Register-%1.%2").arg(locale, format));
        QString inFilter;
        if (format == u"csv") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(RegisterCsv::fromPage(page(), qlocale));
            file.close();
            // As a spreadsheet there reads it: the locale's separator and
            // language (LibreOffice's import takes them from its options),
            // UTF-8, from the first line.
            const bool comma = locale != u"en_US";
            const int language = locale == u"de_DE" ? 1031 : locale == u"fr_FR" ? 1036 : 1033;
            inFilter = QStringLiteral("CSV:%1,34,76,1,,%2").arg(comma ? 59 : 44).arg(language);
        } else {
            const QByteArray numeric = std::setlocale(LC_NUMERIC, nullptr);
            if (!std::setlocale(LC_NUMERIC, (locale + QStringLiteral(".UTF-8")).toLatin1().constData()))
                QSKIP("the locale is not installed (scripts/vantrel.sh test makes it)");
            const Result saved = RegisterXlsx::save(path, page(), qlocale);
            std::setlocale(LC_NUMERIC, numeric.constData());
            QVERIFY2(saved.ok, qPrintable(saved.error));
        }
        const QString fods = convert(path, locale, inFilter);
        QVERIFY(!fods.isEmpty());

        const Column payment = readColumn(fods, LineMap::Payment);
        QCOMPARE(payment.numbers, Payments);
        QVERIFY2(std::abs(payment.sum - PaymentSum) < 1e-9, qPrintable(QString::number(payment.sum, 'f', 10)));
        QCOMPARE(payment.texts, QStringList{QStringLiteral("Payment")});
        // The balances are numbers too, as the register shows them; the
        // formula-like text stays a text.
        const Column balance = readColumn(fods, LineMap::Balance);
        QCOMPARE(balance.numbers, 6);
        QVERIFY2(std::abs(balance.sum - BalanceSum) < 1e-9, qPrintable(QString::number(balance.sum, 'f', 10)));
        // (the CSV marks it with an apostrophe, which a spreadsheet may show)
        QCOMPARE(readColumn(fods, LineMap::Description).texts.filter(QStringLiteral("=SUM(D1:D9)")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(SpreadsheetsTest)
#include "tst_spreadsheets.moc"
