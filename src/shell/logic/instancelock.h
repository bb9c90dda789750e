#pragma once

#include <QString>
#include <QStringList>

// One running copy of the program per user: a lock file in a folder only
// the user may write to, locked (flock) for as long as the program runs.
// Only that lock counts: the system drops it when its process ends, however
// it ends, so a lock file left by a copy that crashed or was killed, an
// empty or unreadable one, or anything else in its place (a named pipe, a
// link, an empty folder) is taken over at once. When the lock cannot be
// taken for certain (no such folder, a folder with files in the lock's
// place, a file system without locks), the result says so, and why.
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
        Unavailable,       // it cannot be taken for certain; see problem()
    };
    Result acquire();
    bool isHeld() const { return m_fd >= 0; }
    QString fileName() const { return m_fileName; }
    // After Unavailable: why, and what the user can do, in words.
    QString problem() const { return m_problem; }

private:
    Result unavailable(const QString &problem);

    QString m_fileName;
    int m_fd = -1;
    QString m_problem;
};
