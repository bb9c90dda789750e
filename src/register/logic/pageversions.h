#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// What File, "Open an Earlier Version..." offers: the kept earlier versions
// of register pages and the copies of unsaved changes, newest first, with
// what a user needs to tell them apart.
struct PageVersion {
    QString path;         // the copy itself
    QString pagePath;     // the page it is a version of; empty when not known
    QString pageName;     // that page's file name
    QDateTime made;       // when the copy was made (or last written)
    qint64 size = 0;      // bytes
    QString lastBalance;  // the page's last balance (Recovery::lastBalance)
    bool unsaved = false; // a copy of unsaved changes, not a saved version
};

namespace PageVersions {

// Every version and copy of unsaved changes that reads as a register page,
// newest first; `except` (a copy this run keeps for the page on screen) is
// left out.
QList<PageVersion> list(const QString &except = QString());

// "13 December 2026 23:29": a version's time as the program says it.
QString timeInWords(const QDateTime &when);

} // namespace PageVersions
