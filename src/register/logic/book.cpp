#include "register/logic/book.h"

#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "platform/logic/pagestore.h"
#include "register/logic/bookchanges.h"
#include "register/logic/linerules.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

namespace Book {

namespace {

QString recordPath(const QString &folder)
{
    return QDir(folder).filePath(RecordName);
}

// The most pages the cache keeps; a book of a few years has a few hundred.
constexpr qsizetype CachedPagesAtMost = 4096;

} // namespace

std::optional<Cents> amountOf(const QString &text, const QLocale &locale, int cell)
{
    if (text.trimmed().isEmpty())
        return Cents();
    return Cents::countable(LineRules::read(text, locale, cell).value);
}

std::optional<Cents> Contents::firstOpeningBalance() const
{
    if (pages.isEmpty())
        return Cents();
    const int first = transactions.isEmpty() ? 0 : transaction(0).page;
    return pages[first].opening;
}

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
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    Identity id;
    id.device = qint64(st.st_dev);
    id.inode = qint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

RegisterFile::Loaded PageCache::load(const QString &path)
{
    const std::optional<Identity> before = identify(path);
    if (before) {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_pages.constFind(path);
        if (found != m_pages.cend() && found->identity == *before)
            return found->page;
    }
    ++m_reads;
    RegisterFile::Loaded page = RegisterFile::load(path);
    // Kept only when the file did not change while it was read.
    const std::optional<Identity> after = identify(path);
    if (page.result && before && after && *before == *after) {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_pages.size() >= CachedPagesAtMost)
            m_pages.clear();
        m_pages.insert(path, {*after, page, {}, {}});
    }
    return page;
}

PageCache::Typed PageCache::loadTyped(const QString &path, const QLocale &locale, const QDate &today)
{
    const QString key = locale.name() + u' ' + today.toString(Qt::ISODate);
    const std::optional<Identity> before = identify(path);
    if (before) {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_pages.constFind(path);
        if (found != m_pages.cend() && found->identity == *before && found->typedFor == key)
            return {found->page, found->lines};
    }
    Typed typed;
    typed.page = load(path);
    if (!typed.page.result)
        return typed;
    typed.lines = linesOf(typed.page.texts, typed.page.marks, locale, today);
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_pages.find(path);
    if (found != m_pages.end() && before && found->identity == *before) {
        found->typedFor = key;
        found->lines = typed.lines;
    }
    return typed;
}

void PageCache::clear()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_pages.clear();
}

PageCache &PageCache::shared()
{
    static PageCache cache;
    return cache;
}

// -------------------------------------------------------------- Page lines

std::array<std::optional<Cents>, LineMap::LineCount + 1> runningBalances(const RegisterFile::Texts &texts,
                                                                         const QLocale &locale)
{
    std::array<std::optional<Cents>, LineMap::LineCount + 1> out;
    std::optional<Cents> running = amountOf(texts[LineMap::OpeningBalance], locale, LineMap::OpeningBalance);
    out[0] = running;
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        const QString &payment = texts[LineMap::cell(line, LineMap::Payment)];
        const QString &deposit = texts[LineMap::cell(line, LineMap::Deposit)];
        if (running && (!payment.trimmed().isEmpty() || !deposit.trimmed().isEmpty())) {
            if (!deposit.isEmpty()) {
                const std::optional<Cents> amount = amountOf(deposit, locale, LineMap::cell(line, LineMap::Deposit));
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
        l.date = l.dateText.isEmpty() ? QDate() : Dates::fromRegisterText(l.dateText, locale, today);
        l.paymentText = payment;
        l.depositText = deposit;
        l.sign = text(LineMap::Sign).trimmed();
        l.balanceText = text(LineMap::Balance);
        const std::optional<Cents> paid = amountOf(payment, locale, LineMap::cell(line, LineMap::Payment));
        const std::optional<Cents> deposited = amountOf(deposit, locale, LineMap::cell(line, LineMap::Deposit));
        l.payment = paid.value_or(Cents());
        l.deposit = deposited.value_or(Cents());
        l.paymentTooLarge = !paid;
        l.depositTooLarge = !deposited;
        if (l.isTransaction()) {
            l.depositLine = !deposit.isEmpty();
            l.amount = l.depositLine ? l.deposit : l.payment.negated();
            const int counted = LineMap::cell(line, l.depositLine ? LineMap::Deposit : LineMap::Payment);
            l.misread = !LineRules::read(l.depositLine ? deposit : payment, locale, counted).asWritten;
        }
        l.balance = balances[std::size_t(line)];
        l.mark = marks[std::size_t(line)];
        if (!out.firstDate.isValid() && l.date.isValid())
            out.firstDate = l.date;
        out.lines.append(std::move(l));
    }
    return out;
}

// ------------------------------------------------------------------- Record

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A count as the record writes it: digits alone.
std::optional<int> countOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toInt();
}

QString changedSinceRead(const QString &path)
{
    return QCoreApplication::translate("Book", "\"%1\" has changed since the book was read.").arg(shown(path));
}

} // namespace

Record readRecord(const QString &folder)
{
    Record record;
    if (folder.isEmpty()) {
        record.missing = true;
        record.result = Result::success();
        return record;
    }
    const QString path = recordPath(folder);
    PageStore store;
    const PageFile::RecordRead read = PageFile::loadRecord(path, store);
    record.missing = read.missing;
    record.result = read.result;
    if (!read.result || read.missing)
        return record;
    const auto damaged = [&](const QString &key) {
        record.reconciliations.clear();
        record.result = Result::failure(
            QCoreApplication::translate("Book",
                                        "\"%1\", the record of reconciliations, is damaged: \"%2\" does not hold "
                                        "what it should. It is left as it is, and no reconciliation is finished or "
                                        "undone until it is mended or moved away.")
                .arg(shown(path), key));
        return record;
    };
    const std::optional<int> count = countOf(store.readProperty(QStringLiteral("Count")).value_or(QString()));
    if (!count)
        return damaged(QStringLiteral("Count"));
    for (int n = 1; n <= *count; ++n) {
        const QString at = QStringLiteral("Statement") + QString::number(n);
        const std::optional<QString> dateText = store.readProperty(at + QStringLiteral("Date"));
        const QDate date = QDate::fromString(dateText.value_or(QString()), Qt::ISODate);
        if (!date.isValid())
            return damaged(at + QStringLiteral("Date"));
        const std::optional<Cents> ending = Cents::parse(
            store.readProperty(at + QStringLiteral("Ending")).value_or(QString()));
        if (!ending)
            return damaged(at + QStringLiteral("Ending"));
        record.reconciliations.append({date, *ending});
    }
    // Nothing but what the count says.
    if (store.size() != 1 + 2 * *count)
        return damaged(QStringLiteral("Count"));
    return record;
}

namespace {

Result saveRecord(const QString &folder, const QList<Reconciliation> &reconciliations)
{
    PageStore store;
    store.writeProperty(QStringLiteral("Count"), QString::number(reconciliations.size()));
    for (qsizetype n = 0; n < reconciliations.size(); ++n) {
        const QString at = QStringLiteral("Statement") + QString::number(n + 1);
        store.writeProperty(at + QStringLiteral("Date"), reconciliations[n].statementDate.toString(Qt::ISODate));
        store.writeProperty(at + QStringLiteral("Ending"), reconciliations[n].ending.toString());
    }
    Result saved = PageFile::saveRecord(recordPath(folder), store);
    if (saved)
        BookChanges::instance().announce(folder);
    return saved;
}

} // namespace

Change changeOf(const Page &page, const LineMarks &marks)
{
    Change change{page.path, page.texts, marks, std::nullopt};
    if (!page.onScreen)
        change.read = Change::Read{page.texts, page.marks};
    return change;
}

// ------------------------------------------------------------------ Writing

Writing::Writing(const QString &folder)
    : m_folder(folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
    if (m_folder.isEmpty()) {
        m_held = Result::failure(QCoreApplication::translate(
            "Book", "The page on screen has no file, so it belongs to no book. Save it first (File, Save As)."));
        return;
    }
    m_lock = std::make_unique<FolderLock>(m_folder);
    m_held = m_lock->result();
}

Writing::~Writing() = default;

Result Writing::unchanged(const QList<Change> &changes, const std::optional<QList<Reconciliation>> &record) const
{
    for (const Change &change : changes) {
        if (!change.read)
            continue;
        const RegisterFile::Loaded now = RegisterFile::load(change.path);
        if (!now.result || now.texts != change.read->texts || now.marks != change.read->marks)
            return Result::failure(changedSinceRead(change.path));
    }
    if (record) {
        const Record now = readRecord(m_folder);
        if (!now.result)
            return now.result;
        if (now.reconciliations != *record)
            return Result::failure(changedSinceRead(recordPath(m_folder)));
    }
    return Result::success();
}

Written Writing::writePages(const QList<Change> &changes)
{
    Written out;
    if (!m_held) {
        out.result = m_held;
        return out;
    }
    if (changes.isEmpty()) {
        out.result = Result::success();
        return out;
    }
    if (Result same = unchanged(changes); !same) {
        out.result = same;
        out.bookChanged = true;
        return out;
    }
    QList<RegisterFile::Page> pages;
    pages.reserve(changes.size());
    for (const Change &change : changes)
        pages.append({change.path, change.texts, change.marks});
    RegisterFile::SavedAll saved = RegisterFile::saveAll(pages);
    out.result = std::move(saved.result);
    out.changed = std::move(saved.changed);
    out.versions = std::move(saved.versions);
    return out;
}

Written Writing::writeRecord(const QList<Reconciliation> &before, const QList<Reconciliation> &after)
{
    Written out;
    if (!m_held) {
        out.result = m_held;
        return out;
    }
    const Record now = readRecord(m_folder);
    if (!now.result) {
        out.result = now.result; // refused: never written over
        return out;
    }
    if (now.reconciliations != before) {
        out.result = Result::failure(changedSinceRead(recordPath(m_folder)));
        out.bookChanged = true;
        return out;
    }
    out.result = saveRecord(m_folder, after);
    if (out.result)
        out.changed << recordPath(m_folder);
    return out;
}

Written writePages(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return {Result::success(), false, {}, Result::success()};
    Writing writing(QFileInfo(changes.first().path).absolutePath());
    return writing.writePages(changes);
}

Result writeRecord(const QString &folder, const QList<Reconciliation> &reconciliations)
{
    Writing writing(folder);
    if (!writing.held())
        return writing.held();
    const Record now = readRecord(folder);
    if (!now.result)
        return now.result;
    return saveRecord(folder, reconciliations);
}

// ------------------------------------------------------------------ Listing

namespace {

QStringList pageFileNames(const QDir &dir)
{
    return dir.entryList({QStringLiteral("*.cbk")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

Listing list(const QString &folder)
{
    Listing listing;
    const QDir dir(folder);
    const QStringList names = pageFileNames(dir);
    for (const QString &name : names) {
        const SyncNames::Name read = SyncNames::read(name, names);
        if (read.kind == SyncNames::Kind::Plain) {
            listing.pages << dir.absoluteFilePath(name);
            continue;
        }
        if (read.kind != SyncNames::Kind::ConflictCopy)
            continue;
        ConflictCopy copy;
        copy.path = dir.absoluteFilePath(name);
        // The page as the folder has it, whatever the capitals.
        QString page = read.original;
        for (const QString &other : names) {
            if (other.compare(read.original, Qt::CaseInsensitive) == 0) {
                page = other;
                break;
            }
        }
        copy.pagePath = dir.absoluteFilePath(page);
        copy.name = read;
        if (read.date.isValid()) {
            copy.when = QDateTime(read.date, read.time.isValid() ? read.time : QTime(0, 0));
            copy.timeKnown = read.time.isValid();
        } else {
            copy.when = QFileInfo(copy.path).lastModified();
            copy.timeKnown = true;
        }
        listing.conflicts << copy;
    }
    std::stable_sort(listing.conflicts.begin(), listing.conflicts.end(),
                     [](const ConflictCopy &a, const ConflictCopy &b) { return a.when < b.when; });
    return listing;
}

bool isPageName(const QString &path)
{
    const QFileInfo file(path);
    return SyncNames::read(file.fileName(), pageFileNames(file.absoluteDir())).kind == SyncNames::Kind::Plain;
}

// --------------------------------------------------------------------- Read

Contents read(const QString &folder, const std::optional<OnScreen> &onScreen, const QLocale &locale, const QDate &today,
              PageCache *cache)
{
    Contents book;
    // A page with no file belongs to no book.
    if (folder.isEmpty())
        return book;
    book.folder = QDir(folder).absolutePath();
    Record record = readRecord(folder);
    if (record.result) {
        book.reconciliations = std::move(record.reconciliations);
    } else {
        book.record = record.result;
        book.unreadable << record.result.error;
    }

    const bool screenHasFile = onScreen && !onScreen->path.isEmpty();
    const QString screenPath = screenHasFile ? QFileInfo(onScreen->path).absoluteFilePath() : QString();
    const QFileInfo screenFile(screenPath);
    // A conflict copy on screen is no page of the book either.
    bool screenListed = screenHasFile && !isPageName(screenPath);
    // Each page's lines, typed (from the cache where it has them).
    std::vector<std::optional<PageLines>> typedFromCache;
    Listing listing = list(folder);
    book.conflicts = std::move(listing.conflicts);
    for (const QString &path : std::as_const(listing.pages)) {
        if (screenHasFile && (path == screenPath || QFileInfo(path) == screenFile)) {
            Page page;
            page.path = screenPath;
            page.texts = onScreen->texts;
            page.marks = onScreen->marks;
            page.onScreen = true;
            book.pages.append(std::move(page));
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
    if (screenHasFile && !screenListed && screenFile.absolutePath() == book.folder) {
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
    for (int p : order) {
        pages.append(std::move(book.pages[p]));
        rankOfPage.push_back(nameRank[std::size_t(p)]);
    }
    std::vector<PageLines> typedInOrder;
    typedInOrder.reserve(order.size());
    for (int p : order)
        typedInOrder.push_back(std::move(typed[std::size_t(p)]));
    book.pages = std::move(pages);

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
            // A refused record says nothing: the page's mark stands.
            if (l.mark.state == LineMark::State::Reconciled && !recorded && book.record) {
                l.mark.state = LineMark::State::Cleared;
                l.mark.statement = QDate();
            }
            if (l.date.isValid())
                carried = l.date;
            if (l.isTransaction())
                byDate.push_back(
                    {l.date.isValid() ? l.date : carried, rankOfPage[std::size_t(p)], l.line, int(book.lines.size())});
            book.lines.append(std::move(l));
        }
    }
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

} // namespace Book
