#include "support/hostilefiles.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace HostileFiles {

bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeNullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Crossing the limit would end the process with SIGXFSZ.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

PipeFeeder::PipeFeeder(const QString &path, const QByteArray &contents)
    : m_path(QFile::encodeName(path))
    , m_contents(contents)
    , m_thread([this] { run(); })
{ }

PipeFeeder::~PipeFeeder()
{
    m_stop = true;
    m_thread.join();
}

void PipeFeeder::run()
{
    // Fed once per reader: after a feed, not again until the pipe has had
    // no reader.
    bool armed = true;
    while (!m_stop) {
        // Opening the writing end without waiting succeeds only while a
        // reader has the pipe open.
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // The program under test may have put something else in the pipe's
        // place (a lock file taken over, a page saved): that is not fed.
        struct stat opened = {};
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode))) {
            ::close(fd);
        } else if (fd >= 0) {
            if (armed) {
                qsizetype done = 0;
                while (done < m_contents.size() && !m_stop) {
                    const ssize_t n = ::write(fd, m_contents.constData() + done, size_t(m_contents.size() - done));
                    if (n < 0 && errno != EAGAIN && errno != EINTR)
                        break;
                    if (n > 0)
                        done += n;
                }
                ++m_fed;
                armed = false;
            }
            ::close(fd);
        } else if (errno == ENXIO) {
            armed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace HostileFiles
