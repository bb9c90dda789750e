#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// The names sync tools give the copies they leave when a file was changed
// on two computers at once (a conflict), and the names of editors' backup
// files: neither is a file of its own.
//
// | Tool                          | Copy of "Page.cbk"                                      |
// |-------------------------------|---------------------------------------------------------|
// | Nextcloud, ownCloud           | Page (conflicted copy 2026-12-14 101500).cbk            |
// |                               | Page (conflicted copy jane 2026-12-14 101500).cbk       |
// |                               | Page_conflict-20261214-101500.cbk (older clients)       |
// | Dropbox                       | Page (Jane's conflicted copy 2026-12-14).cbk            |
// |                               | Page (Jane's conflicted copy 2026-12-14 (1)).cbk        |
// |                               | Page (conflicted copy 2026-12-14).cbk                   |
// | Syncthing                     | Page.sync-conflict-20261214-101500-ABCDEF7.cbk          |
// |                               | Page.sync-conflict-20261214-101500.cbk (older versions) |
// | Seafile                       | Page (SFConflict jane@example.com 2026-12-14-10-15-00).cbk |
// | OneDrive (Windows), Work Folders | Page-DESKTOP-ABC.cbk, only beside Page.cbk           |
// | OneDrive (Linux client)       | Page-laptop-safeBackup-0001.cbk                         |
// | Windows Offline Files         | Page (Jane v1).cbk, only beside Page.cbk                |
//
// The times in the names are the local time of the computer that made the
// copy. A copy of a copy is a copy of the first file.
//
// OneDrive names its copy after the computer alone, which a file's own name
// may also hold: "Page-DESKTOP-ABC.cbk" counts as a copy only beside
// "Page.cbk", and only with a computer name as Windows gives it, 3 to 15
// capitals, digits and hyphens with at least one capital ("DESKTOP-4F3HJ2K",
// "LAPTOP-ABC"): "Page-2.cbk" or "Page-March.cbk" is a file of its own.
//
// A file server makes no conflict copies: two computers saving one file on
// a share replace each other's (the register's look at its page on disk is
// what catches that). "Page - Copy.cbk" (a copy made in a file manager) and
// "Page (1).cbk" (a download or a "keep both" copy) are copies the user
// asked for, and may well be pages of their own; they count as files.
//
// Backups: "Page~.cbk", "Page.cbk~", "Page.orig.cbk", "Page.cbk.orig".
namespace SyncNames {

enum class Kind { Plain, ConflictCopy, Backup };
enum class Tool { None, Nextcloud, Dropbox, Syncthing, Seafile, OneDrive, OfflineFiles };

struct Name {
    Kind kind = Kind::Plain;
    Tool tool = Tool::None;
    // The file it is a copy of ("Page.cbk"), as the name gives it; empty
    // for a plain file and a backup.
    QString original;
    QDate date; // when the copy was made, as its name says; invalid when it does not
    QTime time; // invalid when the name gives the day alone
    QString by; // the computer, user or device the name gives; may be empty

    bool isConflictCopy() const { return kind == Kind::ConflictCopy; }
};

// What the name says of the file. `folder` lists the names in its folder,
// for the namings that count only beside their original (OneDrive's,
// Windows Offline Files'); it is compared without regard to capitals.
Name read(const QString &fileName, const QStringList &folder = {});

// The tool's name for the user: "Syncthing", "Nextcloud or ownCloud", ...
QString toolName(Tool tool);

} // namespace SyncNames
