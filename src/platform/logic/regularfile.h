#pragma once

#include "platform/logic/result.h"

#include <QByteArray>
#include <QString>

class QFile;

// Reading a file by its name, for every file the program reads: only a
// regular file is opened (a symbolic link to one counts as that file). A
// named pipe, a device, a socket or a folder is refused before it is opened
// for reading, and checked again on the opened descriptor, so nothing ever
// waits on a writer that does not come. A file whose permission bits deny
// all reading is refused too, also where the system would let the program
// through (see SafeFile::deniesReading).
//
// A failure's reason is a sentence for the user that names the file:
// "<file>" could not be read: it does not exist. / it is a folder. / it is
// not a regular file. / the file is not readable. / it is too large. / ...
namespace RegularFile {

// Opens the file for reading into `file`, which then owns the descriptor.
// `file` must not be open.
Result open(const QString &path, QFile &file);

// Reads the whole file; one larger than maxSize bytes is refused without
// reading it (and without reading more than maxSize bytes, should it grow).
Result read(const QString &path, qint64 maxSize, QByteArray &contents);

// The sentence a failure gives: "<file>" could not be read: <why>
QString cannotRead(const QString &path, const QString &why);

} // namespace RegularFile
