#pragma once

#include "platform/logic/cents.h"
#include "platform/logic/folderlock.h"
#include "platform/logic/result.h"
#include "platform/logic/syncnames.h"
#include "register/logic/linemark.h"
#include "register/logic/registerfile.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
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
    // The amount that counts was not read as it is written ("$316.67" reads
    // as 0, "12abc" as 12): its cell is marked, and matching does not trust
    // it.
    bool misread = false;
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
// that did not complete, and counts as cleared only. While the record is
// refused (see readRecord), its lines count as their pages mark them.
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

// A sync tool's conflict copy of a page ("Currentpage.sync-conflict-
// 20261214-101500-ABCDEF7.cbk", see SyncNames): never a page of the book,
// so that no line is counted twice. Editors' backups ("Page~.cbk",
// "Page.orig.cbk") are not pages either, and are not listed.
struct ConflictCopy {
    QString path;     // the copy, absolute
    QString pagePath; // the page it is a copy of, absolute (it may be gone)
    SyncNames::Name name;
    QDateTime when;         // as its name says, else the copy's modification time
    bool timeKnown = false; // false when the name gives the day alone
};

// The page files of a folder (its *.cbk files) sorted out: the pages, by
// file name, and the conflict copies, oldest first.
struct Listing {
    QStringList pages; // absolute paths
    QList<ConflictCopy> conflicts;
};
Listing list(const QString &folder);
// Whether the file, by its name and the folder's other names, is a page of
// the book (not a conflict copy or a backup).
bool isPageName(const QString &path);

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
    // The record of reconciliations as it was read: a failure when it is
    // there but refused (damaged, cut short, a symbolic link, ...). Then
    // `reconciliations` is empty but unknown, not none: the lines keep the
    // marks their pages give them, and no reconciliation may be finished
    // or undone until the record is mended or moved away.
    Result record = Result::success();
    QStringList unreadable;        // why a page file (or the record) could not be read, one per file
    QList<ConflictCopy> conflicts; // of the folder's pages, oldest first; not in `pages`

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
    // The page as it was read from its file, when it was (not the page on
    // screen): the change is written only while the file still holds it.
    struct Read {
        RegisterFile::Texts texts;
        LineMarks marks;
    };
    std::optional<Read> read;
};
// The change of a page of the book: its new marks, and the page as read.
Change changeOf(const Page &page, const LineMarks &marks);

// What a write of pages did.
struct Written {
    Result result;
    // The book changed since it was read: a page no longer holds what the
    // change was made from (see Change::read), or the record not what was
    // read. Nothing was written; read the book again.
    bool bookChanged = false;
    // The pages that hold the new marks: all on success; on failure those
    // that could not be put back as they were (none when every page is as
    // it was).
    QStringList changed;
    // A success, or why an earlier version was not kept (the pages are
    // written all the same).
    Result versions = Result::success();
};

// The folder's record of reconciliations. Only a missing file means none
// yet; a record that is there is read whole or refused, with a message that
// names it: a symbolic link (never read nor written through), a file that
// is not a keyed page, one cut short, without its "Count", or with a
// statement that does not read or a key it should not have.
struct Record {
    Result result;
    bool missing = false;
    QList<Reconciliation> reconciliations; // oldest first
};
Record readRecord(const QString &folder);

// One writer of a book at a time: while a Writing lives, the book's folder
// is held (FolderLock), in this program and against other programs that
// hold it too. Every write of a book reads what it changes again under the
// lock, and refuses when the book changed since the changes were made
// (Written::bookChanged), rather than write over what another wrote. The
// windows that show the book are told of every write (BookChanges).
class Writing
{
public:
    explicit Writing(const QString &folder);
    ~Writing();
    Writing(const Writing &) = delete;
    Writing &operator=(const Writing &) = delete;

    // A success when the book is held and may be written.
    const Result &held() const { return m_held; }

    // Whether the pages still hold what the changes were made from, and
    // the record (when given) still holds `record`: a success, or a failure
    // that says what changed.
    Result unchanged(const QList<Change> &changes,
                     const std::optional<QList<Reconciliation>> &record = std::nullopt) const;

    // Writes the pages all or none (RegisterFile::saveAll: within the page
    // size, an earlier version kept of each, the all-or-none renames), when
    // they are unchanged.
    Written writePages(const QList<Change> &changes);
    // Writes the record over `before` (the record as read), when it still
    // holds it; a record that is refused is never written over.
    Written writeRecord(const QList<Reconciliation> &before, const QList<Reconciliation> &after);

private:
    QString m_folder;
    std::unique_ptr<FolderLock> m_lock;
    Result m_held;
};

// The same, each write under a Writing of its own.
Written writePages(const QList<Change> &changes);
// Writes the record whatever it held, unless it is refused (readRecord).
Result writeRecord(const QString &folder, const QList<Reconciliation> &reconciliations);

} // namespace Book
