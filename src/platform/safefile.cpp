/*
 * Replaces a file through a temporary sibling. Writer::open follows symbolic links, refuses
 * folders, special files, read-only targets and hard-linked files, clears stale temporaries from
 * the folder, and creates a new, randomly named temporary file that is locked and readable only by
 * the user. write() sends bytes to it through a QFile on the same descriptor and keeps the first
 * failure. commit() flushes and fsyncs, restores owner and mode, checks the target again, renames
 * the temporary over it and syncs the folder. cancel() closes the descriptor and unlinks any
 * temporary not yet renamed; the destructor and every failure in commit() run it.
 */
#include "platform/safefile.h"

#include "platform/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QString describe(const QString &path, const QString &why)
{
    // Each message from open() and commit() names the path as the user gave it, with native
    // separators.
    return QStringLiteral("\"%1\" could not be written: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

// Turns an errno value into the system's sentence, ending it with a period when it has none.
QString systemError(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

// The infix is 9 bytes and the suffix 4. These are the counts MaxNameInTemporary subtracts from
// 255, together with the leading dot and RandomLength, which leaves 235.
const QByteArray TemporaryInfix = ".vantrel-";
const QByteArray TemporarySuffix = ".tmp";
constexpr int RandomLength = 6;
// Room for the longest name a folder holds (255 bytes) with the dot in
// front, the infix, the random part and the suffix.
constexpr qsizetype MaxNameInTemporary = 255 - 1 - 9 - RandomLength - 4;
// A temporary file untouched for this long, and locked by nobody, was left
// behind. (The lock alone tells; the time covers the moment between making
// a temporary file and locking it.)
constexpr auto StaleAfter = std::chrono::seconds(60);

// Only ASCII letters and digits count, the same set temporaryName() draws from, whatever the
// locale.
bool isAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ".<name>.vantrel-XXXXXX.tmp", name not empty, X a letter or digit.
bool isTemporaryBytes(const QByteArray &name)
{
    // For ".a.vantrel-Ab12Cd.tmp" the tail is 9 + 6 + 4 = 19, so a name needs at least 21 bytes:
    // the dot, at least one name byte and the tail.
    const qsizetype tail = TemporaryInfix.size() + RandomLength + TemporarySuffix.size();
    if (name.size() < 2 + tail || !name.startsWith('.') || !name.endsWith(TemporarySuffix))
        return false;
    // The infix is looked for at a fixed distance from the end, so a user's file name that itself
    // contains ".vantrel-" does not disturb the match.
    const qsizetype infix = name.size() - tail;
    if (name.mid(infix, TemporaryInfix.size()) != TemporaryInfix)
        return false;
    for (qsizetype i = infix + TemporaryInfix.size(); i < name.size() - TemporarySuffix.size(); ++i) {
        if (!isAlphanumeric(name[i]))
            return false;
    }
    return true;
}

QByteArray temporaryName(const QByteArray &fileName)
{
    QByteArray base = fileName;
    // Longer names are cut to 235 bytes, so the whole temporary name stays within 255 bytes.
    if (base.size() > MaxNameInTemporary) {
        base.truncate(MaxNameInTemporary);
        // Not in the middle of a UTF-8 character.
        while (!base.isEmpty() && (uchar(base.back()) & 0xC0) == 0x80)
            base.chop(1);
        // After the loop the last byte is not a continuation byte. If it is a lead byte, its
        // character is incomplete, so it goes too.
        if (!base.isEmpty() && uchar(base.back()) >= 0xC0)
            base.chop(1);
    }
    // sizeof alphabet counts the terminating NUL, hence the - 1 below: 62 letters and digits to
    // draw from.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random(RandomLength, Qt::Uninitialized);
    for (char &c : random)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    // For "notes" this gives ".notes.vantrel-", six random characters, then ".tmp".
    return '.' + base + TemporaryInfix + random + TemporarySuffix;
}

// The creation mask, read without changing it (umask() would change it for
// every thread for a moment).
mode_t creationMask()
{
    QByteArray status;
    // The Umask line is read as octal, so "Umask:\t0022" gives 022. When the file or the line is
    // missing, 022 is used.
    if (RegularFile::read(QStringLiteral("/proc/self/status"), 1 << 16, status)) {
        const QList<QByteArray> lines = status.split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const struct {
        QFileDevice::Permission permission;
        mode_t bit;
    } bits[] = {{QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR},
                {QFileDevice::ExeOwner, S_IXUSR},  {QFileDevice::ReadGroup, S_IRGRP},
                {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
                {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH},
                {QFileDevice::ExeOther, S_IXOTH}};
    // Only the nine owner, group and other flags are mapped; Qt's separate user flags add no bit.
    for (const auto &b : bits) {
        if (permissions & b.permission)
            mode |= b.bit;
    }
    return mode;
}

// The file a path names once symbolic links are followed (it need not
// exist); empty when the links go round in a circle.
QByteArray followLinks(QByteArray path)
{
    // After 40 links the chain is taken as a circle, and an empty path is returned.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        // A path that does not exist, or is not a link, ends the walk as it stands, so a new file
        // is made where the last link points.
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // A link's st_size is its target's length; a size of zero falls back to a 4096-byte
        // buffer.
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return path;
        target.truncate(n);
        // A relative target is resolved from the link's own folder: link /a/b pointing to "c/d"
        // becomes /a/c/d.
        if (target.startsWith('/'))
            path = target;
        else
            path = path.left(path.lastIndexOf('/') + 1) + target;
    }
    return {};
}

// Removes the temporary files a killed copy left in the folder: regular
// files of the program's naming, the user's own, untouched for a while and
// locked by no writer.
void removeStaleTemporaries(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const auto now = std::chrono::system_clock::now();
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryBytes(name))
            continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW, a link with a temporary's name is not followed. Files of
        // another user, and anything not a regular file, are left alone.
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        // A modification time in the future also keeps the file.
        if (modified > now || now - modified < StaleAfter)
            continue;
        // O_NOFOLLOW and O_NONBLOCK keep the open from following a link or hanging on a pipe that
        // took the name since fstatat.
        const int fd = ::openat(dirFd, name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat again {};
        // The file is removed only when three checks pass: the descriptor is the inode checked
        // above, no writer holds its lock, and the name still points at that inode once it is
        // locked.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, name.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0
            && again.st_dev == st.st_dev && again.st_ino == st.st_ino)
            ::unlinkat(dirFd, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

void syncFolder(const QByteArray &folder)
{
    // Syncing the folder's descriptor makes the rename itself reach the disk.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // not every file system syncs folders; the rename stands either way
        ::close(fd);
    }
}

} // namespace

bool deniesWriting(const QString &path)
{
    const QFileInfo info(path);
    // True only for an existing path with none of the owner, group or other write bits, whoever
    // runs the program.
    return info.exists()
        && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

bool deniesReading(const QString &path)
{
    const QFileInfo info(path);
    return info.exists()
        && !(info.permissions() & (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

Writer::Writer() = default;

Writer::~Writer()
{
    // A writer dropped without commit() removes its temporary file here.
    cancel();
}

Result Writer::open(const QString &path, std::optional<QFileDevice::Permissions> newFilePermissions)
{
    // A reused writer first drops any temporary file from an earlier open.
    cancel();
    m_error.clear();
    m_path = path;
    if (path.isEmpty())
        return Result::failure(QStringLiteral("No file name was given."));
    // The path is made absolute, then its links are followed to the end, so the rename replaces
    // the file itself and not a link to it.
    const QByteArray target = followLinks(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    if (target.isEmpty())
        return Result::failure(describe(path, QStringLiteral("its symbolic links lead round in a circle.")));
    const qsizetype slash = target.lastIndexOf('/');
    // For "/file" the slash is at 0, and the folder is the root.
    const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray fileName = target.mid(slash + 1);

    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    // ENOENT is the normal case of a new file; any other stat failure stops here.
    if (!exists && errno != ENOENT) {
        const int error = errno;
        // ENOTDIR means some part of the folder path is not a folder.
        if (error == ENOTDIR || !QFileInfo(QFile::decodeName(folder)).isDir())
            return Result::failure(describe(path, QStringLiteral("its folder does not exist.")));
        return Result::failure(describe(path, systemError(error)));
    }
    if (exists && S_ISDIR(st.st_mode))
        return Result::failure(describe(path, QStringLiteral("it is a folder.")));
    if (exists && !S_ISREG(st.st_mode))
        return Result::failure(describe(
            path, QStringLiteral("it is not a regular file (a named pipe or a device, for example); only a "
                                 "regular file is replaced.")));
    if (!QFileInfo(QFile::decodeName(folder)).isDir())
        return Result::failure(describe(path, QStringLiteral("its folder does not exist.")));
    if (deniesWriting(QFile::decodeName(folder)))
        return Result::failure(describe(path, QStringLiteral("its folder is read-only.")));
    // Both the permission bits and access() must allow writing, so a read-only file stays
    // read-only even for the superuser.
    if (exists && (deniesWriting(QFile::decodeName(target)) || ::access(target.constData(), W_OK) != 0))
        return Result::failure(describe(path, QStringLiteral("the file is read-only.")));
    // With st_nlink 3 the message says "2 other hard link(s)".
    if (exists && st.st_nlink > 1)
        return Result::failure(describe(
            path, QStringLiteral("the file has %1 other hard link(s), other names of the same file, which "
                                 "would keep the old content. Remove the other links, or save under another "
                                 "name.")
                      .arg(qulonglong(st.st_nlink - 1))));

    // Leftovers are cleared on each save into the folder, before a new temporary is made, so they
    // do not pile up.
    removeStaleTemporaries(folder);

    QByteArray temporary;
    int fd = -1;
    // O_EXCL makes a name clash fail with EEXIST, which draws a new random name, up to 100 times.
    // Any other error ends the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + '/' + temporaryName(fileName);
        fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        // errno here is the one from the last failed open.
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return Result::failure(describe(path, QStringLiteral("its folder is read-only.")));
        return Result::failure(describe(path, systemError(error)));
    }
    // Held for as long as it is written: no other copy takes it for left
    // behind. (A file system without locks still gets the file.)
    ::flock(fd, LOCK_EX | LOCK_NB);

    m_fd = fd;
    m_target = QFile::decodeName(target);
    m_temporary = QFile::decodeName(temporary);
    m_existed = exists;
    // An existing file's owner, group and full mode, including set-id and sticky bits, are kept
    // for commit(). A new file gets the user's ids and either the given permissions or 0666 less
    // the creation mask: 0644 under mask 022.
    if (exists) {
        m_uid = st.st_uid;
        m_gid = st.st_gid;
        m_mode = st.st_mode & 07777;
    } else {
        m_uid = ::geteuid();
        m_gid = ::getegid();
        m_mode = newFilePermissions ? modeOf(*newFilePermissions) : (0666 & ~creationMask());
    }
    // DontCloseHandle leaves the descriptor to cancel(), which closes it after the QFile.
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        const QString why = m_file.errorString();
        cancel();
        return Result::failure(describe(path, why));
    }
    return Result::success();
}

QIODevice *Writer::device()
{
    return &m_file;
}

bool Writer::write(const char *data, qint64 size)
{
    // Once a write has failed, later writes do nothing, so commit() reports the first error.
    if (m_fd < 0 || !m_error.isEmpty())
        return false;
    qint64 done = 0;
    // QFile::write may take only part of the block, so the loop goes on until everything is
    // written or a call takes nothing.
    while (done < size) {
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0) {
            m_error = m_file.errorString();
            return false;
        }
        done += n;
    }
    return true;
}

Result Writer::commit()
{
    if (m_fd < 0)
        return Result::failure(QStringLiteral("The file was not opened."));
    const QString path = m_path;
    const auto fail = [this, &path](const QString &why) {
        cancel();
        return Result::failure(describe(path, why));
    };
    if (!m_error.isEmpty())
        return fail(m_error);
    // flush() moves QFile's buffer onto the descriptor before fsync() forces it to disk; the other
    // way round, buffered bytes would miss the sync.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    if (::fsync(m_fd) != 0)
        return fail(systemError(errno));

    // Who owns it and its mode, as far as the user may set them. Giving a
    // file away clears its set-id bits, so the mode comes last.
    if (m_existed) {
        // The superuser may set the owner. Otherwise, when the group differs, the second call
        // keeps the owner (uid -1) and tries to set the group alone.
        if (::geteuid() == 0 || m_gid != ::getegid()) {
            if (::fchown(m_fd, m_uid, m_gid) != 0)
                (void)::fchown(m_fd, uid_t(-1), m_gid);
        }
    }
    (void)::fchmod(m_fd, m_mode);

    // What took the file's place meanwhile is not replaced either.
    const QByteArray target = QFile::encodeName(m_target);
    struct stat st {};
    // If the target vanished meanwhile, the rename simply creates it.
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("it is not a regular file any more."));
        if (st.st_nlink > 1)
            return fail(QStringLiteral("the file has other hard links now."));
    }
    const QByteArray temporary = QFile::encodeName(m_temporary);
    // rename() within one folder replaces the target in one step, so a reader sees either the old
    // content or the new.
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(systemError(errno));
    m_temporary.clear(); // it is the file now
    // The target's folder, or "/" for a file in the root: for "/x" the slash is at 0, and max(1,
    // 0) keeps "/".
    syncFolder(target.left(std::max<qsizetype>(1, target.lastIndexOf('/'))));
    // With m_temporary cleared, cancel() only closes the descriptor and leaves the renamed file in
    // place.
    cancel();
    return Result::success();
}

void Writer::cancel()
{
    // The QFile is closed first because it shares m_fd without owning it.
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        if (!m_temporary.isEmpty())
            ::unlink(QFile::encodeName(m_temporary).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
}

Result write(const QString &path, const QByteArray &data,
             std::optional<QFileDevice::Permissions> newFilePermissions)
{
    Writer writer;
    if (Result opened = writer.open(path, newFilePermissions); !opened)
        return opened;
    // Its result need not be checked here: write() keeps any failure, and commit() reports it.
    writer.write(data.constData(), data.size());
    return writer.commit();
}

} // namespace SafeFile
