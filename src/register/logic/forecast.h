#pragma once

#include "platform/logic/cents.h"
#include "register/logic/recurring.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The money over time, worked out in whole cents: the balance day by day
// (the register's and the bank's, counting cleared lines alone), the days
// ahead as the recurring lines will make them, and where the money went
// each month.
namespace Forecast {

// A line of the book as these figures need it.
struct LedgerLine {
    QDate date;
    QString description;
    Cents amount; // + a deposit, - a payment
    bool cleared = false;
};

// The balance at the end of a day, and what was last written that day
// (deposits count before payments on the same day).
struct Point {
    QDate date;
    Cents balance;
    QString after;
    bool operator==(const Point &) const = default;
};

struct Series {
    QList<Point> points;         // one per day with a line, in date order
    std::optional<Point> lowest; // the lowest balance; of equal ones, the earliest
};

// The register balance (every line) and the cleared balance (cleared lines
// alone), from the opening balance. Lines without a valid date are left
// out. A sum beyond the range of Cents stays at its end.
struct Balances {
    Series book, cleared;
};
Balances balances(Cents opening, const QList<LedgerLine> &lines);

inline constexpr int Days = 90;

struct Outlook {
    QDate from, until; // today, and the last day looked at
    Cents floor;
    // From today's balance (every line up to today), then each day ahead
    // with a line dated after today or an occurrence of a recurring line not
    // yet done; an occurrence due but not done counts today.
    Series series;
    // The first day whose balance is under the floor, with what took it
    // there (today, with the line that did, when it is under already).
    std::optional<Point> below;
};
Outlook outlook(Cents opening, const QList<LedgerLine> &lines, const QList<Recurring::Rule> &rules, const QDate &today,
                Cents floor = {}, int days = Days);

// "The balance falls below 0.00 on 3 March 2027, after Rent." or "The
// balance stays above 0.00 for the next 90 days.", the amount and the date
// as the locale writes them.
QString sentence(const Outlook &outlook, const QLocale &locale);

// An amount as the locale writes it, with two decimals: "1,234.50",
// "1.234,50", "-0.05".
QString amountText(Cents amount, const QLocale &locale);
// A date in words, without the day of the week: "3 March 2027" (British),
// "March 3, 2027" (American), "3. März 2027".
QString dateInWords(const QDate &date, const QLocale &locale);

// Spending (payments) per month by description: the `largest` descriptions
// with the most spent over the months, each with its sum per month and its
// average per month (over every month of the table, rounded to the cent);
// all others together as a last row "Other". Descriptions count as one
// whatever their capitals and outer blanks; the row is named as the first
// line of them reads. Deposits and undated lines are left out; so are
// lines outside [first, last] when those months are given.
struct Spending {
    QList<QDate> months; // the first day of each month, in order, none missing
    struct Row {
        QString description;
        bool other = false;
        QList<Cents> perMonth; // spent, as positive amounts, one per month
        Cents total;
        Cents average;
    };
    QList<Row> rows; // the largest totals first (equal ones by description), "Other" last
};
Spending spending(const QList<LedgerLine> &lines, int largest = 10, const QDate &firstMonth = {},
                  const QDate &lastMonth = {});

} // namespace Forecast
