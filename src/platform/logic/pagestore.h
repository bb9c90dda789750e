#pragma once

#include "platform/logic/result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QHash>
#include <QString>

#include <optional>
#include <span>

// A keyed page: named texts ("Name1" = the text of cell 1, ...) kept as one
// block that is written to and read from one file.
//
// File format: a UTF-8 JSON object holding exactly the keys written, each
// value the whole text as a JSON string (line breaks, blanks and every
// character kept exactly). Nothing else is in the file.
class PageStore
{
public:
    // Stores the pair; every key is written, also one with an empty text.
    void writeProperty(const QString &key, const QString &value);
    // The text under the key; nothing when the page does not hold it.
    std::optional<QString> readProperty(const QString &key) const;

    // The whole page as one block.
    QByteArray contents() const;
    // Makes the pairs of a block readable. A block that is not a page (not a
    // JSON object of strings) is refused, and the store stays as it was.
    Result setContents(const QByteArray &block);

    int size() const { return int(m_values.size()); }

    // The key a screen's cell N is kept under: "Name" + N.
    static QString cellKey(int cell);
    // A page of cells 1 ... n: texts[n] under cellKey(n) (texts[0] is not
    // used).
    static PageStore ofCells(std::span<const QString> texts);
    // Fills texts[1] ... texts[n] from the page's cells; false, and texts as
    // they were, when the page lacks any of them.
    bool readCells(std::span<QString> texts) const;

private:
    QHash<QString, QString> m_values;
};

namespace PageFile {

// Largest page file read; a larger file is refused without reading it whole.
inline constexpr qint64 MaxSize = 16 * 1024 * 1024;

// Writes the page to the file safely (SafeFile): a temporary file next to
// it, renamed over the file only when complete, so a failure leaves the old
// file whole. A symbolic link keeps pointing at the replaced file and an
// existing file keeps its owner, group and mode bits; a new file gets
// newFilePermissions when given. A page larger than MaxSize is refused
// before anything is written: it could not be opened again.
Result save(const QString &path, const PageStore &page,
            std::optional<QFileDevice::Permissions> newFilePermissions = std::nullopt);

// Whether a page of these contents may be written to the file: not when it
// is larger than MaxSize (it could not be opened again); the message names
// the file.
Result checkSize(const QString &path, const QByteArray &contents);

// A record the program keeps in a folder beside the pages (the book's
// reconciliations, its recurring lines): read whole or not at all, and
// never through a symbolic link (nor written through one: save with
// SafeFile::Link::Refuse). `missing` says there is none yet; then the
// result is a success and the store is empty.
struct RecordRead {
    Result result;
    bool missing = false;
};
RecordRead loadRecord(const QString &path, PageStore &page);
// Writes a record (checkSize, then SafeFile with SafeFile::Link::Refuse).
Result saveRecord(const QString &path, const PageStore &page);

// Reads a page file into a new store. Fails (and leaves the store as it
// was) for a missing, unreadable or oversized file, a folder, anything that
// is not a regular file (a named pipe, a device: never waited on), and
// anything that is not a page.
Result load(const QString &path, PageStore &page);

} // namespace PageFile
