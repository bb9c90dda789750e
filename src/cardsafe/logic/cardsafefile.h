#pragma once

#include "cardsafe/logic/cardgrid.h"
#include "platform/logic/pagestore.h"

#include <QFileDevice>
#include <QString>

#include <array>
#include <optional>

// A card-safe file: one keyed page holding exactly the keys "Name1" ...
// "Name160", each with the whole text of its cell, empty texts included.
namespace CardSafeFile {

// The texts of cells 1 ... 160 (index 0 is not used).
using Texts = std::array<QString, CardGrid::CellCount + 1>;

// A card-safe file holds card numbers: a new one is readable and writable by
// its owner alone. A file that is replaced keeps its own bits.
inline constexpr QFileDevice::Permissions NewFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes the texts to the file atomically (see PageFile::save).
Result save(const QString &path, const Texts &texts);

struct Loaded {
    Result result;
    Texts texts; // filled only when result.ok
};
// Reads a card-safe file; fails for anything that is not a page holding all
// 160 keys (an encrypted card-safe file, a text file, a missing file).
Loaded load(const QString &path);

} // namespace CardSafeFile

namespace CardSafeRules {

// The cells of the sum rule: a key pressed in SumKeyCell (Text9) while it
// holds "+" writes into SumCell (Text10) the sum of the two addends (Text1
// and Text7).
inline constexpr int SumKeyCell = 9;
inline constexpr int SumCell = 10;
inline constexpr int FirstAddend = 1;
inline constexpr int SecondAddend = 7;

// The grid cells a double-click empties, besides the column titles.
inline constexpr std::array<int, 2> EmptiedByDoubleClick{SecondAddend, SumKeyCell};

// The key-down rule of the sum key cell: while it holds exactly "+" (before
// the key acts), the sum cell becomes the sum of the addends' numbers;
// nothing otherwise.
std::optional<QString> sumOnKeyDown(const QString &sumKey, const QString &firstAddend, const QString &secondAddend);

} // namespace CardSafeRules
