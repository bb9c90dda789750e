/*
 * Saves and loads the card safe's cell texts as one keyed page through PageStore and PageFile, and
 * applies the sum rule of the sum key cell.
 */
#include "cardsafe/logic/cardsafefile.h"

#include "platform/logic/number.h"
#include "platform/logic/regularfile.h"

namespace CardSafeFile {

Result save(const QString &path, const Texts &texts)
{
    return PageFile::save(path, PageStore::ofCells(texts), NewFilePermissions);
}

Loaded load(const QString &path)
{
    Loaded loaded;
    PageStore page;
    loaded.result = PageFile::load(path, page);
    // A file that loads as a page but lacks the cells becomes a failure, although PageFile::load
    // succeeded.
    if (loaded.result && !page.readCells(loaded.texts))
        loaded.result = Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is not a card-safe file.")));
    return loaded;
}

} // namespace CardSafeFile

namespace CardSafeRules {

std::optional<QString> sumOnKeyDown(const QString &sumKey, const QString &firstAddend, const QString &secondAddend)
{
    // Only exactly "+" applies the rule.
    if (sumKey != u"+")
        return std::nullopt;
    return Number::text(Number::num(firstAddend) + Number::num(secondAddend));
}

} // namespace CardSafeRules
