#include "register/logic/registerfile.h"

#include "platform/logic/regularfile.h"

namespace RegisterFile {

namespace {

QString lineKey(int line, const char *what)
{
    return QStringLiteral("Line") + QString::number(line) + QLatin1String(what);
}

const QString Cleared = QStringLiteral("cleared");
const QString Reconciled = QStringLiteral("reconciled");

} // namespace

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
    if (!store.readCells(texts))
        return false;
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        LineMark mark;
        const QString state = store.readProperty(lineKey(line, "State")).value_or(QString());
        if (state == Cleared)
            mark.state = LineMark::State::Cleared;
        else if (state == Reconciled)
            mark.state = LineMark::State::Reconciled;
        mark.statement = QDate::fromString(store.readProperty(lineKey(line, "Statement")).value_or(QString()),
                                           Qt::ISODate);
        // A reconciled line belongs to a statement; without one it is
        // only known to be cleared.
        if (mark.state == LineMark::State::Reconciled && !mark.statement.isValid())
            mark.state = LineMark::State::Cleared;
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
    return Backups::replace(path, [&] { return PageFile::save(path, page); });
}

Loaded load(const QString &path)
{
    Loaded loaded;
    PageStore page;
    loaded.result = PageFile::load(path, page);
    if (loaded.result && !fromStore(page, loaded.texts, loaded.marks))
        loaded.result = Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is not a register page.")));
    return loaded;
}

} // namespace RegisterFile
