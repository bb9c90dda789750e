/*
 * Converts a register page between its cell texts with line marks and a keyed PageStore, and reads
 * and writes page files. toStore and fromStore are the two directions of that mapping; save and
 * load wrap them around PageFile, and saveAll writes several pages as one all-or-none step. Both
 * save paths hold a FolderLock on every folder involved for the whole write, keep earlier versions
 * through Backups, and tell BookChanges about a folder only when a page was actually replaced.
 */
#include "register/logic/registerfile.h"

#include "platform/logic/folderlock.h"
#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"
#include "register/logic/bookchanges.h"

#include <QFileInfo>

#include <memory>
#include <vector>

namespace RegisterFile {

namespace {

QString lineKey(int line, const char *what)
{
    return QStringLiteral("Line") + QString::number(line) + QLatin1String(what);
}

// The only two state words written; any other stored value, or none, reads back as no state.
const QString Cleared = QStringLiteral("cleared");
const QString Reconciled = QStringLiteral("reconciled");

} // namespace

// Only marks that differ from the default are added, so a page with no marks holds exactly the
// keys of PageStore::ofCells.
PageStore toStore(const Texts &texts, const LineMarks &marks)
{
    PageStore page = PageStore::ofCells(texts);
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        const LineMark &mark = marks[line];
        if (mark.state != LineMark::State::None)
            page.writeProperty(lineKey(line, "State"), mark.state == LineMark::State::Cleared ? Cleared : Reconciled);
        if (mark.statement.isValid())
            page.writeProperty(lineKey(line, "Statement"), mark.statement.toString(Qt::ISODate));
        if (!mark.bankId.isEmpty())
            page.writeProperty(lineKey(line, "BankId"), mark.bankId);
    }
    return page;
}

bool fromStore(const PageStore &store, Texts &texts, LineMarks &marks)
{
    // Only a missing cell key fails; the marks below are made consistent line by line and never
    // fail the read.
    if (!store.readCells(texts))
        return false;
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        LineMark mark;
        const QString state = store.readProperty(lineKey(line, "State")).value_or(QString());
        if (state == Cleared)
            mark.state = LineMark::State::Cleared;
        else if (state == Reconciled)
            mark.state = LineMark::State::Reconciled;
        // A missing or malformed date gives an invalid QDate here, which the rule below then
        // treats as no statement.
        mark.statement = QDate::fromString(store.readProperty(lineKey(line, "Statement")).value_or(QString()),
                                           Qt::ISODate);
        // A reconciled line belongs to a statement; without one it is
        // only known to be cleared.
        if (mark.state == LineMark::State::Reconciled && !mark.statement.isValid())
            mark.state = LineMark::State::Cleared;
        // Only a reconciled line keeps a statement date, so a cleared line with a stored date
        // loses it.
        if (mark.state != LineMark::State::Reconciled)
            mark.statement = QDate();
        mark.bankId = store.readProperty(lineKey(line, "BankId")).value_or(QString());
        marks[line] = mark;
    }
    return true;
}

Backups::Saved save(const QString &path, const Texts &texts, const LineMarks &marks)
{
    const PageStore page = toStore(texts, marks);
    const QString folder = QFileInfo(path).absolutePath();
    // The lock is held until return, covering both the earlier version and the write.
    const FolderLock lock(folder);
    if (!lock.result())
        return {lock.result(), Result::success(), Result::success()};
    Backups::Saved saved = Backups::replace(path, [&] { return PageFile::save(path, page); });
    // Listeners are told only after the page was actually replaced.
    if (saved.result)
        BookChanges::instance().announce(folder);
    return saved;
}

SavedAll saveAll(const QList<Page> &pages)
{
    SavedAll out;
    if (pages.isEmpty()) {
        out.result = Result::success();
        return out;
    }
    // Each folder held, in one order whatever the pages' order.
    QStringList folders;
    for (const Page &page : pages) {
        const QString folder = QFileInfo(page.path).absolutePath();
        // A folder shared by several pages is held once.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    folders.sort();
    std::vector<std::unique_ptr<FolderLock>> locks;
    for (const QString &folder : std::as_const(folders)) {
        locks.push_back(std::make_unique<FolderLock>(folder));
        // Returning here releases the locks already taken as `locks` is destroyed.
        if (!locks.back()->result()) {
            out.result = locks.back()->result();
            return out;
        }
    }
    // What could not be opened again is never written, nor anything else.
    QList<QByteArray> contents;
    // Every page is serialised and size-checked before any writer opens, so one oversized page
    // stops the save with no file touched.
    for (const Page &page : pages) {
        contents.append(toStore(page.texts, page.marks).contents());
        if (Result fits = PageFile::checkSize(page.path, contents.last()); !fits) {
            out.result = fits;
            return out;
        }
    }
    std::vector<std::unique_ptr<SafeFile::Writer>> writers;
    std::vector<SafeFile::Writer *> order;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        auto writer = std::make_unique<SafeFile::Writer>();
        if (Result opened = writer->open(pages[i].path); !opened) {
            out.result = opened; // the writers made so far go, and their files stay as they were
            return out;
        }
        if (!writer->write(contents[i].constData(), contents[i].size())) {
            out.result = writer->commit(); // refuses, and says why
            return out;
        }
        // `order` keeps the writers in page order, so each index in committed.changed maps back to
        // pages[i]; `writers` owns them until return.
        order.push_back(writer.get());
        writers.push_back(std::move(writer));
    }
    // The earlier versions, taken when nothing can change the pages any more
    // but the renames.
    QList<Backups::Kept> kept;
    // A version that cannot be kept never stops the save; only the first such failure is reported
    // in out.versions.
    for (const Page &page : pages) {
        kept.append(Backups::keepEarlier(page.path));
        if (!kept.last().result && out.versions)
            out.versions = kept.last().result;
    }
    const SafeFile::Committed committed = SafeFile::commitAll(order);
    out.result = committed.result;
    // Tells Backups::settle which kept versions belong to pages that were really replaced.
    QList<bool> replaced(pages.size(), false);
    for (int i : committed.changed) {
        out.changed.append(pages[i].path);
        replaced[i] = true;
    }
    if (const Result record = Backups::settle(kept, replaced); !record && out.versions)
        out.versions = record;
    if (!out.changed.isEmpty()) {
        // Every held folder is announced, not only those of the changed pages.
        for (const QString &folder : std::as_const(folders))
            BookChanges::instance().announce(folder);
    }
    return out;
}

Loaded load(const QString &path)
{
    Loaded loaded;
    PageStore page;
    loaded.result = PageFile::load(path, page);
    // A file PageFile::load accepts but that lacks a cell key fails here, naming the path.
    if (loaded.result && !fromStore(page, loaded.texts, loaded.marks))
        loaded.result = Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is not a register page.")));
    return loaded;
}

} // namespace RegisterFile
