/*
 * Finds plugin files by searching a list of folders, then loads each plugin once and keeps it for
 * the rest of the run. folders() builds the search order: first the environment list, then the
 * program's folder, then the private folder derived from it. find() returns the first folder that
 * holds a regular file of that name. load() combines the two under one process-wide mutex and
 * records each success in a shared table. A failed load is not recorded, so the next call searches
 * and loads again.
 */
#include "platform/logic/plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPluginLoader>

namespace Plugins {

namespace {

// Held across the whole lookup and load, so two threads never load the same plugin at once and the
// shared table is never changed concurrently.
QMutex &loadLock()
{
    static QMutex lock;
    return lock;
}

// Every plugin loaded so far, by name.
QHash<QString, Loaded> &loadedPlugins()
{
    static QHash<QString, Loaded> loaded;
    return loaded;
}

} // namespace

QStringList folders()
{
    QStringList found;
    const QString fromEnvironment = qEnvironmentVariable("VANTREL_PLUGIN_PATH");
    // Empty entries are skipped and each folder is normalised: "a::b/" gives "a" and "b".
    for (const QString &folder : fromEnvironment.split(u':', Qt::SkipEmptyParts))
        found.append(QDir::cleanPath(folder));
    QString programFolder = QCoreApplication::applicationDirPath();
    if (programFolder.isEmpty()) {
        // No application object (a fuzzer, a tool): the running executable.
        programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }
    if (!programFolder.isEmpty()) {
        found.append(programFolder);
        found.append(QDir::cleanPath(programFolder + u'/' + QStringLiteral(VANTREL_PRIVATE_FOLDER_FROM_PROGRAM)));
    }
    // Keeps the first occurrence of each folder, so search order is preserved when the environment
    // also names the program's folder.
    found.removeDuplicates();
    return found;
}

QString find(const QString &name)
{
    for (const QString &folder : folders()) {
        // isFile() follows symbolic links, so a link to a regular file is accepted.
        const QFileInfo candidate(folder + u'/' + name);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

QString fileName(const QString &name)
{
    return name + QStringLiteral(".so");
}

QString wrongKind(const QString &path)
{
    return QCoreApplication::translate("Plugins",
                                       "The plugin \"%1\" is not the one this version of Vantrel needs. "
                                       "Reinstalling Vantrel puts the right one in place.")
        .arg(QDir::toNativeSeparators(path));
}

Loaded load(const QString &name)
{
    const QMutexLocker locked(&loadLock());
    if (const auto known = loadedPlugins().constFind(name); known != loadedPlugins().constEnd())
        return *known;
    Loaded loaded;
    const QString file = fileName(name);
    loaded.path = find(file);
    if (loaded.path.isEmpty()) {
        QStringList looked;
        for (const QString &folder : folders())
            looked.append(QDir::toNativeSeparators(folder));
        loaded.result = Result::failure(QCoreApplication::translate("Plugins",
                                                                    "The plugin \"%1\" was not found; Vantrel "
                                                                    "looked for it in %2. Reinstalling Vantrel "
                                                                    "puts it back.")
                                            .arg(file, looked.join(QStringLiteral(", "))));
        return loaded;
    }
    // Never unloaded: the interface handed out stays valid for the whole run.
    QPluginLoader loader(loaded.path);
    loaded.instance = loader.instance();
    if (!loaded.instance) {
        loaded.result = Result::failure(
            QCoreApplication::translate("Plugins", "The plugin \"%1\" could not be loaded: %2")
                .arg(QDir::toNativeSeparators(loaded.path), loader.errorString()));
        return loaded;
    }
    loaded.result = Result::success();
    // Only successes are cached; after a failure the next call tries again.
    loadedPlugins().insert(name, loaded);
    return loaded;
}

} // namespace Plugins
