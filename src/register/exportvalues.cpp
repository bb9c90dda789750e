#include "register/exportvalues.h"

#include "platform/clock.h"
#include "platform/number.h"

#include <QRegularExpression>

#include <cmath>

namespace ExportValues {

std::optional<double> amount(const QString &text, [[maybe_unused]] const QLocale &locale)
{
    // Until the register reads amounts by the locale, an amount is what its
    // rules take for one, and only when nothing else follows the number.
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!Number::startsWithNumber(t) || !plain.match(t).hasMatch())
        return std::nullopt;
    const double value = Number::num(t);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString dateFormat(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QStringLiteral("yyyy-MM-dd")
                                           : locale.dateFormat(QLocale::ShortFormat);
}

std::optional<QDate> date(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString format = dateFormat(locale);
    const QDate read = locale.toDate(t, format);
    if (!read.isValid())
        return std::nullopt;
    if (format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy")))
        return read;
    // Qt puts a two-digit year into the 1900s; a register is kept now.
    const int thisYear = Clock::today().year();
    int year = thisYear - thisYear % 100 + read.year() % 100;
    if (year - thisYear > 50)
        year -= 100;
    else if (thisYear - year > 50)
        year += 100;
    const QDate fixed(year, read.month(), read.day());
    if (!fixed.isValid())
        return std::nullopt;
    return fixed;
}

} // namespace ExportValues
