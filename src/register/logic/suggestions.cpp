#include "register/logic/suggestions.h"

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

DescriptionSuggestions::DescriptionSuggestions(const Book::Contents &book, int pageOnScreen, const QLocale &locale)
    : m_locale(locale)
{
    m_pagePosition = pageOnScreen >= 0 ? pageOnScreen : book.pages.size();
    qint64 day = 0;
    bool beforePage = true;
    for (const BookLine &line : book.lines) {
        if (line.page == pageOnScreen) {
            if (beforePage)
                m_dayBeforePage = day;
            beforePage = false;
            continue;
        }
        if (line.date.isValid())
            day = line.date.toJulianDay();
        add(m_entries, m_byKey, line, day, positionOf(line.page, line.line));
    }
    if (beforePage)
        m_dayBeforePage = day;
}

void DescriptionSuggestions::add(QList<Entry> &entries, QHash<QString, qsizetype> &byKey, const BookLine &line,
                                 qint64 day, qint64 position) const
{
    if (line.description.isEmpty())
        return;
    QString key = BookSearch::fold(line.description);
    if (key.isEmpty())
        return;
    qsizetype at = byKey.value(key, -1);
    if (at < 0) {
        at = entries.size();
        byKey.insert(key, at);
        entries.append({std::move(key), {}, -1, -1});
    }
    Entry &e = entries[at];
    ++e.suggestion.uses;
    if (std::pair(day, position) < std::pair(e.day, e.position))
        return;
    // The latest use speaks for the description.
    e.day = day;
    e.position = position;
    Suggestion &s = e.suggestion;
    s.description = line.description;
    s.date = line.date;
    s.dateText = line.dateText;
    s.amount.reset();
    s.amountText.clear();
    s.deposit = false;
    if (line.isTransaction()) {
        s.deposit = line.depositLine;
        const QString typed = (s.deposit ? line.depositText : line.paymentText).trimmed();
        const Cents amount = s.deposit ? line.deposit : line.payment;
        if (line.counted) {
            s.amount = amount;
            const Number::Reading reading = Number::read(typed, m_locale);
            s.amountText = reading.asWritten && Book::centsOf(typed, m_locale) == amount ? typed : amount.toString();
        }
    }
}

QList<Suggestion> DescriptionSuggestions::suggest(const QString &typed, const QList<BookLine> &page, int most) const
{
    QString query = BookSearch::fold(typed);
    if (query.isEmpty() || most <= 0)
        return {};
    // "Gro " looks for a word that begins so.
    if (!typed.isEmpty() && typed.back().isSpace())
        query.append(u' ');

    // The page on screen as it is now.
    QList<Entry> pageEntries;
    QHash<QString, qsizetype> pageKeys;
    qint64 day = m_dayBeforePage;
    for (const BookLine &line : page) {
        if (line.date.isValid())
            day = line.date.toJulianDay();
        add(pageEntries, pageKeys, line, day, positionOf(m_pagePosition, line.line));
    }

    struct Found {
        int group; // 0: begins with what is typed, 1: holds it further on
        Entry entry;
    };
    QList<Found> found;
    auto groupOf = [&query](const QString &key) { return key.startsWith(query) ? 0 : key.contains(query) ? 1 : -1; };
    for (const Entry &e : m_entries) {
        const int group = groupOf(e.key);
        if (group < 0)
            continue;
        Entry merged = e;
        if (const qsizetype at = pageKeys.value(e.key, -1); at >= 0) {
            const Entry &p = pageEntries[at];
            merged.suggestion.uses += p.suggestion.uses;
            if (std::pair(p.day, p.position) > std::pair(e.day, e.position)) {
                const int uses = merged.suggestion.uses;
                merged = p;
                merged.suggestion.uses = uses;
            }
        }
        found.append({group, std::move(merged)});
    }
    for (const Entry &p : pageEntries) {
        const int group = groupOf(p.key);
        if (group >= 0 && !m_byKey.contains(p.key))
            found.append({group, p});
    }

    auto before = [](const Found &a, const Found &b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.entry.day != b.entry.day)
            return a.entry.day > b.entry.day;
        if (a.entry.suggestion.uses != b.entry.suggestion.uses)
            return a.entry.suggestion.uses > b.entry.suggestion.uses;
        if (a.entry.position != b.entry.position)
            return a.entry.position > b.entry.position;
        return a.entry.key < b.entry.key;
    };
    const qsizetype count = std::min<qsizetype>(most, found.size());
    std::partial_sort(found.begin(), found.begin() + count, found.end(), before);
    QList<Suggestion> out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out.append(found[i].entry.suggestion);
    return out;
}

// ------------------------------------------------------------ SuggestionModel

SuggestionModel::SuggestionModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void SuggestionModel::setSuggestions(QList<Suggestion> suggestions, const QLocale &locale)
{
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
    case Date: return s.date.isValid() ? Clock::shortDateText(s.date, m_locale) : s.dateText;
    case Amount: {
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
