#pragma once

#include "platform/logic/result.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Replacing a user's file without ever losing it: the new content goes to a
// temporary file in the same folder, which is synced to disk and renamed
// over the file only when it is complete.
//
// - The replaced file keeps its mode bits (set-id and sticky bits included),
//   its group, and, where the user may give it, its owner. A symbolic link
//   keeps pointing at it.
// - Only a regular file is replaced: a named pipe, a device or a socket in
//   its place is refused, and so is a file with other names (hard links),
//   which would keep the old content.
// - Symbolic links are followed as the kernel follows them with
//   fs.protected_symlinks set, whether it is set or not: a link in a sticky
//   folder that everybody may write to (/tmp) is followed only when it is the
//   user's own or the folder owner's. Another user's link there is refused
//   with a message that names it, and so is a link to nothing (a dangling
//   link): no file is made through a link.
// - Every byte is checked: a write that fails or falls short, or a file
//   whose size on disk is not what was written, is never put in the file's
//   place, and the reason is given in words (the disk is full, ...).
// - The temporary file is named ".<name>.vantrel-XXXXXX.tmp" and is readable
//   and writable by the user alone while it is written; its writer holds it
//   locked. Temporary files of that naming that a killed copy left behind
//   (the user's own, regular, unlocked and untouched for a minute) are
//   removed by the next save into their folder.
namespace SafeFile {

// Whether the permission bits deny all writing / all reading. The program
// honours them also where the system would let it through (a user running
// it as the superuser), so a file or folder marked read-only stays so.
bool deniesWriting(const QString &path);
bool deniesReading(const QString &path);

// The permission bits of what is written: by default a replaced file keeps
// its own, and a new one gets `permissions` when given (else the usual ones
// under the creation mask). Always: the file gets `permissions` also when it
// replaces one, for content that must stay the user's alone.
struct Permissions {
    std::optional<QFileDevice::Permissions> permissions;
    bool always = false;

    Permissions() = default;
    Permissions(std::optional<QFileDevice::Permissions> forNewFile)
        : permissions(forNewFile)
    { }
    Permissions(QFileDevice::Permissions forNewFile)
        : permissions(forNewFile)
    { }
    static Permissions alwaysThese(QFileDevice::Permissions bits)
    {
        Permissions p(bits);
        p.always = true;
        return p;
    }
};

// Whether a symbolic link in the file's own place is followed (as for any
// save), or refused: a record the program keeps beside the user's files is
// never written through a link, which could lead the write to any file the
// user may write.
enum class Link { Follow, Refuse };

// Writes the whole block.
Result write(const QString &path, const QByteArray &data, Permissions permissions = {}, Link link = Link::Follow);

// Why a system call failed, in words for the user: "the disk is full.",
// "you may not write there.", ...
QString reason(int error);

struct Committed;
class Writer;
Committed commitAll(const std::vector<Writer *> &writers);

// The same, streamed: open(), write to device(), then commit(). Dropping the
// writer without commit() removes the temporary file and leaves the file as
// it was.
class Writer
{
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    Result open(const QString &path, Permissions permissions = {}, Link link = Link::Follow);
    // Writes go straight to the file, unbuffered; a failed or short write
    // makes the device fail from then on (errorString() says why), and
    // commit() refuses.
    QIODevice *device();
    // Writes data; false (with the reason kept for commit()) on failure.
    bool write(const char *data, qint64 size);
    // Whether a write has failed; commit() then says why.
    bool writeFailed() const;
    Result commit();
    void cancel();

    // The path as given to open(), and the file it replaces (links followed).
    QString path() const { return m_path; }
    QString target() const { return m_target; }

private:
    friend Committed commitAll(const std::vector<Writer *> &writers);
    class Sink;
    // commit() in its steps: everything but the rename (fails and cancels
    // when the file may not be put in place); the rename, keeping the
    // replaced file under the temporary name when asked (an errno, 0 when
    // done); the replaced file put back; the end (the replaced file goes).
    Result ready();
    int place(bool keepReplaced);
    int putBack();
    void finish();
    bool m_placed = false;        // the new content is in the file's place
    bool m_exchanged = false;     // ... and the replaced file is under m_temporary
    std::unique_ptr<Sink> m_sink; // the temporary file, on m_fd
    int m_fd = -1;
    QString m_path;   // as given, for the messages
    QString m_target; // the file replaced, symbolic links followed
    QString m_temporary;
    bool m_existed = false;
    unsigned m_uid = 0, m_gid = 0, m_mode = 0; // of the new file
};

// Several files replaced as one: every writer holds its new content in full
// (open() and write() done for each) before commitAll() puts any in place.
// Then they are put in place one by one, each replaced file kept aside
// until the last is in place; when one cannot be put in place, those put in
// place before are put back as they were, and the replaced files go only
// at the end. `changed` names the writers (by index) whose file holds the
// new content: every one on success; on failure, those that could not be
// put back (none when every file is as it was).
struct Committed {
    Result result;
    QList<int> changed;
};
Committed commitAll(const std::vector<Writer *> &writers);

// For tests: the steps that put a file in place (a rename) or put a
// replaced file back can be made to fail, to see what a failure leaves.
// The function returns the error to fail with (an errno), or 0 to go on.
namespace Testing {
enum class Step { Place, PutBack };
using Fault = std::function<int(Step step, const QString &target)>;
void setFault(Fault fault); // an empty function: no fault
} // namespace Testing

} // namespace SafeFile
