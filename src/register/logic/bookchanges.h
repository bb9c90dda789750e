#pragma once

#include <QObject>
#include <QString>

// Tells the windows that read a book when it was written: every write of a
// book's pages or of its record of reconciliations (a save of the register,
// a finished reconciliation, an accepted statement) announces its folder,
// from whichever thread wrote. A window that shows the book reads it again.
class BookChanges : public QObject
{
    Q_OBJECT
public:
    // The program's one.
    static BookChanges &instance();

    // The book of `folder` was written (called by the writes).
    void announce(const QString &folder);

    // Whether two paths name the same book folder.
    static bool sameFolder(const QString &a, const QString &b);

Q_SIGNALS:
    // The folder as absolute, clean path.
    void bookChanged(const QString &folder);

private:
    BookChanges() = default;
};
