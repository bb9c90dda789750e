// How long the OFX library (libofx with OpenSP) takes over statements of
// growing size and odd shape, to set the limits of what the program hands it
// (StatementReader::kMaxOfx...). Its time grows with the square of the
// transactions, of the tags it does not know that pile up unclosed, of the
// nesting and of the length of one value.
//
// Each shape is run through the library in this process (the processor
// time is the library's alone) and, at the limits, as the program runs it:
// through the helper process, from the first byte to the last transaction.
#include "register/logic/statement.h"
#include "register/logic/statementchild.h"
#include "register/plugins/libofxparser.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct Shape {
    int transactions = 0;
    int unknownPerTransaction = 0; // tags the library does not know, left open
    int unknownOutside = 0;        // the same, outside the transactions
    int nesting = 0;               // aggregates the library does not know, nested
    int valueBytes = 0;            // one memo of this length
};

QByteArray statement(const Shape &shape)
{
    QByteArray out = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
                     "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<SIGNONMSGSRSV1><SONRS><STATUS>"
                     "<CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20261231<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
                     "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD\n"
                     "<BANKACCTFROM><BANKID>123<ACCTID>456<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
                     "<BANKTRANLIST><DTSTART>20260101<DTEND>20261231\n";
    for (int i = 0; i < shape.transactions; ++i) {
        out += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20260105\n<TRNAMT>-12.34\n<FITID>F" + QByteArray::number(i)
            + "\n<NAME>Payee " + QByteArray::number(i % 97) + "\n<MEMO>";
        out += i == 0 && shape.valueBytes > 0 ? QByteArray(shape.valueBytes, 'm') : "Memo " + QByteArray::number(i);
        out += '\n';
        for (int k = 0; k < shape.unknownPerTransaction; ++k)
            out += "<XNOTE>1\n";
        out += "</STMTTRN>\n";
    }
    out += "</BANKTRANLIST>\n";
    for (int k = 0; k < shape.unknownOutside; ++k)
        out += "<XNOTE>1\n";
    for (int k = 0; k < shape.nesting; ++k)
        out += "<XGROUP>";
    for (int k = 0; k < shape.nesting; ++k)
        out += "</XGROUP>";
    out += "\n<LEDGERBAL><BALAMT>100.00<DTASOF>20261231</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    return out;
}

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The library alone, in this process: wall-clock and processor seconds.
void inProcess(const char *what, const Shape &shape)
{
    static const LibofxParser parser;
    const QByteArray contents = statement(shape);
    StatementChild::Control control;
    control.inProcess = &parser;
    QElapsedTimer wall;
    const double cpu = processorSeconds();
    wall.start();
    const StatementChild::Outcome outcome = StatementChild::parse(contents, control);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("%-44s %6.2f MB %8.2f s %8.2f s  %s\n", what, double(contents.size()) / (1 << 20), seconds,
                processorSeconds() - cpu,
                outcome.parsed.transactions.size() == shape.transactions ? "" : "(not read whole)");
    std::fflush(stdout);
}

// As the program reads it: the checks, then the helper process.
void asTheProgramDoes(const char *what, const Shape &shape)
{
    const QByteArray contents = statement(shape);
    QElapsedTimer wall;
    wall.start();
    const StatementReader::Read read = StatementReader::fromContents(QStringLiteral("limits.ofx"), contents);
    std::printf("%-44s %6.2f MB %8.2f s  %s\n", what, double(contents.size()) / (1 << 20),
                double(wall.nsecsElapsed()) / 1e9,
                read.result.ok ? "read" : qPrintable(read.result.error.section(QStringLiteral(": "), 1)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const bool quick = application.arguments().contains(QStringLiteral("--quick"));
    char what[64];
    std::printf("%-44s %9s %10s %10s\n", "the OFX library alone", "size", "wall", "processor");
    for (int n : quick ? std::vector<int>{1000, 5000} : std::vector<int>{1000, 2500, 5000, 7500, 10000, 15000, 20000}) {
        std::snprintf(what, sizeof what, "%d transactions", n);
        inProcess(what, Shape{.transactions = n});
    }
    for (int d : quick ? std::vector<int>{100, 4000} : std::vector<int>{100, 1000, 4000, 8000}) {
        std::snprintf(what, sizeof what, "unknown aggregates nested %d deep", d);
        inProcess(what, Shape{.transactions = 10, .nesting = d});
    }
    for (int m : quick ? std::vector<int>{2000} : std::vector<int>{2000, 5000, 10000}) {
        std::snprintf(what, sizeof what, "%d unknown tags outside transactions", m);
        inProcess(what, Shape{.transactions = 10, .unknownOutside = m});
    }
    for (int k : quick ? std::vector<int>{32} : std::vector<int>{10, 32, 50}) {
        std::snprintf(what, sizeof what, "5000 transactions, %d unknown tags each", k);
        inProcess(what, Shape{.transactions = 5000, .unknownPerTransaction = k});
    }
    for (int mb : quick ? std::vector<int>{4} : std::vector<int>{2, 4, 8, 16}) {
        std::snprintf(what, sizeof what, "one memo of %d MB", mb);
        inProcess(what, Shape{.transactions = 10, .valueBytes = mb << 20});
    }

    // Everything at once, just within each limit, and just beyond one.
    const int perTransaction = StatementReader::kMaxOfxTagsPerTransaction - 8; // its own 8 tags and these
    const Shape worst{.transactions = StatementReader::kMaxOfxTransactions,
                      .unknownPerTransaction = perTransaction,
                      .unknownOutside = StatementReader::kMaxOfxTagsOutsideTransactions - 300,
                      .nesting = StatementReader::kMaxOfxNesting - 10,
                      .valueBytes = 255};
    std::printf("\n%-44s %9s %10s\n", "as the program reads it", "size", "wall");
    asTheProgramDoes("2000 transactions", Shape{.transactions = 2000});
    asTheProgramDoes("every limit at once", worst);
    inProcess("  the same, the OFX library alone", worst);
    Shape beyond = worst;
    beyond.transactions += 1;
    asTheProgramDoes("one transaction more", beyond);
    return 0;
}
