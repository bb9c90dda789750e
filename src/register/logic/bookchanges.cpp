/*
 * Keeps one program-wide QObject that broadcasts a book folder's normalised path whenever the book
 * is written, plus a helper that tells whether two paths name the same folder.
 */
#include "register/logic/bookchanges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

BookChanges &BookChanges::instance()
{
    // Built once on first call and moved to the application's thread, whichever thread calls
    // first; with no application yet it stays with the calling thread.
    static BookChanges *const changes = [] {
        auto *made = new BookChanges; // never destroyed: it outlives every window and writer
        // The program's thread, whichever thread wrote first.
        if (QCoreApplication *application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *changes;
}

void BookChanges::announce(const QString &folder)
{
    // Absolute and cleaned, so listeners can compare it directly.
    Q_EMIT bookChanged(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

bool BookChanges::sameFolder(const QString &a, const QString &b)
{
    // An empty path names no folder, not the current one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The QFileInfo comparison also matches spellings of one folder that the cleaned strings miss.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath())
        || QFileInfo(a) == QFileInfo(b);
}
