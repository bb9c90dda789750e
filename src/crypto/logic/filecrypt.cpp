#include "crypto/logic/filecrypt.h"

#include "crypto/logic/cipher.h"
#include "crypto/logic/encryptionservice.h"
#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QDateTime>
#endif

namespace FileCrypt {

namespace {

using Status = Outcome::Status;

// Ends a reason with a full stop.
QString sentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text;
}

Outcome outcome(Status status, const QString &error = {})
{
    return Outcome{
        status, error.isEmpty() ? QString() : sentence(error) + QStringLiteral(" The file was not changed."), {}};
}

QString cannotRead(const QString &path, const QString &why)
{
    return RegularFile::cannotRead(path, why);
}

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("\"%1\" could not be written: %2").arg(QDir::toNativeSeparators(path), why);
}

// What tells that a file was written to: any write moves its change time.
struct Identity {
    qint64 size = -1;
    qint64 changed = 0;
    qint64 modified = 0;
    quint64 inode = 0;
    friend bool operator==(const Identity &, const Identity &) = default;
};

Identity identityOf(QFile &file)
{
    Identity id;
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::fstat(file.handle(), &st) == 0) {
        id.size = qint64(st.st_size);
        id.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        id.inode = quint64(st.st_ino);
    }
#else
    const QFileInfo info(file.fileName());
    id.size = info.size();
    id.modified = info.lastModified().toMSecsSinceEpoch();
#endif
    return id;
}

// The file, open for reading, and its replacement, open for writing; or why
// not.
struct Files {
    QFile in;
    SafeFile::Writer out;
};

// A file with other names (hard links) keeps its content under them
// whatever is written in its place: refused when that is its plain text.
QString otherLinks(const QString &path, QFile &in)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::fstat(in.handle(), &st) == 0 && st.st_nlink > 1)
        return QStringLiteral("\"%1\" was not encrypted: the file has %2 other hard link(s), other names "
                              "of the same file, and the other links would keep the plain text. Remove "
                              "the other links first.")
            .arg(QDir::toNativeSeparators(path))
            .arg(qulonglong(st.st_nlink - 1));
#else
    Q_UNUSED(path);
    Q_UNUSED(in);
#endif
    return {};
}

QString open(const QString &path, Files &files, bool plainText)
{
    if (const Result opened = RegularFile::open(path, files.in); !opened)
        return opened.error;
    if (plainText) {
        if (const QString linked = otherLinks(path, files.in); !linked.isEmpty())
            return linked;
    }
    if (const Result opened = files.out.open(path); !opened)
        return opened.error;
    return {};
}

// Why the service could not go on: Refused with the service's own failures,
// or the file's error.
Outcome serviceFailed(const QString &path, const EncryptionService &crypto, Files &files)
{
    if (crypto.cancelled())
        return outcome(Status::Cancelled);
    if (crypto.streamError().isEmpty()) {
        Outcome refused = outcome(Status::Refused);
        refused.failures = crypto.failures();
        return refused;
    }
    if (files.out.writeFailed())
        return outcome(Status::Failed, cannotWrite(path, crypto.streamError()));
    return outcome(Status::Failed, cannotRead(path, crypto.streamError()));
}

Outcome replace(Files &files, Cipher::Progress *progress)
{
    files.in.close();
    // Dropping the writer removes its temporary file.
    if (progress && !progress->claimReplace())
        return outcome(Status::Cancelled);
    if (const Result committed = files.out.commit(); !committed)
        return outcome(Status::Failed, committed.error);
    return outcome(Status::Replaced);
}

} // namespace

Outcome encrypt(const QString &path, const QString &password, Cipher::Progress *progress)
{
    if (progress && progress->cancelRequested())
        return outcome(Status::Cancelled);
    Files files;
    if (const QString error = open(path, files, true); !error.isEmpty())
        return outcome(Status::Unusable, error);
    const Identity before = identityOf(files.in);

    EncryptionService crypto;
    crypto.setPassword(password);
    crypto.setInStream(&files.in);
    crypto.setOutStream(files.out.device());
    crypto.setProgress(progress);
    if (!crypto.generatePasswordKey() || !crypto.prepareEncryptionKey() || !crypto.hashFile()
        || !crypto.encryptFileData())
        return serviceFailed(path, crypto, files);
    crypto.destroySessionKey();

    // The digest came from the first pass: content written in between would
    // make a file that never decrypts.
    if (identityOf(files.in) != before)
        return outcome(Status::Failed, cannotRead(path, QStringLiteral("it changed while it was being encrypted.")));
    return replace(files, progress);
}

Outcome decrypt(const QString &path, const QString &password, Cipher::Progress *progress)
{
    if (progress && progress->cancelRequested())
        return outcome(Status::Cancelled);
    Files files;
    if (const QString error = open(path, files, false); !error.isEmpty())
        return outcome(Status::Unusable, error);

    EncryptionService crypto;
    crypto.setPassword(password);
    crypto.setInStream(&files.in);
    crypto.setOutStream(files.out.device());
    crypto.setProgress(progress);
    if (!crypto.generatePasswordKey() || !crypto.decryptFileData())
        return serviceFailed(path, crypto, files);
    crypto.destroySessionKey();
    // Also when the content is empty: an empty file encrypted comes back empty.
    return replace(files, progress);
}

bool isEncrypted(const QString &path)
{
    QFile file;
    if (!RegularFile::open(path, file))
        return false;
    const QByteArray start = file.read(Cipher::MagicSize);
    return start == QByteArrayView(Cipher::Magic.data(), Cipher::MagicSize);
}

} // namespace FileCrypt
