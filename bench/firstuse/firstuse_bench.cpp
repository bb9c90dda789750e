// The first statement import and the first spreadsheet export of a run,
// which load their plugins (and, for the import, start the statement
// reader's helper process), beside the second, which finds them loaded.
//
//   firstuse_bench [runs]    each run a fresh process of its own (--once)
#include "register/logic/linemap.h"
#include "register/logic/registerxlsx.h"
#include "register/logic/statement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A month of a busy account, as a bank writes it.
QByteArray statement()
{
    // An OFX 1.x SGML header, then the open tags of one checking account's December transaction
    // list.
    QByteArray out = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
                     "<BANKACCTFROM><BANKID>121000248<ACCTID>4417890012<ACCTTYPE>CHECKING</BANKACCTFROM>"
                     "<BANKTRANLIST><DTSTART>20261201<DTEND>20261231\n";
    // Transaction i is posted on day 10 + i % 20 with amount -(1 + i).25, e.g. i = 0 gives the
    // 10th and -1.25, i = 199 the 29th and -200.25; FITIDs F0 to F199 differ and names cycle
    // through 31 payees.
    for (int i = 0; i < 200; ++i)
        out += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202612" + QByteArray::number(10 + i % 20) + "<TRNAMT>-"
            + QByteArray::number(1 + i) + ".25<FITID>F" + QByteArray::number(i) + "<NAME>Payee "
            + QByteArray::number(i % 31) + "</STMTTRN>\n";
    out += "</BANKTRANLIST><LEDGERBAL><BALAMT>1432.18<DTASOF>20261231</LEDGERBAL></STMTRS></STMTTRNRS>"
           "</BANKMSGSRSV1></OFX>\n";
    return out;
}

// A full register page.
RegisterFile::Texts page()
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    for (int l = 1; l <= LineMap::LineCount; ++l) {
        texts[LineMap::cell(l, LineMap::Check)] = QString::number(1000 + l);
        texts[LineMap::cell(l, LineMap::Date)] = QStringLiteral("2026-12-%1").arg(l, 2, 10, QChar(u'0'));
        texts[LineMap::cell(l, LineMap::Description)] = QStringLiteral("Payee %1").arg(l);
        texts[LineMap::cell(l, LineMap::Payment)] = QStringLiteral("%1.18").arg(l);
        texts[LineMap::cell(l, LineMap::Balance)] = QStringLiteral("%1.82").arg(1000 - l);
    }
    return texts;
}

// Returns the step's time in milliseconds, or -1 when the step reports failure, so a failed step
// can be told apart from a time.
double millisecondsOf(const std::function<bool()> &step)
{
    QElapsedTimer timer;
    timer.start();
    if (!step())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs in a process of its own, so each first call is the first of the process and the second
// finds what the first loaded; the export is timed before the import.
int once()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("statement.ofx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(statement()) <= 0)
        return 1;
    file.close();
    const RegisterFile::Texts texts = page();
    const auto exportPage = [&texts] { return RegisterXlsx::fromPage(texts).result.ok; };
    const auto import = [&path] { return StatementReader::read(path).result.ok; };
    const double firstExport = millisecondsOf(exportPage);
    const double secondExport = millisecondsOf(exportPage);
    const double firstImport = millisecondsOf(import);
    const double secondImport = millisecondsOf(import);
    std::printf("%.3f %.3f %.3f %.3f\n", firstExport, secondExport, firstImport, secondImport);
    // A failed first call, shown as -1, exits with 1 so the parent stops the bench.
    return firstExport < 0 || firstImport < 0 ? 1 : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The upper of the two middle values when the count is even; 0 for no values.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The child started below with --once measures one set and exits.
    if (application.arguments().contains(QStringLiteral("--once")))
        return once();
    // Runs come from the first argument, at least 1 and 11 by default; text that is not a number
    // gives 0 and so 1 run.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;
    std::vector<double> columns[4];
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        // The program starts itself again, so every run begins with nothing loaded.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        // Waits up to two minutes; a timeout or a nonzero exit ends the bench.
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "a run failed: %s\n", process.readAllStandardError().constData());
            return 1;
        }
        // The child prints four numbers: first export, second export, first import, second import.
        const QList<QByteArray> values = process.readAllStandardOutput().simplified().split(' ');
        for (int k = 0; k < 4 && k < values.size(); ++k)
            columns[k].push_back(values[k].toDouble());
    }
    std::printf("%-36s %8s %8s %8s  (medians of %d fresh runs, ms)\n", "", "first", "second", "more", runs);
    const char *names[] = {"spreadsheet export (a full page)", "statement import (200 transactions)"};
    for (int k = 0; k < 2; ++k) {
        // Columns 2k and 2k + 1 hold the first and second call of measure k; the third column is
        // their difference, e.g. 180.0 and 30.0 give 150.0.
        const double first = median(columns[2 * k]);
        const double second = median(columns[2 * k + 1]);
        std::printf("%-36s %8.1f %8.1f %8.1f  (target: 150 or less)\n", names[k], first, second, first - second);
    }
    return 0;
}
