#pragma once

#include "platform/logic/backups.h"
#include "platform/logic/pagestore.h"
#include "register/logic/linemap.h"
#include "register/logic/linemark.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// A register page file: one keyed page holding the keys "Name1" ...
// "Name225", each with the whole text of its cell, empty texts included.
//
// A line's mark is kept beside them, only where the line has one:
// "Line<L>State" ("cleared" or "reconciled"), "Line<L>Statement" (the
// statement date, yyyy-MM-dd) and "Line<L>BankId". A page without marks is
// therefore written exactly as before they existed, and a reader that knows
// only the cell keys reads every page.
namespace RegisterFile {

// The texts of cells 1 ... 225 (index 0 is not used).
using Texts = std::array<QString, LineMap::CellCount + 1>;

// The page as a keyed page, and back; false when a cell key is missing.
PageStore toStore(const Texts &texts, const LineMarks &marks);
bool fromStore(const PageStore &store, Texts &texts, LineMarks &marks);

// Writes the page to the file atomically (see PageFile::save), keeping the
// page it replaces as an earlier version first (see Backups::replace). The
// page's folder is held meanwhile (FolderLock), and its book is told
// (BookChanges).
Backups::Saved save(const QString &path, const Texts &texts, const LineMarks &marks = {});

// Several pages written as one save, all or none, each as save() writes
// one: within the page file's size, an earlier version kept of each page it
// replaces, owner, mode and links as for any save. Every page is written in
// full beside its file first; only when all are complete are they put in
// place (SafeFile::commitAll), and when one cannot be, those put in place
// before are put back.
struct Page {
    QString path;
    Texts texts;
    LineMarks marks;
};
struct SavedAll {
    Result result;
    // The pages that hold what was written: all of them on success; on
    // failure those that could not be put back as they were (by path, as
    // given), none when every page is as it was.
    QStringList changed;
    // The earlier versions: a success, or why one was not kept or its
    // record could not be used (the pages are written all the same).
    Result versions = Result::success();
};
SavedAll saveAll(const QList<Page> &pages);

struct Loaded {
    Result result;
    Texts texts;     // filled only when result.ok
    LineMarks marks; // likewise
};
// Reads a register page file; fails for anything that is not a page holding
// all 225 keys. A mark that cannot be read counts as no mark.
Loaded load(const QString &path);

} // namespace RegisterFile
