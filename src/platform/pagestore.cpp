/*
 * A page is a map from property keys to texts. Contents() writes that map as an indented JSON
 * object, and setContents() reads one back, replacing the whole map only when the block is a JSON
 * object whose values are all strings. ofCells() and readCells() move cell texts to and from keys
 * "Name1", "Name2" and so on. PageFile::save passes the JSON to SafeFile::write. PageFile::load
 * checks the path, size and read permission, then reads and parses the file into a page.
 */
#include "platform/pagestore.h"

#include "platform/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// Writing a key that is already present replaces its text.
void PageStore::WriteProperty(const QString &key, const QString &value)
{
    m_values.insert(key, value);
}

// Gives nullopt only for a key never written or read; a key stored with an empty text still gives
// that empty text.
std::optional<QString> PageStore::ReadProperty(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QByteArray PageStore::Contents() const
{
    QJsonObject object;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        object.insert(it.key(), it.value());
    // QJsonObject keeps its keys sorted, so the output does not depend on the hash's iteration
    // order.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool PageStore::setContents(const QByteArray &block, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(block, &parseError);
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Text that is not JSON, and JSON whose top level is an array or a plain value, get the same
    // message.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("The file is not a page file."));
    const QJsonObject object = document.object();
    // Values are gathered aside, so a failing block leaves m_values as it was; the move happens
    // only after every entry has been checked.
    QHash<QString, QString> values;
    values.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return fail(QStringLiteral("The file is not a page file."));
        values.insert(it.key(), it.value().toString());
    }
    m_values = std::move(values);
    return true;
}

QString PageStore::cellKey(int cell)
{
    // Cell 3 gives the key "Name3".
    return QStringLiteral("Name") + QString::number(cell);
}

PageStore PageStore::ofCells(std::span<const QString> texts)
{
    PageStore page;
    // Index 0 of the span is skipped: a span of size 4 stores cells 1 to 3.
    for (std::size_t n = 1; n < texts.size(); ++n)
        page.WriteProperty(cellKey(int(n)), texts[n]);
    return page;
}

bool PageStore::readCells(std::span<QString> texts) const
{
    // Every key is checked before any text is copied, so a page missing one cell leaves all of
    // texts untouched and returns false.
    for (std::size_t n = 1; n < texts.size(); ++n) {
        if (!m_values.contains(cellKey(int(n))))
            return false;
    }
    for (std::size_t n = 1; n < texts.size(); ++n)
        texts[n] = m_values.value(cellKey(int(n)));
    return true;
}

namespace PageFile {

Result save(const QString &path, const PageStore &page,
            std::optional<QFileDevice::Permissions> newFilePermissions)
{
    const Result written = SafeFile::write(path, page.Contents(), newFilePermissions);
    return Result{written.ok, written.error};
}

Result load(const QString &path, PageStore &page)
{
    const QFileInfo info(path);
    // An empty path is refused with the same message as a missing file.
    if (path.isEmpty() || !info.exists())
        return Result::failure(QStringLiteral("The file does not exist."));
    if (info.isDir())
        return Result::failure(QStringLiteral("That is a folder, not a file."));
    if (info.size() > MaxSize)
        return Result::failure(QStringLiteral("The file is too large to be a page file."));
    QFile file(path);
    // Honours the permission bits even where the system would allow reading, and gives this
    // message instead of an open error.
    if (SafeFile::deniesReading(path))
        return Result::failure(QStringLiteral("The file may not be read."));
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(file.errorString());
    // Read no more than a page can hold, whatever the size said.
    const QByteArray block = file.read(MaxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Result::failure(file.errorString());
    // The file may have grown since the size check; reading one byte past MaxSize lets this catch
    // it.
    if (block.size() > MaxSize)
        return Result::failure(QStringLiteral("The file is too large to be a page file."));
    QString error;
    if (!page.setContents(block, &error))
        return Result::failure(error);
    return Result::success();
}

} // namespace PageFile
