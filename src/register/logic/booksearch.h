#pragma once

#include "platform/logic/cents.h"
#include "register/logic/book.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

// Finding lines in the book: what the user types in "Find in Book", read as
// words, amounts, check numbers, amount ranges, months and days, and the
// lines that match all of it.
namespace BookSearch {

// A text as searching compares texts: accents dropped ("Café" is "cafe"),
// capitals folded, letters without a decomposition spelled out ("ß" as
// "ss", "æ" as "ae", "ø" as "o"), and every run of blanks one space, none at
// either end.
QString fold(QStringView text);

// One thing the user typed.
struct Term {
    enum class Kind {
        Word,   // in the description or the check number, anywhere
        Number, // an amount (payment or deposit), a check number, or in the description
        Range,  // an amount from `lowest` to `highest`
        Dates,  // dated from `from` to `to`: a month or a day
    };
    Kind kind = Kind::Word;
    QString text;                 // folded: what a word or number looks for in the description
    std::optional<Cents> amount;  // Number: the amount it reads as (its size)
    QString checkNumber;          // Number: the check number it stands for, digits without leading zeros
    std::optional<Cents> lowest;  // Range: none is open
    std::optional<Cents> highest; // Range: none is open
    QDate from, to;               // Dates
};

// What the user typed, read in their locale. Terms are separated by blanks
// (a text in double quotes is one word); the line must match every one:
// - `>100`, `<20`, `>=100`, `<=20` and `100..200` (either end may be left
//   out) are ranges of amounts, the amount as the locale writes it;
// - `2026-03`, or a month's name in the locale or in English with a year
//   ("March 2026", "März 2026", "Mar 2026"), is that month;
// - a date as the register reads one ("3/14/26", "2026-03-14") is that day;
// - a number as the user writes it ("45,10" in German, "1,234.56" in
//   English, "45.10" everywhere, "#1043") is an amount or a check number;
// - anything else is a word.
// `today` places a two-digit year, as the register does.
QList<Term> parse(const QString &text, const QLocale &locale, const QDate &today);

// The book made ready for searching: each line's texts folded once.
class Index
{
public:
    Index() = default;
    explicit Index(std::shared_ptr<const Book::Contents> book);

    const std::shared_ptr<const Book::Contents> &book() const { return m_book; }

    // The lines that match every term, into book()->lines, in book order;
    // `unclearedOnly`: only the payments and deposits the bank has not
    // cleared yet.
    QList<int> find(const QList<Term> &terms, bool unclearedOnly) const;

private:
    bool matches(const Term &term, int line) const;

    std::shared_ptr<const Book::Contents> m_book;
    QList<QString> m_description; // folded, by line
    QList<QString> m_check;       // folded
    QList<QString> m_checkNumber; // as Term::checkNumber, or empty
    enum Flag : quint8 { Payment = 1, Deposit = 2, Uncleared = 4 };
    QList<quint8> m_flags; // which amounts a line holds; a transaction not cleared
};

// The check number a text stands for: its digits without a leading "#"
// and leading zeros ("001043" and "#1043" are "1043"); empty when it is not
// a number.
QString checkNumberKey(QStringView text);

// An amount as the locale writes it, with two decimals and its thousands
// separators: "1,432.18" in English, "1.432,18" in German.
QString money(Cents amount, const QLocale &locale);

} // namespace BookSearch

// The lines found, as a table: Page, Line, Date, Chk No., Description,
// Payment, Deposit, Balance, Mark. Dates and amounts in the user's locale.
class FindResults : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Page, Line, Date, Check, Description, Payment, Deposit, Balance, Mark, ColumnCount };

    explicit FindResults(const QLocale &locale, QObject *parent = nullptr);

    // The lines of `book` to list, into its lines.
    void setResults(std::shared_ptr<const Book::Contents> book, QList<int> lines);
    // The line of a row, or nullptr.
    const BookLine *line(int row) const;

    // The rows as text: a header row, then one row each, the fields
    // separated by tabs (tabs and line breaks in a field become blanks).
    QString tabSeparated(const QList<int> &rows) const;

    // A field as the list shows it.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QLocale m_locale;
    std::shared_ptr<const Book::Contents> m_book;
    QList<int> m_lines;
};
