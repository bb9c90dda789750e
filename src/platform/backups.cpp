/*
 * Makes a copy of a file before a save replaces it, and keeps the copies of each file name down to
 * KeptPerName. replace() calls copyEarlier(), which reads the file through one checked descriptor
 * into a fresh name from freeName(), and then runs the save. When the save fails, the copy is
 * deleted again; when it succeeds, prune() removes the oldest copies, using the order that
 * versions() gives. folder() and makeFolder() fix where the copies go and create that folder, with
 * permissions for the user alone.
 */
#include "platform/backups.h"

#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backups {

namespace {

constexpr QFileDevice::Permissions UserOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions UserOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QString StampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString Suffix = QStringLiteral(".bak");

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("\"%1\" could not be read: %2").arg(QDir::toNativeSeparators(path), why);
}

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What copyEarlier() gives replace(): its result, and the copy to delete or to keep.
struct Copy {
    Result result;
    QString path; // the copy made; empty when there was nothing to copy
};

// A name no copy has yet: the time, then _2, _3, ... within one second.
QString freeName(const QString &folderPath, const QString &fileName, const QDateTime &when)
{
    // The stamp is in local time, in the same format that versions() parses back.
    const QString stem = fileName + u'.' + when.toLocalTime().toString(StampFormat);
    const QDir dir(folderPath);
    QString candidate = dir.filePath(stem + Suffix);
    // A dangling symbolic link counts as taken, because exists() follows links and would report
    // that name as free.
    for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n)
        candidate = dir.filePath(stem + u'_' + QString::number(n) + Suffix);
    return candidate;
}

Copy copyEarlier(const QString &path, const QDateTime &when)
{
    // Opened without waiting (a pipe would block) and checked on the open
    // file itself, so what is read is what was checked.
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor from passing to programs that are started later.
    const Descriptor source(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0) {
        if (errno == ENOENT)
            return {Result::success(), {}}; // a new file: nothing to keep
        return {Result::failure(cannotRead(path, QString::fromLocal8Bit(std::strerror(errno)))), {}};
    }
    struct stat info {};
    if (::fstat(source.get(), &info) != 0)
        return {Result::failure(cannotRead(path, QString::fromLocal8Bit(std::strerror(errno)))), {}};
    // fstat() checks the opened object, so a path swapped after open() cannot bring in a device or
    // a folder.
    if (!S_ISREG(info.st_mode))
        return {Result::failure(cannotRead(path, QStringLiteral("it is not a regular file."))), {}};
    if (SafeFile::deniesReading(path))
        return {Result::failure(cannotRead(path, QStringLiteral("the file is not readable."))), {}};

    // The folder must exist before freeName() can check names in it.
    if (Result made = makeFolder(); !made)
        return {made, {}};
    const QString copyPath = freeName(folder(), QFileInfo(path).fileName(), when);
    SafeFile::Writer copy;
    if (Result opened = copy.open(copyPath, UserOnlyFile); !opened)
        return {opened, {}};
    char block[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(source.get(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            copy.cancel();
            return {Result::failure(cannotRead(path, why)), {}};
        }
        if (n == 0)
            break;
        // The write failure is left to the writer, and commit() reports it below.
        if (!copy.write(block, n))
            break; // commit() says why
    }
    if (Result committed = copy.commit(); !committed)
        return {committed, {}};
    return {Result::success(), copyPath};
}

// versions() lists oldest first, so this removes all but the last KeptPerName. Example: with 23
// copies, i takes the values 0, 1 and 2, and the three oldest go.
void prune(const QString &fileName)
{
    const QStringList all = versions(fileName);
    for (qsizetype i = 0; i + KeptPerName < all.size(); ++i)
        QFile::remove(all[i]);
}

} // namespace

QString folder()
{
    // Empty when Qt finds no writable data location; makeFolder() then fails.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("Vantrel/backups"));
}

Result makeFolder()
{
    const QString target = folder();
    if (target.isEmpty())
        return Result::failure(QStringLiteral("There is no folder for earlier versions (no home folder)."));
    // The missing folders, from the top down.
    QStringList missing;
    // Walks up from the target and puts each missing folder in front, so they are made from the
    // top down. The test at the root stops the loop where a path is its own parent.
    for (QString at = target; !QFileInfo(at).exists(); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &path : std::as_const(missing)) {
        // A mkdir() that fails is tolerated when the folder exists all the same, for instance
        // because it was made meanwhile.
        if (!QDir().mkdir(path, UserOnlyFolder) && !QFileInfo(path).isDir())
            return Result::failure(QStringLiteral("The folder \"%1\" could not be made.")
                                       .arg(QDir::toNativeSeparators(path)));
    }
    // Catches a target that already existed as a file, which the loop above leaves as it is.
    if (!QFileInfo(target).isDir())
        return Result::failure(
            QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(target)));
    return Result::success();
}

QStringList versions(const QString &fileName)
{
    // The file name is escaped, so its dots and brackets match literally. Group 1 is the stamp and
    // group 2 the optional counter.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(fileName)
                                     + QStringLiteral("\\.(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)(?:_(\\d+))?")
                                     + QRegularExpression::escape(Suffix) + QStringLiteral("$"));
    struct Version {
        QString stamp;
        qulonglong counter;
        QString name;
    };
    std::vector<Version> found;
    const QDir dir(folder());
    // Hidden entries are listed as well, so copies of names beginning with a dot are found.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        // A copy without a counter is the first of its second, so it counts as 1 and sorts before
        // _2.
        const qulonglong counter = m.captured(2).isEmpty() ? 1 : m.captured(2).toULongLong();
        found.push_back({m.captured(1), counter, name});
    }
    // The time's digits sort as the times do; within a second, by counter.
    std::sort(found.begin(), found.end(), [](const Version &a, const Version &b) {
        // The counter compares as a number, so _10 comes after _9.
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.counter < b.counter;
    });
    QStringList paths;
    for (const Version &v : found)
        paths << dir.filePath(v.name);
    return paths;
}

// The copy is made before save() runs, so it holds the file as it was. A copy that fails is only
// reported in `backup`, and the save still goes ahead.
Saved replace(const QString &path, const std::function<Result()> &save, const QDateTime &when)
{
    const Copy copy = copyEarlier(path, when);
    Saved saved;
    saved.backup = copy.result;
    saved.result = save();
    if (!saved.result) {
        // Nothing was replaced; the copy would only push out older ones.
        if (!copy.path.isEmpty())
            QFile::remove(copy.path);
    } else if (!copy.path.isEmpty()) {
        // Pruning happens only when this save added a copy, so a failed copy never removes older
        // ones.
        prune(QFileInfo(path).fileName());
    }
    return saved;
}

} // namespace Backups
