#include "register/logic/pagecompare.h"

#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "register/logic/book.h"
#include "register/logic/pagemodel.h"

#include <algorithm>
#include <vector>

namespace PageCompare {

namespace {

constexpr std::array<LineMap::Column, 5> Entry = LineMap::EntryColumns;
constexpr std::array<int, 7> HeaderCells = LineMap::HeaderTabOrder;

const QString &text(const Side &side, int line, LineMap::Column column)
{
    // Returns a reference into the side's texts, so a line of 1 to 31 is expected.
    return side.texts[LineMap::cell(line, column)];
}

bool inUse(const Side &side, int line)
{
    // Only the five entry columns count: a line with only a sign, a balance or a mark is not in
    // use.
    return std::any_of(Entry.begin(), Entry.end(),
                       [&](LineMap::Column c) { return !text(side, line, c).trimmed().isEmpty(); });
}

int lastInUse(const Side &side)
{
    // Empty lines at the end are cut off. A side with no line in use gives 0, and the walk in
    // compare() then pairs nothing.
    for (int line = LineMap::LineCount; line >= 1; --line) {
        if (inUse(side, line))
            return line;
    }
    return 0;
}

// The same line as the user wrote it.
bool alike(const Side &a, int la, const Side &b, int lb)
{
    // Compares exact text with no trimming: " 12" and "12" differ here, although inUse() trims.
    return std::all_of(Entry.begin(), Entry.end(), [&](LineMap::Column c) { return text(a, la, c) == text(b, lb, c); });
}

// Alike, and the same in what the program keeps beside it too.
bool same(const Side &a, int la, const Side &b, int lb)
{
    // The balance is not compared, because merge() writes the balances anew.
    return alike(a, la, b, lb) && text(a, la, LineMap::Sign) == text(b, lb, LineMap::Sign)
        && a.marks[la] == b.marks[lb];
}

// One line changed: two filled cells in common, or an empty line in the
// other's place.
bool oneLineChanged(const Side &a, int la, const Side &b, int lb)
{
    // An empty line on either side pairs with anything. This lets an emptied line show as changed,
    // not as one line removed and another added.
    if (!inUse(a, la) || !inUse(b, lb))
        return true;
    int common = 0;
    for (LineMap::Column c : Entry) {
        const QString &x = text(a, la, c);
        // Only non-empty texts count. For example, the same check number and the same payment give
        // 2 cells in common, which pairs the lines.
        if (!x.trimmed().isEmpty() && x == text(b, lb, c))
            ++common;
    }
    return common >= 2;
}

// The lines of a stretch where the two sides differ, paired where one is
// the other changed, in the order of their dates.
void differences(const Side &mine, const Side &theirs, int m0, int m1, int t0, int t1, const QLocale &locale,
                 QList<Row> &rows)
{
    // This stretch's rows start at `first`; the sort below reorders only that tail.
    const qsizetype first = rows.size();
    int t = t0;
    // Pairing is greedy: each line of mine takes the first line of theirs from t on that passes
    // oneLineChanged, and lines of theirs skipped on the way become OnlyTheirs, so pairs never
    // cross. Example: mine 4 and 5 against theirs 7 and 8, where 4 pairs with 8, give OnlyTheirs
    // 7, then Changed 4/8, then OnlyMine 5.
    for (int m = m0; m < m1; ++m) {
        int partner = -1;
        for (int k = t; k < t1 && partner < 0; ++k) {
            if (oneLineChanged(mine, m, theirs, k))
                partner = k;
        }
        if (partner < 0) {
            rows.append({Part::Line, Kind::OnlyMine, m, 0});
            continue;
        }
        for (; t < partner; ++t)
            rows.append({Part::Line, Kind::OnlyTheirs, 0, t});
        rows.append({Part::Line, Kind::Changed, m, partner});
        t = partner + 1;
    }
    // Lines of theirs left after mine runs out are only theirs.
    for (; t < t1; ++t)
        rows.append({Part::Line, Kind::OnlyTheirs, 0, t});

    struct Dated {
        QDate date;
        int side; // mine first on equal dates
        int order;
    };
    std::vector<Dated> keys;
    QDate carried;
    const QDate today = Clock::today();
    for (qsizetype r = first; r < rows.size(); ++r) {
        // A Changed row is dated by mine's line.
        const bool fromMine = rows[r].kind != Kind::OnlyTheirs;
        const Side &side = fromMine ? mine : theirs;
        const int line = fromMine ? rows[r].mine : rows[r].theirs;
        const QString date = text(side, line, LineMap::Date).trimmed();
        // A blank or unreadable date takes the last valid date before it in this stretch, so the
        // line keeps its place after that line. If the stretch starts with an undated line, that
        // line's date stays invalid, and the check below leaves the whole stretch unsorted.
        const QDate read = date.isEmpty() ? QDate() : Dates::fromRegisterText(date, locale, today);
        if (read.isValid())
            carried = read;
        // `order` is the row's index within the stretch, used below to fetch it back.
        keys.push_back({read.isValid() ? read : carried, fromMine ? 0 : 1, int(r - first)});
    }
    // Only when every line has a date to go by: otherwise as they stand.
    if (std::any_of(keys.begin(), keys.end(), [](const Dated &k) { return !k.date.isValid(); }))
        return;
    // The sort is stable, so rows with equal keys keep the walk's order. On equal dates, mine's
    // rows (0) come before theirs (1).
    std::vector<Dated> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Dated &a, const Dated &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.side < b.side;
    });
    // The stretch is copied first, because rows is overwritten in place while the copy is read by
    // the old index.
    const QList<Row> stretch = rows.mid(first);
    for (std::size_t k = 0; k < sorted.size(); ++k)
        rows[first + qsizetype(k)] = stretch[sorted[k].order];
}

} // namespace

QList<Row> compare(const Side &mine, const Side &theirs, const QLocale &locale)
{
    QList<Row> rows;
    // The opening balance compares by exact text; the headers are Same only when all seven header
    // cells match.
    const Kind opening = mine.texts[LineMap::OpeningBalance] == theirs.texts[LineMap::OpeningBalance] ? Kind::Same
                                                                                                      : Kind::Changed;
    rows.append({Part::OpeningBalance, opening, 0, 0});
    const bool headersSame = std::all_of(HeaderCells.begin(), HeaderCells.end(),
                                         [&](int n) { return mine.texts[n] == theirs.texts[n]; });
    rows.append({Part::Headers, headersSame ? Kind::Same : Kind::Changed, 0, 0});

    // The longest run of lines alike on both sides, in order.
    const int nm = lastInUse(mine), nt = lastInUse(theirs);
    // run[m][t] is the length of the longest run of alike lines within mine m to nm and theirs t
    // to nt. The extra zero row and column at nm + 1 and nt + 1 end the recursion, and the size of
    // + 2 keeps m + 1 in range. For mine A B C against theirs B C, run[1][1] = 2.
    std::vector<std::vector<int>> run(std::size_t(nm + 2), std::vector<int>(std::size_t(nt + 2), 0));
    for (int m = nm; m >= 1; --m) {
        for (int t = nt; t >= 1; --t) {
            run[std::size_t(m)][std::size_t(t)] = alike(mine, m, theirs, t)
                ? run[std::size_t(m + 1)][std::size_t(t + 1)] + 1
                : std::max(run[std::size_t(m + 1)][std::size_t(t)], run[std::size_t(m)][std::size_t(t + 1)]);
        }
    }
    // m0 and t0 mark where the current unpaired stretch starts on each side.
    int m = 1, t = 1, m0 = 1, t0 = 1;
    while (m <= nm && t <= nt) {
        // An alike pair is taken at once. Otherwise the walk steps past whichever line keeps the
        // longer run, and on a tie it skips mine's line, leaving it to the stretch.
        if (alike(mine, m, theirs, t)) {
            differences(mine, theirs, m0, m, t0, t, locale, rows);
            // Same needs the sign and the mark to match as well; otherwise an alike line is
            // Changed.
            rows.append({Part::Line, same(mine, m, theirs, t) ? Kind::Same : Kind::Changed, m, t});
            m0 = ++m;
            t0 = ++t;
        } else if (run[std::size_t(m + 1)][std::size_t(t)] >= run[std::size_t(m)][std::size_t(t + 1)]) {
            ++m;
        } else {
            ++t;
        }
    }
    // The last stretch runs to the last line in use on each side, hence the exclusive ends nm + 1
    // and nt + 1.
    differences(mine, theirs, m0, nm + 1, t0, nt + 1, locale, rows);
    return rows;
}

Merged merge(const Side &mine, const Side &theirs, const QList<Row> &rows, const QLocale &locale)
{
    Merged merged;
    int line = 0;
    for (const Row &row : rows) {
        // An OnlyTheirs row always comes from theirs. A Changed line, the opening balance or the
        // headers come from theirs when taken so. Same and OnlyMine lines always come from mine.
        const bool fromTheirs = row.kind == Kind::OnlyTheirs
            || (row.take == Take::Theirs && (row.kind == Kind::Changed || row.part != Part::Line));
        const Side &from = fromTheirs ? theirs : mine;
        switch (row.part) {
        case Part::OpeningBalance: merged.texts[LineMap::OpeningBalance] = from.texts[LineMap::OpeningBalance]; break;
        case Part::Headers:
            for (int n : HeaderCells)
                merged.texts[n] = from.texts[n];
            break;
        case Part::Line: {
            // keepsLine() drops an OnlyMine row taken as theirs and an OnlyTheirs row taken as
            // mine.
            if (!row.keepsLine())
                break;
            ++line;
            if (line > LineMap::LineCount)
                break;
            const int source = fromTheirs ? row.theirs : row.mine;
            // All seven columns are copied, sign and balance included; the balances are put right
            // below.
            for (int c = 0; c < LineMap::ColumnCount; ++c) {
                const auto column = LineMap::Column(c);
                merged.texts[LineMap::cell(line, column)] = from.texts[LineMap::cell(source, column)];
            }
            merged.marks[std::size_t(line)] = from.marks[std::size_t(source)];
            break;
        }
        }
    }
    merged.lines = line;

    // The balances anew from the first line that is not mine as it was.
    auto sameLine = [&](int l) {
        for (int c = 0; c < LineMap::ColumnCount; ++c) {
            const int n = LineMap::cell(l, LineMap::Column(c));
            if (merged.texts[n] != mine.texts[n])
                return false;
        }
        return merged.marks[std::size_t(l)] == mine.marks[std::size_t(l)];
    };
    int first = 1;
    if (merged.texts[LineMap::OpeningBalance] == mine.texts[LineMap::OpeningBalance]) {
        while (first <= LineMap::LineCount && sameLine(first))
            ++first;
    }
    // Computed once from the merged texts, before any balance is rewritten.
    const auto balances = Book::runningBalances(merged.texts, locale);
    for (int l = first; l <= LineMap::LineCount; ++l) {
        const QString &payment = merged.texts[LineMap::cell(l, LineMap::Payment)];
        const QString &deposit = merged.texts[LineMap::cell(l, LineMap::Deposit)];
        const std::optional<Cents> &expected = balances[std::size_t(l)];
        // A line with no payment or deposit, or with no expected balance, keeps its balance text.
        if (!expected || (payment.trimmed().isEmpty() && deposit.trimmed().isEmpty()))
            continue;
        const int cell = LineMap::cell(l, LineMap::Balance);
        QString &shown = merged.texts[cell];
        // A balance is rewritten only when it is blank or reads as another amount, so a text that
        // differs only in how it is written stays as it is.
        if (shown.trimmed().isEmpty() || Book::amountOf(shown, locale, cell) != expected)
            shown = PageModel::balanceText(*expected);
    }
    // Compared over the whole page, so taking theirs for a row whose text is the same on both
    // sides still counts as the same as mine.
    merged.sameAsMine = merged.texts == mine.texts && merged.marks == mine.marks;
    return merged;
}

} // namespace PageCompare
