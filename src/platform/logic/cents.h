#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <limits>
#include <optional>

// An amount of money as a whole number of cents. Sums of bank amounts must
// come out exact to the cent (a reconciliation's difference has to reach
// 0.00, not 1.4210854715202e-14), which binary floating point cannot
// promise; so amounts are read into cents once and only whole numbers are
// added after that.
//
// The range is that of qint64 without its lowest value, so that every
// amount can be negated. Arithmetic that would leave the range gives no
// value instead of wrapping around.
class Cents
{
public:
    constexpr Cents() = default;
    // The lowest qint64, outside the range, counts as the value above it.
    static constexpr Cents fromCents(qint64 cents) { return Cents(cents == kLowest ? kLowest + 1 : cents); }

    // A plain decimal in C form, with a period as decimal point and no
    // blanks, exponent or thousands separators: "1432.18", "-5", "+0.1",
    // "12.", ".5". Digits past the cents are rounded half away from zero
    // ("1.005" is 1.01, "-0.125" is -0.13). No value for any other text or
    // for an amount beyond the range.
    static std::optional<Cents> parse(QStringView text);
    // Whether the text has the form parse() reads, whatever the amount's
    // size: with it, a text parse() refuses is an amount beyond the range.
    static bool hasDecimalForm(QStringView text);

    // For amounts that come as a double (the OFX library's): the double's
    // shortest decimal form rounded as parse() does, so the amount the bank
    // wrote as 1.005 is 1.01 although the nearest double is a hair below it.
    // No value for an infinity, a NaN or an amount beyond the range.
    static std::optional<Cents> fromDouble(double amount);

    // Whether the amount is one the program counts: below ten thousand
    // billion (10^13) in magnitude. Up to there a double, in which the
    // register reads what is typed, holds every cent exactly, and a balance
    // written with 15 significant digits still shows its cents; an amount
    // beyond is too large to count and is refused where it is read.
    constexpr bool isCountable() const { return m_cents > -kCountableLimit && m_cents < kCountableLimit; }
    // The amount of a reading in cents when it is countable; no value for
    // an infinity, a NaN or an amount too large to count.
    static std::optional<Cents> countable(double amount);

    constexpr qint64 cents() const { return m_cents; }

    // "1432.18", "-0.05", "0.00": always two decimals and a period.
    QString toString() const;

    // No value when the result would leave the range.
    std::optional<Cents> plus(Cents other) const;
    std::optional<Cents> minus(Cents other) const;
    constexpr Cents negated() const { return Cents(-m_cents); }

    constexpr bool isZero() const { return m_cents == 0; }
    friend constexpr bool operator==(Cents, Cents) = default;
    friend constexpr std::strong_ordering operator<=>(Cents, Cents) = default;

    static constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
    // 10^13 in cents: the first amount too large to count.
    static constexpr qint64 kCountableLimit = 1'000'000'000'000'000;

private:
    static constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
    constexpr explicit Cents(qint64 cents)
        : m_cents(cents)
    { }

    qint64 m_cents = 0;
};
