#include "platform/logic/safefile.h"

#include "platform/logic/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QString describe(const QString &path, const QString &why)
{
    return QStringLiteral("\"%1\" could not be written: %2").arg(QDir::toNativeSeparators(path), why);
}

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

bool isAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ".<name>.vantrel-XXXXXX.tmp", name not empty, X a letter or digit.
bool isTemporaryBytes(const QByteArray &name)
{
    const qsizetype tail = TemporaryInfix.size() + RandomLength + TemporarySuffix.size();
    if (name.size() < 2 + tail || !name.startsWith('.') || !name.endsWith(TemporarySuffix))
        return false;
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
    if (base.size() > MaxNameInTemporary) {
        base.truncate(MaxNameInTemporary);
        // Not in the middle of a UTF-8 character.
        while (!base.isEmpty() && (uchar(base.back()) & 0xC0) == 0x80)
            base.chop(1);
        if (!base.isEmpty() && uchar(base.back()) >= 0xC0)
            base.chop(1);
    }
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random(RandomLength, Qt::Uninitialized);
    for (char &c : random)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return '.' + base + TemporaryInfix + random + TemporarySuffix;
}

// The creation mask, read without changing it (umask() would change it for
// every thread for a moment).
mode_t creationMask()
{
    QByteArray status;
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
    } bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &b : bits) {
        if (permissions & b.permission)
            mode |= b.bit;
    }
    return mode;
}

QString userName(uid_t uid)
{
    if (const passwd *user = ::getpwuid(uid))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

// Where a path leads once its symbolic links are followed, as the kernel
// follows them with fs.protected_symlinks set: a link in a sticky folder
// that everybody may write to is followed only when it belongs to the user
// or to the folder's owner. Another user's link there could point the save
// at any file the user may write (the victim's own notes, say); the kernel
// refuses it to the user's shell, and since this code follows links itself,
// it applies the rule itself, whether the system has it on or not.
struct Resolved {
    QByteArray path;      // the file named, every link followed (it need not exist)
    QByteArray finalLink; // the last link that named the file itself, if any
    // A link the rule refuses (then path is empty), its owner and its folder.
    QByteArray refusedLink;
    uid_t refusedOwner = 0;
    QByteArray sharedFolder;
    bool circle = false; // links that lead round in a circle (path is empty)
};

Resolved resolve(const QByteArray &absolute)
{
    Resolved resolved;
    // What is left to walk, the next component last.
    QList<QByteArray> rest = absolute.split('/');
    std::reverse(rest.begin(), rest.end());
    QByteArray done; // walked, no link in it; empty for "/"
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeLast();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            done.truncate(std::max<qsizetype>(0, done.lastIndexOf('/')));
            continue;
        }
        const QByteArray next = done + '/' + part;
        struct stat link = {};
        if (::lstat(next.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            done = next;
            continue;
        }
        const QByteArray folder = done.isEmpty() ? QByteArray("/") : done;
        struct stat shared = {};
        if (::stat(folder.constData(), &shared) == 0 && (shared.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH)
            && link.st_uid != ::geteuid() && link.st_uid != shared.st_uid) {
            resolved.refusedLink = next;
            resolved.refusedOwner = link.st_uid;
            resolved.sharedFolder = folder;
            return resolved;
        }
        if (++links > 40) {
            resolved.circle = true;
            return resolved;
        }
        QByteArray target(qsizetype(link.st_size > 0 ? link.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(next.constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            done = next; // gone meanwhile: what is there now is looked at later
            continue;
        }
        target.truncate(n);
        if (rest.isEmpty())
            resolved.finalLink = next;
        QList<QByteArray> parts = target.split('/');
        std::reverse(parts.begin(), parts.end());
        rest += parts;
        if (target.startsWith('/'))
            done.clear();
    }
    resolved.path = done.isEmpty() ? QByteArray("/") : done;
    return resolved;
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
        struct stat st = {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        if (modified > now || now - modified < StaleAfter)
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat again = {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, name.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev
            && again.st_ino == st.st_ino)
            ::unlinkat(dirFd, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::mutex faultLock;
Testing::Fault &fault()
{
    static Testing::Fault f;
    return f;
}

// The error a test wants this step to fail with, or 0.
int injected(Testing::Step step, const QString &target)
{
    Testing::Fault f;
    {
        const std::lock_guard<std::mutex> hold(faultLock);
        f = fault();
    }
    return f ? f(step, target) : 0;
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // not every file system syncs folders; the rename stands either way
        ::close(fd);
    }
}

} // namespace

QString reason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("the disk is full.");
    case EDQUOT: return QStringLiteral("your disk quota is used up.");
    case EFBIG: return QStringLiteral("the file would be larger than the system allows.");
    case EACCES:
    case EPERM: return QStringLiteral("you do not have permission to write there.");
    case EROFS: return QStringLiteral("the disk is read-only.");
    case EIO: return QStringLiteral("the disk reported an input/output error.");
    default: break;
    }
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

// The temporary file as a device: every write goes straight to the file and
// is checked to the last byte. The first failure sticks: later writes fail
// too, and errorString() says why in words.
class Writer::Sink : public QIODevice
{
public:
    explicit Sink(int fd)
        : m_fd(fd)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    int failure() const { return m_failure; }
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_failure != 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(std::min<qint64>(size - done, 1 << 30)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that takes nothing without saying why: the disk
                // takes no more.
                m_failure = n < 0 ? errno : ENOSPC;
                setErrorString(reason(m_failure));
                return -1;
            }
            done += n;
            m_written += n;
        }
        return done;
    }

private:
    int m_fd;
    int m_failure = 0;
    qint64 m_written = 0;
};

bool deniesWriting(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

bool deniesReading(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

Writer::Writer() = default;

Writer::~Writer()
{
    cancel();
}

Result Writer::open(const QString &path, Permissions permissions, Link links)
{
    cancel();
    m_path = path;
    if (path.isEmpty())
        return Result::failure(QStringLiteral("No file name was given."));
    const QByteArray absolute = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (struct stat own = {}; links == Link::Refuse && ::lstat(absolute.constData(), &own) == 0 && S_ISLNK(own.st_mode))
        return Result::failure(
            describe(path,
                     QStringLiteral("it is a symbolic link, and this file is never written through one: the link "
                                    "could lead the write to any file of yours. Put the file itself in its place.")));
    const Resolved resolved = resolve(absolute);
    if (resolved.circle)
        return Result::failure(describe(path, QStringLiteral("its symbolic links lead round in a circle.")));
    if (!resolved.refusedLink.isEmpty()) {
        const QString link = resolved.refusedLink == absolute
            ? QStringLiteral("it is a symbolic link")
            : QStringLiteral("the symbolic link \"%1\" on its way is one")
                  .arg(QDir::toNativeSeparators(QFile::decodeName(resolved.refusedLink)));
        return Result::failure(
            describe(path,
                     QStringLiteral("%1 that another user (%2) made in the shared folder \"%3\". Following it "
                                    "could replace a file that is not yours. Save under another name.")
                         .arg(link, userName(resolved.refusedOwner),
                              QDir::toNativeSeparators(QFile::decodeName(resolved.sharedFolder)))));
    }
    const QByteArray &target = resolved.path;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray fileName = target.mid(slash + 1);

    struct stat st = {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (!exists && errno != ENOENT) {
        const int error = errno;
        if (error == ENOTDIR || !QFileInfo(QFile::decodeName(folder)).isDir())
            return Result::failure(describe(path, QStringLiteral("its folder does not exist.")));
        return Result::failure(describe(path, reason(error)));
    }
    if (!exists && !resolved.finalLink.isEmpty() && QFileInfo(QFile::decodeName(folder)).isDir())
        return Result::failure(
            describe(path,
                     QStringLiteral("%1 a symbolic link to \"%2\", which does not exist. No file is made through "
                                    "a link that leads nowhere: remove the link, or save under another name.")
                         .arg(resolved.finalLink == absolute
                                  ? QStringLiteral("it is")
                                  : QStringLiteral("\"%1\" is")
                                        .arg(QDir::toNativeSeparators(QFile::decodeName(resolved.finalLink))),
                              QDir::toNativeSeparators(QFile::decodeName(target)))));
    if (exists && S_ISDIR(st.st_mode))
        return Result::failure(describe(path, QStringLiteral("it is a folder.")));
    if (exists && !S_ISREG(st.st_mode))
        return Result::failure(
            describe(path,
                     QStringLiteral("it is not a regular file (a named pipe or a device, for example); only a "
                                    "regular file is replaced.")));
    if (!QFileInfo(QFile::decodeName(folder)).isDir())
        return Result::failure(describe(path, QStringLiteral("its folder does not exist.")));
    if (deniesWriting(QFile::decodeName(folder)))
        return Result::failure(describe(path, QStringLiteral("its folder is read-only.")));
    if (exists && (deniesWriting(QFile::decodeName(target)) || ::access(target.constData(), W_OK) != 0))
        return Result::failure(describe(path, QStringLiteral("the file is read-only.")));
    if (exists && st.st_nlink > 1)
        return Result::failure(
            describe(path,
                     QStringLiteral("the file has %1 other hard link(s), other names of the same file, which "
                                    "would keep the old content. Remove the other links, or save under another "
                                    "name.")
                         .arg(qulonglong(st.st_nlink - 1))));

    removeStaleTemporaries(folder);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + '/' + temporaryName(fileName);
        fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return Result::failure(describe(path, QStringLiteral("its folder is read-only.")));
        return Result::failure(describe(path, reason(error)));
    }
    // Held for as long as it is written: no other copy takes it for left
    // behind. (A file system without locks still gets the file.)
    ::flock(fd, LOCK_EX | LOCK_NB);

    m_fd = fd;
    m_target = QFile::decodeName(target);
    m_temporary = QFile::decodeName(temporary);
    m_existed = exists;
    if (exists) {
        m_uid = st.st_uid;
        m_gid = st.st_gid;
        m_mode = st.st_mode & 07777;
    } else {
        m_uid = ::geteuid();
        m_gid = ::getegid();
        m_mode = permissions.permissions ? modeOf(*permissions.permissions) : (0666 & ~creationMask());
    }
    if (permissions.always && permissions.permissions)
        m_mode = modeOf(*permissions.permissions);
    m_sink = std::make_unique<Sink>(fd);
    return Result::success();
}

QIODevice *Writer::device()
{
    return m_sink.get();
}

bool Writer::write(const char *data, qint64 size)
{
    return m_sink && m_sink->write(data, size) == size;
}

bool Writer::writeFailed() const
{
    return m_sink && m_sink->failure() != 0;
}

Result Writer::commit()
{
    if (Result isReady = ready(); !isReady)
        return isReady;
    if (const int error = place(false); error != 0) {
        const QString path = m_path;
        cancel();
        return Result::failure(describe(path, reason(error)));
    }
    finish();
    return Result::success();
}

Result Writer::ready()
{
    if (m_fd < 0 || !m_sink)
        return Result::failure(QStringLiteral("The file was not opened."));
    const QString path = m_path;
    const auto fail = [this, &path](const QString &why) {
        cancel();
        return Result::failure(describe(path, why));
    };
    if (m_sink->failure() != 0)
        return fail(m_sink->errorString());
    if (::fsync(m_fd) != 0)
        return fail(reason(errno));
    // Everything handed over is on disk, not a byte less: a write that fell
    // short unnoticed (a device ignoring a failure) never replaces the file.
    struct stat written = {};
    if (::fstat(m_fd, &written) != 0)
        return fail(reason(errno));
    if (qint64(written.st_size) != m_sink->written())
        return fail(QStringLiteral("only %1 of its %2 bytes reached the disk.")
                        .arg(qint64(written.st_size))
                        .arg(m_sink->written()));

    // Who owns it and its mode, as far as the user may set them. Giving a
    // file away clears its set-id bits, so the mode comes last.
    if (m_existed) {
        if (::geteuid() == 0 || m_gid != ::getegid()) {
            if (::fchown(m_fd, m_uid, m_gid) != 0)
                (void)::fchown(m_fd, uid_t(-1), m_gid);
        }
    }
    (void)::fchmod(m_fd, m_mode);

    // What took the file's place meanwhile is not replaced either.
    const QByteArray target = QFile::encodeName(m_target);
    struct stat st = {};
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("it is not a regular file any more."));
        if (st.st_nlink > 1)
            return fail(QStringLiteral("the file has other hard links now."));
    }
    return Result::success();
}

int Writer::place(bool keepReplaced)
{
    if (const int error = injected(Testing::Step::Place, m_target); error != 0)
        return error;
    const QByteArray target = QFile::encodeName(m_target);
    const QByteArray temporary = QFile::encodeName(m_temporary);
    struct stat st = {};
    if (keepReplaced && ::lstat(target.constData(), &st) == 0) {
        // The two names change places: the replaced file stays whole under
        // the temporary name, to be put back or removed at the end.
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
            m_placed = true;
            m_exchanged = true;
            return 0;
        }
        // A file system that cannot exchange names: replaced, not kept.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
    }
    if (::rename(temporary.constData(), target.constData()) != 0)
        return errno;
    m_placed = true;
    m_temporary.clear(); // it is the file now
    return 0;
}

int Writer::putBack()
{
    if (!m_placed)
        return 0;
    if (const int error = injected(Testing::Step::PutBack, m_target); error != 0)
        return error;
    const QByteArray target = QFile::encodeName(m_target);
    if (m_exchanged) {
        if (::renameat2(AT_FDCWD, QFile::encodeName(m_temporary).constData(), AT_FDCWD, target.constData(),
                        RENAME_EXCHANGE)
            != 0)
            return errno;
        m_exchanged = false;
        m_placed = false;
        syncFolder(target.left(std::max<qsizetype>(1, target.lastIndexOf('/'))));
        return 0; // the new content is under the temporary name, which cancel() removes
    }
    if (m_existed)
        return EOPNOTSUPP; // replaced with no copy kept aside
    // A new file: it goes again, if it is still the one written.
    struct stat placed = {};
    struct stat written = {};
    if (::lstat(target.constData(), &placed) != 0 || ::fstat(m_fd, &written) != 0)
        return errno;
    if (placed.st_dev != written.st_dev || placed.st_ino != written.st_ino)
        return EEXIST;
    if (::unlink(target.constData()) != 0)
        return errno;
    m_placed = false;
    return 0;
}

void Writer::finish()
{
    const QByteArray target = QFile::encodeName(m_target);
    syncFolder(target.left(std::max<qsizetype>(1, target.lastIndexOf('/'))));
    // The replaced file, kept aside until now, goes with the temporary name.
    m_placed = false;
    m_exchanged = false;
    cancel();
}

void Writer::cancel()
{
    m_placed = false;
    m_exchanged = false;
    m_sink.reset();
    if (m_fd >= 0) {
        if (!m_temporary.isEmpty())
            ::unlink(QFile::encodeName(m_temporary).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
}

Result write(const QString &path, const QByteArray &data, Permissions permissions, Link link)
{
    Writer writer;
    if (Result opened = writer.open(path, permissions, link); !opened)
        return opened;
    writer.write(data.constData(), data.size());
    return writer.commit();
}

Committed commitAll(const std::vector<Writer *> &writers)
{
    Committed out;
    const auto cancelAll = [&writers] {
        for (Writer *w : writers)
            w->cancel();
    };
    for (Writer *w : writers) {
        if (Result isReady = w->ready(); !isReady) {
            cancelAll();
            out.result = isReady;
            return out;
        }
    }
    for (std::size_t i = 0; i < writers.size(); ++i) {
        const int error = writers[i]->place(true);
        if (error == 0)
            continue;
        out.result = Result::failure(describe(writers[i]->m_path, reason(error)));
        // Put back as they were, the last placed first; what cannot be put
        // back holds the new content, and is said so.
        for (std::size_t j = i; j-- > 0;) {
            if (writers[j]->putBack() != 0)
                out.changed.prepend(int(j));
        }
        cancelAll();
        return out;
    }
    for (std::size_t i = 0; i < writers.size(); ++i) {
        writers[i]->finish();
        out.changed.append(int(i));
    }
    out.result = Result::success();
    return out;
}

namespace Testing {

void setFault(Fault f)
{
    const std::lock_guard<std::mutex> hold(faultLock);
    fault() = std::move(f);
}

} // namespace Testing

} // namespace SafeFile
