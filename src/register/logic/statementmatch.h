#pragma once

#include "platform/logic/cents.h"
#include "register/logic/book.h"
#include "register/logic/statement.h"

#include <QDate>
#include <QList>
#include <QString>

// Matching a statement's transactions against the register's lines, so that
// the user only has to look at what differs.

namespace StatementMatch {

enum class State {
    Matched,  // the same check number and amount, or imported before
    Proposed, // the same amount a few days apart: the user accepts or rejects
    NotInRegister,
};

struct Match {
    State state = State::NotInRegister;
    int bookIndex = -1; // into the book as given; -1 for NotInRegister
    // The id to keep on the line when the user accepts the match or adds
    // the transaction, so that the next import knows it.
    QString bankId;
    // The line already carries bankId: it was matched or added on an earlier
    // import (it may be reconciled since). Accepting changes nothing on it.
    bool importedBefore = false;
};

// How far apart a proposed match's dates may be.
inline constexpr int kDateWindowDays = 4;

// The id of a transaction that has no bank id (QIF never has one): its
// date, amount and check number, "2026-12-13 -120.00 1043".
QString syntheticBankId(const QDate &date, Cents amount, const QString &checkNumber);

// Each transaction's id to store: its bank id, or the synthetic one when it
// has none. The second and later transactions of a statement with the same
// id get "#2", "#3"... added: two equal coffees on one day are two
// transactions, and some banks give both the same id. Reading the same file
// again gives the same ids.
QList<QString> bankIds(const QList<StatementTransaction> &transactions);

// One match per transaction, in their order, against the book's lines
// that hold a transaction (BookLine::isTransaction), given in book order:
//  1. a transaction whose id a line carries is Matched to that line, also a
//     reconciled one (imported before; never matched or added twice);
//  2. otherwise the same check number (digits; leading zeros and "#" do not
//     count) and the same amount is Matched, nearest date first;
//  3. otherwise the same amount dated at most kDateWindowDays apart is
//     Proposed, the nearest dates first over the whole statement (ties: the
//     earlier transaction, then the earlier line in the book).
// In 2 and 3 only lines that are not reconciled and carry no id are
// candidates, and each line goes with one transaction at most. Amounts carry
// their sign, so a payment never matches a deposit.
QList<Match> match(const QList<StatementTransaction> &transactions, const QList<BookLine> &book);

} // namespace StatementMatch
