#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtPlugin>

#include <functional>

// What the OFX library (libofx) makes of a statement file, as it reads it:
// the program checks it against the file's own text (statementofx.cpp).
// libofx and OpenSP live in the plugin "vantrel_ofx", which implements
// OfxParser; the program runs it in a helper process of its own
// (statementchild.h), and the fuzzer in its own process.
namespace Ofx {

struct ParsedStatement {
    QString libofxAccount; // libofx's key of the account
    QString accountId, bankId, type, currency;
    bool ledgerValid = false;
    double ledgerBalance = 0;
};

struct ParsedTransaction {
    QString libofxAccount;
    QString bankTransactionId, checkNumber, payee, memo;
    bool amountValid = false;
    double amount = 0;
};

struct Parsed {
    QList<ParsedStatement> statements;     // bank and card statements, not investments
    QList<ParsedTransaction> transactions; // in the file's order
};

} // namespace Ofx

// The interface of the OFX plugin.
class OfxParser
{
public:
    virtual ~OfxParser() = default;
    // Runs libofx over the file `path`, a copy of the statement in a folder
    // of the caller's own, where libofx also writes its temporary copy
    // ($TMPDIR) and OpenSP looks for a catalog. `transactionRead` is told
    // the number of transactions read so far, after each one. libofx keeps
    // global state: one file at a time.
    virtual Ofx::Parsed parse(const QByteArray &path, const std::function<void(qsizetype)> &transactionRead) const = 0;
};

#define VANTREL_OFXPARSER_IID "io.github.vantrel.Vantrel.OfxParser/1"
Q_DECLARE_INTERFACE(OfxParser, VANTREL_OFXPARSER_IID)
