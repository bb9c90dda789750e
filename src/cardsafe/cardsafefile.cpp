/*
 * Converts the card grid's texts to and from a page of named properties and stores that page
 * through PageFile; it also holds a rule for Text10 on a key press. save builds the page and
 * writes it. load reads the page and returns texts only if every cell's property is present.
 */
#include "cardsafe/cardsafefile.h"

#include "platform/number.h"

namespace CardSafeFile {

QString key(int cell)
{
    // Cell 3 is stored under the key "Name3".
    return QStringLiteral("Name") + QString::number(cell);
}

PageStore toPage(const Texts &texts)
{
    PageStore page;
    // Cells run from 1 to CardGrid::CellCount, the same numbering that fromPage reads back.
    for (int n = 1; n <= CardGrid::CellCount; ++n)
        page.WriteProperty(key(n), texts[n]);
    return page;
}

std::optional<Texts> fromPage(const PageStore &page)
{
    Texts texts;
    for (int n = 1; n <= CardGrid::CellCount; ++n) {
        std::optional<QString> value = page.ReadProperty(key(n));
        // One missing property rejects the whole page, so load never returns a partly filled grid.
        if (!value)
            return std::nullopt;
        texts[n] = std::move(*value);
    }
    return texts;
}

Result save(const QString &path, const Texts &texts)
{
    return PageFile::save(path, toPage(texts), NewFilePermissions);
}

Loaded load(const QString &path)
{
    Loaded loaded;
    PageStore page;
    loaded.result = PageFile::load(path, page);
    // A failed read passes PageFile's own result through unchanged; a readable page that lacks a
    // key is reported separately as not a card-safe file.
    if (!loaded.result)
        return loaded;
    std::optional<Texts> texts = fromPage(page);
    if (!texts) {
        loaded.result = Result{false, QStringLiteral("The file is not a card-safe file.")};
        return loaded;
    }
    loaded.texts = std::move(*texts);
    return loaded;
}

} // namespace CardSafeFile

namespace CardSafeRules {

std::optional<QString> text10OnKeyDown(const QString &text9, const QString &text1,
                                       const QString &text7)
{
    // Only a text9 of exactly "+" gives a sum of Text1 and Text7; any other text gives no result.
    if (text9 != u"+")
        return std::nullopt;
    return Number::text(Number::num(text1) + Number::num(text7));
}

} // namespace CardSafeRules
