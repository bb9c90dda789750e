// A 10,000-row CSV statement of a bank not seen before, as the import does
// it: the file read and its layout found (encoding, separator, header,
// roles, date order, decimal mark, every row read), then the "Read CSV
// Statement" window made and painted. Also a column's role changed in the
// window, which reads every row again on the window's thread.
#include "register/gui/csvpreview.h"
#include "register/logic/statement.h"
#include "register/logic/statementcsv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 11;

// A German bank's export: account details above the table, semicolons,
// day-first dates, decimal commas with thousands marks, Windows-1252.
QByteArray generate()
{
    QRandomGenerator random(20261213);
    QByteArray csv = "\"Kontonummer:\";\"DE89 3704 0044 0532 0130 00\";\n\"Zeitraum:\";\"2026\";\n\n"
                     "\"Buchungstag\";\"Valuta\";\"Auftraggeber/Empf\xE4nger\";\"Verwendungszweck\";\"Betrag\";"
                     "\"W\xE4hrung\";\"Saldo\"\n";
    const QDate first(2026, 1, 1);
    qint64 balance = 150000;
    for (int i = 0; i < kRows; ++i) {
        const QDate date = first.addDays(i * 365 / kRows);
        const qint64 cents = (random.bounded(4) == 0 ? 1 : -1) * qint64(random.bounded(1, 250000));
        balance += cents;
        const auto amount = [](qint64 c) {
            QByteArray text = QLocale(QLocale::German).toString(double(c) / 100.0, 'f', 2).toLatin1();
            return text;
        };
        const QByteArray day = date.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        csv += '"' + day + "\";\"" + day + "\";\"M\xFCller " + QByteArray::number(i % 97) + "\";\"Rechnung "
            + QByteArray::number(i) + "\";\"" + amount(cents) + "\";\"EUR\";\"" + amount(balance) + "\"\n";
    }
    return csv;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray csv = generate();
    const QString path = dir.filePath(QStringLiteral("umsaetze.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        return 1;
    file.close();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    std::vector<double> detect, preview, total, change;
    int rows = 0, rejected = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const StatementReader::Read read = StatementReader::read(path, QDate(2027, 1, 5));
        if (!read.result.ok || !read.csv) {
            std::fprintf(stderr, "%s\n", qPrintable(read.result.error));
            return 1;
        }
        const double detected = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        CsvPreviewDialog dialog(*read.csv, false);
        dialog.show();
        (void)dialog.grab(); // painted once, the table's rows with it
        QApplication::processEvents();
        const double shown = double(timer.nsecsElapsed()) / 1e6;
        detect.push_back(detected);
        preview.push_back(shown);
        total.push_back(detected + shown);
        rows = int(dialog.reading().rows().size());
        rejected = int(dialog.reading().rejected().size());

        // The payee column taken for the memo: every row read again.
        QComboBox *box = dialog.columnBox(2);
        timer.restart();
        box->setCurrentIndex(box->findData(int(CsvReading::Role::Memo)));
        Q_EMIT box->activated(box->currentIndex());
        (void)dialog.grab();
        change.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("CSV statement: %d rows (%d read, %d rejected), %.0f KB\n", kRows, rows, rejected,
                double(csv.size()) / 1024.0);
    std::printf("%-36s %10s %10s\n", "ms (11 runs)", "median", "best");
    const auto line = [](const char *name, const std::vector<double> &v) {
        std::printf("%-36s %10.1f %10.1f\n", name, median(v), *std::min_element(v.begin(), v.end()));
    };
    line("read and found (encoding ... rows)", detect);
    line("preview window made and painted", preview);
    line("detected and previewed", total);
    line("a column's role changed, repainted", change);
    return 0;
}
