/*
 * Saves and loads register pages through PageStore and PageFile. On save, the write runs inside
 * Backups::replace so the replaced page is kept first.
 */
#include "register/registerfile.h"

#include "platform/regularfile.h"

namespace RegisterFile {

Backups::Saved save(const QString &path, const Texts &texts)
{
    const PageStore page = PageStore::ofCells(texts);
    return Backups::replace(path, [&] { return PageFile::save(path, page); });
}

Loaded load(const QString &path)
{
    Loaded loaded;
    PageStore page;
    loaded.result = PageFile::load(path, page);
    // A file that loads as a page but lacks the register cells is reported as unreadable.
    if (loaded.result && !page.readCells(loaded.texts))
        loaded.result = Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is not a register page.")));
    return loaded;
}

} // namespace RegisterFile
