// Importing a bank statement as the import window does: a 2,000-transaction
// file read (OFX, then the same transactions as CSV and as ISO 20022
// CAMT.053), the book's 100 full page files (3,100 lines) read, and the
// statement matched against them.
#include "platform/logic/pagestore.h"
#include "register/logic/book.h"
#include "register/logic/registerfile.h"
#include "register/logic/statement.h"
#include "register/logic/statementimport.h"
#include "register/logic/statementmatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// 2,000 statement transactions are matched against 100 pages of 31 lines, that is 3,100 book
// lines, and each format is timed 15 times.
constexpr int kTransactions = 2000;
constexpr int kPages = 100;
constexpr int kLinesPerPage = 31;
constexpr int kRuns = 15;

// The statement as the bytes of three files, and the book lines the page files are written from.
struct Generated {
    QByteArray ofx, csv, camt;
    QList<BookLine> book;
};

// A year of a busy account: every fifth transaction a check. Most of them
// are in the book already, some of those a few days off or reconciled; the
// book also has lines the bank has not seen yet.
Generated generate()
{
    // A fixed seed, so each run of the program makes the same statement and book.
    QRandomGenerator random(20261213);
    Generated g;
    QByteArray body;
    g.csv = "Date;Check;Description;Memo;Amount\n";
    QByteArray entries;
    const QDate first(2026, 1, 1);
    int check = 1000;
    for (int i = 0; i < kTransactions; ++i) {
        // Dates spread over one year by integer division: i = 10 falls on day 1 and i = 1999 on
        // day 364, about five or six transactions a day.
        const QDate date = first.addDays(i * 365 / kTransactions);
        const bool isCheck = i % 5 == 0;
        // Of the rest, about one in four is a deposit. Amounts run from 1 to 249,999 cents and are
        // negative for payments and checks.
        const bool deposit = !isCheck && random.bounded(4) == 0;
        const qint64 cents = (deposit ? 1 : -1) * qint64(random.bounded(1, 250000));
        const Cents amount = Cents::fromCents(cents);
        body += "<STMTTRN>\n<TRNTYPE>"
            + QByteArray(isCheck       ? "CHECK"
                             : deposit ? "DEP"
                                       : "DEBIT")
            + "\n<DTPOSTED>" + date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\n<TRNAMT>"
            + amount.toString().toLatin1() + "\n<FITID>F" + QByteArray::number(i) + '\n';
        // Check numbers are raised before use, so the first is 1001. The CSV and CAMT entries then
        // carry that same number.
        if (isCheck)
            body += "<CHECKNUM>" + QByteArray::number(++check) + '\n';
        body += "<NAME>Payee " + QByteArray::number(i % 97) + "\n<MEMO>Memo " + QByteArray::number(i)
            + "\n</STMTTRN>\n";
        // The same as a German bank's CSV and as CAMT entries.
        QByteArray decimalComma = amount.toString().toLatin1();
        // The CSV uses semicolons, day-first dates and a decimal comma.
        decimalComma.replace('.', ',');
        g.csv += date.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + ';'
            + (isCheck ? QByteArray::number(check) : QByteArray()) + ";\"Payee " + QByteArray::number(i % 97)
            + "\";Memo " + QByteArray::number(i) + ';' + decimalComma + '\n';
        // CAMT carries the amount without a sign, with DBIT or CRDT beside it. It names the payee
        // as creditor on a payment and as debtor on a deposit.
        const Cents magnitude = amount < Cents() ? amount.negated() : amount;
        entries += "<Ntry><Amt Ccy=\"EUR\">" + magnitude.toString().toLatin1() + "</Amt><CdtDbtInd>"
            + (amount < Cents() ? "DBIT" : "CRDT") + "</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>"
            + date.toString(Qt::ISODate).toLatin1() + "</Dt></BookgDt><AcctSvcrRef>F" + QByteArray::number(i)
            + "</AcctSvcrRef><BkTxCd/><NtryDtls><TxDtls><Refs>"
            + (isCheck ? "<ChqNb>" + QByteArray::number(check) + "</ChqNb>" : QByteArray()) + "</Refs><RltdPties><"
            + (amount < Cents() ? "Cdtr" : "Dbtr") + "><Pty><Nm>Payee " + QByteArray::number(i % 97) + "</Nm></Pty></"
            + (amount < Cents() ? "Cdtr" : "Dbtr") + "></RltdPties><RmtInf><Ustrd>Memo " + QByteArray::number(i)
            + "</Ustrd></RmtInf></TxDtls></NtryDtls>" + "</Ntry>\n";

        // About nine in ten transactions enter the book, dated up to three days either side of the
        // bank's date (bounded excludes its upper bound). One in twenty of them is reconciled.
        if (g.book.size() < kPages * kLinesPerPage && random.bounded(10) < 9) {
            BookLine line;
            line.checkNumber = isCheck ? QString::number(check) : QString();
            line.date = date.addDays(random.bounded(-3, 4));
            line.amount = amount;
            if (random.bounded(20) == 0)
                line.mark.state = LineMark::State::Reconciled;
            g.book.append(line);
        }
    }
    // The book is filled up to 3,100 lines with payments on random days and no check number, which
    // the statement does not hold.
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

    // Fixed headers and a closing balance around the generated transactions.
    g.ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
            "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n"
            "<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<DTSERVER>20270101\n<LANGUAGE>ENG\n</SONRS>\n</SIGNONMSGSRSV1>\n"
            "<BANKMSGSRSV1>\n<STMTTRNRS>\n<TRNUID>1\n<STATUS>\n<CODE>0\n<SEVERITY>INFO\n</STATUS>\n<STMTRS>\n"
            "<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>121000248\n<ACCTID>4417890012\n<ACCTTYPE>CHECKING\n"
            "</BANKACCTFROM>\n<BANKTRANLIST>\n<DTSTART>20260101\n<DTEND>20261231\n"
        + body
        + "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>1432.18\n<DTASOF>20261231\n</LEDGERBAL>\n</STMTRS>\n"
          "</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    g.camt = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
             "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt><GrpHdr><MsgId>1</MsgId>"
             "</GrpHdr><Stmt><Id>1</Id><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id><Ccy>EUR</Ccy></Acct>"
             "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1432.18</Amt><CdtDbtInd>CRDT"
             "</CdtDbtInd><Dt><Dt>2026-12-31</Dt></Dt></Bal>\n"
        + entries + "</Stmt></BkToCstmrStmt></Document>\n";
    return g;
}

// The processor time of this process, beside the wall-clock time, which
// follows the machine's load.
double cpuMs()
{
    // CLOCK_PROCESS_CPUTIME_ID counts the time of all the process's threads, given here in ms.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Sorts a copy and takes the element at size/2: with 15 runs, the eighth.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// The book as page files in `folder`: each line as the register writes it
// (ISO dates read the same in every locale), the reconciled lines belonging
// to a reconciliation the folder's record holds.
bool writeBook(const QString &folder, const QList<BookLine> &book)
{
    const QDate statement(2026, 12, 31);
    // Page p holds book lines p*31 to p*31+30, so the book must hold 3,100 lines, which generate()
    // makes sure of.
    for (int page = 0; page < kPages; ++page) {
        RegisterFile::Texts texts;
        LineMarks marks;
        texts[LineMap::OpeningBalance] = QStringLiteral("1000.00");
        for (int line = 1; line <= kLinesPerPage; ++line) {
            const BookLine &l = book[page * kLinesPerPage + line - 1];
            texts[LineMap::cell(line, LineMap::Check)] = l.checkNumber;
            texts[LineMap::cell(line, LineMap::Date)] = l.date.toString(Qt::ISODate);
            texts[LineMap::cell(line, LineMap::Description)] = QStringLiteral("Line %1").arg(line);
            // A positive amount goes to the deposit column with "+". Any other goes to the payment
            // column as its negation with "-", so -1234 cents is written as the text of 1234
            // cents.
            const bool deposit = l.amount > Cents();
            texts[LineMap::cell(line, deposit ? LineMap::Deposit : LineMap::Payment)]
                = (deposit ? l.amount : l.amount.negated()).toString();
            texts[LineMap::cell(line, LineMap::Sign)] = deposit ? QStringLiteral("+") : QStringLiteral("-");
            // Reconciled lines are marked with the statement date.
            if (l.isReconciled())
                marks[line] = {LineMark::State::Reconciled, statement, {}};
        }
        // Page 0 is saved as OldPage001.cbk.
        const QString path = QDir(folder).filePath(
            QStringLiteral("OldPage%1.cbk").arg(page + 1, 3, 10, QLatin1Char('0')));
        if (!PageFile::save(path, RegisterFile::toStore(texts, marks)))
            return false;
    }
    // The folder's record gets one entry, the statement date with a zero amount, and its outcome
    // becomes the return value.
    return bool(Book::writeRecord(folder, {{statement, Cents()}}));
}

int main()
{
    QTemporaryDir dir;
    const Generated g = generate();
    struct Format {
        const char *name, *file, *readStep;
        const QByteArray *contents;
    };
    // Each format holds its name, its file name, the label of its read step and its bytes, which
    // point into g.
    const Format formats[] = {{"OFX", "statement.ofx", "read (libofx + checks)", &g.ofx},
                              {"CSV", "statement.csv", "read (CSV found)", &g.csv},
                              {"CAMT.053", "statement.xml", "read (CAMT)", &g.camt}};
    for (const Format &format : formats) {
        QFile file(dir.filePath(QLatin1String(format.file)));
        // A file not written whole ends the program with 1.
        if (!file.open(QIODevice::WriteOnly) || file.write(*format.contents) != format.contents->size())
            return 1;
    }
    const QString folder = dir.filePath(QStringLiteral("book"));
    if (!QDir().mkpath(folder) || !writeBook(folder, g.book))
        return 1;

    // The same locale is set as the default and handed to Book::read.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    const QDate today(2027, 1, 5);
    for (const Format &format : formats) {
        const QString path = dir.filePath(QLatin1String(format.file));
        // Three timed steps and their Total. Steps is the count, 4, and sizes the arrays.
        enum { ReadStep, BookStep, MatchStep, Total, Steps };
        std::vector<double> wall[Steps], cpu[Steps];
        // Kept outside the runs, so the last run's statement and import can be reported after
        // them.
        StatementReader::Read read;
        StatementImport import;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            double ms[Steps] = {}, cpuSpent[Steps] = {};
            // Times one step on the wall clock and in processor time, and stores both under the
            // step's index.
            const auto step = [&](int which, const auto &work) {
                timer.restart();
                const double before = cpuMs();
                work();
                ms[which] = double(timer.nsecsElapsed()) / 1e6;
                cpuSpent[which] = cpuMs() - before;
            };
            timer.start();
            step(ReadStep, [&] { read = StatementReader::read(path, today); });
            // A failed read, or a book not read whole, stops the program outside the timed steps.
            if (!read.result.ok) {
                std::fprintf(stderr, "%s\n", qPrintable(read.result.error));
                return 1;
            }
            Book::Contents book;
            step(BookStep, [&] { book = Book::read(folder, std::nullopt, locale, today); });
            if (book.pages.size() != kPages || !book.unreadable.isEmpty()) {
                std::fprintf(stderr, "the book was not read whole\n");
                return 1;
            }
            // The account is chosen first. The book is then moved into the import, so it is not
            // used after.
            step(MatchStep, [&] {
                const int account = StatementImport::likeliestAccount(read.statement, book);
                import = StatementImport(read.statement, std::move(book), account);
            });
            // Total is the sum of the three steps, so the checks between them are not part of it.
            ms[Total] = ms[ReadStep] + ms[BookStep] + ms[MatchStep];
            cpuSpent[Total] = cpuSpent[ReadStep] + cpuSpent[BookStep] + cpuSpent[MatchStep];
            for (int i = 0; i < Steps; ++i) {
                wall[i].push_back(ms[i]);
                cpu[i].push_back(cpuSpent[i]);
            }
        }

        // The outcome and the sizes come from the last run's import.
        const StatementImport::Counts counts = import.counts();
        std::printf("\n%s statement: %d transactions, %.0f KB; book: %lld lines on %d page files\n", format.name,
                    import.size(), double(format.contents->size()) / 1024.0,
                    static_cast<long long>(import.book().transactions.size()), kPages);
        std::printf("outcome: %d matched, %d proposed, %d not in the register\n", counts.matched, counts.proposed,
                    counts.missing);
        std::printf("%-26s %10s %10s %14s\n", "ms (15 runs)", "median", "best", "processor, median");
        const char *const names[Steps] = {format.readStep, "read the book (100 pages)", "match", "import: all three"};
        // For each step: the median and best wall time, and the median processor time.
        for (int i = 0; i < Steps; ++i)
            std::printf("%-26s %10.1f %10.1f %14.1f\n", names[i], median(wall[i]),
                        *std::min_element(wall[i].begin(), wall[i].end()), median(cpu[i]));
    }
    return 0;
}
