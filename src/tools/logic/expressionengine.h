#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The calculator's evaluator of VBScript-style expressions.
//
// It understands the numeric expressions of that language: decimal, &H
// hexadecimal and &O octal literals, text literals in double quotes, the
// operators from ^ down to Imp with the language's precedence and value
// types, its numeric functions, True and False, and one variable, X, which
// keeps its value between evaluations. The only statement it runs is
// "X=" followed by a number. Nothing else can run: no typed text reaches a
// file, a command or the network.
//
// Failures are values: evaluate() returns nothing and lastError() holds the
// language's own description ("Division by zero", "Syntax error", ...).
// Input of any size or shape ends in a value or an error; nesting deeper
// than MaxNesting ends in "Out of stack space".
class ExpressionEngine
{
public:
    // The kinds of value an expression can have (the language's subtypes).
    enum class Kind { Boolean, Integer, Long, Double, String };

    struct Value {
        Kind kind = Kind::Integer;
        double number = 0.0; // Boolean: -1 or 0; Integer, Long: a whole number
        QString text;        // String only

        static Value boolean(bool b) { return {Kind::Boolean, b ? -1.0 : 0.0, {}}; }
        static Value integer(double n) { return {Kind::Integer, n, {}}; }
        static Value longValue(double n) { return {Kind::Long, n, {}}; }
        static Value dbl(double n) { return {Kind::Double, n, {}}; }
        static Value string(QString s) { return {Kind::String, 0.0, std::move(s)}; }
    };

    static constexpr int MaxNesting = 256;

    ExpressionEngine();

    // Runs the statement "X=" followed by a number (blanks and a sign
    // allowed, the name in any case). Anything else fails ("Syntax error" or
    // the like) and leaves X as it was.
    bool execute(const QString &statement);

    // The expression's value. Blank text gives 0.
    std::optional<Value> evaluate(const QString &expression);

    // The expression's value converted to a double: a Boolean gives -1 or 0,
    // a text must read as a number ("Type mismatch" otherwise).
    std::optional<double> evaluateNumber(const QString &expression);

    // The description of the last failure; empty after a success.
    const QString &lastError() const { return m_lastError; }

    const Value &x() const { return m_x; }

    // The random number generator's state (Rnd), for tests.
    void setRandomSeed(std::uint32_t seed) { m_rndSeed = seed & 0xFFFFFFu; }

private:
    Value m_x = Value::integer(0);
    QString m_lastError;
    std::uint32_t m_rndSeed = 0x50000; // 24 bits; the last Rnd is m_rndSeed / 2^24
};
