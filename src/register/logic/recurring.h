#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"

#include <QDate>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Recurring lines: rent, salary, insurance, subscriptions. Each is a rule
// that gives a line's text and amount and the dates it comes on; its
// occurrences become due on their dates and are written into the register
// only when the user says so (posted), or passed over (skipped).
//
// What was done is kept with each rule, by the occurrence's date by the
// repeat (before the weekend rule moves it): every occurrence up to
// `doneThrough`, and those in `doneAlso` after it. So whatever fell due
// while the program was not running is due at the next look, and nothing
// done is ever offered again.
namespace Recurring {

// The file of a book's recurring lines, in the book's folder.
inline constexpr QLatin1StringView FileName("Recurring.json");

enum class Unit { Days, Weeks, Months };
enum class Weekend { Keep, Before, After }; // a Saturday or Sunday: kept, the Friday before, the Monday after
enum class End { Never, AfterCount, OnDate };
enum class CheckNumber { None, Next }; // Next: the "+" rule, the number after the nearest one above

// A day of the month for Unit::Months: 1 ... 31 (the month's last day in a
// shorter month), or LastDay.
inline constexpr int LastDay = 0;
inline constexpr int MaxEvery = 999;

struct Rule {
    int id = 0; // unique in its file; 0 until it is kept there
    QString description;
    Cents amount; // more than zero
    bool deposit = false;
    CheckNumber checkNumber = CheckNumber::None;
    QDate firstDate; // no occurrence comes before it
    Unit unit = Unit::Months;
    int every = 1; // 1 ... MaxEvery units
    int day = 1;   // Unit::Months only: 1 ... 31 or LastDay
    Weekend weekend = Weekend::Keep;
    End end = End::Never;
    int endCount = 0;      // End::AfterCount: that many occurrences (1 ...)
    QDate endDate;         // End::OnDate: none after it
    QDate doneThrough;     // invalid: none done yet
    QList<QDate> doneAlso; // done out of order, ascending, each after doneThrough

    Cents signedAmount() const { return deposit ? amount : amount.negated(); }
    // Why the rule cannot be kept as it is, in words (an empty description,
    // no first date, ...); empty when it can.
    QString fault() const;
    bool operator==(const Rule &) const = default;
};

struct Occurrence {
    int ruleId = 0;
    QDate nominal; // by the repeat: the occurrence's identity
    QDate date;    // when it is due and what the line says: the weekend rule applied
    QString description;
    Cents amount; // + a deposit, - a payment
    bool nextCheckNumber = false;
    bool operator==(const Occurrence &) const = default;
};

// The date the weekend rule makes of a date.
QDate moved(const QDate &date, Weekend weekend);

// The rule's occurrences whose dates (weekend rule applied) lie in
// [from, to], in date order.
QList<Occurrence> occurrences(const Rule &rule, const QDate &from, const QDate &to);

bool isDone(const Rule &rule, const QDate &nominal);
// Marks the occurrence of that date by the repeat done or not done.
void markDone(Rule &rule, const QDate &nominal);
void markNotDone(Rule &rule, const QDate &nominal);

// Every occurrence not done whose date is `until` or earlier, however long
// ago: by date, then by the rules' order.
QList<Occurrence> pending(const QList<Rule> &rules, const QDate &until);
// What is due today: pending(rules, today).
inline QList<Occurrence> due(const QList<Rule> &rules, const QDate &today)
{
    return pending(rules, today);
}

// The next occurrence not done on or after `from`, if any.
std::optional<Occurrence> next(const Rule &rule, const QDate &from);

// The book's recurring lines as kept in its folder. No file: none, and
// fine. A file that cannot be read whole or is damaged, or one with other
// hard links (a save could not replace it), fails with a message that
// names it; the rules are then empty.
struct Record {
    Result result;
    QList<Rule> rules;
};
QString filePath(const QString &folder);
Record read(const QString &folder);
// Writes the rules, all of them, with the safe save; rules with id 0 get
// ids of their own first.
Result write(const QString &folder, QList<Rule> rules);
// Reads the file whole, changes its rules and writes them back; a file that
// cannot be read is never written.
Result update(const QString &folder, const std::function<void(QList<Rule> &rules)> &change);

} // namespace Recurring
