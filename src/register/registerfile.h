#pragma once

#include "platform/backups.h"
#include "platform/pagestore.h"
#include "register/linemap.h"

#include <QString>

#include <array>

// A register page file: one keyed page holding exactly the keys "Name1" ...
// "Name225", each with the whole text of its cell, empty texts included.
namespace RegisterFile {

// The texts of cells 1 ... 225 (index 0 is not used).
using Texts = std::array<QString, LineMap::CellCount + 1>;

// Writes the texts to the file atomically (see PageFile::save), keeping the
// page it replaces as an earlier version first (see Backups::replace).
Backups::Saved save(const QString &path, const Texts &texts);

struct Loaded {
    Result result;
    Texts texts; // filled only when result.ok
};
// Reads a register page file; fails for anything that is not a page holding
// all 225 keys.
Loaded load(const QString &path);

} // namespace RegisterFile
