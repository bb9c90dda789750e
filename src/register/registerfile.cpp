#include "register/registerfile.h"

namespace RegisterFile {

Result save(const QString &path, const Texts &texts)
{
    return PageFile::save(path, PageStore::ofCells(texts));
}

Loaded load(const QString &path)
{
    Loaded loaded;
    PageStore page;
    loaded.result = PageFile::load(path, page);
    if (loaded.result && !page.readCells(loaded.texts))
        loaded.result = Result::failure(QStringLiteral("The file is not a register page."));
    return loaded;
}

} // namespace RegisterFile
