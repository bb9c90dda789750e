#include "platform/safefile.h"

#include <QDir>
#include <QFileInfo>

namespace SafeFile {

namespace {

QString describe(const QString &path, const QString &why)
{
    return QStringLiteral("\"%1\" could not be written: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

bool deniesWriting(const QString &path)
{
    const QFileInfo info(path);
    return info.exists()
        && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

bool deniesReading(const QString &path)
{
    const QFileInfo info(path);
    return info.exists()
        && !(info.permissions() & (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

Writer::Writer() = default;

Writer::~Writer()
{
    cancel();
}

Result Writer::open(const QString &path, std::optional<QFileDevice::Permissions> newFilePermissions)
{
    cancel();
    m_error.clear();
    if (path.isEmpty())
        return Result::failure(QStringLiteral("No file name was given."));
    const QFileInfo info(path);
    if (info.isDir())
        return Result::failure(describe(path, QStringLiteral("it is a folder.")));
    // The file itself, where a symbolic link points.
    const QFileInfo target(info.isSymLink() ? info.symLinkTarget() : path);
    if (!target.absoluteDir().exists())
        return Result::failure(describe(path, QStringLiteral("its folder does not exist.")));
    if (deniesWriting(target.absolutePath()))
        return Result::failure(describe(path, QStringLiteral("its folder is read-only.")));
    if (target.exists() && (deniesWriting(target.absoluteFilePath()) || !target.isWritable()))
        return Result::failure(describe(path, QStringLiteral("the file is read-only.")));
    const bool isNew = !target.exists();

    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString why = m_file->errorString();
        m_file.reset();
        return Result::failure(describe(path, why));
    }
    if (isNew && newFilePermissions)
        m_file->setPermissions(*newFilePermissions);
    return Result::success();
}

QIODevice *Writer::device()
{
    return m_file.get();
}

bool Writer::write(const char *data, qint64 size)
{
    if (!m_file || !m_error.isEmpty())
        return false;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = m_file->write(data + done, size - done);
        if (n <= 0) {
            m_error = m_file->errorString();
            return false;
        }
        done += n;
    }
    return true;
}

Result Writer::commit()
{
    if (!m_file)
        return Result::failure(QStringLiteral("The file was not opened."));
    const QString path = m_file->fileName();
    if (!m_error.isEmpty()) {
        const QString why = m_error;
        cancel();
        return Result::failure(describe(path, why));
    }
    if (!m_file->commit()) {
        const QString why = m_file->errorString();
        m_file.reset();
        return Result::failure(describe(path, why));
    }
    m_file.reset();
    return Result::success();
}

void Writer::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file->commit(); // removes the temporary file; the target stays as it was
        m_file.reset();
    }
}

Result write(const QString &path, const QByteArray &data,
             std::optional<QFileDevice::Permissions> newFilePermissions)
{
    Writer writer;
    if (Result opened = writer.open(path, newFilePermissions); !opened)
        return opened;
    writer.write(data.constData(), data.size());
    return writer.commit();
}

} // namespace SafeFile
