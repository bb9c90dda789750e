#pragma once

#include <QString>
#include <QStringList>

// One running copy of the program per user: a lock file in a folder only
// the user may write to, locked (flock) for as long as the program runs.
// Only that lock counts: the system drops it when its process ends, however
// it ends, so a lock file left by a copy that crashed or was killed, an
// empty or unreadable one, or anything else in its place (a named pipe, a
// link, an empty folder) is taken over at once.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &fileName = defaultFileName());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // "vantrel.lock" in Qt's runtime folder ($XDG_RUNTIME_DIR, or the
    // private folder Qt makes in the temporary folder), else in the folder
    // "vantrel" of the user's cache folder: the first of them only the user
    // may write to. A folder other users may write to, or another user's,
    // would let them take the lock first.
    static QString defaultFileName();
    // "vantrel.lock" in the first of the folders that is the user's own and
    // writable by nobody else; a missing one is made so. Empty when none is.
    static QString fileNameIn(const QStringList &folders);

    enum class Result {
        Acquired,
        HeldByAnotherCopy, // a live copy of the program holds it
        Unavailable,       // the lock file cannot be made (no such folder, no rights)
    };
    Result acquire();
    bool isHeld() const { return m_fd >= 0; }
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
    int m_fd = -1;
};
