#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <optional>

// Replacing a user's file without ever losing it: the new content goes to a
// temporary file in the same folder, which is renamed over the file only
// when it is complete. A symbolic link keeps pointing at the replaced file,
// and an existing file keeps its permission bits.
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
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
};

} // namespace SafeFile
