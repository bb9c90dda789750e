#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>

#include <optional>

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

// Writes the whole block. newFilePermissions apply only when the file does
// not exist yet.
Result write(const QString &path, const QByteArray &data,
             std::optional<QFileDevice::Permissions> newFilePermissions = std::nullopt);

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

    Result open(const QString &path,
                std::optional<QFileDevice::Permissions> newFilePermissions = std::nullopt);
    QIODevice *device();
    // Writes data; false (with the reason kept for commit()) on failure.
    bool write(const char *data, qint64 size);
    Result commit();
    void cancel();

private:
    QFile m_file;         // the temporary file, on m_fd
    int m_fd = -1;
    QString m_path;       // as given, for the messages
    QString m_target;     // the file replaced, symbolic links followed
    QString m_temporary;
    bool m_existed = false;
    unsigned m_uid = 0, m_gid = 0, m_mode = 0; // of the new file
    QString m_error;
};

} // namespace SafeFile
