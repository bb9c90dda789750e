#pragma once

#include <QString>

// Reading and writing the numbers that cells hold, the same everywhere in
// the program (register lines, card safe, calculator results).
namespace Number {

// The text's leading decimal number: blanks, tabs and line breaks are
// removed first, then an optional sign, digits, an optional period and
// digits, and an optional exponent (E or D, optional sign, digits) are read.
// Reading stops at the first character that does not fit; a text with no
// leading number reads as 0. The period is the decimal point in every
// locale. A number beyond the range of a double reads as an infinity, which
// text() writes as "Overflow".
double num(const QString &text);

// Whether the text, with blanks removed, starts with a number num() reads.
bool startsWithNumber(const QString &text);

// x rounded to 15 significant digits, in the shortest form: a leading "-"
// when negative, a period as decimal point, no thousands separators, no
// trailing zeros and no trailing point; "0" for zero (never "-0").
// Magnitudes from 0.0001 up to below 1E+15 are written in plain decimal;
// larger and smaller ones in exponent form, "1.5E+15", "2E-05". A value that
// is not a finite number is written "Overflow".
QString text(double x);

inline const QString &overflowText()
{
    static const QString s = QStringLiteral("Overflow");
    return s;
}

} // namespace Number
