#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CsvReading;
class OfxParser;

// A bank statement read from a file the bank gives out, to be matched
// against the register (statementmatch.h). Only what matching and the
// reconciliation need is kept.

struct StatementTransaction {
    // The bank's own id of the transaction (OFX FITID), unique within the
    // account; empty when the file has none (QIF never has).
    QString bankTransactionId;
    QDate date;   // the date the bank posted it, as the bank wrote it
    Cents amount; // + a credit or deposit, - a debit or payment
    QString checkNumber;
    QString payee;
    QString memo;
    int line = 0; // where it starts in the file, for messages
};

struct StatementAccount {
    QString accountId;                        // the account number as the bank writes it; QIF: the account's name
    QString bankId;                           // the bank's routing number; often empty (cards, QIF)
    QString type;                             // "Checking", "Savings", "Credit card", "Cash", ...
    QString currency;                         // ISO 4217 ("USD"); empty when the file does not say
    QList<StatementTransaction> transactions; // in the file's order
    // The balance the bank gives at the end of the statement (OFX only): the
    // reconciliation's ending balance.
    std::optional<Cents> ledgerBalance;
    QDate ledgerDate;
    QDate start, end; // the period the statement covers, when given
};

struct Statement {
    QString path;
    // Every account in the file; a file may hold several (checking, savings
    // and a card), and the user picks one.
    QList<StatementAccount> accounts;
};

namespace StatementReader {

// Larger files are refused unread: a year of daily transactions is well
// under a megabyte, so anything this size is not a statement.
inline constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// What the OFX library reads in well under five seconds on a modest
// machine: its time grows with the square of the transactions and of the
// tags it does not know (bench/statementlimits.sh measures it). A file
// beyond any of these is refused before the library sees it, with a
// message that says which.
inline constexpr qint64 kMaxOfxFileSize = 4 * 1024 * 1024;
inline constexpr int kMaxOfxTransactions = 5000;
inline constexpr int kMaxOfxTagsPerTransaction = 40;
inline constexpr int kMaxOfxTagsOutsideTransactions = 2000;
inline constexpr int kMaxOfxNesting = 100;
struct Read {
    Result result;          // on failure one sentence that names the file
    Statement statement;    // empty on failure
    bool cancelled = false; // stopped by Options::cancel; then result is a failure
    // A CSV file: how it was read, for the user to see and change
    // (statementcsv.h). None for the other kinds.
    std::shared_ptr<CsvReading> csv;
};

struct Options {
    // A two-digit year in a QIF date goes to the century nearest this date
    // (invalid: today).
    QDate reference;
    // Set from any thread to stop the read; the read then ends at once.
    const std::atomic<bool> *cancel = nullptr;
    // Told, on the reading thread, how many of the file's transactions the
    // OFX library has read (done of total), as it goes.
    std::function<void(qsizetype done, qsizetype total)> progress;
    // The OFX library in this process instead of its helper process (the
    // fuzzer links it).
    const OfxParser *ofxInProcess = nullptr;
};

// Reads an OFX 1.x (SGML), OFX 2.x (XML), QFX, QIF, ISO 20022 CAMT (.053,
// .052, .054) or CSV file, told apart by their contents, not by the name.
// A CSV file is read as its contents suggest (statementcsv.h), with the
// user's locale deciding what its rows leave open. Only a checked regular file is read
// (RegularFile), so a named pipe or a device never makes it wait.
//
// Nothing doubtful is passed on: a file is refused whole, with the reason,
// when it is not a statement, is damaged or cut short, or has a date or
// amount that does not read exactly (the OFX library itself takes "$120"
// for 0.00 and the month 20 for a later year). Every failure text names the
// file; one about a transaction names its line.
//
// The OFX library runs in a helper process (statementchild.h), which a
// cancel stops at once. May run on a worker thread.
Read read(const QString &path, const Options &options);
Read read(const QString &path, const QDate &reference = {});

// The same for contents already in memory; `path` only names the file in
// messages.
Read fromContents(const QString &path, const QByteArray &contents, const Options &options);
Read fromContents(const QString &path, const QByteArray &contents, const QDate &reference = {});

} // namespace StatementReader
