/*
 * Keeps a page as string keys mapped to string values, saved as an indented JSON object whose
 * values are all strings. Cells are keyed "Name" followed by the cell number, starting from 1. The
 * PageFile functions add file handling around it: save and saveRecord check the size limit and
 * write through SafeFile, with saveRecord refusing links. load reads through RegularFile, reports
 * an encrypted file by its leading magic, then parses. loadRecord first lstats the path, treating
 * a missing file as success and refusing a symbolic link.
 */
#include "platform/logic/pagestore.h"

#include "platform/logic/encryptedfile.h"
#include "platform/logic/regularfile.h"
#include "platform/logic/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <sys/stat.h>

void PageStore::writeProperty(const QString &key, const QString &value)
{
    // Insert replaces any value already under the key.
    m_values.insert(key, value);
}

std::optional<QString> PageStore::readProperty(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    // nullopt tells a missing key apart from a key holding an empty text.
    return *it;
}

QByteArray PageStore::contents() const
{
    QJsonObject object;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        object.insert(it.key(), it.value());
    // QJsonObject keeps its keys sorted, so the written order does not depend on the hash order.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Result PageStore::setContents(const QByteArray &block)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(block, &parseError);
    const Result notAPage = Result::failure(QStringLiteral("The file is not a page file."));
    // Any parse error, or a top level that is an array rather than an object, rejects the file.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return notAPage;
    const QJsonObject object = document.object();
    QHash<QString, QString> values;
    values.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // A single non-string value rejects the whole file.
        if (!it.value().isString())
            return notAPage;
        values.insert(it.key(), it.value().toString());
    }
    // m_values is replaced only after every value passed, so a failed parse leaves the page as it
    // was.
    m_values = std::move(values);
    return Result::success();
}

QString PageStore::cellKey(int cell)
{
    // Cell 3 gives "Name3".
    return QStringLiteral("Name") + QString::number(cell);
}

PageStore PageStore::ofCells(std::span<const QString> texts)
{
    PageStore page;
    // Index 0 is never written; a span of one element or none gives an empty page.
    for (std::size_t n = 1; n < texts.size(); ++n)
        page.writeProperty(cellKey(int(n)), texts[n]);
    return page;
}

bool PageStore::readCells(std::span<QString> texts) const
{
    for (std::size_t n = 1; n < texts.size(); ++n) {
        // Every key is checked before any text is assigned, so texts stays untouched when one is
        // missing.
        if (!m_values.contains(cellKey(int(n))))
            return false;
    }
    for (std::size_t n = 1; n < texts.size(); ++n)
        texts[n] = m_values.value(cellKey(int(n)));
    return true;
}

namespace PageFile {

// The message rounds the size up to whole MiB: 3145729 bytes give (3145729 + 1048575) >> 20 = 4.
Result checkSize(const QString &path, const QByteArray &contents)
{
    // What could not be opened again is not written.
    if (contents.size() > MaxSize)
        return Result::failure(
            QStringLiteral("\"%1\" could not be written: it would take %2 MiB, more than the %3 MiB a "
                           "page file may have, so it could never be opened again. Shorten the longest "
                           "texts and save again.")
                .arg(QDir::toNativeSeparators(path))
                .arg((contents.size() + (1 << 20) - 1) >> 20)
                .arg(MaxSize >> 20));
    return Result::success();
}

Result save(const QString &path, const PageStore &page, std::optional<QFileDevice::Permissions> newFilePermissions)
{
    const QByteArray contents = page.contents();
    // The size is checked before SafeFile touches the disk, so an oversized page writes nothing.
    if (Result fits = checkSize(path, contents); !fits)
        return fits;
    return SafeFile::write(path, contents, newFilePermissions);
}

RecordRead loadRecord(const QString &path, PageStore &page)
{
    RecordRead out;
    struct stat st = {};
    // lstat rather than stat, so a symbolic link is seen as itself and not as its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // A missing record is not an error: missing is set, the result is a success and the page
        // is left as it was.
        if (errno == ENOENT) {
            out.missing = true;
            out.result = Result::success();
            return out;
        }
        out.result = Result::failure(RegularFile::cannotRead(path, SafeFile::reason(errno)));
        return out;
    }
    if (S_ISLNK(st.st_mode)) {
        out.result = Result::failure(
            QCoreApplication::translate("PageFile",
                                        "\"%1\" is a symbolic link. Vantrel keeps this record in a file of its "
                                        "own: it does not read it through a link, and never writes through one "
                                        "(the link could lead the write to any file of yours). Put the file "
                                        "itself in its place.")
                .arg(QDir::toNativeSeparators(path)));
        return out;
    }
    out.result = load(path, page);
    return out;
}

Result saveRecord(const QString &path, const PageStore &page)
{
    const QByteArray contents = page.contents();
    if (Result fits = checkSize(path, contents); !fits)
        return fits;
    // No permissions are given for a new file, and a link at the path is refused rather than
    // written through.
    return SafeFile::write(path, contents, {}, SafeFile::Link::Refuse);
}

Result load(const QString &path, PageStore &page)
{
    QByteArray block;
    if (Result read = RegularFile::read(path, MaxSize, block); !read)
        return read;
    // Checked before parsing, so an encrypted file gets its own message instead of "not a page
    // file".
    if (EncryptedFile::startsWithMagic(block))
        return Result::failure(RegularFile::cannotRead(
            path,
            QStringLiteral("it is encrypted. Decrypt it first (the card safe's \"Decrypt  File\"), "
                           "then open it.")));
    // On failure setContents leaves the page as it was, so the caller keeps its old values.
    if (!page.setContents(block))
        return Result::failure(RegularFile::cannotRead(path, QStringLiteral("it is not a page file.")));
    return Result::success();
}

} // namespace PageFile
