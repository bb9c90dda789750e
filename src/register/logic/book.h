#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"
#include "register/logic/linemark.h"
#include "register/logic/registerfile.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The book: every register page (*.cbk) in one folder, as one account. A
// statement spans pages (a month can take two, and a check may stay
// outstanding for months), so reconciling and matching work on the book.
//
// The reconciliations finished in a folder are recorded in its
// "Reconciliations.json" (a keyed page: "Count", then "Statement<N>Date"
// as yyyy-MM-dd and "Statement<N>Ending" as a plain number). The record is
// written last, after every page a reconciliation changed: a line marked
// reconciled for a statement the record does not hold was left by a finish
// that did not complete, and counts as cleared only.
namespace Book {

inline constexpr QLatin1StringView RecordName("Reconciliations.json");

struct Page {
    QString path; // absolute
    RegisterFile::Texts texts;
    LineMarks marks;
    bool onScreen = false; // the register's page, read from memory
};

// A line of the book that holds a transaction (a payment or a deposit).
struct Entry {
    int page = 0; // into Contents::pages
    int line = 0; // 1 ... 31
    QDate date;   // invalid when the date cell is not a date
    QString checkNumber, dateText, description;
    Cents payment, deposit; // as typed; zero when empty or too large to count
    // What the line does to the balance, as its sign rule sees it: a line
    // with a deposit adds the deposit, else it takes away the payment.
    Cents amount;
    bool depositLine = false;
    // The payment or deposit is too large to count (amountOf): the line is
    // in no total, and a reconciliation that lists it cannot be finished.
    bool paymentTooLarge = false, depositTooLarge = false;
    QString paymentText, depositText; // as typed, blanks around them removed
    bool countable() const { return !paymentTooLarge && !depositTooLarge; }
    LineMark mark; // as it counts (see the record above)
};

struct Reconciliation {
    QDate statementDate;
    Cents ending;
    bool operator==(const Reconciliation &) const = default;
};

struct Contents {
    QString folder;
    QList<Page> pages;                     // by file name
    QList<Entry> entries;                  // in the order of their dates; ties: by file name, then line
    QList<Reconciliation> reconciliations; // oldest first
    QStringList unreadable;                // why a page file could not be read, one per file

    // The opening balance of the page that comes first in the book; no
    // value when it is too large to count.
    std::optional<Cents> firstOpeningBalance(const QLocale &locale) const;
    const Reconciliation *lastReconciliation() const
    {
        return reconciliations.isEmpty() ? nullptr : &reconciliations.last();
    }
};

// The register's page as it is on screen; it takes the place of its file.
struct OnScreen {
    QString path;
    RegisterFile::Texts texts;
    LineMarks marks;
};

// Reads the book of `folder`. Dates are read as the register writes them in
// `locale`, two-digit years nearest to `today`; amounts as typed (Number::read).
Contents read(const QString &folder, const std::optional<OnScreen> &onScreen, const QLocale &locale,
              const QDate &today);

// The text of amount cell `cell` (a payment, deposit or opening balance) in
// cents, read as the register reads it (LineRules::read): zero when empty;
// no value when the amount is too large to count (Cents::isCountable), which
// is never counted as anything.
std::optional<Cents> amountOf(const QString &text, const QLocale &locale, int cell);

// New marks for the lines of one page.
struct Change {
    QString path;
    RegisterFile::Texts texts;
    LineMarks marks;
};

// Writes the pages all or none: each is written in full beside its file
// first, and only when every one is complete are they put in place.
Result writePages(const QList<Change> &changes);

// The folder's record of reconciliations: none yet when there is no file.
struct Record {
    Result result;
    QList<Reconciliation> reconciliations; // oldest first
};
Record readRecord(const QString &folder);
Result writeRecord(const QString &folder, const QList<Reconciliation> &reconciliations);

} // namespace Book
