// Feeds arbitrary bytes to the bank statement readers (OFX through libofx,
// QFX, QIF) and matches what they read against a book made of the same
// transactions. Every input must end in a statement whose dates are all
// valid, or in one failure text naming the file; the matches must keep
// their own rules.
#include "register/logic/statement.h"
#include "register/logic/statementmatch.h"
#include "register/plugins/libofxparser.h"

#include <QByteArray>
#include <QSet>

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
        BookLine line{QStringLiteral("page.cbk"),
                      int(i % 31) + 1,
                      t.checkNumber,
                      t.date.addDays(i % 2 ? 3 : 0),
                      t.amount,
                      QString(),
                      i % 7 == 0};
        if (i % 3 == 0)
            line.bankId = t.bankTransactionId;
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
            check(line.bankId == m.bankId);
            continue;
        }
        check(!line.reconciled && line.bankId.isEmpty() && line.amount == account.transactions[i].amount);
        if (m.state == StatementMatch::State::Proposed)
            check(qAbs(line.date.daysTo(account.transactions[i].date)) <= StatementMatch::kDateWindowDays);
    }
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
    for (const StatementAccount &account : read.statement.accounts) {
        for (const StatementTransaction &t : account.transactions)
            check(t.date.isValid());
        checkMatches(account);
    }
    return 0;
}
