#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

#include <sys/resource.h>

// Files a hostile user (or an accident) puts where the program expects an
// ordinary file.
namespace HostileFiles {

// Makes a named pipe; false when it could not be made.
bool makePipe(const QString &path);
// Makes a device node: the one of /dev/null (root only); false when it could
// not be made.
bool makeNullDevice(const QString &path);

// Watches a named pipe from a thread of its own: whenever something opens it
// for reading, the feeder gives it `contents` and closes its end. A reader
// that would otherwise wait for ever gets the contents and goes on, so a test
// sees what the program made of them, and fed() tells that the pipe was
// read at all.
class PipeFeeder
{
public:
    PipeFeeder(const QString &path, const QByteArray &contents);
    ~PipeFeeder();
    PipeFeeder(const PipeFeeder &) = delete;
    PipeFeeder &operator=(const PipeFeeder &) = delete;

    // How many times a reader opened the pipe.
    int fed() const { return m_fed.load(); }

private:
    void run();

    QByteArray m_path;
    QByteArray m_contents;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_fed{0};
    std::thread m_thread;
};

// Keeps every write of this process below a file size while it lives, as a
// disk that takes no more would: the write that crosses it falls short, and
// the next one fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace HostileFiles
