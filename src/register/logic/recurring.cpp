/*
 * Works out when recurring payments and deposits fall due, records which occurrences have been
 * posted, and stores the rules in a page store file. Sequence turns a rule into numbered nominal
 * dates, every N days, weeks or months on a set day. moved() shifts a date off a weekend, and
 * occurrences, pending and next scan with a few days' margin because of that shift. Posted
 * occurrences are held as doneThrough, everything in order up to a date, plus a sorted doneAlso of
 * later ones, which normalize folds in whenever they continue the sequence. read checks every key
 * and refuses the whole file on any fault; write assigns ids and rewrites it.
 */
#include "register/logic/recurring.h"

#include "platform/logic/pagestore.h"
#include "platform/logic/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <limits>

#include <sys/stat.h>

namespace Recurring {

namespace {

// Past these an occurrence is no date anyone keeps a register for.
constexpr int LastYear = 9999;
// firstAfter returns this when the sequence runs past LastYear, and every scanning loop stops on
// it.
constexpr qint64 NoIndex = std::numeric_limits<qint64>::max();

// Counts months from year 0, so months run on across a year's end: December of y is y*12+11 and
// January of y+1 is y*12+12.
qint64 monthIndex(const QDate &date)
{
    return qint64(date.year()) * 12 + date.month() - 1;
}

// The rule's day in the month of that index.
QDate dayInMonth(qint64 index, int day)
{
    // This is the inverse of monthIndex. Years outside 1..LastYear give an invalid date, which
    // callers take as the end. Day 31 in a 30-day month falls on the 30th, and LastDay always
    // falls on the month's last day.
    const int year = int(index / 12);
    const int month = int(index % 12) + 1;
    if (year < 1 || year > LastYear)
        return {};
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, day == LastDay ? last : std::min(day, last));
}

// The dates by the repeat, occurrence k = 0, 1, ... of a rule.
class Sequence
{
public:
    explicit Sequence(const Rule &rule)
        : m_rule(rule)
    {
        // Used only for month rules. With the first date on the 20th and day 5, the 5th of that
        // month comes before it, so m_offset is 1 and occurrence 0 is the 5th of the next month.
        // With day 25, m_offset is 0 and occurrence 0 is the 25th of the same month.
        if (rule.unit == Unit::Months && rule.firstDate.isValid()) {
            m_base = monthIndex(rule.firstDate);
            // The rule's day in the first date's month may come before it.
            const QDate inFirstMonth = dayInMonth(m_base, rule.day);
            m_offset = inFirstMonth.isValid() && inFirstMonth < rule.firstDate ? 1 : 0;
        }
    }

    // Occurrence k's date by the repeat; invalid once the rule has ended.
    QDate nominal(qint64 k) const
    {
        const Rule &r = m_rule;
        if (!r.firstDate.isValid() || r.every < 1 || k < 0)
            return {};
        // Counting starts at 0, so endCount 3 allows k = 0, 1 and 2.
        if (r.end == End::AfterCount && k >= r.endCount)
            return {};
        QDate date;
        if (r.unit == Unit::Months) {
            const qint64 step = qint64(r.every);
            // Caps k so that (k + offset) * step stays near LastYear*12 months and cannot
            // overflow; dayInMonth refuses anything beyond LastYear.
            if (k > (qint64(LastYear) * 12) / step)
                return {};
            date = dayInMonth(m_base + (k + m_offset) * step, r.day);
        } else {
            const qint64 step = qint64(r.every) * (r.unit == Unit::Weeks ? 7 : 1);
            if (k > qint64(LastYear) * 366 / step)
                return {};
            date = r.firstDate.addDays(k * step);
            if (date.year() > LastYear)
                return {};
        }
        if (!date.isValid() || (r.end == End::OnDate && date > r.endDate))
            return {};
        return date;
    }

    // The first k whose date by the repeat comes after `date` (the end of
    // the rule not looked at); 0 for an invalid date.
    qint64 firstAfter(const QDate &date) const
    {
        const Rule &r = m_rule;
        // Occurrence 0 is never before the first date, so for any date before it the answer is 0.
        if (!date.isValid() || !r.firstDate.isValid() || r.every < 1 || date < r.firstDate)
            return 0;
        if (r.unit != Unit::Months) {
            const qint64 step = qint64(r.every) * (r.unit == Unit::Weeks ? 7 : 1);
            // For days and weeks the answer comes by division. With every 2 weeks the step is 14,
            // and a date 20 days after the first gives 20/14 + 1 = 2: occurrence 1 (day 14) is not
            // after it, occurrence 2 (day 28) is.
            return r.firstDate.daysTo(date) / step + 1;
        }
        const qint64 step = r.every;
        // j counts steps from m_base, with the offset included, and starts no later than the
        // date's month. Monthly on the 15th, a date on the 20th three months on gives j = 3 (the
        // 15th, not after it), then j = 4. Subtracting the offset turns j back into an occurrence
        // number.
        qint64 j = std::max<qint64>((monthIndex(date) - m_base) / step, m_offset);
        for (;;) {
            const QDate candidate = dayInMonth(m_base + j * step, r.day);
            if (!candidate.isValid())
                return NoIndex;
            if (candidate > date)
                return j - m_offset;
            ++j;
        }
    }

private:
    // Held by reference, so a Sequence must not outlive its rule; each function builds its own.
    const Rule &m_rule;
    qint64 m_base = 0;
    qint64 m_offset = 0;
};

// Both dates are kept: the nominal date, which isDone and markDone go by, and the weekend-moved
// date.
Occurrence occurrenceOf(const Rule &rule, const QDate &nominal)
{
    return {rule.id,
            nominal,
            moved(nominal, rule.weekend),
            rule.description.trimmed(),
            rule.signedAmount(),
            rule.checkNumber == CheckNumber::Next};
}

// Moves the occurrences done in order into doneThrough.
void normalize(Rule &rule)
{
    const Sequence sequence(rule);
    std::sort(rule.doneAlso.begin(), rule.doneAlso.end());
    // Kept sorted and without duplicates, which the binary search in isDone and the rising order
    // readRule demands both rely on.
    rule.doneAlso.erase(std::unique(rule.doneAlso.begin(), rule.doneAlso.end()), rule.doneAlso.end());
    for (;;) {
        rule.doneAlso.removeIf([&](const QDate &d) { return rule.doneThrough.isValid() && d <= rule.doneThrough; });
        if (rule.doneAlso.isEmpty())
            return;
        // With no doneThrough, firstAfter gives 0, so the first occurrence is the one looked for.
        // Example: done through occurrence 2, with 3 and 5 also done, moves doneThrough to 3 and
        // stops at 4, leaving 5 in doneAlso.
        const qint64 k = sequence.firstAfter(rule.doneThrough);
        const QDate next = k == NoIndex ? QDate() : sequence.nominal(k);
        if (!next.isValid() || rule.doneAlso.first() != next)
            return;
        rule.doneThrough = next;
    }
}

// The keys of rule N in the file.
struct Keys {
    // Keys(3)("Id") gives "Rule3Id"; rules are numbered from 1.
    explicit Keys(qsizetype n)
        : prefix(QStringLiteral("Rule") + QString::number(n))
    { }
    QString operator()(const char *field) const { return prefix + QLatin1String(field); }
    QString prefix;
};

// Each rule has exactly these fifteen keys, empty ones included; read compares the store's size
// against this count.
constexpr std::array<const char *, 15> Fields = {"Id",        "Description", "Amount",  "Kind",        "CheckNumber",
                                                 "FirstDate", "Every",       "Unit",    "Day",         "Weekend",
                                                 "End",       "EndCount",    "EndDate", "DoneThrough", "DoneAlso"};

QString isoText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// A whole number written with digits alone, in the range.
std::optional<int> wholeNumber(const QString &text, int lowest, int highest)
{
    // At most nine digits, so the value fits in an int before the range check. A sign, spaces or
    // empty text are refused; leading zeros are accepted ("007" is 7).
    if (text.isEmpty() || text.size() > 9
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = text.toInt();
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// A date written yyyy-MM-dd, exactly.
QDate isoDate(const QString &text)
{
    // Only exactly ten characters, the form isoText writes, reach the parser.
    if (text.size() != 10)
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

template <typename T, std::size_t N>
std::optional<T> named(const QString &text, const std::array<std::pair<const char *, T>, N> &names)
{
    for (const auto &[name, value] : names) {
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

const std::array<std::pair<const char *, bool>, 2> KindNames = {{{"payment", false}, {"deposit", true}}};
const std::array<std::pair<const char *, CheckNumber>, 2> CheckNames = {
    {{"none", CheckNumber::None}, {"next", CheckNumber::Next}}};
const std::array<std::pair<const char *, Unit>, 3> UnitNames = {
    {{"days", Unit::Days}, {"weeks", Unit::Weeks}, {"months", Unit::Months}}};
const std::array<std::pair<const char *, Weekend>, 3> WeekendNames = {
    {{"keep", Weekend::Keep}, {"before", Weekend::Before}, {"after", Weekend::After}}};
const std::array<std::pair<const char *, End>, 3> EndNames = {
    {{"never", End::Never}, {"after", End::AfterCount}, {"on", End::OnDate}}};

template <typename T, std::size_t N> QString nameOf(T value, const std::array<std::pair<const char *, T>, N> &names)
{
    for (const auto &[name, v] : names) {
        if (v == value)
            return QLatin1String(name);
    }
    return {};
}

// Reads rule N; the key that does not hold what it must when it fails.
std::optional<Rule> readRule(const PageStore &store, qsizetype n, QString &badKey)
{
    const Keys key(n);
    auto text = [&](const char *field) { return store.readProperty(key(field)).value_or(QString()); };
    auto bad = [&](const char *field) {
        badKey = key(field);
        return std::nullopt;
    };
    // Every key must exist, empty or not, before any value is read, so a missing key is named as
    // itself rather than as a bad value.
    for (const char *field : Fields) {
        if (!store.readProperty(key(field)))
            return bad(field);
    }
    Rule rule;
    const std::optional<int> id = wholeNumber(text("Id"), 1, std::numeric_limits<int>::max());
    if (!id)
        return bad("Id");
    rule.id = *id;
    rule.description = text("Description");
    if (rule.description.trimmed().isEmpty())
        return bad("Description");
    const std::optional<Cents> amount = Cents::parse(text("Amount"));
    if (!amount || *amount <= Cents())
        return bad("Amount");
    rule.amount = *amount;
    const std::optional<bool> deposit = named(text("Kind"), KindNames);
    if (!deposit)
        return bad("Kind");
    rule.deposit = *deposit;
    const std::optional<CheckNumber> check = named(text("CheckNumber"), CheckNames);
    if (!check)
        return bad("CheckNumber");
    rule.checkNumber = *check;
    rule.firstDate = isoDate(text("FirstDate"));
    if (!rule.firstDate.isValid())
        return bad("FirstDate");
    const std::optional<int> every = wholeNumber(text("Every"), 1, MaxEvery);
    if (!every)
        return bad("Every");
    rule.every = *every;
    const std::optional<Unit> unit = named(text("Unit"), UnitNames);
    if (!unit)
        return bad("Unit");
    rule.unit = *unit;
    const QString day = text("Day");
    // Day applies only to month rules, as "last" or 1 to 31. For days and weeks it must be empty,
    // as writeRule leaves it.
    if (rule.unit == Unit::Months) {
        const std::optional<int> number = day == u"last" ? std::optional<int>(LastDay) : wholeNumber(day, 1, 31);
        if (!number)
            return bad("Day");
        rule.day = *number;
    } else if (!day.isEmpty()) {
        return bad("Day");
    }
    const std::optional<Weekend> weekend = named(text("Weekend"), WeekendNames);
    if (!weekend)
        return bad("Weekend");
    rule.weekend = *weekend;
    const std::optional<End> end = named(text("End"), EndNames);
    if (!end)
        return bad("End");
    rule.end = *end;
    // EndCount and EndDate hold a value only under the end that uses them and must be empty
    // otherwise, matching writeRule.
    if (rule.end == End::AfterCount) {
        const std::optional<int> count = wholeNumber(text("EndCount"), 1, std::numeric_limits<int>::max());
        if (!count)
            return bad("EndCount");
        rule.endCount = *count;
    } else if (!text("EndCount").isEmpty()) {
        return bad("EndCount");
    }
    if (rule.end == End::OnDate) {
        rule.endDate = isoDate(text("EndDate"));
        if (!rule.endDate.isValid() || rule.endDate < rule.firstDate)
            return bad("EndDate");
    } else if (!text("EndDate").isEmpty()) {
        return bad("EndDate");
    }
    const QString through = text("DoneThrough");
    rule.doneThrough = isoDate(through);
    if (!through.isEmpty() && !rule.doneThrough.isValid())
        return bad("DoneThrough");
    const QString also = text("DoneAlso");
    if (!also.isEmpty()) {
        // Dates are separated by single spaces, and each must come after DoneThrough and after the
        // one before, so the list rises strictly. A doubled space makes an empty part, which is
        // refused.
        for (const QString &part : also.split(u' ')) {
            const QDate date = isoDate(part);
            if (!date.isValid() || (rule.doneThrough.isValid() && date <= rule.doneThrough)
                || (!rule.doneAlso.isEmpty() && date <= rule.doneAlso.last()))
                return bad("DoneAlso");
            rule.doneAlso.append(date);
        }
    }
    return rule;
}

void writeRule(PageStore &store, qsizetype n, const Rule &rule)
{
    const Keys key(n);
    // This mirrors readRule and writes all fifteen keys every time, empty ones too, so the file
    // passes read's presence and count checks.
    store.writeProperty(key("Id"), QString::number(rule.id));
    store.writeProperty(key("Description"), rule.description);
    store.writeProperty(key("Amount"), rule.amount.toString());
    store.writeProperty(key("Kind"), nameOf(rule.deposit, KindNames));
    store.writeProperty(key("CheckNumber"), nameOf(rule.checkNumber, CheckNames));
    store.writeProperty(key("FirstDate"), isoText(rule.firstDate));
    store.writeProperty(key("Every"), QString::number(rule.every));
    store.writeProperty(key("Unit"), nameOf(rule.unit, UnitNames));
    store.writeProperty(key("Day"),
                        rule.unit != Unit::Months ? QString()
                            : rule.day == LastDay ? QStringLiteral("last")
                                                  : QString::number(rule.day));
    store.writeProperty(key("Weekend"), nameOf(rule.weekend, WeekendNames));
    store.writeProperty(key("End"), nameOf(rule.end, EndNames));
    store.writeProperty(key("EndCount"), rule.end == End::AfterCount ? QString::number(rule.endCount) : QString());
    store.writeProperty(key("EndDate"), rule.end == End::OnDate ? isoText(rule.endDate) : QString());
    store.writeProperty(key("DoneThrough"), isoText(rule.doneThrough));
    QStringList also;
    for (const QDate &date : rule.doneAlso)
        also << isoText(date);
    store.writeProperty(key("DoneAlso"), also.join(u' '));
}

} // namespace

QString Rule::fault() const
{
    // The first problem found, in field order, is given as a translated message; an empty text
    // means the rule is complete.
    if (description.trimmed().isEmpty())
        return QCoreApplication::translate("Recurring", "Type a description.");
    if (amount <= Cents())
        return QCoreApplication::translate("Recurring", "Type an amount greater than 0.");
    if (!firstDate.isValid())
        return QCoreApplication::translate("Recurring", "Type the first date.");
    if (every < 1 || every > MaxEvery)
        return QCoreApplication::translate("Recurring", "Type how often it repeats: every 1 to 999.");
    if (unit == Unit::Months && (day < LastDay || day > 31))
        return QCoreApplication::translate("Recurring", "Choose the day of the month.");
    if (end == End::AfterCount && endCount < 1)
        return QCoreApplication::translate("Recurring", "Type how many times it comes: 1 or more.");
    if (end == End::OnDate && (!endDate.isValid() || endDate < firstDate))
        return QCoreApplication::translate("Recurring", "Type the end date, on or after the first date.");
    return {};
}

QDate moved(const QDate &date, Weekend weekend)
{
    const int day = date.dayOfWeek();
    if (weekend == Weekend::Keep || day < Qt::Saturday)
        return date;
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday). Before sends Saturday and Sunday to the
    // Friday, and After sends them to the next Monday.
    if (weekend == Weekend::Before)
        return date.addDays(day == Qt::Saturday ? -1 : -2);
    return date.addDays(day == Qt::Saturday ? 2 : 1);
}

QList<Occurrence> occurrences(const Rule &rule, const QDate &from, const QDate &to)
{
    QList<Occurrence> out;
    if (!from.isValid() || !to.isValid() || to < from)
        return out;
    // Nominal dates are scanned from from-2 up to to+2, because a Saturday two days before from
    // can move onto it and a Sunday two days after to can move back onto it. Done occurrences are
    // listed too.
    const Sequence sequence(rule);
    // The weekend rule moves a date by two days at most.
    for (qint64 k = sequence.firstAfter(from.addDays(-3)); k != NoIndex; ++k) {
        const QDate nominal = sequence.nominal(k);
        if (!nominal.isValid() || nominal > to.addDays(2))
            break;
        const QDate date = moved(nominal, rule.weekend);
        if (date >= from && date <= to)
            out.append(occurrenceOf(rule, nominal));
    }
    return out;
}

bool isDone(const Rule &rule, const QDate &nominal)
{
    return (rule.doneThrough.isValid() && nominal <= rule.doneThrough)
        || std::binary_search(rule.doneAlso.begin(), rule.doneAlso.end(), nominal);
}

void markDone(Rule &rule, const QDate &nominal)
{
    // An invalid date or one already done changes nothing. Otherwise normalize sorts the new date
    // in and folds it into doneThrough when it follows on: done through 2, marking 3 gives
    // doneThrough 3, while marking 5 leaves 5 in doneAlso.
    if (!nominal.isValid() || isDone(rule, nominal))
        return;
    rule.doneAlso.append(nominal);
    normalize(rule);
}

void markNotDone(Rule &rule, const QDate &nominal)
{
    if (!nominal.isValid() || !isDone(rule, nominal))
        return;
    if (rule.doneAlso.removeOne(nominal))
        return;
    // Done in order: everything before it stays done, what came after it
    // stays done out of order.
    const Sequence sequence(rule);
    // This runs before doneThrough changes, because the old doneThrough is its limit. Done through
    // occurrence 5, taking back 3 adds 4 and 5 to doneAlso here.
    for (qint64 k = sequence.firstAfter(nominal); k != NoIndex; ++k) {
        const QDate later = sequence.nominal(k);
        if (!later.isValid() || later > rule.doneThrough)
            break;
        rule.doneAlso.append(later);
    }
    // Done through the occurrence before it (none: nothing done in order).
    const qint64 k = sequence.firstAfter(nominal.addDays(-1));
    // k is the first occurrence on or after nominal, so k - 1 is the last one before it, and k = 0
    // leaves none. In the example, doneThrough becomes occurrence 2.
    const QDate before = k > 0 && k != NoIndex ? sequence.nominal(k - 1) : QDate();
    rule.doneThrough = before.isValid() && before < nominal ? before : QDate();
    normalize(rule);
}

QList<Occurrence> pending(const QList<Rule> &rules, const QDate &until)
{
    QList<Occurrence> out;
    if (!until.isValid())
        return out;
    for (const Rule &rule : rules) {
        const Sequence sequence(rule);
        // Each rule is scanned from just after its doneThrough until nominal dates pass until+2,
        // beyond which no move reaches until. Occurrences missed long ago are still listed.
        for (qint64 k = sequence.firstAfter(rule.doneThrough); k != NoIndex; ++k) {
            const QDate nominal = sequence.nominal(k);
            if (!nominal.isValid() || nominal > until.addDays(2))
                break;
            // The test is on the moved date, so a nominal date after until that Before moves onto
            // or before until is pending; dates in doneAlso are skipped.
            if (moved(nominal, rule.weekend) <= until && !isDone(rule, nominal))
                out.append(occurrenceOf(rule, nominal));
        }
    }
    // The sort is stable, so occurrences on the same date keep the rules' order and, within a
    // rule, the sequence's order.
    std::stable_sort(out.begin(), out.end(), [](const Occurrence &a, const Occurrence &b) { return a.date < b.date; });
    return out;
}

std::optional<Occurrence> next(const Rule &rule, const QDate &from)
{
    if (!from.isValid())
        return std::nullopt;
    const Sequence sequence(rule);
    // Scans from two days before from, as occurrences does, and returns the first occurrence not
    // done whose moved date is on or after from; nothing once the rule ends.
    for (qint64 k = sequence.firstAfter(from.addDays(-3)); k != NoIndex; ++k) {
        const QDate nominal = sequence.nominal(k);
        if (!nominal.isValid())
            break;
        if (moved(nominal, rule.weekend) >= from && !isDone(rule, nominal))
            return occurrenceOf(rule, nominal);
    }
    return std::nullopt;
}

QString filePath(const QString &folder)
{
    return QDir(folder).filePath(QString(FileName));
}

Record read(const QString &folder)
{
    Record record;
    const QString path = filePath(folder);
    // A missing file means no rules and no fault, unless a link to a missing file stands at that
    // path.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        record.result = Result::success();
        return record;
    }
    const QString shown = QDir::toNativeSeparators(path);
    PageStore store;
    if (record.result = PageFile::load(path, store); !record.result)
        return record;
    // A save would be refused: what is done could not be recorded.
    struct stat st = {};
    // st_nlink counts the file's names; if stat fails, this check is skipped.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_nlink > 1) {
        record.result = Result::failure(
            QCoreApplication::translate(
                "Recurring",
                "\"%1\" has other hard links, other names of the same file. Vantrel does not use it: it could not "
                "record what it posts without them. Remove the other links.")
                .arg(shown));
        return record;
    }
    // Any fault drops every rule read so far and names the key that failed, so the whole file is
    // refused and not just one rule.
    auto damaged = [&](const QString &key) {
        record.rules.clear();
        record.result = Result::failure(
            QCoreApplication::translate("Recurring",
                                        "\"%1\" is damaged: \"%2\" does not hold what it should. Nothing is "
                                        "posted until it is mended or removed.")
                .arg(shown, key));
        return record;
    };
    const QString countText = store.readProperty(QStringLiteral("Count")).value_or(QString());
    const std::optional<int> count = wholeNumber(countText, 0, 1000000);
    if (!count)
        return damaged(QStringLiteral("Count"));
    // Rules are read as Rule1 to Rule<Count>. Afterwards the store must hold exactly 1 + Count ×
    // 15 keys: Count 2 needs 31, and any stray key, such as a third rule's, marks the file damaged
    // at Count.
    for (int n = 1; n <= *count; ++n) {
        QString badKey;
        std::optional<Rule> rule = readRule(store, n, badKey);
        if (!rule)
            return damaged(badKey);
        // A second rule with an id already read is refused, naming that rule's Id key.
        const bool twice = std::any_of(record.rules.begin(), record.rules.end(),
                                       [&](const Rule &r) { return r.id == rule->id; });
        if (twice)
            return damaged(Keys(n)("Id"));
        record.rules.append(*rule);
    }
    // Nothing but the rules' keys.
    if (store.size() != 1 + qsizetype(*count) * qsizetype(Fields.size()))
        return damaged(QStringLiteral("Count"));
    return record;
}

Result write(const QString &folder, QList<Rule> rules)
{
    // Rules with an id of 0 or less get new ids above the highest in the list: ids 4, 0, 7, 0
    // become 4, 8, 7, 9.
    int last = 0;
    for (const Rule &rule : rules)
        last = std::max(last, rule.id);
    PageStore store;
    store.writeProperty(QStringLiteral("Count"), QString::number(rules.size()));
    for (qsizetype n = 0; n < rules.size(); ++n) {
        Rule &rule = rules[n];
        if (rule.id <= 0)
            rule.id = ++last;
        writeRule(store, n + 1, rule);
    }
    return PageFile::save(filePath(folder), store);
}

Result update(const QString &folder, const std::function<void(QList<Rule> &rules)> &change)
{
    // A failed read, including a damaged or hard-linked file, returns before change runs, so such
    // a file is never written over. A missing file hands change an empty list.
    Record record = read(folder);
    if (!record.result)
        return record.result;
    change(record.rules);
    return write(folder, std::move(record.rules));
}

} // namespace Recurring
