/*
 * Converts between text and doubles in one fixed form, whatever the process's locale. num() and
 * startsWithNumber() share leadingNumber(), which drops blanks and keeps the leading sign, digits,
 * fraction and exponent as a C-style string that from_chars reads. text() writes a double with at
 * most 15 significant digits, plainly for exponents from -4 to 14 and with an E exponent outside
 * that range.
 */
#include "platform/number.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstdio>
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
    // Blanks go wherever they are, not only in front, so "1 234" reads as 1234 and "- 5" as -5.
    QString s;
    s.reserve(source.size());
    for (QChar c : source) {
        if (!isBlank(c))
            s.append(c);
    }

    std::string out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // A '+' is read but not copied, since from_chars refuses a leading plus; a '-' is kept.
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
    // A point counts only with digits after it: "5." gives "5", ".5" gives ".5", and in "1.e5" the
    // point stops the scan, giving "1".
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
    // 'd' and 'D' are taken as exponent letters and written as 'e'; an exponent without digits is
    // dropped: "1.5D-2" gives "1.5e-2", "2e" gives "2".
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

// Text with no leading number, or one that from_chars refuses, reads as 0.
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

bool startsWithNumber(const QString &text)
{
    return !leadingNumber(text).empty();
}

QString text(double x)
{
    if (!std::isfinite(x))
        return overflowText();
    // Negative zero compares equal to zero and prints as "0" too.
    if (x == 0.0)
        return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde±XX. to_chars, unlike printf,
    // writes a period whatever the process's C locale (which a Qt program
    // takes from the user's settings).
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits: 1234.5 becomes
    // "1.23450000000000e+03", exponent 3, digits trimmed to "12345", and the result is "1234.5".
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
    // The E form uses at least two exponent digits: 1e15 gives "1E+15", 1.5e-5 gives "1.5E-05".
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
        // 0.00012 has exponent -4: "0.", then three zeros, then "12".
        out += "0.";
        out.append(std::size_t(-exponent - 1), '0');
        out += digits;
    } else {
        const std::size_t intDigits = std::size_t(exponent) + 1;
        // When every digit is in the integer part, zeros fill the rest: 100 has digits "1" and
        // exponent 2, giving "1" plus "00".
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
