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

// An amount in plain C form ("-1234.56", see Cents::parse): its value, or
// none; a number of StatementReader::kMaxAmountCents or more, or beyond the
// range of cents, is too large rather than no number.
struct Amount {
    std::optional<Cents> value;
    bool tooLarge = false;
};
Amount plainAmount(QStringView text);
// The end of the sentence for such an amount: "is too large (Vantrel reads
// amounts up to 9999999999999.99)."
QString amountTooLarge();

// A failure's sentence: "<file>" could not be read: <why>
Result failure(const QString &path, const QString &why);

// A text from the file as a message shows it: in quotes, cut after 40
// characters, control characters as "?".
QString quoted(QByteArrayView raw);

} // namespace StatementFormats
