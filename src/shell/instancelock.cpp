#include "shell/instancelock.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

InstanceLock::InstanceLock(const QString &fileName)
    : m_fileName(fileName)
    , m_lock(fileName)
{
    // Stale means only "its process is gone", never "old": the program may
    // run for weeks.
    m_lock.setStaleLockTime(0);
}

QString InstanceLock::defaultFileName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("vantrel.lock"));
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("vantrel-%1.lock").arg(static_cast<qulonglong>(::getuid())));
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_lock.isLocked())
        return Result::Acquired;
    // A lock whose process no longer runs is removed and taken here.
    if (m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldByAnotherCopy
                                                        : Result::Unavailable;
}
