#include "platform/logic/number.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace Number {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Collects the leading number in C form ("-12.5e3") from the text without
// blanks; empty when there is none.
std::string leadingNumber(const QString &source)
{
    QString s;
    s.reserve(source.size());
    for (QChar c : source) {
        if (!isBlank(c))
            s.append(c);
    }

    std::string out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            out.push_back('-');
        ++i;
    }
    bool digits = false;
    while (i < n && isDigit(s[i])) {
        out.push_back(char(s[i].unicode()));
        digits = true;
        ++i;
    }
    if (i < n && s[i] == u'.') {
        qsizetype j = i + 1;
        std::string fraction;
        while (j < n && isDigit(s[j])) {
            fraction.push_back(char(s[j].unicode()));
            ++j;
        }
        if (!fraction.empty()) {
            out.push_back('.');
            out += fraction;
            digits = true;
            i = j;
        }
    }
    if (!digits)
        return {};
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (s[j] == u'+' || s[j] == u'-')) {
            exponent.push_back(char(s[j].unicode()));
            ++j;
        }
        bool expDigits = false;
        while (j < n && isDigit(s[j])) {
            exponent.push_back(char(s[j].unicode()));
            expDigits = true;
            ++j;
        }
        if (expDigits)
            out += exponent;
    }
    return out;
}

} // namespace

double num(const QString &text)
{
    const std::string s = leadingNumber(text);
    if (s.empty())
        return 0.0;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the C library tells the two
        // apart (an infinity or a zero); the "C" locale keeps the period.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return strtod_l(s.c_str(), nullptr, cLocale);
    }
    if (ec != std::errc())
        return 0.0;
    return value;
}

namespace {

// [+-] digits [. digits] | [+-] . digits, then an optional exponent (E or D,
// optional sign, digits); the whole text.
bool isPlainNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && isDigit(s[i]); ++i)
        ++digits;
    if (i < n && s[i] == u'.') {
        for (++i; i < n && isDigit(s[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < n && isDigit(s[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == n;
}

// [+-] one to three digits, the first not 0, then one or more groups of a
// period and exactly three digits: "1.250", "-12.500.000"; the whole text.
bool isGroupedByPeriods(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    if (i == n || s[i] == u'0')
        return false;
    const qsizetype start = i;
    while (i < n && isDigit(s[i]))
        ++i;
    if (i == start || i - start > 3)
        return false;
    int groups = 0;
    while (i < n) {
        if (s[i] != u'.')
            return false;
        ++i;
        for (int k = 0; k < 3; ++k, ++i) {
            if (i >= n || !isDigit(s[i]))
                return false;
        }
        ++groups;
    }
    return groups > 0;
}

// Digits after the decimal mark of a number text; -1 with an exponent.
int decimalsOf(QStringView number, QChar mark)
{
    for (QChar c : number) {
        if (c == u'e' || c == u'E' || c == u'd' || c == u'D')
            return -1;
    }
    const qsizetype at = number.indexOf(mark);
    if (at < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = at + 1; i < number.size() && isDigit(number[i]); ++i)
        ++digits;
    return digits;
}

} // namespace

Reading read(const QString &text, const QLocale &locale, Origin origin)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const bool grouped = isGroupedByPeriods(trimmed) && locale.groupSeparator() == u".";
    if (grouped) {
        const bool mayBeWritten = origin == Origin::Written
            || (origin == Origin::TypedOrWritten && Number::text(num(trimmed)) == trimmed);
        if (!mayBeWritten) {
            QString digits = trimmed;
            digits.remove(u'.');
            return {num(digits), true, 0, true};
        }
    }
    if (isPlainNumber(trimmed))
        return {num(trimmed), true, decimalsOf(trimmed, u'.'), grouped};
    // Where the locale groups thousands with a blank, a typed blank or
    // no-break space stands for it as well as the locale's own.
    QString localeText = trimmed;
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && group.at(0).isSpace()) {
        for (QChar &c : localeText) {
            if (c.isSpace())
                c = group.at(0);
        }
    }
    bool ok = false;
    const double value = locale.toDouble(localeText, &ok);
    if (ok && std::isfinite(value)) {
        const QString mark = locale.decimalPoint();
        return {value, true, decimalsOf(localeText, mark.isEmpty() ? QChar(u'.') : mark.at(0)), grouped};
    }
    const std::string leading = leadingNumber(text);
    return {num(text), false, decimalsOf(QString::fromLatin1(leading.data(), qsizetype(leading.size())), u'.'), false};
}

double add(const Reading &a, const Reading &b, int sign)
{
    const double sum = sign < 0 ? a.value - b.value : a.value + b.value;
    const int decimals = std::max(a.decimals, b.decimals);
    if (a.decimals < 0 || b.decimals < 0 || decimals > 15 || !std::isfinite(sum))
        return sum;
    const double scale = std::pow(10.0, decimals);
    const double scaled = sum * scale;
    // Beyond 2^53 a double holds no fraction to round away.
    if (std::fabs(scaled) >= 9007199254740992.0)
        return sum;
    return std::round(scaled) / scale;
}

bool startsWithNumber(const QString &text)
{
    return !leadingNumber(text).empty();
}

QString text(double x)
{
    if (!std::isfinite(x))
        return overflowText();
    if (x == 0.0)
        return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde±XX. to_chars, unlike printf,
    // writes a period whatever the process's C locale (which a Qt program
    // takes from the user's settings).
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 14);
    std::string s(buffer, written.ptr);
    const auto ePos = s.find('e');
    std::string mantissa = s.substr(0, ePos);
    const int exponent = std::stoi(s.substr(ePos + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    // Significant digits without the point, trailing zeros removed.
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (negative)
        out.push_back('-');
    if (exponent >= 15 || exponent < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent < 0) {
        out += "0.";
        out.append(std::size_t(-exponent - 1), '0');
        out += digits;
    } else {
        const std::size_t intDigits = std::size_t(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out.push_back('.');
            out.append(digits, intDigits, std::string::npos);
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace Number
