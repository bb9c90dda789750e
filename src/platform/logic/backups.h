#pragma once

#include "platform/logic/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Earlier versions of the files a save replaces. Before a register page or a
// calibration file is replaced, the file as it is on disk is copied into one
// folder, Vantrel/backups in the user's data folder
// (~/.local/share/Vantrel/backups), named
// "<file name>.<yyyy-MM-dd_HH-mm-ss>.<n>.bak": the local time of the save
// for the reader, and a number that grows with every copy, which alone
// orders them (the clock may be set back, or many saves fall in one second).
// The folder's "versions.json" records the full path of the page each copy
// was made from, so pages of the same name in different folders are kept
// apart. The newest KeptPerPage copies of each page are kept; older ones are
// removed, never the one just made, and only those known to be the page's:
// a numbered copy the record does not name for it (the record was lost, or
// names another page) is never removed for it. A record that cannot be read
// whole (cut short, damaged, a symbolic link) is refused: it is not used,
// not written over, and nothing is removed until it is put right. The
// folder and the copies are the user's alone (0700, 0600); a folder that is
// a symbolic link or another user's is neither written to nor read from.
//
// Copies made before the number and the record existed,
// "<file name>.<yyyy-MM-dd_HH-mm-ss>[_<n>].bak", are listed too, as older
// than any numbered copy, and count for every page of their file name.
//
// Card data is never copied: not a file named *.ccf, not a card-safe page
// whatever its name, not an encrypted file. They hold card numbers in plain
// text until they are encrypted, and a copy would outlive the encryption.
namespace Backups {

inline constexpr int KeptPerPage = 20;

// The folder of the copies (it may not exist yet).
QString folder();
// Makes the folder, and every missing folder above it, for the user alone.
// Fails for a folder that is a symbolic link or not the user's own.
Result makeFolder();
// Whether the folder is there and passes the checks makeFolder() makes
// before anything is written to it: only then is anything in it read.
bool isOwnFolder();

struct Version {
    QString copyPath; // the copy, a full path
    // The page it was made from, a full path; empty when that is not known
    // (a copy made before the pages were recorded).
    QString pagePath;
    QString pageName; // the page's file name
    QDateTime made;   // when the copy was made (the save's local time)
    qint64 size = 0;  // of the copy, in bytes
};

// Every version in the folder, newest first; none when the folder is not
// the user's own (isOwnFolder()).
QList<Version> list();
// The versions of the page at this path, newest first: the copies made from
// it, and the copies of its file name whose page is not known.
QList<Version> versions(const QString &pagePath);

struct Saved {
    Result result; // the save itself
    Result backup; // the copy of the earlier version; a success also when there was none
    // The record of the copy made: a failure when the copy was kept but the
    // record (versions.json) was refused or could not be written, so that no
    // older copy was removed; a success otherwise.
    Result record = Result::success();
};

// Replaces the file at `path` through `save`, keeping its earlier version
// first. Only a regular file (or what a symbolic link points at) is copied;
// there is nothing to copy when there is no file yet, and card data is never
// copied. A copy that fails does not stop the save: the reason is in
// `backup`. When the save fails, the file is as it was and its copy is
// removed again; when it succeeds, the page's copies beyond the newest
// KeptPerPage are removed (see above; `record` says when that could not be).
Saved replace(const QString &path, const std::function<Result()> &save,
              const QDateTime &when = QDateTime::currentDateTime());

} // namespace Backups
