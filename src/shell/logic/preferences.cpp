/*
 * Keeps true/false flags as one JSON object in a file of their own. Each flag() call reads the
 * file afresh, and setFlag() reads the object, sets one key and writes the whole object back.
 */
#include "shell/logic/preferences.h"

#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace Preferences {

namespace {

constexpr qint64 MostBytes = 64 * 1024;

// The flags the file holds; none when it is missing or not understood.
QJsonObject read()
{
    const QString path = file();
    if (!QFileInfo::exists(path))
        return {};
    QByteArray contents;
    // A file over MostBytes or not a regular file gives no flags, just like a missing one.
    if (!RegularFile::read(path, MostBytes, contents))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(contents);
    // Malformed JSON, or a top-level array, also gives an empty object, so setFlag() then drops
    // whatever the file held.
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

QString file()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vantrel/Preferences.json");
}

bool flag(const QString &key, bool fallback)
{
    const QJsonValue value = read().value(key);
    return value.isBool() ? value.toBool() : fallback;
}

Result setFlag(const QString &key, bool value)
{
    QJsonObject flags = read();
    flags.insert(key, value);
    const QString path = file();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result::failure(
            QCoreApplication::translate("Preferences", "The folder of \"%1\" could not be made.").arg(path));
    return SafeFile::write(path, QJsonDocument(flags).toJson());
}

} // namespace Preferences
