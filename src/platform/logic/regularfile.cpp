#include "platform/logic/regularfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace RegularFile {

namespace {

QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("it does not exist.");
    case EACCES:
    case EPERM: return QStringLiteral("the file is not readable.");
    default: break;
    }
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

// Why a file of this kind and mode is not read; empty when it is.
QString refusal(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder.");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file.");
    // The permission bits count also for the superuser (SafeFile::deniesReading).
    if ((st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0)
        return QStringLiteral("the file is not readable.");
    return {};
}

// A descriptor that is closed unless it is handed on.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The opened descriptor of a regular file, or -1 with the reason.
int openChecked(const QString &path, QString &why)
{
    if (path.isEmpty()) {
        why = QStringLiteral("no file name was given.");
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a named pipe or a device can
    // wait for ever or do something to the device.
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        why = systemReason(errno);
        return -1;
    }
    why = refusal(st);
    if (!why.isEmpty())
        return -1;
    // It may have been replaced since: never wait on what is opened, and
    // look again at what was opened.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        why = systemReason(errno);
        return -1;
    }
    if (::fstat(fd.get(), &st) != 0) {
        why = systemReason(errno);
        return -1;
    }
    why = refusal(st);
    if (!why.isEmpty())
        return -1;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = systemReason(errno);
        return -1;
    }
    return fd.release();
}

} // namespace

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("\"%1\" could not be read: %2").arg(QDir::toNativeSeparators(path), why);
}

Result open(const QString &path, QFile &file)
{
    QString why;
    const int fd = openChecked(path, why);
    if (fd < 0)
        return Result::failure(cannotRead(path, why));
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Result::failure(cannotRead(path, file.errorString()));
    }
    return Result::success();
}

Result read(const QString &path, qint64 maxSize, QByteArray &contents)
{
    QFile file;
    if (Result opened = open(path, file); !opened)
        return opened;
    if (file.size() > maxSize)
        return Result::failure(cannotRead(path, QStringLiteral("it is too large.")));
    // No more than the limit, should the file grow meanwhile.
    QByteArray block = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Result::failure(cannotRead(path, file.errorString()));
    if (block.size() > maxSize)
        return Result::failure(cannotRead(path, QStringLiteral("it is too large.")));
    contents = std::move(block);
    return Result::success();
}

} // namespace RegularFile
