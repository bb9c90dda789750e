// Feeds arbitrary bytes to the bank statement readers (OFX through libofx,
// QFX, QIF, ISO 20022 CAMT, CSV) and matches what they read against a book
// made of the same transactions. Every input must end in a statement whose
// dates are all valid, or in one failure text naming the file; the matches
// must keep their own rules. A CSV reading is also changed as the user may
// change it (each column's role, the date order, the decimal mark), and
// every row must then be read or rejected with its reason.
#include "register/logic/statement.h"
#include "register/logic/statementcsv.h"
#include "register/logic/statementmatch.h"
#include "register/plugins/libofxparser.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkMatches(const StatementAccount &account)
{
    QList<BookLine> book;
    for (qsizetype i = 0; i < account.transactions.size(); ++i) {
        const StatementTransaction &t = account.transactions[i];
        // Every other line moved by a few days, every third imported before.
        BookLine line;
        line.pageFile = QStringLiteral("page.cbk");
        line.line = int(i % 31) + 1;
        line.checkNumber = t.checkNumber;
        line.date = t.date.addDays(i % 2 ? 3 : 0);
        line.amount = t.amount;
        if (i % 7 == 0)
            line.mark.state = LineMark::State::Reconciled;
        if (i % 3 == 0)
            line.mark.bankId = t.bankTransactionId;
        book.append(line);
    }
    const QList<StatementMatch::Match> matches = StatementMatch::match(account.transactions, book);
    check(matches.size() == account.transactions.size());
    QSet<int> used;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const StatementMatch::Match &m = matches[i];
        check(!m.bankId.isEmpty());
        if (m.state == StatementMatch::State::NotInRegister) {
            check(m.bookIndex == -1);
            continue;
        }
        check(m.bookIndex >= 0 && m.bookIndex < book.size());
        check(!used.contains(m.bookIndex));
        used.insert(m.bookIndex);
        const BookLine &line = book[m.bookIndex];
        if (m.importedBefore) {
            check(line.mark.bankId == m.bankId);
            continue;
        }
        check(!line.isReconciled() && line.mark.bankId.isEmpty() && line.amount == account.transactions[i].amount);
        if (m.state == StatementMatch::State::Proposed)
            check(qAbs(line.date.daysTo(account.transactions[i].date)) <= StatementMatch::kDateWindowDays);
    }
}

// Every row of the table either reads or is rejected, in the file's order,
// and what reads has a valid date.
void checkCsv(const CsvReading &reading)
{
    check(reading.rows().size() + reading.rejected().size() <= reading.rowCount());
    if (reading.missing().isEmpty())
        check(reading.rows().size() + reading.rejected().size() == reading.rowCount());
    else
        check(reading.rows().isEmpty());
    int line = 0;
    for (const CsvReading::Row &row : reading.rows()) {
        check(row.line > line && row.transaction.date.isValid() && row.transaction.line == row.line);
        line = row.line;
    }
    line = 0;
    for (const CsvReading::Rejected &r : reading.rejected()) {
        check(r.line > line && !r.reason.isEmpty());
        line = r.line;
    }
    const Statement s = reading.statement();
    check(s.accounts.size() == 1 && s.accounts.first().transactions.size() == reading.rows().size());
}

// The user's changes, chosen by the input's own bytes.
void changeCsv(CsvReading reading, const QByteArray &contents)
{
    const int columns = reading.columnCount();
    check(columns >= 2 && reading.roles().size() == columns);
    for (int k = 0; k < std::min<int>(8, int(contents.size())); ++k) {
        const auto byte = static_cast<unsigned char>(contents[contents.size() - 1 - k]);
        switch (byte % 4) {
        case 0: reading.setDateOrder(CsvReading::DateOrder(byte / 4 % 3)); break;
        case 1: reading.setDecimal(CsvReading::Decimal(byte / 4 % 2)); break;
        default: reading.setRole(byte / 4 % columns, CsvReading::Role(byte / 16 % CsvReading::kRoleCount)); break;
        }
        checkCsv(reading);
    }
    (void)reading.rejectedText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray contents(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = QStringLiteral("fuzz.ofx");
    // The OFX library in this process: a helper process for every input
    // would be slow, and out of the fuzzer's sight.
    static const LibofxParser parser;
    StatementReader::Options options;
    options.reference = QDate(2026, 6, 15);
    options.ofxInProcess = &parser;
    const StatementReader::Read read = StatementReader::fromContents(path, contents, options);
    check(read.result.ok == read.result.error.isEmpty());
    if (!read.result.ok) {
        check(read.result.error.startsWith(QStringLiteral("\"fuzz.ofx\" could not be read: ")));
        check(read.statement.accounts.isEmpty());
        return 0;
    }
    if (read.csv) {
        checkCsv(*read.csv);
        changeCsv(*read.csv, contents);
    }
    for (const StatementAccount &account : read.statement.accounts) {
        for (const StatementTransaction &t : account.transactions)
            check(t.date.isValid());
        checkMatches(account);
    }
    return 0;
}
