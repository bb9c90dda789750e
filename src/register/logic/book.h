#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/result.h"
#include "register/logic/linemark.h"
#include "register/logic/registerfile.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

// One line of the book as every window reads it: what its cells say, typed.
// Dates are dates and money is whole cents; the texts are kept too, as the
// user wrote them. A line is in the book when its check number, date,
// description, payment or deposit holds any text.
struct BookLine {
    QString pageFile;                                    // its page, a full path
    int page = 0;                                        // into Book::Contents::pages
    int line = 0;                                        // 1 ... 31
    QString checkNumber, dateText, description;          // trimmed
    QDate date;                                          // invalid when the date cell is not a date
    QString paymentText, depositText, sign, balanceText; // the cells as they are
    Cents payment, deposit;                              // as typed; zero when empty
    // The line as its sign rule sees it: any text in the deposit cell makes
    // it a deposit line, which adds the deposit; else it takes away the
    // payment.
    bool depositLine = false;
    Cents amount; // + the deposit, - the payment; zero without either
    // The payment or deposit is too large to count (amountOf): the line is
    // in no total and matches no bank transaction, and a reconciliation that
    // lists it cannot be finished; no running balance counts past it.
    bool paymentTooLarge = false, depositTooLarge = false;
    // The running balance after this line: the page's opening balance, then
    // every amount above and this one; lines without amounts carry it on.
    // None once an amount on the page could not be counted.
    std::optional<Cents> balance;
    LineMark mark; // as it counts (see Book: the record of reconciliations)

    // A payment or a deposit: what a bank statement can hold.
    bool isTransaction() const { return !paymentText.trimmed().isEmpty() || !depositText.trimmed().isEmpty(); }
    bool isReconciled() const { return mark.state == LineMark::State::Reconciled; }
    bool countable() const { return !paymentTooLarge && !depositTooLarge; }
};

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
    // The opening balance in cents; none when empty or beyond the range.
    std::optional<Cents> opening;
    // The running balance after the page's last line; none when it cannot
    // be counted.
    std::optional<Cents> closing;
    QDate firstDate; // of its first dated line; invalid when none is dated
};

struct Reconciliation {
    QDate statementDate;
    Cents ending;
    bool operator==(const Reconciliation &) const = default;
};

struct Contents {
    QString folder;
    // In book order: by the date of each page's first dated line, pages
    // without a date last; equal dates by file name, numbers by value
    // ("OldPage2" before "OldPage10").
    QList<Page> pages;
    // Every line of the book that holds any text, in book order: the pages
    // in their order, each page's lines from 1 to 31.
    QList<BookLine> lines;
    // The lines that hold a transaction (a payment or a deposit), into
    // `lines`, in the order of their dates; an undated line goes with the
    // dated line above it; equal dates by file name, then line.
    QList<int> transactions;
    QList<Reconciliation> reconciliations; // oldest first
    QStringList unreadable;                // why a page file could not be read, one per file

    const BookLine &transaction(int k) const { return lines[transactions[k]]; }
    // The opening balance of the page that comes first in the book; no
    // value when it is too large to count.
    std::optional<Cents> firstOpeningBalance() const;
    const Reconciliation *lastReconciliation() const
    {
        return reconciliations.isEmpty() ? nullptr : &reconciliations.last();
    }
    // The page of that file (compared as the same file on disk), or -1.
    int pageOf(const QString &path) const;
    // The page before `page` in book order, or -1.
    int previousPage(int page) const { return page > 0 ? page - 1 : -1; }
};

// The register's page as it is on screen; it takes the place of its file.
struct OnScreen {
    QString path;
    RegisterFile::Texts texts;
    LineMarks marks;
};

// The lines of one page, typed, in line order (see BookLine), with the
// page's running balance; `pageFile` and `page` are left for the caller.
struct PageLines {
    QList<BookLine> lines;
    std::optional<Cents> opening;
    std::optional<Cents> closing;
    QDate firstDate;
};
PageLines linesOf(const RegisterFile::Texts &texts, const LineMarks &marks, const QLocale &locale, const QDate &today);

// Pages read before, kept by their file's identity (device, inode, size and
// modification time): reading the book again reads only the pages that
// changed on disk. Safe to share between threads.
class PageCache
{
public:
    // The page in the file, from the cache when the file is the one read
    // before.
    RegisterFile::Loaded load(const QString &path);
    // The same with its lines typed (linesOf), which the cache keeps too.
    struct Typed {
        RegisterFile::Loaded page;
        PageLines lines;
    };
    Typed loadTyped(const QString &path, const QLocale &locale, const QDate &today);
    void clear();
    // How many pages were read from their files so far (not from the cache).
    qint64 readsFromDisk() const { return m_reads.load(); }
    // The program's one cache.
    static PageCache &shared();

private:
    struct Identity {
        qint64 device = 0, inode = 0, size = 0, modified = 0, changed = 0;
        bool operator==(const Identity &) const = default;
    };
    static std::optional<Identity> identify(const QString &path);
    struct Entry {
        Identity identity;
        RegisterFile::Loaded page;
        QString typedFor; // the locale and day its lines were typed in; empty: not yet
        PageLines lines;
    };
    std::mutex m_lock;
    QHash<QString, Entry> m_pages;
    std::atomic<qint64> m_reads{0};
};

// The running balance after each line 1 ... 31 of a page (index 0: the
// opening balance): the opening balance, then every amount above, lines
// without amounts carried through. None from where it cannot be counted.
std::array<std::optional<Cents>, LineMap::LineCount + 1> runningBalances(const RegisterFile::Texts &texts,
                                                                         const QLocale &locale);

// Reads the book of `folder`. Dates are read as the register writes them in
// `locale`, two-digit years nearest to `today`; amounts as typed
// (Number::read). The page on screen takes the place of its file; it belongs
// to the book when it is in that folder, saved or not. Pages come from
// `cache` when given.
Contents read(const QString &folder, const std::optional<OnScreen> &onScreen, const QLocale &locale, const QDate &today,
              PageCache *cache = nullptr);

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
