#include "platform/logic/cents.h"

#include <charconv>
#include <cmath>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digit(QChar c)
{
    return c.unicode() - u'0';
}

// magnitude * 10 + d, or false when that passes the highest amount.
bool appendDigit(qint64 &magnitude, int d)
{
    if (magnitude > (Cents::kHighest - d) / 10)
        return false;
    magnitude = magnitude * 10 + d;
    return true;
}

} // namespace

std::optional<Cents> Cents::parse(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool anyDigit = false;
    qint64 magnitude = 0; // in cents once the fraction is in
    for (; i < n && isDigit(text[i]); ++i) {
        anyDigit = true;
        if (!appendDigit(magnitude, digit(text[i])))
            return std::nullopt;
    }
    int fraction[3] = {0, 0, 0}; // tenths, hundredths, the digit that rounds
    if (i < n && text[i] == u'.') {
        ++i;
        for (int k = 0; i < n && isDigit(text[i]); ++i, ++k) {
            anyDigit = true;
            if (k < 3)
                fraction[k] = digit(text[i]);
        }
    }
    if (!anyDigit || i != n)
        return std::nullopt;
    if (!appendDigit(magnitude, fraction[0]) || !appendDigit(magnitude, fraction[1]))
        return std::nullopt;
    // Half away from zero: everything past the cents is at least half a cent
    // exactly when its first digit is 5 or more.
    if (fraction[2] >= 5) {
        if (magnitude == kHighest)
            return std::nullopt;
        ++magnitude;
    }
    return Cents(negative ? -magnitude : magnitude);
}

bool Cents::hasDecimalForm(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool anyDigit = false;
    for (; i < n && isDigit(text[i]); ++i)
        anyDigit = true;
    if (i < n && text[i] == u'.') {
        for (++i; i < n && isDigit(text[i]); ++i)
            anyDigit = true;
    }
    return anyDigit && i == n;
}

std::optional<Cents> Cents::fromDouble(double amount)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    // Beyond the range for sure; spares writing out a 300-digit number.
    if (std::fabs(amount) >= 1e18)
        return std::nullopt;
    // The shortest text that reads back as this double, in plain decimal
    // form: at most 18 integer digits and, for the tiniest doubles, a few
    // hundred places after the point.
    char buffer[1024];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed);
    if (written.ec != std::errc())
        return std::nullopt;
    return parse(QString::fromLatin1(buffer, written.ptr - buffer));
}

std::optional<Cents> Cents::countable(double amount)
{
    const std::optional<Cents> cents = fromDouble(amount);
    if (!cents || !cents->isCountable())
        return std::nullopt;
    return cents;
}

QString Cents::toString() const
{
    // The magnitude of every amount in the range fits, as the range has no
    // lowest qint64.
    const qint64 magnitude = m_cents < 0 ? -m_cents : m_cents;
    QString text = QString::number(magnitude / 100) + u'.' + QString::number(magnitude % 100).rightJustified(2, u'0');
    if (m_cents < 0)
        text.prepend(u'-');
    return text;
}

std::optional<Cents> Cents::plus(Cents other) const
{
    qint64 sum = 0;
    if (__builtin_add_overflow(m_cents, other.m_cents, &sum) || sum == kLowest)
        return std::nullopt;
    return Cents(sum);
}

std::optional<Cents> Cents::minus(Cents other) const
{
    return plus(other.negated());
}
