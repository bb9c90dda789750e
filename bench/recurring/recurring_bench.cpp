// The look for recurring lines due, as the register makes it when a page
// opens: a book's Recurring.json of 50 recurring lines read, and what fell
// due over a gap of three months listed.
#include "register/logic/recurring.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The file of 50 rules is read, and its due lines listed, 200 times.
constexpr int kRules = 50;
constexpr int kRuns = 200;

// Rent, bills and subscriptions on every kind of repeat, each done up to
// three months before today.
QList<Recurring::Rule> rules(const QDate &today)
{
    QList<Recurring::Rule> out;
    // The kind cycles with n % 5: monthly on day 1 + n % 31 (n = 30 gives day 31), monthly on the
    // last day, every 1 to 3 weeks, every 10 to 29 days (n = 3 gives 13), or every three months on
    // the 15th.
    for (int n = 0; n < kRules; ++n) {
        Recurring::Rule rule;
        rule.description = QStringLiteral("Recurring line %1").arg(n + 1);
        // Amounts differ from rule to rule: n = 2 gives 1274 cents. Every seventh rule, 8 of the
        // 50, is a deposit.
        rule.amount = Cents::fromCents(1000 + 137 * n);
        rule.deposit = n % 7 == 0;
        rule.firstDate = today.addYears(-2).addDays(n);
        switch (n % 5) {
        case 0:
            rule.unit = Recurring::Unit::Months;
            rule.day = 1 + n % 31;
            break;
        case 1:
            rule.unit = Recurring::Unit::Months;
            rule.day = Recurring::LastDay;
            break;
        case 2:
            rule.unit = Recurring::Unit::Weeks;
            rule.every = 1 + n % 3;
            break;
        case 3:
            rule.unit = Recurring::Unit::Days;
            rule.every = 10 + n % 20;
            break;
        case 4:
            rule.unit = Recurring::Unit::Months;
            rule.every = 3;
            rule.day = 15;
            break;
        }
        // The weekend setting cycles through the first three values of Recurring::Weekend.
        rule.weekend = Recurring::Weekend(n % 3);
        // Every fourth rule, 13 of the 50, ends a year after today. The rest keep the default end.
        if (n % 4 == 0) {
            rule.end = Recurring::End::OnDate;
            rule.endDate = today.addYears(1);
        }
        // Done through three months back, so each rule has three months of lines due.
        rule.doneThrough = today.addMonths(-3);
        out.append(rule);
    }
    return out;
}

struct Figures {
    double median, best, worst;
};

// Sorts a copy of the times. With 200 runs the median is the 101st figure.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

} // namespace

int main()
{
    // A fixed today, so every run finds the same lines due.
    const QDate today(2027, 3, 15);
    QTemporaryDir dir;
    // The file is written once and each run reads it back. The folder is removed when dir goes out
    // of scope.
    if (!dir.isValid() || !Recurring::write(dir.path(), rules(today)).ok) {
        std::fprintf(stderr, "could not write the recurring lines\n");
        return 1;
    }
    std::vector<double> whole, listing;
    qsizetype due = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Recurring::Record record = Recurring::read(dir.path());
        // The read is marked apart, so the listing alone is the whole time less the read.
        const qint64 read = timer.nsecsElapsed();
        const QList<Recurring::Occurrence> list = Recurring::due(record.rules, today);
        const qint64 all = timer.nsecsElapsed();
        // Checked after the clock is read, so the check stays out of the times.
        if (!record.result.ok || record.rules.size() != kRules) {
            std::fprintf(stderr, "%s\n", qPrintable(record.result.error));
            return 1;
        }
        due = list.size();
        whole.push_back(double(all) / 1e6);
        listing.push_back(double(all - read) / 1e6);
    }
    const Figures w = figures(whole), l = figures(listing);
    std::printf("%d recurring lines, done up to three months ago: %lld occurrences due\n", kRules,
                static_cast<long long>(due));
    std::printf("file read and due lines listed: median %.3f ms, best %.3f ms, worst %.3f ms (%d runs)\n", w.median,
                w.best, w.worst, kRuns);
    std::printf("due lines listed alone:         median %.3f ms, best %.3f ms, worst %.3f ms\n", l.median, l.best,
                l.worst);
    return 0;
}
