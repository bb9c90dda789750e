/*
 * Keeps one copy of the program running per user with a lock file. fileNameIn picks the first
 * absolute folder that is a directory owned by the effective user and not writable by group or
 * others. A missing folder is created with mode 0700. acquire opens the file as a regular file
 * without following links, takes a non-blocking exclusive flock, checks that the name still refers
 * to the locked file, and writes the pid into it. Anything else in the file's place is removed and
 * the attempt repeated, at most five times. m_fd is the held state, and m_problem explains the
 * last Unavailable.
 */
#include "shell/logic/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString LockName = QStringLiteral("vantrel.lock");

// Whatever is in the lock's place and is no lock file of ours goes: only
// the user can have put it there, as the folder is the user's alone.
bool removeInTheWay(const QByteArray &name)
{
    // Returns true once nothing is left under the name. A name that is already absent, or that
    // vanishes before unlink, counts as success. rmdir removes only an empty folder.
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return ::rmdir(name.constData()) == 0;
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

} // namespace

InstanceLock::InstanceLock(const QString &fileName)
    : m_fileName(fileName)
{ }

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0) {
        // Removed while still locked, so that no copy starting now takes a
        // file that is on its way out.
        ::unlink(QFile::encodeName(m_fileName).constData());
        ::close(m_fd);
    }
}

QString InstanceLock::defaultFileName()
{
    // If the runtime location is empty, fileNameIn skips it and tries the cache subfolder.
    return fileNameIn(
        {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
         QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vantrel")});
}

QString InstanceLock::fileNameIn(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
            continue;
        const QByteArray name = QFile::encodeName(folder);
        struct stat st = {};
        // A stat failure other than "does not exist" skips the folder. A missing folder gets its
        // parents via mkpath; the folder itself is made with mkdir at 0700 and checked again.
        if (::stat(name.constData(), &st) != 0) {
            if (errno != ENOENT)
                continue;
            QDir().mkpath(QFileInfo(folder).absolutePath());
            // If mkdir fails, even because the folder appeared meanwhile, the folder is skipped.
            if (::mkdir(name.constData(), S_IRWXU) != 0 || ::stat(name.constData(), &st) != 0)
                continue;
        }
        // Owner and write bits are both checked, so the folder is the user's own and writable by
        // nobody else.
        if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
            return QDir(folder).filePath(LockName);
    }
    return {};
}

InstanceLock::Result InstanceLock::unavailable(const QString &problem)
{
    m_problem = problem;
    return Result::Unavailable;
}

InstanceLock::Result InstanceLock::acquire()
{
    // Calling acquire again once the lock is held changes nothing.
    if (m_fd >= 0)
        return Result::Acquired;
    m_problem.clear();
    if (m_fileName.isEmpty())
        return unavailable(QStringLiteral(
            "There is no folder for its lock file that only you may write to: neither the runtime folder "
            "($XDG_RUNTIME_DIR) nor the folder \"vantrel\" in your cache folder (~/.cache) is one, and none "
            "could be made. Make one of them a folder of your own that only you may write to, then start "
            "Vantrel again."));
    const QString shown = QDir::toNativeSeparators(m_fileName);
    const auto inTheWay = [&shown] {
        return QStringLiteral("Something that is not its lock file is in the lock file's place, \"%1\", and "
                              "could not be removed (a folder with files in it, for example). Move it away, "
                              "then start Vantrel again.")
            .arg(shown);
    };
    const QByteArray name = QFile::encodeName(m_fileName);
    // Each retry follows a removal or a name that changed under us. After five, acquire gives up
    // with the "kept changing" message.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Not a regular file (a named pipe, a link, a folder): never opened.
        struct stat st = {};
        // lstat does not follow links, so a symbolic link counts as not regular and is removed. If
        // lstat fails because nothing is there, open creates the file.
        if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (!removeInTheWay(name))
                return unavailable(inTheWay());
            continue;
        }
        // O_NOFOLLOW makes open fail on a link made meanwhile. O_NONBLOCK keeps a named pipe from
        // blocking the open, O_CLOEXEC keeps the descriptor out of child processes, and a new file
        // gets mode 0600.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) {
            // ENOENT or ENOTDIR means the folder itself is gone, and removing the entry would not
            // help.
            if (errno == ENOENT || errno == ENOTDIR)
                return unavailable(QStringLiteral("The folder of its lock file \"%1\" does not exist. Make "
                                                  "the folder, then start Vantrel again.")
                                       .arg(shown));
            // A file the user may not open, or something put there meanwhile.
            if (!removeInTheWay(name))
                return unavailable(inTheWay());
            continue;
        }
        // fstat checks what was actually opened, which may differ from what lstat saw.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            if (!removeInTheWay(name))
                return unavailable(inTheWay());
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // EWOULDBLOCK means another open file holds the lock, meaning another copy is running;
            // any other error means locks do not work there.
            if (error == EWOULDBLOCK)
                return Result::HeldByAnotherCopy;
            return unavailable(QStringLiteral("Its lock file \"%1\" cannot be locked: %2. Make sure that "
                                              "its folder is on a disk that allows locks, then start Vantrel "
                                              "again.")
                                   .arg(shown, QString::fromLocal8Bit(std::strerror(error))));
        }
        // Still the file of that name? A copy ending meanwhile removes it.
        struct stat now = {};
        // If a copy that was ending unlinked the file between our open and our flock, the lock is
        // on an orphaned inode. Device and inode show it, and the next attempt makes a new file.
        if (::stat(name.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        // Who holds it, for a person looking; the lock holds all the same
        // should this fail.
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        // Truncated first so a longer old pid leaves no trailing digits.
        const bool written = ::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) == pid.size();
        Q_UNUSED(written);
        // m_fd is set only after every check has passed, so isHeld is true only for a lock on the
        // file that really bears the name.
        m_fd = fd;
        return Result::Acquired;
    }
    return unavailable(QStringLiteral("Its lock file \"%1\" kept changing while it was being taken. Start "
                                      "Vantrel again.")
                           .arg(shown));
}
