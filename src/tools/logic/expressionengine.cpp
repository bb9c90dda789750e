/*
 * Evaluates the calculator's expressions in a Basic-like language that has one variable, X.
 * evaluate runs a Parser, which pulls tokens from a Lexer, to build a postfix Program of
 * instructions, constants and texts; a Runner then executes that program on a value stack. The
 * Runner reads X and the random seed by reference from the engine, so Rnd continues its sequence
 * across calls. execute accepts only "X = number" and stores that value as X. Every failure leaves
 * the language's error message in m_lastError and returns nothing.
 */
#include "tools/logic/expressionengine.h"

#include "platform/logic/number.h"

#include <QRandomGenerator>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The expression is read in one pass into a small postfix program, which a
// stack machine then runs. Reading first keeps the language's order of
// errors (a syntax error anywhere wins over a division by zero), and
// running a flat program keeps the native stack flat however long the
// expression: only parentheses and function arguments nest, and they are
// bounded by MaxNesting.

using Value = ExpressionEngine::Value;
using Kind = ExpressionEngine::Kind;

namespace {

namespace Msg {
// The exact error texts the language reports; the engine hands them back through m_lastError.
const QString SyntaxError = QStringLiteral("Syntax error");
const QString ExpectedParen = QStringLiteral("Expected ')'");
const QString ExpectedEnd = QStringLiteral("Expected end of statement");
const QString InvalidCharacter = QStringLiteral("Invalid character");
const QString Unterminated = QStringLiteral("Unterminated string constant");
const QString IdentifierTooLong = QStringLiteral("Identifier too long");
const QString OutOfStack = QStringLiteral("Out of stack space");
const QString DivisionByZero = QStringLiteral("Division by zero");
const QString Overflow = QStringLiteral("Overflow");
const QString TypeMismatch = QStringLiteral("Type mismatch");
const QString InvalidCall = QStringLiteral("Invalid procedure call or argument");

QString undefined(const QString &name)
{
    return QStringLiteral("Variable is undefined: '%1'").arg(name);
}

QString wrongArguments(const QString &name)
{
    return QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(name);
}
} // namespace Msg

// A name longer than 255 characters stops lexing with "Identifier too long".
constexpr int MaxIdentifier = 255;
// The 32-bit bounds, used to range-check rounded operands and to decide when a result widens from
// Long to Double.
constexpr double LongMin = -2147483648.0;
constexpr double LongMax = 2147483647.0;

// Line breaks count as blanks, so an expression may span several lines.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Gives -1 for anything that is not a digit of the base: digitValue('9', 8) is -1 and
// digitValue('f', 16) is 15.
int digitValue(QChar c, int base)
{
    int d = -1;
    if (isDigit(c))
        d = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c.unicode() - u'A' + 10;
    return d < base ? d : -1;
}

// A whole number of the &H / &O forms: up to 16 bits it is an Integer (so
// &HFFFF is -1), up to 32 bits a Long, beyond that too large.
bool radixValue(QStringView digits, int base, Value &out)
{
    std::uint64_t v = 0;
    for (QChar c : digits) {
        // The bound is checked after every digit, so v stays far inside 64 bits; &H100000000 fails
        // at its ninth digit.
        v = v * std::uint64_t(base) + std::uint64_t(digitValue(c, base));
        if (v > 0xFFFFFFFFull)
            return false;
    }
    // &HFF gives Integer 255, &HFFFF gives Integer -1, &H10000 gives Long 65536, and &HFFFFFFFF
    // gives Long -1.
    if (v <= 0xFFFF)
        out = Value::integer(double(std::int16_t(std::uint16_t(v))));
    else
        out = Value::longValue(double(std::int32_t(std::uint32_t(v))));
    return true;
}

// The kind of a decimal literal: a whole number is an Integer or a Long
// when it fits, else a Double.
Value decimalValue(double v, bool whole)
{
    // The lexer never includes a sign in a literal, so v is never negative here: 32767 is an
    // Integer, 32768 a Long, 2147483648 a Double, and 1.0 a Double because it has a point.
    if (whole && v <= 32767.0)
        return Value::integer(v);
    if (whole && v <= LongMax)
        return Value::longValue(v);
    return Value::dbl(v);
}

enum class TextNumber { Ok, NotNumber, TooLarge };

// Reads a whole text as a number, as the language converts texts in
// arithmetic and comparisons.
TextNumber readTextNumber(const QString &text, double &out)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Surrounding blanks are ignored, so " 12 " reads as 12.
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    const QStringView s = QStringView(text).mid(begin, end - begin);
    if (s.isEmpty())
        return TextNumber::NotNumber;
    qsizetype i = 0;
    bool negative = false;
    if (s[i] == u'+' || s[i] == u'-') {
        negative = s[i] == u'-';
        ++i;
    }
    // A text such as "-&HFF" reads as -255; the sign is applied after radixValue has fixed the
    // value, so "-&HFFFF" gives 1.
    if (i + 1 < s.size() && s[i] == u'&') {
        const QChar r = s[i + 1].toUpper();
        const int base = r == u'H' ? 16 : r == u'O' ? 8 : 0;
        const QStringView digits = s.mid(i + 2);
        if (base == 0 || digits.isEmpty())
            return TextNumber::NotNumber;
        for (QChar c : digits) {
            if (digitValue(c, base) < 0)
                return TextNumber::NotNumber;
        }
        Value v;
        if (!radixValue(digits, base, v))
            return TextNumber::TooLarge;
        out = negative ? -v.number : v.number;
        return TextNumber::Ok;
    }
    // start is past the sign, so Number::num sees unsigned text and the sign is applied
    // afterwards.
    const qsizetype start = i;
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        digits = true;
    }
    // "5.", ".5" and "5.5" all count as having digits; "." alone does not.
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return TextNumber::NotNumber;
    // Texts also accept D as the exponent marker, which literals in an expression do not.
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        bool expDigits = false;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            expDigits = true;
        }
        if (!expDigits)
            return TextNumber::NotNumber;
    }
    // Any character left over makes the whole text non-numeric, so "12abc" fails.
    if (i != s.size())
        return TextNumber::NotNumber;
    const double v = Number::num(s.mid(start).toString());
    // Callers report TooLarge as "Overflow" and NotNumber as "Type mismatch".
    if (!std::isfinite(v))
        return TextNumber::TooLarge;
    out = negative ? -v : v;
    return TextNumber::Ok;
}

QString valueText(const Value &v)
{
    switch (v.kind) {
    // Booleans turn into the words True and False, so True & "" gives "True".
    case Kind::Boolean: return v.number != 0.0 ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::String: return v.text;
    default: return Number::text(v.number);
    }
}

// ------------------------------------------------------------------ lexer

enum class Tok {
    End,
    Number,
    String,
    Name,
    True,
    False,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Amp,
    LParen,
    RParen,
    Comma,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Mod,
    Not,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
};

struct Token {
    Tok kind = Tok::End;
    Value value;  // Number, String
    QString name; // Name, as written
};

class Lexer
{
public:
    explicit Lexer(const QString &source)
        : m_s(source)
    { }

    // The next token; false with the error's description when the text
    // holds no token there.
    bool next(Token &token, QString &error);

private:
    bool number(Token &token, QString &error);
    bool string(Token &token, QString &error);
    bool name(Token &token, QString &error);

    // A reference to the caller's text, which must outlive the lexer; evaluate and execute keep it
    // alive for the whole parse.
    const QString &m_s;
    qsizetype m_pos = 0;
};

bool Lexer::next(Token &token, QString &error)
{
    const qsizetype n = m_s.size();
    for (;;) {
        // The loop repeats so that blanks and several comment lines in a row are all skipped
        // before the next token.
        while (m_pos < n && isBlank(m_s[m_pos]))
            ++m_pos;
        if (m_pos < n && m_s[m_pos] == u'\'') {
            // A comment runs to the end of its line.
            while (m_pos < n && m_s[m_pos] != u'\r' && m_s[m_pos] != u'\n')
                ++m_pos;
            continue;
        }
        break;
    }
    // Cleared so that a name from an earlier token does not stay attached to an operator or
    // literal token.
    token.name.clear();
    if (m_pos >= n) {
        token.kind = Tok::End;
        return true;
    }
    const QChar c = m_s[m_pos];
    const QChar next = m_pos + 1 < n ? m_s[m_pos + 1] : QChar();
    // ".5" starts a number, but a lone "." falls through to "Invalid character".
    if (isDigit(c) || (c == u'.' && isDigit(next)))
        return number(token, error);
    // A radix literal needs at least one valid digit after the prefix; "&Hz", or "&H" at the very
    // end, lexes as an & operator followed by a name.
    if (c == u'&' && m_pos + 2 < n) {
        const QChar r = next.toUpper();
        const int base = r == u'H' ? 16 : r == u'O' ? 8 : 0;
        if (base && digitValue(m_s[m_pos + 2], base) >= 0) {
            const qsizetype start = m_pos + 2;
            m_pos = start;
            while (m_pos < n && digitValue(m_s[m_pos], base) >= 0)
                ++m_pos;
            token.kind = Tok::Number;
            // A radix literal that is too large fails the whole parse with "Overflow", before
            // anything runs.
            if (!radixValue(QStringView(m_s).mid(start, m_pos - start), base, token.value)) {
                error = Msg::Overflow;
                return false;
            }
            return true;
        }
    }
    if (c == u'"')
        return string(token, error);
    if (isLetter(c))
        return name(token, error);

    // Single-character tokens are consumed here; "<=", "<>" and ">=" then take one more character.
    ++m_pos;
    switch (c.unicode()) {
    case u'+': token.kind = Tok::Plus; return true;
    case u'-': token.kind = Tok::Minus; return true;
    case u'*': token.kind = Tok::Star; return true;
    case u'/': token.kind = Tok::Slash; return true;
    case u'\\': token.kind = Tok::Backslash; return true;
    case u'^': token.kind = Tok::Caret; return true;
    case u'&': token.kind = Tok::Amp; return true;
    case u'(': token.kind = Tok::LParen; return true;
    case u')': token.kind = Tok::RParen; return true;
    case u',': token.kind = Tok::Comma; return true;
    case u'=': token.kind = Tok::Eq; return true;
    case u'<':
        token.kind = Tok::Lt;
        // "=<" is not one token: it lexes as = followed by <.
        if (next == u'=' || next == u'>') {
            token.kind = next == u'=' ? Tok::Le : Tok::Ne;
            ++m_pos;
        }
        return true;
    case u'>':
        token.kind = Tok::Gt;
        if (next == u'=') {
            token.kind = Tok::Ge;
            ++m_pos;
        }
        return true;
    default: error = Msg::InvalidCharacter; return false;
    }
}

bool Lexer::number(Token &token, QString &error)
{
    const qsizetype n = m_s.size();
    bool whole = true;
    const qsizetype start = m_pos;
    while (m_pos < n && isDigit(m_s[m_pos]))
        ++m_pos;
    if (m_pos < n && m_s[m_pos] == u'.') {
        whole = false;
        ++m_pos;
        while (m_pos < n && isDigit(m_s[m_pos]))
            ++m_pos;
    }
    // The exponent is taken only when digits follow, so "2e" reads as 2 followed by the name e.
    if (m_pos < n && (m_s[m_pos] == u'e' || m_s[m_pos] == u'E')) {
        qsizetype j = m_pos + 1;
        if (j < n && (m_s[j] == u'+' || m_s[j] == u'-'))
            ++j;
        if (j < n && isDigit(m_s[j])) {
            whole = false;
            m_pos = j;
            while (m_pos < n && isDigit(m_s[m_pos]))
                ++m_pos;
        }
    }
    const double v = Number::num(m_s.mid(start, m_pos - start));
    if (!std::isfinite(v)) {
        error = Msg::Overflow;
        return false;
    }
    token.kind = Tok::Number;
    // A point or an exponent makes the literal a Double, so 1e2 is Double 100 and 100 is Integer
    // 100.
    token.value = decimalValue(v, whole);
    return true;
}

bool Lexer::string(Token &token, QString &error)
{
    const qsizetype n = m_s.size();
    QString text;
    ++m_pos; // the opening quote
    for (;;) {
        // A string may not run past a line break or the end of the text.
        if (m_pos >= n || m_s[m_pos] == u'\r' || m_s[m_pos] == u'\n') {
            error = Msg::Unterminated;
            return false;
        }
        if (m_s[m_pos] == u'"') {
            // A doubled quote inside a string stands for one quote: "a""b" gives a"b.
            if (m_pos + 1 < n && m_s[m_pos + 1] == u'"') {
                text.append(u'"');
                m_pos += 2;
                continue;
            }
            ++m_pos;
            break;
        }
        text.append(m_s[m_pos]);
        ++m_pos;
    }
    token.kind = Tok::String;
    token.value = Value::string(std::move(text));
    return true;
}

bool Lexer::name(Token &token, QString &error)
{
    const qsizetype n = m_s.size();
    const qsizetype start = m_pos;
    while (m_pos < n && (isLetter(m_s[m_pos]) || isDigit(m_s[m_pos]) || m_s[m_pos] == u'_'))
        ++m_pos;
    if (m_pos - start > MaxIdentifier) {
        error = Msg::IdentifierTooLong;
        return false;
    }
    token.name = m_s.mid(start, m_pos - start);
    static const struct {
        const char *word;
        Tok kind;
    } keywords[] = {
        {"mod", Tok::Mod}, {"not", Tok::Not}, {"and", Tok::And},   {"or", Tok::Or},       {"xor", Tok::Xor},
        {"eqv", Tok::Eqv}, {"imp", Tok::Imp}, {"true", Tok::True}, {"false", Tok::False},
    };
    token.kind = Tok::Name;
    for (const auto &k : keywords) {
        // Keywords match in any case: MOD, Mod and mod are all the modulo operator.
        if (token.name.compare(QLatin1String(k.word), Qt::CaseInsensitive) == 0) {
            token.kind = k.kind;
            break;
        }
    }
    // True and False carry their Boolean value, so atom can push them like any other literal.
    if (token.kind == Tok::True || token.kind == Tok::False)
        token.value = Value::boolean(token.kind == Tok::True);
    return true;
}

// ---------------------------------------------------------------- program

enum class Fn { Abs, Atn, Cos, Exp, Fix, Int, Log, Rnd, Sgn, Sin, Sqr, Tan, Round, CInt, CLng, CDbl, Hex, Oct };

struct Function {
    const char *name;
    Fn fn;
    int minArgs, maxArgs;
};

// The Parser uses this table to map names to functions, and the Runner uses it to check argument
// counts: Rnd takes 0 or 1 arguments, Round 1 or 2, every other function exactly 1.
const Function Functions[] = {
    {"abs", Fn::Abs, 1, 1},     {"atn", Fn::Atn, 1, 1},   {"cos", Fn::Cos, 1, 1},   {"exp", Fn::Exp, 1, 1},
    {"fix", Fn::Fix, 1, 1},     {"int", Fn::Int, 1, 1},   {"log", Fn::Log, 1, 1},   {"rnd", Fn::Rnd, 0, 1},
    {"sgn", Fn::Sgn, 1, 1},     {"sin", Fn::Sin, 1, 1},   {"sqr", Fn::Sqr, 1, 1},   {"tan", Fn::Tan, 1, 1},
    {"round", Fn::Round, 1, 2}, {"cint", Fn::CInt, 1, 1}, {"clng", Fn::CLng, 1, 1}, {"cdbl", Fn::CDbl, 1, 1},
    {"hex", Fn::Hex, 1, 1},     {"oct", Fn::Oct, 1, 1},
};

// Case-insensitive lookup; returns nullptr for any name that is not in the table.
const Function *findFunction(const QString &name)
{
    for (const Function &f : Functions) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

// Operand-free operators work on the stack: unary ones change the top value in place, and binary
// ones pop the right operand and store the result over the left.
enum class Op : std::uint8_t {
    Push, // a: constant
    PushX,
    Fail, // a: message
    // c indexes Program::texts, so "Wrong number of arguments" quotes the name as the user wrote
    // it.
    Call, // a: function, b: argument count, c: name as written
    Neg,
    Not,
    Pow,
    Mul,
    Div,
    IntDiv,
    Mod,
    Add,
    Sub,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
};

struct Instr {
    Op op;
    int a = 0;
    int b = 0;
    int c = 0;
};

// Instructions refer to constants and texts by index. blank marks input that holds no token at
// all.
struct Program {
    std::vector<Instr> code;
    std::vector<Value> constants;
    std::vector<QString> texts;
    bool blank = false;
};

// ----------------------------------------------------------------- parser

class Parser
{
public:
    Parser(const QString &source, Program &program)
        : m_lexer(source)
        , m_program(program)
    { }

    bool parseExpression();
    bool parseAssignment(Value &value);

    QString error;

private:
    // Binary levels from the loosest: Imp, Eqv, Xor, Or, And, Not (prefix),
    // comparisons, &, + -, Mod, \, * /, then the signs and ^.
    enum {
        ImpLevel,
        EqvLevel,
        XorLevel,
        OrLevel,
        AndLevel,
        NotLevel,
        CompareLevel,
        ConcatLevel,
        AddLevel,
        ModLevel,
        IntDivLevel,
        MulLevel,
        UnaryLevel
    };

    bool advance() { return m_lexer.next(m_token, error); }
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    bool enter()
    {
        // Parentheses, function calls and a Not inside an operand each count one level; past
        // MaxNesting, the parse stops with "Out of stack space" instead of recursing further.
        if (++m_depth > ExpressionEngine::MaxNesting)
            return fail(Msg::OutOfStack);
        return true;
    }
    void leave() { --m_depth; }
    void emit(Op op, int a = 0, int b = 0, int c = 0) { m_program.code.push_back({op, a, b, c}); }
    // A run of the same sign or Not: twice gives the same value and kind as
    // any even number of times, so a long run costs at most two steps.
    void emitRepeated(Op op, int count)
    {
        // A run of 5 emits 1 step, a run of 4 emits 2, and a run of 0 emits none.
        const int steps = count == 0 ? 0 : count % 2 ? 1 : 2;
        for (int i = 0; i < steps; ++i)
            emit(op);
    }
    int addConstant(Value v)
    {
        m_program.constants.push_back(std::move(v));
        return int(m_program.constants.size() - 1);
    }
    int addText(QString t)
    {
        m_program.texts.push_back(std::move(t));
        return int(m_program.texts.size() - 1);
    }

    bool binaryOp(int level, Op &op) const;
    bool expression(int level);
    bool notExpression();
    bool signs(int &negations);
    bool unary();
    bool power();
    bool atom();
    bool call(const QString &name);

    Lexer m_lexer;
    Program &m_program;
    Token m_token;
    int m_depth = 0;
};

bool Parser::parseExpression()
{
    if (!advance())
        return false;
    if (m_token.kind == Tok::End) {
        m_program.blank = true;
        return true;
    }
    if (!expression(ImpLevel))
        return false;
    // A token left over after a complete expression, as in "1 2", gives "Expected end of
    // statement".
    if (m_token.kind != Tok::End)
        return fail(Msg::ExpectedEnd);
    return true;
}

// Accepts only X, =, any run of signs and one numeric literal: "X = --3" stores 3, while "X = 1+1"
// fails with "Expected end of statement". No program is built and nothing runs.
bool Parser::parseAssignment(Value &value)
{
    if (!advance())
        return false;
    if (m_token.kind != Tok::Name || m_token.name.compare(u"x", Qt::CaseInsensitive) != 0)
        return fail(Msg::SyntaxError);
    if (!advance())
        return false;
    if (m_token.kind != Tok::Eq)
        return fail(Msg::SyntaxError);
    if (!advance())
        return false;
    bool negative = false;
    while (m_token.kind == Tok::Minus || m_token.kind == Tok::Plus) {
        // Each minus flips the sign and each plus leaves it alone, so "- + -" is positive.
        negative ^= m_token.kind == Tok::Minus;
        if (!advance())
            return false;
    }
    if (m_token.kind != Tok::Number)
        return fail(Msg::SyntaxError);
    Value v = m_token.value;
    if (!advance())
        return false;
    if (m_token.kind != Tok::End)
        return fail(Msg::ExpectedEnd);
    // Skipping zero avoids storing -0.
    if (negative && v.number != 0.0)
        v.number = -v.number; // every kind's range holds the negated literal
    value = v;
    return true;
}

// Tells whether the current token is an operator of this level; op is set either way but is only
// used when the result is true.
bool Parser::binaryOp(int level, Op &op) const
{
    const Tok t = m_token.kind;
    switch (level) {
    case ImpLevel: op = Op::Imp; return t == Tok::Imp;
    case EqvLevel: op = Op::Eqv; return t == Tok::Eqv;
    case XorLevel: op = Op::Xor; return t == Tok::Xor;
    case OrLevel: op = Op::Or; return t == Tok::Or;
    case AndLevel: op = Op::And; return t == Tok::And;
    case CompareLevel:
        switch (t) {
        case Tok::Eq: op = Op::Eq; return true;
        case Tok::Ne: op = Op::Ne; return true;
        case Tok::Lt: op = Op::Lt; return true;
        case Tok::Gt: op = Op::Gt; return true;
        case Tok::Le: op = Op::Le; return true;
        case Tok::Ge: op = Op::Ge; return true;
        default: return false;
        }
    case ConcatLevel: op = Op::Concat; return t == Tok::Amp;
    case AddLevel: op = t == Tok::Plus ? Op::Add : Op::Sub; return t == Tok::Plus || t == Tok::Minus;
    case ModLevel: op = Op::Mod; return t == Tok::Mod;
    case IntDivLevel: op = Op::IntDiv; return t == Tok::Backslash;
    case MulLevel: op = t == Tok::Star ? Op::Mul : Op::Div; return t == Tok::Star || t == Tok::Slash;
    default: return false;
    }
}

// Each level first parses the next tighter level, then loops while its own operator follows,
// emitting the operator after its right operand. That makes every level left-associative: "8 - 3 -
// 2" runs as (8 - 3) - 2 = 3. The recursion depth is set by the number of levels, not by the
// length of the input.
bool Parser::expression(int level)
{
    if (level == UnaryLevel)
        return unary();
    if (level == NotLevel)
        return notExpression();
    if (!expression(level + 1))
        return false;
    Op op;
    while (binaryOp(level, op)) {
        if (!advance() || !expression(level + 1))
            return false;
        emit(op);
    }
    return true;
}

// Prefix Not binds looser than the comparisons, so "Not 1 = 2" is Not (1 = 2).
bool Parser::notExpression()
{
    int nots = 0;
    while (m_token.kind == Tok::Not) {
        ++nots;
        if (!advance())
            return false;
    }
    // Because the right operand of And is parsed at NotLevel, "Not 0 And 0" is (Not 0) And 0,
    // which is 0.
    if (!expression(CompareLevel))
        return false;
    emitRepeated(Op::Not, nots);
    return true;
}

// Reads a run of signs; the number of minus signs.
bool Parser::signs(int &negations)
{
    negations = 0;
    // Plus signs are read and ignored; only minus signs are counted.
    while (m_token.kind == Tok::Minus || m_token.kind == Tok::Plus) {
        if (m_token.kind == Tok::Minus)
            ++negations;
        if (!advance())
            return false;
    }
    return true;
}

bool Parser::unary()
{
    int negations = 0;
    if (!signs(negations))
        return false;
    // A Not after signs, as in "-Not 0", forms an operand of its own; the signs then apply to the
    // whole Not expression.
    if (m_token.kind == Tok::Not) {
        // Not inside an operand takes in everything down to a comparison.
        if (!enter() || !notExpression())
            return false;
        leave();
    } else if (!power()) {
        return false;
    }
    // The signs are emitted after the power, so "-2^2" is -(2^2) = -4.
    emitRepeated(Op::Neg, negations);
    return true;
}

bool Parser::power()
{
    if (!atom())
        return false;
    // The loop makes ^ left-associative: "2^3^2" is (2^3)^2 = 64.
    while (m_token.kind == Tok::Caret) {
        int negations = 0;
        // The exponent is a single atom with its own signs: "2^-1" is 0.5, and "2^3*2" is (2^3)*2.
        if (!advance() || !signs(negations) || !atom())
            return false;
        emitRepeated(Op::Neg, negations);
        emit(Op::Pow);
    }
    return true;
}

bool Parser::atom()
{
    switch (m_token.kind) {
    case Tok::Number:
    case Tok::String:
    case Tok::True:
    case Tok::False: emit(Op::Push, addConstant(m_token.value)); return advance();
    case Tok::LParen:
        // The depth rises before the inner expression is parsed and falls once the closing
        // parenthesis is found.
        if (!enter() || !advance() || !expression(ImpLevel))
            return false;
        if (m_token.kind != Tok::RParen)
            return fail(Msg::ExpectedParen);
        leave();
        return advance();
    case Tok::Name: {
        const QString name = m_token.name;
        if (!advance())
            return false;
        if (m_token.kind == Tok::LParen)
            return call(name);
        // A bare name is a call with no arguments, X, or an unknown name. Bare Rnd works, while
        // bare Abs fails at run time with the argument-count message. An unknown name only emits a
        // Fail step, so a later syntax error still wins: "y +" reports "Syntax error", not
        // "Variable is undefined".
        if (const Function *f = findFunction(name))
            emit(Op::Call, int(f->fn), 0, addText(name));
        else if (name.compare(u"x", Qt::CaseInsensitive) == 0)
            emit(Op::PushX);
        else
            emit(Op::Fail, addText(Msg::undefined(name)));
        return true;
    }
    default: return fail(Msg::SyntaxError);
    }
}

bool Parser::call(const QString &name)
{
    if (!enter() || !advance())
        return false;
    int count = 0;
    // "Rnd()" has no arguments; each further comma adds one.
    if (m_token.kind != Tok::RParen) {
        for (;;) {
            if (!expression(ImpLevel))
                return false;
            ++count;
            if (m_token.kind != Tok::Comma)
                break;
            if (!advance())
                return false;
        }
    }
    if (m_token.kind != Tok::RParen)
        return fail(Msg::ExpectedParen);
    leave();
    if (const Function *f = findFunction(name))
        emit(Op::Call, int(f->fn), count, addText(name));
    else if (name.compare(u"x", Qt::CaseInsensitive) == 0)
        emit(Op::Fail, addText(Msg::TypeMismatch + QStringLiteral(": '%1'").arg(name)));
    else
        emit(Op::Fail, addText(Msg::undefined(name)));
    return advance();
}

// ----------------------------------------------------------------- runner

class Runner
{
public:
    // x: the variable X; seed: the random generator's state.
    Runner(const Program &program, const Value &x, std::uint32_t &seed)
        : m_program(program)
        , m_x(x)
        , m_seed(seed)
    { }

    bool run(Value &result);
    QString error;

private:
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

    bool toNumber(const Value &v, double &out);
    bool toLong(const Value &v, double &out);
    bool checked(double v, Value &out, Kind kind);
    bool arithmetic(Op op, Value &a, const Value &b);
    bool integerDivision(Op op, Value &a, const Value &b);
    bool logical(Op op, Value &a, const Value &b);
    bool negate(Value &a);
    bool logicalNot(Value &a);
    int compare(const Value &a, const Value &b);
    bool callFunction(Fn fn, const QString &name, Value *args, int count, Value &out);
    double nextRandom(const Value *arg);

    // m_x and m_seed refer to the engine's own members, so each Rnd call leaves the next
    // evaluation its new state.
    const Program &m_program;
    const Value &m_x;
    std::uint32_t &m_seed;
};

bool Runner::toNumber(const Value &v, double &out)
{
    // Booleans and all numeric kinds use their stored number directly; only texts are read, so
    // "abc" gives "Type mismatch" and "1e999" gives "Overflow".
    if (v.kind != Kind::String) {
        out = v.number;
        return true;
    }
    switch (readTextNumber(v.text, out)) {
    case TextNumber::Ok: return true;
    case TextNumber::TooLarge: return fail(Msg::Overflow);
    case TextNumber::NotNumber: break;
    }
    return fail(Msg::TypeMismatch);
}

// A whole number within 32 bits, rounded half to even.
bool Runner::toLong(const Value &v, double &out)
{
    double x = 0.0;
    if (!toNumber(v, x))
        return false;
    x = std::nearbyint(x);
    // For example 2147483647.5 rounds to 2147483648 and fails with "Overflow".
    if (!(x >= LongMin && x <= LongMax))
        return fail(Msg::Overflow);
    out = x;
    return true;
}

// Stores a numeric result of the given kind, widening an Integer to a Long
// and a Long to a Double when it does not fit.
bool Runner::checked(double v, Value &out, Kind kind)
{
    // An infinite result, such as 1e308 * 10, fails with "Overflow" whatever the kind asked for.
    if (!std::isfinite(v))
        return fail(Msg::Overflow);
    // Arithmetic never returns a Boolean; it becomes at least an Integer.
    if (kind == Kind::Boolean)
        kind = Kind::Integer;
    // Integer 32767 + 1 gives 32768, which is stored as a Long.
    if (kind == Kind::Integer && (v < -32768.0 || v > 32767.0))
        kind = Kind::Long;
    if (kind == Kind::Long && (v < LongMin || v > LongMax))
        kind = Kind::Double;
    out.kind = kind;
    // Turns a negative zero into plain zero, so 0 * -1 is shown as 0.
    out.number = v == 0.0 ? 0.0 : v;
    // out may have been a text operand; clearing the text keeps it from lingering in a numeric
    // result.
    out.text.clear();
    return true;
}

// Boolean and Integer rank lowest, then Long; Double and String rank highest, so "1" + 1 gives
// Double 2.
Kind wider(const Value &a, const Value &b)
{
    const auto rank = [](Kind k) {
        switch (k) {
        case Kind::Boolean:
        case Kind::Integer: return 0;
        case Kind::Long: return 1;
        default: return 2;
        }
    };
    const int r = std::max(rank(a.kind), rank(b.kind));
    return r == 0 ? Kind::Integer : r == 1 ? Kind::Long : Kind::Double;
}

bool isWhole16(const Value &v)
{
    return v.kind == Kind::Boolean || v.kind == Kind::Integer;
}

bool Runner::arithmetic(Op op, Value &a, const Value &b)
{
    // Only two texts are joined by +; "1" + 2 takes the numeric path and gives 3.
    if (op == Op::Add && a.kind == Kind::String && b.kind == Kind::String) {
        a.text.append(b.text);
        return true;
    }
    double x = 0.0, y = 0.0;
    if (!toNumber(a, x) || !toNumber(b, y))
        return false;
    const Kind kind = wider(a, b);
    switch (op) {
    case Op::Add: return checked(x + y, a, kind);
    case Op::Sub: return checked(x - y, a, kind);
    case Op::Mul: return checked(x * y, a, kind);
    case Op::Div:
        if (y == 0.0)
            return fail(x == 0.0 ? Msg::Overflow : Msg::DivisionByZero);
        // Division always gives a Double: 6 / 3 is Double 2.
        return checked(x / y, a, Kind::Double);
    case Op::Pow:
        if (x == 0.0 && y < 0.0)
            return fail(Msg::InvalidCall);
        // (-8)^(1/3) fails because the exponent is not whole, while (-2)^3 gives -8.
        if (x < 0.0 && y != std::trunc(y))
            return fail(Msg::InvalidCall);
        return checked(std::pow(x, y), a, Kind::Double);
    default: return fail(Msg::SyntaxError);
    }
}

bool Runner::integerDivision(Op op, Value &a, const Value &b)
{
    double x = 0.0, y = 0.0;
    if (!toLong(a, x) || !toLong(b, y))
        return false;
    if (y == 0.0)
        return fail(Msg::DivisionByZero);
    // The 64-bit copies let the lowest Long divided by -1 be computed and then rejected, instead
    // of overflowing in 32 bits.
    const auto xi = std::int64_t(x);
    const auto yi = std::int64_t(y);
    const double r = double(op == Op::IntDiv ? xi / yi : xi % yi);
    if (r > LongMax)
        return fail(Msg::Overflow); // the lowest Long divided by -1
    return checked(r, a, isWhole16(a) && isWhole16(b) ? Kind::Integer : Kind::Long);
}

bool Runner::logical(Op op, Value &a, const Value &b)
{
    double x = 0.0, y = 0.0;
    if (!toLong(a, x) || !toLong(b, y))
        return false;
    // The operators work bitwise on 32 bits: 6 And 3 is 2, and Eqv is the complement of Xor.
    const auto xi = std::int32_t(x);
    const auto yi = std::int32_t(y);
    std::int32_t r = 0;
    switch (op) {
    case Op::And: r = xi & yi; break;
    case Op::Or: r = xi | yi; break;
    case Op::Xor: r = xi ^ yi; break;
    case Op::Eqv: r = ~(xi ^ yi); break;
    case Op::Imp: r = ~xi | yi; break;
    default: return fail(Msg::SyntaxError);
    }
    // The result stays Boolean only when both sides are; True And 5 gives a number.
    if (a.kind == Kind::Boolean && b.kind == Kind::Boolean) {
        a = Value::boolean(r != 0);
        return true;
    }
    return checked(double(r), a, isWhole16(a) && isWhole16(b) ? Kind::Integer : Kind::Long);
}

bool Runner::negate(Value &a)
{
    double x = 0.0;
    if (!toNumber(a, x))
        return false;
    // A negated text becomes a Double, so -"5" is Double -5; -(-32768) widens to Long 32768
    // through checked.
    return checked(-x, a, a.kind == Kind::String ? Kind::Double : a.kind);
}

bool Runner::logicalNot(Value &a)
{
    double x = 0.0;
    if (!toLong(a, x))
        return false;
    // Not 0 gives Integer -1 and Not 5 gives -6.
    const std::int32_t r = ~std::int32_t(x);
    if (a.kind == Kind::Boolean) {
        a = Value::boolean(r != 0);
        return true;
    }
    return checked(double(r), a, isWhole16(a) ? Kind::Integer : Kind::Long);
}

// Two texts compare by their characters. A text and a number compare as
// numbers when the text reads as one; otherwise the number is the smaller.
int Runner::compare(const Value &a, const Value &b)
{
    const bool aText = a.kind == Kind::String;
    const bool bText = b.kind == Kind::String;
    if (aText && bText) {
        // Texts compare by character codes, so "a" > "B" is true.
        const int c = QString::compare(a.text, b.text, Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    double x = a.number, y = b.number;
    // A non-numeric text is greater than any number, so "abc" > 5 is true, while "10" > 9 compares
    // 10 with 9.
    if (aText && readTextNumber(a.text, x) != TextNumber::Ok)
        return 1;
    if (bText && readTextNumber(b.text, y) != TextNumber::Ok)
        return -1;
    return x < y ? -1 : x > y ? 1 : 0;
}

// The language's generator: 24-bit state, an argument below zero seeds it
// from the argument's single-precision bits, zero repeats the last number.
double Runner::nextRandom(const Value *arg)
{
    std::uint32_t &seed = m_seed;
    double n = 1.0;
    if (arg)
        n = arg->number;
    if (n < 0.0) {
        // Values below the float range become negative infinity instead of an out-of-range float
        // conversion.
        const float f = n < -double(FLT_MAX) ? -std::numeric_limits<float>::infinity() : float(n);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        // The new seed is the float's low 24 bits plus its top 8 bits, kept to 24 bits.
        seed = ((bits & 0xFFFFFFu) + (bits >> 24)) & 0xFFFFFFu;
    }
    // No argument or a positive one steps the generator once, and a negative one reseeds and then
    // steps; zero skips the step and returns the last number again.
    if (n != 0.0)
        seed = (seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    // Dividing a 24-bit state by 16777216 gives a result in [0, 1).
    return double(seed) / 16777216.0;
}

bool Runner::callFunction(Fn fn, const QString &name, Value *args, int count, Value &out)
{
    for (const Function &f : Functions) {
        // The argument count is checked before any argument is converted, so "Round(1, 2, 3)"
        // fails with the argument-count message.
        if (f.fn == fn && (count < f.minArgs || count > f.maxArgs))
            return fail(Msg::wrongArguments(name));
    }
    // Every argument is a number (or reads as one) except where noted.
    double x = 0.0;
    // The first argument is converted once here for every function; with no arguments x stays 0.
    if (count > 0 && !toNumber(args[0], x))
        return false;
    // Abs, Fix, Int and Round keep the first argument's kind; a text argument, or none, gives
    // Double. Abs(-32768) as an Integer widens to Long 32768.
    const Kind kind = count > 0 && args[0].kind != Kind::String ? args[0].kind : Kind::Double;
    switch (fn) {
    case Fn::Abs: return checked(std::fabs(x), out, kind);
    case Fn::Atn: return checked(std::atan(x), out, Kind::Double);
    case Fn::Cos: return checked(std::cos(x), out, Kind::Double);
    case Fn::Sin: return checked(std::sin(x), out, Kind::Double);
    case Fn::Tan: return checked(std::tan(x), out, Kind::Double);
    case Fn::Exp: return checked(std::exp(x), out, Kind::Double);
    case Fn::Log:
        // Log(0) and Log(-1) fail with "Invalid procedure call or argument".
        if (x <= 0.0)
            return fail(Msg::InvalidCall);
        return checked(std::log(x), out, Kind::Double);
    case Fn::Sqr:
        if (x < 0.0)
            return fail(Msg::InvalidCall);
        return checked(std::sqrt(x), out, Kind::Double);
    case Fn::Fix: return checked(std::trunc(x), out, kind);
    // Int rounds down and Fix toward zero: Int(-2.5) is -3 and Fix(-2.5) is -2.
    case Fn::Int: return checked(std::floor(x), out, kind);
    // Sgn always gives an Integer: -1, 0 or 1.
    case Fn::Sgn: return checked(x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0, out, Kind::Integer);
    case Fn::Rnd: {
        Value seed = Value::dbl(x);
        // The converted number becomes the seed argument, so Rnd("-1") behaves like Rnd(-1).
        return checked(nextRandom(count > 0 ? &seed : nullptr), out, Kind::Double);
    }
    case Fn::Round: {
        double places = 0.0;
        // Places are rounded to a whole number first; a negative count fails.
        if (count > 1 && !toLong(args[1], places))
            return false;
        if (places < 0.0)
            return fail(Msg::InvalidCall);
        // Integer, Long and Boolean arguments come back unchanged (a Boolean as an Integer),
        // whatever the places.
        if (kind != Kind::Double)
            return checked(x, out, kind); // already whole
        double r = x;
        const double scale = std::pow(10.0, places);
        // Round(1.25, 1) scales to 12.5, rounds half to even to 12 and gives 1.2; Round(2.5) gives
        // 2.
        const double scaled = x * scale;
        // When the scaled value is not finite or not below that bound in magnitude, x is returned
        // unrounded; so is the result of Round(1, 400), whose scale is infinite.
        if (std::isfinite(scaled) && std::fabs(scaled) < 4503599627370496.0) {
            r = std::nearbyint(scaled) / scale;
            if (!std::isfinite(r))
                r = x;
        }
        return checked(r, out, Kind::Double);
    }
    case Fn::CInt: {
        // CInt(2.5) is 2, and CInt(32767.5) rounds to 32768 and fails with "Overflow".
        const double r = std::nearbyint(x);
        if (!(r >= -32768.0 && r <= 32767.0))
            return fail(Msg::Overflow);
        return checked(r, out, Kind::Integer);
    }
    case Fn::CLng: {
        double r = 0.0;
        if (!toLong(Value::dbl(x), r))
            return false;
        return checked(r, out, Kind::Long);
    }
    case Fn::CDbl: return checked(x, out, Kind::Double);
    case Fn::Hex:
    case Fn::Oct: {
        std::uint32_t bits = 0;
        // Integer and Boolean arguments print as 16 bits, everything else as 32: Hex(-1) gives
        // "FFFF", Hex(65535) also gives "FFFF" as a Long, and Oct(8) gives "10".
        if (isWhole16(args[0])) {
            bits = std::uint16_t(std::int16_t(args[0].number));
        } else {
            double r = 0.0;
            if (!toLong(Value::dbl(x), r))
                return false;
            bits = std::uint32_t(std::int32_t(r));
        }
        // Hexadecimal digits are always upper case: Hex(255) gives "FF".
        out = Value::string(QString::number(bits, fn == Fn::Hex ? 16 : 8).toUpper());
        return true;
    }
    }
    return fail(Msg::SyntaxError);
}

bool Runner::run(Value &result)
{
    std::vector<Value> stack;
    stack.reserve(16);
    for (const Instr &in : m_program.code) {
        switch (in.op) {
        // The constant is copied onto the stack, so the Program's constants never change while it
        // runs.
        case Op::Push: stack.push_back(m_program.constants[std::size_t(in.a)]); continue;
        case Op::PushX: stack.push_back(m_x); continue;
        case Op::Fail: return fail(m_program.texts[std::size_t(in.a)]);
        case Op::Call: {
            // The top in.b values are the arguments, first argument lowest; for "Round(X, 2)" the
            // stack ends [..., X, 2], and both are replaced by the result.
            const std::size_t first = stack.size() - std::size_t(in.b);
            Value out;
            if (!callFunction(Fn(in.a), m_program.texts[std::size_t(in.c)], stack.data() + first, in.b, out))
                return false;
            stack.resize(first);
            stack.push_back(std::move(out));
            continue;
        }
        case Op::Neg:
            if (!negate(stack.back()))
                return false;
            continue;
        case Op::Not:
            if (!logicalNot(stack.back()))
                return false;
            continue;
        default: break;
        }
        // Binary operators: the right operand is on top.
        Value b = std::move(stack.back());
        stack.pop_back();
        Value &a = stack.back();
        bool ok = true;
        switch (in.op) {
        case Op::Pow:
        case Op::Mul:
        case Op::Div:
        case Op::Add:
        case Op::Sub: ok = arithmetic(in.op, a, b); break;
        case Op::IntDiv:
        case Op::Mod: ok = integerDivision(in.op, a, b); break;
        case Op::Concat:
            // Concatenation turns both sides into text and never fails: 1 & 2 gives "12".
            if (a.kind != Kind::String)
                a = Value::string(valueText(a));
            a.text.append(valueText(b));
            break;
        // Every comparison gives a Boolean.
        case Op::Eq: a = Value::boolean(compare(a, b) == 0); break;
        case Op::Ne: a = Value::boolean(compare(a, b) != 0); break;
        case Op::Lt: a = Value::boolean(compare(a, b) < 0); break;
        case Op::Gt: a = Value::boolean(compare(a, b) > 0); break;
        case Op::Le: a = Value::boolean(compare(a, b) <= 0); break;
        case Op::Ge: a = Value::boolean(compare(a, b) >= 0); break;
        default: ok = logical(in.op, a, b); break;
        }
        if (!ok)
            return false;
    }
    // A program built from a complete expression leaves exactly one value on the stack.
    if (stack.size() != 1)
        return fail(Msg::SyntaxError);
    result = std::move(stack.back());
    return true;
}

} // namespace

// ----------------------------------------------------------------- engine

ExpressionEngine::ExpressionEngine()
    : m_rndSeed(QRandomGenerator::global()->bounded(0x1000000u))
{ }

bool ExpressionEngine::execute(const QString &statement)
{
    // The previous error is cleared, so lastError describes only this call.
    m_lastError.clear();
    Program program;
    Parser parser(statement, program);
    Value v;
    if (!parser.parseAssignment(v)) {
        m_lastError = parser.error;
        return false;
    }
    // X changes only when the whole statement is accepted; a failed statement leaves the old
    // value.
    m_x = v;
    return true;
}

std::optional<Value> ExpressionEngine::evaluate(const QString &expression)
{
    m_lastError.clear();
    Program program;
    Parser parser(expression, program);
    // Nothing runs until the whole text has parsed, so a syntax error anywhere is reported in
    // place of any run-time error.
    if (!parser.parseExpression()) {
        m_lastError = parser.error;
        return std::nullopt;
    }
    // Empty text, or text holding only blanks and comments, gives Integer 0.
    if (program.blank)
        return Value::integer(0);
    Runner runner(program, m_x, m_rndSeed);
    Value result;
    if (!runner.run(result)) {
        m_lastError = runner.error;
        return std::nullopt;
    }
    return result;
}

std::optional<double> ExpressionEngine::evaluateNumber(const QString &expression)
{
    const std::optional<Value> v = evaluate(expression);
    if (!v)
        return std::nullopt;
    // A Boolean result is returned as its stored number.
    if (v->kind != Kind::String)
        return v->number;
    double x = 0.0;
    // A text result is read the same way texts are read as operands: "1" & "2" gives 12, and "a"
    // gives "Type mismatch".
    switch (readTextNumber(v->text, x)) {
    case TextNumber::Ok: return x;
    case TextNumber::TooLarge: m_lastError = Msg::Overflow; break;
    case TextNumber::NotNumber: m_lastError = Msg::TypeMismatch; break;
    }
    return std::nullopt;
}
