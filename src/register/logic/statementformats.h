#pragma once

// The readers behind StatementReader, one per format; not for other callers.

#include "register/logic/statement.h"

#include <QByteArrayView>

namespace StatementFormats {

// Each fills `out.accounts` or fails with the reason for the user.
// A cancelled OFX read sets `cancelled` and fails.
Result readOfx(const QString &path, const QByteArray &contents, const StatementReader::Options &options, Statement &out,
               bool &cancelled);
Result readQif(const QString &path, const QByteArray &contents, const QDate &reference, Statement &out);
Result readCamt(const QString &path, const QByteArray &contents, Statement &out);

// A failure's sentence: "<file>" could not be read: <why>
Result failure(const QString &path, const QString &why);

// A text from the file as a message shows it: in quotes, cut after 40
// characters, control characters as "?".
QString quoted(QByteArrayView raw);

} // namespace StatementFormats
