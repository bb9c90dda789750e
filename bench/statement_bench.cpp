// Reading a bank statement and matching it against a whole book: a
// 2,000-transaction OFX file against 3,100 register lines (100 full pages).
// Reading the 100 page files themselves is not in these figures.
#include "register/statement.h"
#include "register/statementmatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kTransactions = 2000;
constexpr int kPages = 100;
constexpr int kLinesPerPage = 31;
constexpr int kRuns = 15;

struct Generated {
    QByteArray ofx;
    QList<BookLine> book;
};

// A year of a busy account: every fifth transaction a check. Most of them
// are in the book already, some of those a few days off or reconciled; the
// book also has lines the bank has not seen yet.
Generated generate()
{
    QRandomGenerator random(20261213);
    Generated g;
    QByteArray body;
    const QDate first(2026, 1, 1);
    int check = 1000;
    for (int i = 0; i < kTransactions; ++i) {
        const QDate date = first.addDays(i * 365 / kTransactions);
        const bool isCheck = i % 5 == 0;
        const bool deposit = !isCheck && random.bounded(4) == 0;
        const qint64 cents = (deposit ? 1 : -1) * qint64(random.bounded(1, 250000));
        const Cents amount = Cents::fromCents(cents);
        body += "<STMTTRN>\n<TRNTYPE>" + QByteArray(isCheck ? "CHECK" : deposit ? "DEP" : "DEBIT")
            + "\n<DTPOSTED>" + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\n<TRNAMT>"
            + amount.toString().toLatin1() + "\n<FITID>F" + QByteArray::number(i) + '\n';
        if (isCheck)
            body += "<CHECKNUM>" + QByteArray::number(++check) + '\n';
        body += "<NAME>Payee " + QByteArray::number(i % 97) + "\n<MEMO>Memo " + QByteArray::number(i)
            + "\n</STMTTRN>\n";

        if (g.book.size() < kPages * kLinesPerPage && random.bounded(10) < 9) {
            BookLine line;
            line.checkNumber = isCheck ? QString::number(check) : QString();
            line.date = date.addDays(random.bounded(-3, 4));
            line.amount = amount;
            line.reconciled = random.bounded(20) == 0;
            g.book.append(line);
        }
    }
    while (g.book.size() < kPages * kLinesPerPage) {
        BookLine line;
        line.date = first.addDays(random.bounded(365));
        line.amount = Cents::fromCents(-qint64(random.bounded(1, 250000)));
        g.book.append(line);
    }
    for (int k = 0; k < g.book.size(); ++k) {
        g.book[k].pageFile = QStringLiteral("OldPage%1.cbk").arg(k / kLinesPerPage + 1);
        g.book[k].line = k % kLinesPerPage + 1;
    }

    g.ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
            "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n"
            "<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<DTSERVER>20270101\n<LANGUAGE>ENG\n</SONRS>\n</SIGNONMSGSRSV1>\n"
            "<BANKMSGSRSV1>\n<STMTTRNRS>\n<TRNUID>1\n<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<STMTRS>\n"
            "<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>121000248\n<ACCTID>4417890012\n<ACCTTYPE>CHECKING\n"
            "</BANKACCTFROM>\n<BANKTRANLIST>\n<DTSTART>20260101\n<DTEND>20261231\n"
        + body
        + "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>1432.18\n<DTASOF>20261231\n</LEDGERBAL>\n</STMTRS>\n"
          "</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    return g;
}

// The processor time of this process, beside the wall-clock time, which
// follows the machine's load.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const Generated g = generate();
    const QString path = dir.filePath(QStringLiteral("statement.ofx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(g.ofx) != g.ofx.size())
        return 1;
    file.close();

    std::vector<double> reads, matches, totals, readsCpu, matchesCpu, totalsCpu;
    StatementReader::Read read;
    QList<StatementMatch::Match> result;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuMs();
        read = StatementReader::read(path, QDate(2026, 12, 31));
        const double readMs = double(timer.nsecsElapsed()) / 1e6;
        const double readCpu = cpuMs() - cpu;
        if (!read.result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(read.result.error));
            return 1;
        }
        timer.restart();
        cpu = cpuMs();
        result = StatementMatch::match(read.statement.accounts.first().transactions, g.book);
        const double matchMs = double(timer.nsecsElapsed()) / 1e6;
        const double matchCpu = cpuMs() - cpu;
        reads.push_back(readMs);
        matches.push_back(matchMs);
        totals.push_back(readMs + matchMs);
        readsCpu.push_back(readCpu);
        matchesCpu.push_back(matchCpu);
        totalsCpu.push_back(readCpu + matchCpu);
    }

    int matched = 0, proposed = 0, missing = 0;
    for (const StatementMatch::Match &m : result) {
        matched += m.state == StatementMatch::State::Matched;
        proposed += m.state == StatementMatch::State::Proposed;
        missing += m.state == StatementMatch::State::NotInRegister;
    }
    std::printf("statement: %d transactions, %.0f KB; book: %lld lines on %d pages\n",
                int(read.statement.accounts.first().transactions.size()), double(g.ofx.size()) / 1024.0,
                static_cast<long long>(g.book.size()), kPages);
    std::printf("outcome: %d matched, %d proposed, %d not in the register\n", matched, proposed, missing);
    std::printf("%-24s %10s %10s %14s\n", "ms (15 runs)", "median", "best", "processor, median");
    const auto row = [](const char *name, const std::vector<double> &wall, const std::vector<double> &cpu) {
        std::printf("%-24s %10.1f %10.1f %14.1f\n", name, median(wall), *std::min_element(wall.begin(), wall.end()),
                    median(cpu));
    };
    row("read (libofx + checks)", reads, readsCpu);
    row("match", matches, matchesCpu);
    row("read + match", totals, totalsCpu);
    return 0;
}
