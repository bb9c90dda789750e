/*
 * Builds running balances from ledger lines. balances() gives one point per date for all lines and
 * for cleared lines alone. outlook() runs the book plus pending recurring amounts forward from
 * today and finds the first day the balance ends under a floor. spending() totals payments per
 * description and month. Every sum goes through a saturating add, and events are sorted by date
 * with deposits first on a day; sentence() words an outlook.
 */
#include "register/logic/forecast.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace Forecast {

namespace {

// A sum that would leave the range of Cents stays at its end.
Cents add(Cents a, Cents b)
{
    if (const std::optional<Cents> sum = a.plus(b))
        return *sum;
    // On overflow the result is pinned toward the sign of b: a positive b stops at kHighest, a
    // negative one at -kHighest.
    return Cents::fromCents(b > Cents() ? Cents::kHighest : -Cents::kHighest);
}

// order is the event's position in its input, the last tie-break in sortEvents, so equal events
// keep their input order.
struct Event {
    QDate date;
    Cents amount;
    QString description;
    bool cleared = false;
    int order = 0;
};

// By date; on one day the deposits first, then the payments, each in the
// order given.
void sortEvents(QList<Event> &events)
{
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        if (a.date != b.date)
            return a.date < b.date;
        // A zero amount counts as a deposit here.
        const bool aIn = a.amount >= Cents(), bIn = b.amount >= Cents();
        if (aIn != bIn)
            return aIn;
        return a.order < b.order;
    });
}

// Keeps the first point with the smallest balance, since later equal balances do not replace it;
// with no points lowest stays empty.
void setLowest(Series &series)
{
    series.lowest.reset();
    for (const Point &p : series.points) {
        if (!series.lowest || p.balance < series.lowest->balance)
            series.lowest = p;
    }
}

// The events must already be sorted. Each date gives one point, holding the balance after that
// date's last event and that event's description.
Series seriesOf(Cents opening, const QList<Event> &events)
{
    Series series;
    Cents running = opening;
    for (qsizetype i = 0; i < events.size(); ++i) {
        running = add(running, events[i].amount);
        if (i + 1 == events.size() || events[i + 1].date != events[i].date)
            series.points.append({events[i].date, running, events[i].description});
    }
    setLowest(series);
    return series;
}

QString translated(const char *text, int n = -1)
{
    return QCoreApplication::translate("Forecast", text, nullptr, n);
}

} // namespace

Balances balances(Cents opening, const QList<LedgerLine> &lines)
{
    QList<Event> all, cleared;
    for (const LedgerLine &line : lines) {
        if (!line.date.isValid())
            continue;
        // order is the index in all, and the cleared copy keeps it, so both lists sort alike.
        const Event event{line.date, line.amount, line.description.trimmed(), line.cleared, int(all.size())};
        all.append(event);
        if (line.cleared)
            cleared.append(event);
    }
    sortEvents(all);
    sortEvents(cleared);
    return {seriesOf(opening, all), seriesOf(opening, cleared)};
}

Outlook outlook(Cents opening, const QList<LedgerLine> &lines, const QList<Recurring::Rule> &rules, const QDate &today,
                Cents floor, int days)
{
    Outlook out;
    out.from = today;
    out.until = today.addDays(std::max(days, 0));
    out.floor = floor;
    if (!today.isValid())
        return out;

    QList<Event> events;
    for (const LedgerLine &line : lines) {
        if (line.date.isValid() && line.date <= out.until)
            events.append({line.date, line.amount, line.description.trimmed(), line.cleared, int(events.size())});
    }
    for (const Recurring::Occurrence &o : Recurring::pending(rules, out.until))
        events.append({std::max(o.date, today), o.amount, o.description, false, int(events.size())});
    sortEvents(events);

    Cents running = opening;
    // The line that took the balance under the floor, while it is there.
    std::optional<Point> under;
    // An opening already under the floor has no line to name, so under gets an empty date and
    // description.
    if (running < floor)
        under = Point{{}, running, {}};
    auto apply = [&](const Event &e) {
        const bool wasUnder = running < floor;
        running = add(running, e.amount);
        // Reaching the floor again clears under; only a new crossing from at or above the floor
        // records a line.
        if (running >= floor)
            under.reset();
        else if (!wasUnder)
            under = Point{e.date, running, e.description};
    };

    qsizetype i = 0;
    // Lines before today change the balance but add no points.
    for (; i < events.size() && events[i].date < today; ++i)
        apply(events[i]);
    QDate day = today;
    for (;;) {
        QString last;
        for (; i < events.size() && events[i].date == day; ++i) {
            apply(events[i]);
            last = events[i].description;
        }
        // Today always gets a point, even with no event on it; later points come only on days with
        // events.
        out.series.points.append({day, running, last});
        if (!out.below && running < floor)
            out.below = Point{day, running, under ? under->after : QString()};
        if (i >= events.size())
            break;
        day = events[i].date;
    }
    setLowest(out.series);
    return out;
}

QString amountText(Cents amount, const QLocale &locale)
{
    const qint64 cents = amount.cents();
    const qint64 magnitude = cents < 0 ? -cents : cents;
    const int fraction = int(magnitude % 100);
    // Each fraction digit is written by the locale on its own, so a leading zero stays: -5 cents
    // gives magnitude 5, fraction 5, "0", point, "0", "5", then the sign: "-0.05" in English.
    QString text = locale.toString(magnitude / 100) + locale.decimalPoint() + locale.toString(fraction / 10)
        + locale.toString(fraction % 10);
    if (cents < 0)
        text.prepend(locale.negativeSign());
    return text;
}

QString dateInWords(const QDate &date, const QLocale &locale)
{
    // The long form less its day of the week and the separators beside it.
    static const QRegularExpression last(QStringLiteral("[\\s,.\u060C]*(?<!d)dddd(?!d)[\\s,.\u060C]*$"));
    static const QRegularExpression other(QStringLiteral("(?<!d)dddd(?!d)[\\s,.\u060C]*"));
    // A format such as "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"; a weekday at the end takes the
    // separators before it instead. The lookarounds match exactly four d's.
    QString format = locale.dateFormat(QLocale::LongFormat);
    if (format.contains(last))
        format.remove(last);
    else
        format.remove(other);
    return locale.toString(date, format.trimmed());
}

QString sentence(const Outlook &outlook, const QLocale &locale)
{
    const QString floor = amountText(outlook.floor, locale);
    if (!outlook.below)
        return translated("The balance stays above %1 for the next %n days.", int(outlook.from.daysTo(outlook.until)))
            .arg(floor);
    const QString day = dateInWords(outlook.below->date, locale);
    if (outlook.below->after.isEmpty())
        return translated("The balance falls below %1 on %2.").arg(floor, day);
    return translated("The balance falls below %1 on %2, after %3.").arg(floor, day, outlook.below->after);
}

Spending spending(const QList<LedgerLine> &lines, int largest, const QDate &firstMonth, const QDate &lastMonth)
{
    auto monthOf = [](const QDate &d) { return QDate(d.year(), d.month(), 1); };
    // Both limits move to the first of their month; an invalid limit is filled from the earliest
    // or latest payment found.
    const QDate from = firstMonth.isValid() ? monthOf(firstMonth) : QDate();
    const QDate to = lastMonth.isValid() ? monthOf(lastMonth) : QDate();

    QList<const LedgerLine *> payments;
    QDate earliest, latest;
    for (const LedgerLine &line : lines) {
        if (!line.date.isValid() || line.amount >= Cents())
            continue;
        const QDate month = monthOf(line.date);
        if ((from.isValid() && month < from) || (to.isValid() && month > to))
            continue;
        payments.append(&line);
        if (!earliest.isValid() || month < earliest)
            earliest = month;
        if (!latest.isValid() || month > latest)
            latest = month;
    }

    Spending table;
    const QDate first = from.isValid() ? from : earliest;
    const QDate end = to.isValid() ? to : latest;
    // With no payments and an open limit, or limits in the wrong order, the table stays empty.
    if (!first.isValid() || !end.isValid() || end < first)
        return table;
    for (QDate m = first; m <= end; m = m.addMonths(1))
        table.months.append(m);
    // Months since first: with first in November, a payment the next February is at 1*12 + 2 - 11
    // = 3.
    auto monthIndex = [&](const QDate &d) { return int((d.year() - first.year()) * 12 + d.month() - first.month()); };

    // One row per description, in the order first met.
    QList<Spending::Row> rows;
    QHash<QString, qsizetype> byKey;
    Spending::Row unnamed; // lines without a description go to "Other"
    unnamed.perMonth.fill(Cents(), table.months.size());
    for (const LedgerLine *line : payments) {
        const QString name = line->description.trimmed();
        Spending::Row *row = &unnamed;
        if (!name.isEmpty()) {
            // Descriptions differing only in case share a row, under the spelling met first.
            const QString key = name.toCaseFolded();
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                Spending::Row fresh;
                fresh.description = name;
                fresh.perMonth.fill(Cents(), table.months.size());
                it = byKey.insert(key, rows.size());
                rows.append(fresh);
            }
            row = &rows[*it];
        }
        const Cents spent = line->amount.negated();
        Cents &cell = row->perMonth[monthIndex(line->date)];
        cell = add(cell, spent);
        row->total = add(row->total, spent);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Spending::Row &a, const Spending::Row &b) {
        // Largest total first; equal totals by description ignoring case, then by exact text, so
        // the order is fixed.
        if (a.total != b.total)
            return a.total > b.total;
        const int c = a.description.compare(b.description, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.description < b.description;
    });

    Spending::Row other = std::move(unnamed);
    other.description = translated("Other");
    other.other = true;
    // Other is shown only when it holds spending without a description or rows past the first
    // `largest`; a negative largest keeps none.
    bool anyOther = other.total > Cents();
    const qsizetype kept = std::clamp<qsizetype>(largest, 0, rows.size());
    for (qsizetype r = kept; r < rows.size(); ++r) {
        anyOther = true;
        for (qsizetype m = 0; m < table.months.size(); ++m)
            other.perMonth[m] = add(other.perMonth[m], rows[r].perMonth[m]);
        other.total = add(other.total, rows[r].total);
    }
    rows.resize(kept);
    if (anyOther)
        rows.append(std::move(other));

    // Rounded half away from zero (every total here is positive).
    const qint64 months = table.months.size();
    for (Spending::Row &row : rows) {
        const qint64 total = row.total.cents();
        // months is at least one here. Example: 1001 cents over 2 months is 500 remainder 1, and
        // 2*1 >= 2, so 501; 1000 over 3 is 333 remainder 1, and 2 < 3, so 333.
        row.average = Cents::fromCents(total / months + (2 * (total % months) >= months ? 1 : 0));
    }
    table.rows = std::move(rows);
    return table;
}

} // namespace Forecast
