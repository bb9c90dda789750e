#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CsvReading;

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

struct Read {
    Result result;       // on failure one sentence that names the file
    Statement statement; // empty on failure
    // A CSV file: how it was read, for the user to see and change
    // (statementcsv.h). None for the other kinds.
    std::shared_ptr<CsvReading> csv;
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
// A two-digit year in a QIF date goes to the century nearest `reference`
// (invalid: today). May run on a worker thread; the OFX library takes one
// file at a time.
Read read(const QString &path, const QDate &reference = {});

// The same for contents already in memory; `path` only names the file in
// messages.
Read fromContents(const QString &path, const QByteArray &contents, const QDate &reference = {});

} // namespace StatementReader
