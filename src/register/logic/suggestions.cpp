/*
 * Indexes every description in the book by its folded text, counting uses and keeping the latest
 * line that used each, with the page on screen left out. On each call, suggest() builds a second
 * index from that page's current lines, merges the two, keeps the keys that begin with or contain
 * the folded query, ranks them and turns the best into Suggestion values. SuggestionModel then
 * shows those values as a table. Entries point at BookLine objects: the book's stay alive through
 * m_book, the page's only for the duration of suggest().
 */
#include "register/logic/suggestions.h"

#include "register/logic/linerules.h"

#include "platform/logic/clock.h"
#include "platform/logic/number.h"
#include "register/logic/booksearch.h"

#include <algorithm>

namespace {

// A line's place in the book: its page's place, then its own.
qint64 positionOf(qint64 page, int line)
{
    return page * 64 + line;
}

} // namespace

DescriptionSuggestions::DescriptionSuggestions(std::shared_ptr<const Book::Contents> book, int pageOnScreen,
                                               const QLocale &locale)
    : m_book(std::move(book))
    , m_locale(locale)
{
    if (!m_book)
        return;
    // -1 places the page on screen after every page, at the book's page count.
    m_pagePosition = pageOnScreen >= 0 ? pageOnScreen : m_book->pages.size();
    qint64 day = 0;
    bool beforePage = true;
    for (const BookLine &line : m_book->lines) {
        // The page's lines are skipped and their dates are not carried, but the day carried at the
        // first of them is kept for suggest() to start from.
        if (line.page == pageOnScreen) {
            if (beforePage)
                m_dayBeforePage = day;
            beforePage = false;
            continue;
        }
        if (line.date.isValid())
            day = line.date.toJulianDay();
        add(m_entries, line, day, positionOf(line.page, line.line));
    }
    // No line of that page was met, so the page's lines carry on from the last date in the book.
    if (beforePage)
        m_dayBeforePage = day;
}

void DescriptionSuggestions::add(Entries &entries, const BookLine &line, qint64 day, qint64 position)
{
    if (line.description.isEmpty())
        return;
    // Text written the same way before reuses its entry without folding again.
    qsizetype at = entries.byText.value(line.description, -1);
    if (at < 0) {
        QString key = BookSearch::fold(line.description);
        if (key.isEmpty())
            return;
        at = entries.byKey.value(key, -1);
        if (at < 0) {
            at = entries.list.size();
            entries.byKey.insert(key, at);
            entries.list.append({std::move(key), nullptr, 0, -1, -1});
        }
        entries.byText.insert(line.description, at);
    }
    Entry &e = entries.list[at];
    ++e.uses;
    // The latest use speaks for the description.
    if (std::pair(day, position) >= std::pair(e.day, e.position)) {
        e.day = day;
        e.position = position;
        e.last = &line;
    }
}

Suggestion DescriptionSuggestions::suggestion(const Entry &entry) const
{
    const BookLine &line = *entry.last;
    Suggestion s;
    s.description = line.description;
    s.date = line.date;
    s.dateText = line.dateText;
    s.uses = entry.uses;
    if (line.isTransaction() && line.countable()) {
        s.deposit = line.depositLine;
        // The typed text is read back through LineRules and Book::amountOf; if either check fails,
        // the cents' own text is used instead.
        const QString typed = (s.deposit ? line.depositText : line.paymentText).trimmed();
        const Cents amount = s.deposit ? line.deposit : line.payment;
        s.amount = amount;
        const int cell = LineMap::cell(line.line, s.deposit ? LineMap::Deposit : LineMap::Payment);
        const Number::Reading reading = LineRules::read(typed, m_locale, cell);
        s.amountText = reading.asWritten && Book::amountOf(typed, m_locale, cell) == amount ? typed : amount.toString();
    }
    return s;
}

QList<Suggestion> DescriptionSuggestions::suggest(const QString &typed, const QList<BookLine> &page, int most) const
{
    QString query = BookSearch::fold(typed);
    // Nothing foldable typed, or no room asked for, gives no suggestions.
    if (query.isEmpty() || most <= 0)
        return {};
    // "Gro " looks for a word that begins so.
    if (!typed.isEmpty() && typed.back().isSpace())
        query.append(u' ');

    // The page on screen as it is now.
    Entries pageEntries;
    // Page lines carry the day from the last dated line before the page, and all of them take the
    // page's place in the book for their position.
    qint64 day = m_dayBeforePage;
    for (const BookLine &line : page) {
        if (line.date.isValid())
            day = line.date.toJulianDay();
        add(pageEntries, line, day, positionOf(m_pagePosition, line.line));
    }

    struct Found {
        int group; // 0: begins with what is typed, 1: holds it further on
        Entry entry;
    };
    QList<Found> found;
    auto groupOf = [&query](const QString &key) { return key.startsWith(query) ? 0 : key.contains(query) ? 1 : -1; };
    for (const Entry &e : m_entries.list) {
        const int group = groupOf(e.key);
        if (group < 0)
            continue;
        Entry merged = e;
        // A description in both the book and the page adds up its uses, and the page's use
        // replaces the book's last use only when it is strictly later.
        if (const qsizetype at = pageEntries.byKey.value(e.key, -1); at >= 0) {
            const Entry &p = pageEntries.list[at];
            merged.uses += p.uses;
            if (std::pair(p.day, p.position) > std::pair(e.day, e.position)) {
                merged.day = p.day;
                merged.position = p.position;
                merged.last = p.last;
            }
        }
        found.append({group, std::move(merged)});
    }
    for (const Entry &p : pageEntries.list) {
        const int group = groupOf(p.key);
        if (group >= 0 && !m_entries.byKey.contains(p.key))
            found.append({group, p});
    }

    // Group first, then the latest day, most uses and latest position. Page-only keys exclude the
    // book's, so keys are unique in found and the key settles any remaining tie.
    auto before = [](const Found &a, const Found &b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.entry.day != b.entry.day)
            return a.entry.day > b.entry.day;
        if (a.entry.uses != b.entry.uses)
            return a.entry.uses > b.entry.uses;
        if (a.entry.position != b.entry.position)
            return a.entry.position > b.entry.position;
        return a.entry.key < b.entry.key;
    };
    const qsizetype count = std::min<qsizetype>(most, found.size());
    // Only the first count places are sorted: with most 5 and 40 found, the other 35 stay
    // unordered.
    std::partial_sort(found.begin(), found.begin() + count, found.end(), before);
    QList<Suggestion> out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out.append(suggestion(found[i].entry));
    return out;
}

// ------------------------------------------------------------ SuggestionModel

SuggestionModel::SuggestionModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void SuggestionModel::setSuggestions(QList<Suggestion> suggestions, const QLocale &locale)
{
    // A reset rather than row inserts, because the whole list is swapped and the locale may change
    // every column's text.
    beginResetModel();
    m_suggestions = std::move(suggestions);
    m_locale = locale;
    endResetModel();
}

int SuggestionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_suggestions.size());
}

int SuggestionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_suggestions.size())
        return {};
    const Suggestion &s = m_suggestions[index.row()];
    if (role == Qt::TextAlignmentRole)
        return index.column() == Amount ? int(Qt::AlignRight | Qt::AlignVCenter)
                                        : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (Column(index.column())) {
    case Description: return s.description;
    // An undated line shows its date as it was written.
    case Date: return s.date.isValid() ? Clock::shortDateText(s.date, m_locale) : s.dateText;
    case Amount: {
        // No amount leaves the cell empty, for the screen reader too.
        if (!s.amount)
            return QString();
        const QString amount = BookSearch::money(*s.amount, m_locale);
        // Said in words for a screen reader: which column it fills.
        if (role == Qt::AccessibleTextRole)
            return s.deposit ? tr("Deposit %1").arg(amount) : tr("Payment %1").arg(amount);
        return s.deposit ? QStringLiteral("+") + amount : amount;
    }
    case ColumnCount: break;
    }
    return {};
}
