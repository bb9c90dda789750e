#pragma once

#include "platform/logic/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Parts of the program that most runs never use live in Qt plugins of their
// own, loaded on first use, so that their libraries stay off the start-up
// path: the OFX statement reader (libofx and OpenSP) and the spreadsheet
// writer (libxlsxwriter). A plugin is the file "<name>.so"; the program's
// helper programs are looked for in the same folders.
//
// Each plugin provides one interface, a class of pure virtual functions
// declared in the logic library with Q_DECLARE_INTERFACE; its root object
// (Q_PLUGIN_METADATA, Q_INTERFACES) implements it. Plugins::load<Interface>
// finds the file, loads it once for the whole run and hands back the
// interface, or a failure that names the file.
namespace Plugins {

// Where plugins and helpers are looked for, in this order:
//  - the folders listed in $VANTREL_PLUGIN_PATH (separated by colons), for
//    tests and benchmarks that run from the build tree;
//  - the program's own folder: the build tree puts them beside the program;
//  - the package's private folder (<libdir>/vantrel, such as
//    /usr/lib/x86_64-linux-gnu/vantrel), found from the program's folder.
QStringList folders();

// The full path of `fileName` in the first folder that holds it as a
// regular file; empty when none does.
QString find(const QString &fileName);

// The plugin's file name: "<name>.so".
QString fileName(const QString &name);

// The plugin `name` loaded, as its root object. Loaded once for the whole
// run and kept; later calls return at once. May be called from any thread.
struct Loaded {
    QObject *instance = nullptr;
    QString path;  // the file, once found
    Result result; // on failure: which file, where it was looked for, or why it did not load
};
Loaded load(const QString &name);

// The sentence for a plugin that loaded but does not provide what it should.
QString wrongKind(const QString &path);

// The plugin `name` as the interface it provides; nullptr with the reason in
// `failed` when it is missing, does not load or is of another kind.
template <class Interface> Interface *load(const QString &name, Result &failed)
{
    const Loaded loaded = load(name);
    if (!loaded.instance) {
        failed = loaded.result;
        return nullptr;
    }
    auto *provided = qobject_cast<Interface *>(loaded.instance);
    failed = provided ? Result::success() : Result::failure(wrongKind(loaded.path));
    return provided;
}

} // namespace Plugins
