#pragma once

#include <QLockFile>
#include <QString>

// One running copy of the program per user: a lock file in the user's
// runtime folder, held for as long as the program runs. A lock left behind
// by a copy that crashed or was killed is taken over at once.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &fileName = defaultFileName());

    // In $XDG_RUNTIME_DIR, else in the temporary folder (named for the user
    // there, as other users share that folder).
    static QString defaultFileName();

    enum class Result {
        Acquired,
        HeldByAnotherCopy, // a live copy of the program holds it
        Unavailable,       // the lock file cannot be made (no such folder, no rights)
    };
    Result acquire();
    bool isHeld() const { return m_lock.isLocked(); }
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
    QLockFile m_lock;
};
