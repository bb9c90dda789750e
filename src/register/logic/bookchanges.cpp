#include "register/logic/bookchanges.h"

#include <QDir>
#include <QFileInfo>

BookChanges &BookChanges::instance()
{
    static BookChanges changes;
    return changes;
}

void BookChanges::announce(const QString &folder)
{
    Q_EMIT bookChanged(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

bool BookChanges::sameFolder(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath())
        || QFileInfo(a) == QFileInfo(b);
}
