#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Seams for what the program does in other processes and in the temporary
// folder: a helper program that never answers, an environment variable set
// for a while, and a run of a test in a temporary folder that is full.
namespace ProcessSeams {

// Sets (or, with no value, removes) an environment variable until it goes,
// then puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const std::optional<QByteArray> &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_before;
};

// Writes into `folder` an executable `name` that stands in for one of the
// program's helpers: it writes its process id into `pidFile`, reads its
// standard input to the end and then waits for ever without a word.
bool writeStalledHelper(const QString &folder, const QString &name, const QString &pidFile);

// Whether the process of that id (read from `pidFile`) still runs; false
// for a process that has ended, even if not yet reaped.
bool stillRunning(const QString &pidFile);

// Runs this test program's `function` again in a process whose $TMPDIR is
// a file system of its own of `bytes` bytes (a tmpfs, mounted in user and
// mount namespaces of its own through unshare(1)), and gives its exit
// status and output. No value where that cannot be done here (no unshare,
// or no user namespaces): the test skips.
struct Rerun {
    int exitCode = -1;
    QString output;
};
std::optional<Rerun> rerunInSmallTemporaryFolder(const char *function, qint64 bytes);
// Whether this run is such a rerun: then the function does its checks.
bool inSmallTemporaryFolder();

} // namespace ProcessSeams
