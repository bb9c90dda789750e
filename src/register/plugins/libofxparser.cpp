/*
 * Runs libofx over an OFX file and gathers what its callbacks report into an Ofx::Parsed. parse()
 * holds a process-wide lock, silences libofx's messages, makes a fresh context and registers
 * onStatement and onTransaction with a Reading as their user pointer. Each callback appends to
 * reading.parsed and skips investment accounts, and onTransaction reports the running count to the
 * caller's function.
 */
#include "register/plugins/libofxparser.h"

#include <QMutex>

#include <libofx/libofx.h>

#include <memory>

namespace {

struct Reading {
    Ofx::Parsed parsed;
    // Points at parse()'s own argument, so the function outlives every callback.
    const std::function<void(qsizetype)> *transactionRead = nullptr;
};

// A text field of libofx's, a fixed array; not trusted to end in a NUL.
template <std::size_t N> QString libofxText(const char (&field)[N], int valid)
{
    // libofx hands over UTF-8, having converted the file's character set.
    return valid ? QString::fromUtf8(field, qsizetype(qstrnlen(field, N))).trimmed() : QString();
}

QString accountType(const OfxAccountData *account)
{
    if (!account || !account->account_type_valid)
        return {};
    // An account type not listed here gives an empty string.
    switch (account->account_type) {
    case OfxAccountData::OFX_CHECKING: return QStringLiteral("Checking");
    case OfxAccountData::OFX_SAVINGS: return QStringLiteral("Savings");
    case OfxAccountData::OFX_MONEYMRKT: return QStringLiteral("Money market");
    case OfxAccountData::OFX_CREDITLINE: return QStringLiteral("Credit line");
    case OfxAccountData::OFX_CMA: return QStringLiteral("Cash management");
    case OfxAccountData::OFX_CREDITCARD: return QStringLiteral("Credit card");
    case OfxAccountData::OFX_INVESTMENT:
    case OfxAccountData::OFX_401K: return QStringLiteral("Investment");
    }
    return {};
}

bool isInvestment(const OfxAccountData *account)
{
    return account && account->account_type_valid
        && (account->account_type == OfxAccountData::OFX_INVESTMENT
            || account->account_type == OfxAccountData::OFX_401K);
}

int onStatement(const OfxStatementData data, void *user)
{
    // Investment accounts are left out of the result; the callback still returns 0.
    if (isInvestment(data.account_ptr))
        return 0;
    auto *reading = static_cast<Reading *>(user);
    Ofx::ParsedStatement s;
    s.libofxAccount = libofxText(data.account_id, data.account_id_valid);
    if (const OfxAccountData *a = data.account_ptr) {
        s.accountId = libofxText(a->account_number, a->account_number_valid);
        s.bankId = libofxText(a->bank_id, a->bank_id_valid);
        s.type = accountType(a);
        s.currency = libofxText(a->currency, a->currency_valid);
    }
    // A currency given on the statement itself overrides the account's.
    if (data.currency_valid)
        s.currency = libofxText(data.currency, data.currency_valid);
    s.ledgerValid = data.ledger_balance_valid != 0;
    if (s.ledgerValid)
        s.ledgerBalance = data.ledger_balance;
    reading->parsed.statements.append(s);
    return 0;
}

int onTransaction(const OfxTransactionData data, void *user)
{
    if (isInvestment(data.account_ptr))
        return 0;
    auto *reading = static_cast<Reading *>(user);
    Ofx::ParsedTransaction t;
    t.libofxAccount = libofxText(data.account_id, data.account_id_valid);
    t.bankTransactionId = libofxText(data.fi_id, data.fi_id_valid);
    t.checkNumber = libofxText(data.check_number, data.check_number_valid);
    t.payee = libofxText(data.name, data.name_valid);
    t.memo = libofxText(data.memo, data.memo_valid);
    t.amountValid = data.amount_valid != 0;
    if (t.amountValid)
        t.amount = data.amount;
    reading->parsed.transactions.append(t);
    // Called after each kept transaction with the count so far: 1, then 2, and so on.
    if (reading->transactionRead && *reading->transactionRead)
        (*reading->transactionRead)(reading->parsed.transactions.size());
    return 0;
}

QMutex &libofxLock()
{
    // One lock for the whole process, since the message flags set in parse() are libofx globals.
    static QMutex lock;
    return lock;
}

} // namespace

Ofx::Parsed LibofxParser::parse(const QByteArray &path, const std::function<void(qsizetype)> &transactionRead) const
{
    Reading reading;
    reading.transactionRead = &transactionRead;
    // Held through the flag setting and the whole parse, so two parses never overlap.
    const QMutexLocker locked(&libofxLock());
    // Its messages would go to standard error; what matters of them is
    // checked by the caller against the file.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg = ofx_DEBUG5_msg
        = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    // The context is freed on every return path.
    const std::unique_ptr<void, int (*)(LibofxContextPtr)> context(libofx_get_new_context(), libofx_free_context);
    if (!context)
        return {};
    ofx_set_statement_cb(context.get(), onStatement, &reading);
    ofx_set_transaction_cb(context.get(), onTransaction, &reading);
    // Its return tells of the parser's complaints, which real banks' files
    // give plenty of; the caller's checks decide instead.
    libofx_proc_file(context.get(), path.constData(), OFX);
    return reading.parsed;
}
