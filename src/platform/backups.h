#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Earlier versions of the files a save replaces. Before a register page or a
// calibration file is replaced, the file as it is on disk is copied into one
// folder, Vantrel/backups in the user's data folder
// (~/.local/share/Vantrel/backups), named
// "<file name>.<yyyy-MM-dd_HH-mm-ss>.bak" after the local time of the save.
// A second copy of the same file name within the same second is named
// "<file name>.<yyyy-MM-dd_HH-mm-ss>_2.bak" (then _3, ...), so no copy is
// ever written over another. The newest KeptPerName copies of each file name
// are kept; older ones are removed. The folder and the copies are the
// user's alone (0700, 0600).
//
// Card-safe files are never copied: they hold card numbers in plain text
// until they are encrypted, and a copy would outlive the encryption.
namespace Backups {

inline constexpr int KeptPerName = 20;

// The folder of the copies (it may not exist yet).
QString folder();
// Makes the folder, and every missing folder above it, for the user alone.
Result makeFolder();

// The copies of this file name in the folder, oldest first, as full paths.
QStringList versions(const QString &fileName);

struct Saved {
    Result result; // the save itself
    Result backup; // the copy of the earlier version; a success also when there was none
};

// Replaces the file at `path` through `save`, keeping its earlier version
// first. Only a regular file (or what a symbolic link points at) is copied;
// there is nothing to copy when there is no file yet. A copy that fails does
// not stop the save: the reason is in `backup`. When the save fails, the
// file is as it was and its copy is removed again; when it succeeds, the
// copies of its name beyond the newest KeptPerName are removed.
Saved replace(const QString &path, const std::function<Result()> &save,
              const QDateTime &when = QDateTime::currentDateTime());

} // namespace Backups
