/*
 * Matches a statement's transactions against book lines in three passes that share `used`, so a
 * line taken by an earlier pass is never offered to a later one. Pass order sets precedence: ids
 * already stored on lines come first, then equal check number and amount, then same-amount
 * proposals within kDateWindowDays. Candidate lines are grouped by amount in cents, so each
 * transaction only looks at lines of exactly its signed amount. bankIds gives each transaction a
 * stable, unique id, which accepting later stores on the line so that pass 1 finds it on the next
 * import.
 */
#include "register/logic/statementmatch.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace StatementMatch {

namespace {

// The check number as a number's digits: "001043", "#1043" and " 1043 " are
// all "1043". Empty for anything that is not a check number ("DEP", "ATM").
QString checkKey(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(u'#'))
        t = t.sliced(1).trimmed();
    if (t.isEmpty())
        return {};
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return {};
    }
    qsizetype zeros = 0;
    // Stops before the last character, so "000" becomes "0" rather than empty.
    while (zeros < t.size() - 1 && t[zeros] == u'0')
        ++zeros;
    return t.sliced(zeros);
}

qint64 daysApart(const QDate &a, const QDate &b)
{
    // An invalid date counts as infinitely far away, so it loses every nearest-date comparison and
    // never falls inside the proposal window.
    if (!a.isValid() || !b.isValid())
        return std::numeric_limits<qint64>::max();
    const qint64 d = a.daysTo(b);
    return d < 0 ? -d : d;
}

} // namespace

QString syntheticBankId(const QDate &date, Cents amount, const QString &checkNumber)
{
    QString id = date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + amount.toString();
    // The check number is trimmed, and without one no trailing space is added.
    if (const QString check = checkNumber.trimmed(); !check.isEmpty())
        id += u' ' + check;
    return id;
}

QList<QString> bankIds(const QList<StatementTransaction> &transactions)
{
    QList<QString> ids;
    ids.reserve(transactions.size());
    QHash<QString, int> seen;
    for (const StatementTransaction &t : transactions) {
        QString id = t.bankTransactionId.isEmpty() ? syntheticBankId(t.date, t.amount, t.checkNumber)
                                                   : t.bankTransactionId;
        // The count is kept per id, so two transactions with id "X" become "X" and "X#2", and
        // rereading the file in the same order gives the same ids.
        const int n = ++seen[id];
        if (n > 1)
            id += u'#' + QString::number(n);
        ids.append(id);
    }
    return ids;
}

QList<Match> match(const QList<StatementTransaction> &transactions, const QList<BookLine> &book)
{
    const QList<QString> ids = bankIds(transactions);
    QList<Match> out(transactions.size());
    std::vector<bool> used(std::size_t(book.size()), false);

    // 1. Imported before: the first line in book order that carries the id.
    QHash<QString, int> lineOfId;
    for (int k = 0; k < book.size(); ++k) {
        // When several lines carry the same id, the first in book order wins.
        if (!book[k].mark.bankId.isEmpty() && !lineOfId.contains(book[k].mark.bankId))
            lineOfId.insert(book[k].mark.bankId, k);
    }
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        out[i].bankId = ids[i];
        if (const auto found = lineOfId.constFind(ids[i]); found != lineOfId.cend()) {
            out[i].state = State::Matched;
            out[i].bookIndex = *found;
            out[i].importedBefore = true;
            // Pass 1 does not check whether the line is reconciled or countable, so a line
            // imported before is always found again.
            used[std::size_t(*found)] = true;
        }
    }

    // The lines left to match, by amount.
    QHash<qint64, QList<int>> candidates;
    for (int k = 0; k < book.size(); ++k) {
        const BookLine &l = book[k];
        // The key is the amount in cents with its sign, so -500 and 500 fall into different
        // groups.
        if (!used[std::size_t(k)] && !l.isReconciled() && l.mark.bankId.isEmpty() && l.countable())
            candidates[l.amount.cents()].append(k);
    }

    // 2. The same check number and amount; of several such lines the one
    // dated nearest, then the first in the book.
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const StatementTransaction &t = transactions[i];
        const QString key = checkKey(t.checkNumber);
        if (out[i].state != State::NotInRegister || key.isEmpty())
            continue;
        int best = -1;
        for (int k : candidates.value(t.amount.cents())) {
            if (used[std::size_t(k)] || checkKey(book[k].checkNumber) != key)
                continue;
            // The strict comparison keeps the earlier book line on equal distances, because each
            // candidates list is in book order.
            if (best < 0 || daysApart(t.date, book[k].date) < daysApart(t.date, book[best].date))
                best = k;
        }
        if (best >= 0) {
            out[i].state = State::Matched;
            out[i].bookIndex = best;
            used[std::size_t(best)] = true;
        }
    }

    // 3. The same amount a few days apart, nearest first over the whole
    // statement.
    std::vector<std::tuple<qint64, qsizetype, int>> pairs; // days apart, transaction, line
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const StatementTransaction &t = transactions[i];
        if (out[i].state != State::NotInRegister)
            continue;
        for (int k : candidates.value(t.amount.cents())) {
            const qint64 days = daysApart(t.date, book[k].date);
            if (!used[std::size_t(k)] && days <= kDateWindowDays)
                pairs.emplace_back(days, i, k);
        }
    }
    // Tuples sort by days, then transaction index, then line index, which gives the tie order. If
    // line A is 1 day from transaction t1 and 2 days from t0, then (1, t1, A) comes first and t1
    // takes A.
    std::sort(pairs.begin(), pairs.end());
    for (const auto &[days, i, k] : pairs) {
        // The first, nearest pairing wins: a transaction that already has a line, or a line
        // already used, is skipped.
        if (out[i].state != State::NotInRegister || used[std::size_t(k)])
            continue;
        out[i].state = State::Proposed;
        out[i].bookIndex = k;
        used[std::size_t(k)] = true;
    }
    return out;
}

} // namespace StatementMatch
