/*
 * Builds FileStamps from stat data. identify() only stats a path. read() opens the file through
 * RegularFile, stats the open handle before and after reading, and hashes what was read with
 * SHA-256. sameIdentity compares device, inode, size and both times, while sameContent compares
 * digests. When the handle's stat changes during the read, device and inode are zeroed so that no
 * later sameIdentity matches the stamp.
 */
#include "platform/logic/filestamp.h"

#include "platform/logic/regularfile.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace {

void fill(FileStamp &stamp, const struct stat &st)
{
    stamp.exists = true;
    stamp.device = qint64(st.st_dev);
    stamp.inode = qint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // Seconds and nanoseconds are joined into one count: tv_sec 2 and tv_nsec 500 give 2000000500.
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

bool sameFields(const FileStamp &a, const FileStamp &b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified
        && a.changed == b.changed;
}

} // namespace

bool FileStamp::sameIdentity(const FileStamp &other) const
{
    // identityKnown() keeps two all-zero stamps, as a failed stat leaves them, from counting as
    // the same file.
    return exists && other.exists && identityKnown() && sameFields(*this, other);
}

bool FileStamp::sameContent(const FileStamp &other) const
{
    // Two missing files count as the same content; a missing file and a present one never do.
    if (!exists || !other.exists)
        return exists == other.exists;
    // A stamp from identify() has no digest and so never matches, not even another stamp without
    // one.
    return !digest.isEmpty() && digest == other.digest;
}

FileStamp FileStamp::identify(const QString &path)
{
    FileStamp stamp;
    struct stat st { };
    // On an empty path or a failed stat the stamp stays default: exists false and every field
    // zero.
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        fill(stamp, st);
    return stamp;
}

QByteArray FileStamp::digestOf(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

FileStamp::Read FileStamp::read(const QString &path, qint64 maxSize)
{
    Read read;
    QFile file;
    read.result = RegularFile::open(path, file);
    if (!read.result) {
        // When the open fails, the stamp still tells from the path whether something is there.
        read.stamp = identify(path);
        return read;
    }
    struct stat before { };
    // Stamping the open handle describes the file that was actually read, even if the path is
    // renamed over later.
    if (::fstat(file.handle(), &before) == 0)
        fill(read.stamp, before);
    if (file.size() > maxSize) {
        read.result = Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is too large.")));
        return read;
    }
    // Asking for one byte past maxSize catches a file that grew after the size check: with maxSize
    // 10, reading 11 bytes fails below.
    read.content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        read.result = Result::failure(RegularFile::cannotRead(path, file.errorString()));
        read.content.clear();
        return read;
    }
    if (read.content.size() > maxSize) {
        read.result = Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is too large.")));
        read.content.clear();
        return read;
    }
    read.stamp.digest = digestOf(read.content);
    // Written to while it was read: what was read may be neither version.
    FileStamp after;
    struct stat now { };
    if (::fstat(file.handle(), &now) == 0)
        fill(after, now);
    // Any difference between the stat before and after the read (size, times, inode) means the
    // content may be a mix of both versions.
    if (!sameFields(read.stamp, after))
        read.stamp.device = read.stamp.inode = 0;
    return read;
}
