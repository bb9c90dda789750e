#pragma once

#include "platform/logic/result.h"

#include <QByteArray>
#include <QString>

// What a file on disk was when the program read or wrote it: which file it
// is (device and inode), its size, when its content and its inode last
// changed, and a digest of its content.
//
// The same identity is taken for the same content without reading the file
// again. Anything that puts another file in its place (a safe save, a sync
// tool's rename) or writes into it changes the identity, the inode's change
// time at least, which no program can set back; the digest then tells
// whether the content changed too (a copy of the same bytes, a touch, a sync
// tool writing back what was there, are no change).
struct FileStamp {
    bool exists = false;
    qint64 device = 0, inode = 0, size = 0;
    qint64 modified = 0, changed = 0; // nanoseconds since the epoch
    QByteArray digest;                // SHA-256 of the content; empty when not read

    // Both are the same file, not written to since: nothing to read again.
    // An identity that is not known (all zero) is never the same.
    bool sameIdentity(const FileStamp &other) const;
    // Both hold the same bytes (both digests known), or neither file is there.
    bool sameContent(const FileStamp &other) const;
    bool identityKnown() const { return inode != 0 || device != 0; }

    // The file's identity as it is now, without reading it (no digest).
    static FileStamp identify(const QString &path);
    static QByteArray digestOf(const QByteArray &content);

    struct Read;
    // Reads a regular file whole (RegularFile: nothing else is opened, at
    // most maxSize bytes) and stamps it from the opened file. When the file
    // changed while it was read, the identity is left unknown, so that the
    // next look reads it again.
    static Read read(const QString &path, qint64 maxSize);
};

struct FileStamp::Read {
    Result result;
    FileStamp stamp; // also when the read failed: what could be seen of the file
    QByteArray content;
};
