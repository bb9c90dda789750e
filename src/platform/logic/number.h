#pragma once

#include <QLocale>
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

// How an amount a user typed was read.
struct Reading {
    double value = 0.0;
    // False when the text says something else than the value taken from it:
    // it was neither a plain number nor a number in the user's locale, and
    // only its leading number was read (num()). An empty text is read as
    // written (as 0).
    bool asWritten = true;
    // How many digits follow the decimal mark in what was read; -1 when
    // that says nothing of the value's precision (an exponent).
    int decimals = 0;
    // The text is digits grouped in threes by periods ("1.250",
    // "12.500.000": one to three digits, the first not 0, then groups of
    // exactly three after periods) in a locale whose thousands separator is
    // the period. There it means thousands (1250); everywhere else, and as
    // the program writes numbers, the period is the decimal point (1.25).
    // Either way it is read, the reading is worth showing to the user.
    bool grouped = false;
};

// Where the text of a cell comes from, which decides how a text such as
// "1.250" is read in a locale that groups thousands with a period (see
// Reading::grouped).
enum class Origin {
    // The program may have written it (a balance): a number text() writes
    // always reads back as itself, "1.250" as 1.25.
    Written,
    // Only a user types it (a payment, a deposit): "1.250" is 1250 there.
    Typed,
    // A user types it, or the program carries a number it wrote into it (an
    // opening balance takes the last balance): read as typed, except a text
    // exactly as text() writes it ("1.432"), which reads back as itself.
    TypedOrWritten,
};

// Reads an amount as the user typed it, in this order:
// - in a locale whose thousands separator is the period, digits grouped in
//   threes by periods ("1.250", "12.500.000") as thousands (1250), unless
//   `origin` says the program may have written the text and it is one that
//   text() writes; `grouped` is set either way;
// - a plain number with a period as decimal point ("1432.18", "-5", "1E3"),
//   read so in every locale, as num() reads it; every number text() writes
//   is one, so balances read back the same everywhere;
// - a whole, well-formed number in the locale, with its decimal mark and
//   thousands separators only where they belong ("1.432,18" in German,
//   "1,432.18" in English and in the C locale);
// - anything else: the leading number, as num() reads it, not asWritten.
// Blanks around the text are ignored.
Reading read(const QString &text, const QLocale &locale, Origin origin = Origin::Written);

// The sum a + b (or the difference, with b negated) as the decimal numbers
// they were read from add up: rounded to the larger count of decimals of
// the two, so that 1500 - 1432.18 is 67.82 and not the 67.8199999999999 of
// binary arithmetic. Where a count is unknown, the plain sum.
double add(const Reading &a, const Reading &b, int sign = 1);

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
