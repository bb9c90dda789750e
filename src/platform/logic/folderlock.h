#pragma once

#include "platform/logic/result.h"

#include <QString>

#include <memory>

// One writer of a folder's files at a time: held while it lives, it keeps
// every other FolderLock of the same folder waiting, in this program (any
// thread) and, through a lock on the folder itself (flock), in other
// programs that take it too. A thread may take the lock of a folder it
// already holds again: a write made of smaller writes holds it throughout.
//
// Another program may hold the folder for a moment; when it holds it longer
// than WaitSeconds, the lock fails with a message that says so, and the
// write must not go on. A folder that cannot be locked (no permission to
// read it, a file system without locks) is written under the lock of this
// program alone.
class FolderLock
{
public:
    static constexpr int WaitSeconds = 10;

    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // A success when the folder is held.
    const Result &result() const { return m_result; }

    // Whether some thread of this program holds the folder now (tests).
    static bool isHeld(const QString &folder);

    struct Entry; // a folder's lock, shared by the FolderLocks of that folder

private:
    std::shared_ptr<Entry> m_entry;
    Result m_result;
};
