/*
 * Turns texts typed into the register into export values using the register's own readers,
 * LineRules::read for amounts and Dates::fromRegisterText for dates, and keeps a result only when
 * that reading is complete and valid.
 */
#include "register/logic/exportvalues.h"

#include "platform/logic/clock.h"
#include "platform/logic/dates.h"
#include "platform/logic/number.h"
#include "register/logic/linerules.h"

#include <cmath>

namespace ExportValues {

std::optional<double> amount(const QString &text, const QLocale &locale, int cell)
{
    // A number only where the register reads the whole text as one.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const Number::Reading reading = LineRules::read(text, locale, cell);
    // A reading that did not take the text as written, or that is infinite or NaN, leaves the text
    // as typed.
    if (!reading.asWritten || !std::isfinite(reading.value))
        return std::nullopt;
    return reading.value;
}

QString dateFormat(const QLocale &locale)
{
    // The C locale writes ISO dates instead of its short format.
    return locale.language() == QLocale::C ? QStringLiteral("yyyy-MM-dd") : locale.dateFormat(QLocale::ShortFormat);
}

std::optional<QDate> date(const QString &text, const QLocale &locale)
{
    const QDate read = Dates::fromRegisterText(text, locale, Clock::today());
    if (!read.isValid())
        return std::nullopt;
    return read;
}

} // namespace ExportValues
