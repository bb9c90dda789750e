/*
 * Assembles a folder's register pages into one book. It reads the record of finished
 * reconciliations and loads each *.cbk page, through PageCache when one is given, with the unsaved
 * page on screen standing in for its file. It then types every line with linesOf and
 * runningBalances, orders the pages by first date and orders the transactions by date. PageCache
 * keys each loaded page by its file's stat identity and keeps the typed lines beside it under one
 * mutex. readRecord and writeRecord keep the reconciliation list in a keyed page, and writePages
 * stages every changed page in full before committing any of them.
 */
#include "register/logic/book.h"

#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "platform/logic/pagestore.h"
#include "platform/logic/safefile.h"
#include "register/logic/linerules.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace Book {

namespace {

// The record file sits directly in the book folder; `folder` need not be absolute, because
// QDir::filePath just joins the two.
QString recordPath(const QString &folder)
{
    return QDir(folder).filePath(RecordName);
}

// The most pages the cache keeps; a book of a few years has a few hundred.
constexpr qsizetype CachedPagesAtMost = 4096;

} // namespace

// Blank or whitespace-only text is zero rather than no value, so an empty cell never stops a
// running balance. Any other text is read by the register's own cell rules and passed through
// Cents::countable.
std::optional<Cents> amountOf(const QString &text, const QLocale &locale, int cell)
{
    if (text.trimmed().isEmpty())
        return Cents();
    return Cents::countable(LineRules::read(text, locale, cell).value);
}

// Takes the page of the earliest transaction in date order, falling back to page 0 when the book
// has no transactions. An empty book gives zero cents, not an empty value.
std::optional<Cents> Contents::firstOpeningBalance() const
{
    if (pages.isEmpty())
        return Cents();
    const int first = transactions.isEmpty() ? 0 : transaction(0).page;
    return pages[first].opening;
}

// Compares with QFileInfo equality rather than the path strings, so a relative or differently
// written path still finds its page. This is a linear scan over every page.
int Contents::pageOf(const QString &path) const
{
    const QFileInfo wanted(path);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (QFileInfo(pages[p].path) == wanted)
            return int(p);
    }
    return -1;
}

// ---------------------------------------------------------------- PageCache

std::optional<PageCache::Identity> PageCache::identify(const QString &path)
{
    struct stat st { };
    // A file that cannot be stat'ed has no identity, which makes load skip the cache lookup and
    // read the file directly.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    Identity id;
    id.device = qint64(st.st_dev);
    id.inode = qint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Seconds and nanoseconds are joined into one count of nanoseconds, so 3 s and 250 ns give
    // 3000000250, and two writes within the same second still differ.
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The status-change time is kept too: it moves on any write even when the modification time is
    // set back, so such a file is not mistaken for the cached one.
    id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

RegisterFile::Loaded PageCache::load(const QString &path)
{
    const std::optional<Identity> before = identify(path);
    if (before) {
        // The lock is held only for the lookup; the disk read below runs without it, so other
        // threads' hits are not held up.
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_pages.constFind(path);
        if (found != m_pages.cend() && found->identity == *before)
            return found->page;
    }
    // Counted whether or not the read succeeds; m_reads is atomic, so no lock is needed.
    ++m_reads;
    RegisterFile::Loaded page = RegisterFile::load(path);
    // Kept only when the file did not change while it was read.
    const std::optional<Identity> after = identify(path);
    // A failed read is never cached, and neither is a read where either stat call failed.
    if (page.result && before && after && *before == *after) {
        const std::lock_guard<std::mutex> hold(m_lock);
        // Past the limit the whole cache is emptied rather than evicting one page, so the next
        // book read reloads every page once.
        if (m_pages.size() >= CachedPagesAtMost)
            m_pages.clear();
        // Stored with empty typed lines; loadTyped fills them in for the locale and day it was
        // asked for.
        m_pages.insert(path, {*after, page, {}, {}});
    }
    return page;
}

PageCache::Typed PageCache::loadTyped(const QString &path, const QLocale &locale, const QDate &today)
{
    // Typed lines depend on the locale and on today, because two-digit years resolve near it. The
    // key therefore holds both: the locale name, a space and today's ISO date. A page typed for
    // another day is typed again.
    const QString key = locale.name() + u' ' + today.toString(Qt::ISODate);
    const std::optional<Identity> before = identify(path);
    if (before) {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_pages.constFind(path);
        // A hit needs both the same file identity and the same key; the page alone matching is not
        // enough.
        if (found != m_pages.cend() && found->identity == *before && found->typedFor == key)
            return {found->page, found->lines};
    }
    Typed typed;
    // load returns either the cached page or a fresh read. A cached page typed for a different key
    // comes from memory here, without a disk read.
    typed.page = load(path);
    if (!typed.page.result)
        return typed;
    typed.lines = linesOf(typed.page.texts, typed.page.marks, locale, today);
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_pages.find(path);
    // The lines are stored only if the entry still has the identity seen before the load. If the
    // file changed meanwhile or the page was not cached, the typed result is returned but not
    // kept.
    if (found != m_pages.end() && before && found->identity == *before) {
        found->typedFor = key;
        found->lines = typed.lines;
    }
    return typed;
}

void PageCache::clear()
{
    // Drops the typed lines as well; the read counter keeps its count.
    const std::lock_guard<std::mutex> hold(m_lock);
    m_pages.clear();
}

PageCache &PageCache::shared()
{
    // A function-local static, constructed on first use; C++ runs that construction once even when
    // threads reach it together.
    static PageCache cache;
    return cache;
}

// -------------------------------------------------------------- Page lines

std::array<std::optional<Cents>, LineMap::LineCount + 1> runningBalances(const RegisterFile::Texts &texts,
                                                                         const QLocale &locale)
{
    std::array<std::optional<Cents>, LineMap::LineCount + 1> out;
    // Index 0 holds the opening balance; a blank opening cell reads as zero.
    std::optional<Cents> running = amountOf(texts[LineMap::OpeningBalance], locale, LineMap::OpeningBalance);
    out[0] = running;
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        const QString &payment = texts[LineMap::cell(line, LineMap::Payment)];
        const QString &deposit = texts[LineMap::cell(line, LineMap::Deposit)];
        if (running && (!payment.trimmed().isEmpty() || !deposit.trimmed().isEmpty())) {
            // Text in the deposit cell wins over the payment, so a line holding both only adds the
            // deposit.
            if (!deposit.isEmpty()) {
                const std::optional<Cents> amount = amountOf(deposit, locale, LineMap::cell(line, LineMap::Deposit));
                // A deposit too large to count, or a sum for which plus gives no value, ends the
                // balance; the same holds for minus below.
                running = amount ? running->plus(*amount) : std::nullopt;
            } else {
                const std::optional<Cents> amount = amountOf(payment, locale, LineMap::cell(line, LineMap::Payment));
                running = amount ? running->minus(*amount) : std::nullopt;
            }
        }
        out[std::size_t(line)] = running;
    }
    return out;
}

// Types every line that holds text in one pass and takes each line's balance from runningBalances.
// The sign and balance cells alone do not make a line count.
PageLines linesOf(const RegisterFile::Texts &texts, const LineMarks &marks, const QLocale &locale, const QDate &today)
{
    PageLines out;
    const auto balances = runningBalances(texts, locale);
    out.opening = balances[0];
    out.closing = balances[LineMap::LineCount];
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        auto text = [&](LineMap::Column c) -> const QString & { return texts[LineMap::cell(line, c)]; };
        const QString &payment = text(LineMap::Payment);
        const QString &deposit = text(LineMap::Deposit);
        const bool anyText = !text(LineMap::Check).trimmed().isEmpty() || !text(LineMap::Date).trimmed().isEmpty()
            || !text(LineMap::Description).trimmed().isEmpty() || !payment.trimmed().isEmpty()
            || !deposit.trimmed().isEmpty();
        if (!anyText)
            continue;
        BookLine l;
        l.line = line;
        l.checkNumber = text(LineMap::Check).trimmed();
        l.dateText = text(LineMap::Date).trimmed();
        l.description = text(LineMap::Description).trimmed();
        // Dates::fromRegisterText resolves two-digit years near today; a date that does not parse
        // leaves the line undated.
        l.date = l.dateText.isEmpty() ? QDate() : Dates::fromRegisterText(l.dateText, locale, today);
        l.paymentText = payment;
        l.depositText = deposit;
        l.sign = text(LineMap::Sign).trimmed();
        l.balanceText = text(LineMap::Balance);
        const std::optional<Cents> paid = amountOf(payment, locale, LineMap::cell(line, LineMap::Payment));
        const std::optional<Cents> deposited = amountOf(deposit, locale, LineMap::cell(line, LineMap::Deposit));
        // A too-large amount counts as zero here and is flagged just below, so it can be told
        // apart from a real zero.
        l.payment = paid.value_or(Cents());
        l.deposit = deposited.value_or(Cents());
        l.paymentTooLarge = !paid;
        l.depositTooLarge = !deposited;
        // Only a line with payment or deposit text gets a sign and an amount; the others keep
        // depositLine false and amount zero.
        if (l.isTransaction()) {
            l.depositLine = !deposit.isEmpty();
            l.amount = l.depositLine ? l.deposit : l.payment.negated();
        }
        l.balance = balances[std::size_t(line)];
        l.mark = marks[std::size_t(line)];
        // firstDate is the first valid date in line order, not the earliest date on the page, and
        // it is what orders the pages.
        if (!out.firstDate.isValid() && l.date.isValid())
            out.firstDate = l.date;
        out.lines.append(std::move(l));
    }
    return out;
}

// ------------------------------------------------------------------- Record

Record readRecord(const QString &folder)
{
    Record record;
    const QString path = recordPath(folder);
    // No file and no link means no reconciliations yet, which is not an error. A dangling link is
    // not taken as absent; it goes on to PageFile::load.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        record.result = Result::success();
        return record;
    }
    PageStore store;
    record.result = PageFile::load(path, store);
    if (!record.result)
        return record;
    // A missing or non-numeric count reads as 0, so the record then holds no statements.
    const int count = store.readProperty(QStringLiteral("Count")).value_or(QString()).toInt();
    // Statements are numbered from 1: a Count of 2 reads Statement1Date, Statement1Ending,
    // Statement2Date and Statement2Ending.
    for (int n = 1; n <= count; ++n) {
        const QString at = QStringLiteral("Statement") + QString::number(n);
        const QDate date = QDate::fromString(store.readProperty(at + QStringLiteral("Date")).value_or(QString()),
                                             Qt::ISODate);
        const std::optional<Cents> ending = Cents::parse(
            store.readProperty(at + QStringLiteral("Ending")).value_or(QString()));
        // One bad statement discards the whole list, so callers never get a partial record.
        if (!date.isValid() || !ending) {
            record.result = Result::failure(QStringLiteral("\"%1\" is damaged.").arg(QDir::toNativeSeparators(path)));
            record.reconciliations.clear();
            return record;
        }
        record.reconciliations.append({date, *ending});
    }
    return record;
}

Result writeRecord(const QString &folder, const QList<Reconciliation> &reconciliations)
{
    PageStore store;
    // Numbering from 1 and writing in list order match what readRecord expects, so oldest-first
    // order survives a round trip.
    store.writeProperty(QStringLiteral("Count"), QString::number(reconciliations.size()));
    for (qsizetype n = 0; n < reconciliations.size(); ++n) {
        const QString at = QStringLiteral("Statement") + QString::number(n + 1);
        store.writeProperty(at + QStringLiteral("Date"), reconciliations[n].statementDate.toString(Qt::ISODate));
        store.writeProperty(at + QStringLiteral("Ending"), reconciliations[n].ending.toString());
    }
    // The whole record is rewritten each time.
    return PageFile::save(recordPath(folder), store);
}

// --------------------------------------------------------------------- Read

Contents read(const QString &folder, const std::optional<OnScreen> &onScreen, const QLocale &locale, const QDate &today,
              PageCache *cache)
{
    // Made absolute so that the unsaved page's folder can be compared with it as a string further
    // down.
    Contents book;
    book.folder = QDir(folder).absolutePath();
    Record record = readRecord(folder);
    // A damaged record does not stop the read. Its error joins the unreadable list and the book
    // has no reconciliations, so every reconciled mark counts as cleared below.
    if (record.result)
        book.reconciliations = std::move(record.reconciliations);
    else
        book.unreadable << record.result.error;

    const QDir dir(folder);
    // Empty when nothing is on screen. Both the string and the QFileInfo are kept, so a listed
    // file can match the page either way.
    const QString screenPath = onScreen ? QFileInfo(onScreen->path).absoluteFilePath() : QString();
    const QFileInfo screenFile(screenPath);
    bool screenListed = false;
    // Each page's lines, typed (from the cache where it has them).
    std::vector<std::optional<PageLines>> typedFromCache;
    // Lists files only, sorted by name ignoring case; the page indexes used until the sort below
    // follow this listing.
    for (const QString &name : dir.entryList({QStringLiteral("*.cbk")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString path = dir.absoluteFilePath(name);
        // The on-screen page replaces its file even when the file on disk is unreadable. Its lines
        // are typed later, because its texts come from memory rather than the cache.
        if (onScreen && (path == screenPath || QFileInfo(path) == screenFile)) {
            Page page;
            page.path = screenPath;
            page.texts = onScreen->texts;
            page.marks = onScreen->marks;
            page.onScreen = true;
            book.pages.append(std::move(page));
            // An empty slot keeps typedFromCache aligned with book.pages, index for index.
            typedFromCache.emplace_back();
            screenListed = true;
            continue;
        }
        std::optional<PageLines> lines;
        RegisterFile::Loaded loaded;
        if (cache) {
            PageCache::Typed typed = cache->loadTyped(path, locale, today);
            loaded = std::move(typed.page);
            lines = std::move(typed.lines);
        } else {
            loaded = RegisterFile::load(path);
        }
        // An unreadable page is left out with nothing pushed, so both lists stay aligned; only its
        // error is kept.
        if (!loaded.result) {
            book.unreadable << loaded.result.error;
            continue;
        }
        Page page;
        page.path = path;
        page.texts = loaded.texts;
        page.marks = loaded.marks;
        book.pages.append(std::move(page));
        typedFromCache.push_back(std::move(lines));
    }
    // The page on screen belongs to the book although it was never saved.
    if (onScreen && !screenListed && screenFile.absolutePath() == book.folder) {
        Page page;
        page.path = screenPath;
        page.texts = onScreen->texts;
        page.marks = onScreen->marks;
        page.onScreen = true;
        book.pages.append(std::move(page));
        typedFromCache.emplace_back();
    }

    std::vector<PageLines> typed;
    typed.reserve(std::size_t(book.pages.size()));
    for (qsizetype p = 0; p < book.pages.size(); ++p) {
        Page &page = book.pages[p];
        std::optional<PageLines> &cached = typedFromCache[std::size_t(p)];
        // Pages that the cache typed for this locale and day are used as they are; the rest,
        // including the on-screen page, are typed now.
        typed.push_back(cached ? std::move(*cached) : linesOf(page.texts, page.marks, locale, today));
        page.opening = typed.back().opening;
        page.closing = typed.back().closing;
        page.firstDate = typed.back().firstDate;
    }

    // Book order: by the first date, then by name with numbers by value.
    QCollator names;
    names.setNumericMode(true);
    names.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> order(std::size_t(book.pages.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<QString> fileNames;
    fileNames.reserve(order.size());
    for (const Page &page : book.pages)
        fileNames.push_back(QFileInfo(page.path).fileName());
    // Dated pages come before undated ones, and earlier dates come first. A page with no dated
    // line sorts after every dated page, whatever its name.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QDate &da = book.pages[a].firstDate, &db = book.pages[b].firstDate;
        if (da.isValid() != db.isValid())
            return da.isValid();
        if (da != db)
            return da < db;
        return names.compare(fileNames[std::size_t(a)], fileNames[std::size_t(b)]) < 0;
    });
    // Ties between equal dates go by file name, as the folder lists them.
    std::vector<int> nameRank(order.size());
    {
        // nameRank is each page's position in plain case-insensitive name order, without numeric
        // mode, so "Page10" ranks before "Page2". It breaks ties between transactions of equal
        // date.
        std::vector<int> byName(order.size());
        std::iota(byName.begin(), byName.end(), 0);
        std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) {
            return fileNames[std::size_t(a)].compare(fileNames[std::size_t(b)], Qt::CaseInsensitive) < 0;
        });
        for (std::size_t r = 0; r < byName.size(); ++r)
            nameRank[std::size_t(byName[r])] = int(r);
    }

    QList<Page> pages;
    pages.reserve(book.pages.size());
    std::vector<int> rankOfPage;
    rankOfPage.reserve(order.size());
    // Pages, their name ranks and their typed lines move into book order in step, so afterward
    // index p means the same page in all three.
    for (int p : order) {
        pages.append(std::move(book.pages[p]));
        rankOfPage.push_back(nameRank[std::size_t(p)]);
    }
    std::vector<PageLines> typedInOrder;
    typedInOrder.reserve(order.size());
    for (int p : order)
        typedInOrder.push_back(std::move(typed[std::size_t(p)]));
    book.pages = std::move(pages);

    // key is the date used for ordering, rank is the page's name rank, line is the line number,
    // and index is the line's position in book.lines.
    struct Sorted {
        QDate key;
        int rank, line, index;
    };
    std::vector<Sorted> byDate;
    for (qsizetype p = 0; p < book.pages.size(); ++p) {
        const QString &path = book.pages[p].path;
        QDate carried; // an undated line goes with the dated line above it
        for (BookLine &l : typedInOrder[std::size_t(p)].lines) {
            l.pageFile = path;
            l.page = int(p);
            const bool recorded = std::any_of(
                book.reconciliations.begin(), book.reconciliations.end(),
                [&](const Reconciliation &r) { return r.statementDate == l.mark.statement; });
            // Only the typed copy is downgraded; the page's stored marks stay as they are.
            if (l.mark.state == LineMark::State::Reconciled && !recorded) {
                l.mark.state = LineMark::State::Cleared;
                l.mark.statement = QDate();
            }
            // carried starts invalid on each page, so undated lines above a page's first dated
            // line get an invalid key.
            if (l.date.isValid())
                carried = l.date;
            if (l.isTransaction())
                byDate.push_back(
                    {l.date.isValid() ? l.date : carried, rankOfPage[std::size_t(p)], l.line, int(book.lines.size())});
            book.lines.append(std::move(l));
        }
    }
    // Equal dates fall to the page's name rank and then to line order, so the lines of one page
    // keep their order.
    std::stable_sort(byDate.begin(), byDate.end(), [](const Sorted &a, const Sorted &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.line < b.line;
    });
    book.transactions.reserve(qsizetype(byDate.size()));
    for (const Sorted &s : byDate)
        book.transactions.append(s.index);
    return book;
}

Result writePages(const QList<Change> &changes)
{
    // Held through unique_ptr so that every writer lives until the commit loop, and all of them
    // are destroyed together on an early return.
    std::vector<std::unique_ptr<SafeFile::Writer>> writers;
    for (const Change &change : changes) {
        auto writer = std::make_unique<SafeFile::Writer>();
        // Each page's contents are built before its writer opens, and no file is committed until
        // every writer has been opened and written.
        const QByteArray contents = RegisterFile::toStore(change.texts, change.marks).contents();
        if (Result opened = writer->open(change.path); !opened)
            return opened; // the writers made so far go, and their files stay as they were
        if (!writer->write(contents.constData(), contents.size()))
            return writer->commit(); // refuses, and says why
        writers.push_back(std::move(writer));
    }
    // Commits run in the order of the changes.
    for (auto &writer : writers) {
        if (Result committed = writer->commit(); !committed)
            return committed;
    }
    return Result::success();
}

} // namespace Book
