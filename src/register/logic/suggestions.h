#pragma once

#include "platform/logic/cents.h"
#include "register/logic/book.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

// A description written before, offered while the user types one, with
// what its last use held.
struct Suggestion {
    QString description; // as it was written the last time
    QDate date;          // of its last use; invalid when that line had none
    QString dateText;    // as written there
    // The last use's amount, in the column it was in; none when that line
    // had no amount.
    bool deposit = false;
    std::optional<Cents> amount;
    // The amount as the cell takes it: as it was typed when it reads the
    // same in the user's locale, else as a plain number ("45.10").
    QString amountText;
    int uses = 0;
};

// Every description of the book once (two spellings that differ only in
// capitals, accents or blanks are one), for suggesting while the user types
// a description.
class DescriptionSuggestions
{
public:
    DescriptionSuggestions() = default;
    // The book's lines, less those of its page `pageOnScreen` (-1: none):
    // the page on screen is given to suggest() as it is at that moment.
    DescriptionSuggestions(std::shared_ptr<const Book::Contents> book, int pageOnScreen, const QLocale &locale);

    // At most `most` suggestions for what is typed: first the descriptions
    // that begin with it, then those that hold it further on, ignoring
    // capitals and accents. In each group the latest used first, the more
    // often used first among those last used on the same day. An undated
    // line counts as dated as the line before it in the book.
    // `page`: the lines of the page on screen as they are now, but the line
    // being typed in.
    QList<Suggestion> suggest(const QString &typed, const QList<BookLine> &page, int most) const;

    qsizetype size() const { return m_entries.list.size(); }

private:
    struct Entry {
        QString key;                    // folded
        const BookLine *last = nullptr; // the latest use
        int uses = 0;
        qint64 day = -1; // of the latest use (carried from above when undated); 0: none
        qint64 position = -1;
    };
    struct Entries {
        QList<Entry> list;
        QHash<QString, qsizetype> byKey;
        QHash<QString, qsizetype> byText; // the description as written: folded once
    };
    // Counts a line in.
    static void add(Entries &entries, const BookLine &line, qint64 day, qint64 position);
    Suggestion suggestion(const Entry &entry) const;

    std::shared_ptr<const Book::Contents> m_book;
    QLocale m_locale;
    Entries m_entries;
    qint64 m_pagePosition = 0; // where the page on screen stands in the book
    qint64 m_dayBeforePage = 0;
};

// Suggestions as a list: the description, its last date and its amount, in
// the user's locale.
class SuggestionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Description, Date, Amount, ColumnCount };

    explicit SuggestionModel(QObject *parent = nullptr);

    void setSuggestions(QList<Suggestion> suggestions, const QLocale &locale);
    const QList<Suggestion> &suggestions() const { return m_suggestions; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Suggestion> m_suggestions;
    QLocale m_locale;
};
