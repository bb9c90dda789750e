/*
 * Runs the calculator's expression engine over tables of expressions and checks the value it shows
 * or the failure text it reports. outcome turns one evaluation into a single comparable string:
 * the number in Number::text form, or the engine's lastError, with markers for a failure without a
 * description and for a value returned alongside an error. The tables cover operators and
 * precedence, number and text conversion, functions, the variable X set through execute, the
 * seeded random generator, and very large or malformed inputs that must end in a reported failure.
 * Each test function builds fresh engines. variableX, executeAcceptsOnlyTheAssignment,
 * randomNumbers and errorClearsOnSuccess then check that X, the generator state and lastError
 * carry across calls on one engine.
 */
#include "platform/logic/number.h"
#include "tools/logic/expressionengine.h"

#include <QTest>

// What the calculator shows for an expression: the number in its shortest
// text, or the description of the failure.
static QString outcome(ExpressionEngine &engine, const QString &expression)
{
    // On failure evaluateNumber returns no value and leaves the reason in lastError. Both are
    // read, so a failure with no description is told apart from a described one.
    const std::optional<double> value = engine.evaluateNumber(expression);
    if (!value) {
        if (engine.lastError().isEmpty())
            return QStringLiteral("<failure without a description>");
        return engine.lastError();
    }
    // A value returned while an error text is still set gets its own marker, so a stale error from
    // an earlier call fails the comparison.
    if (!engine.lastError().isEmpty())
        return QStringLiteral("<value with an error: %1>").arg(engine.lastError());
    // Number::text gives the shown form: 1/3 becomes 0.333333333333333 with 15 significant digits,
    // and 10^15 becomes 1E+15.
    return Number::text(*value);
}

// Each _data slot feeds the slot of the same name without that suffix. QTest runs each row
// separately and names it in any failure.
class ExpressionEngineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void expressions_data();
    void expressions();
    void values_data();
    void values();
    void variableX();
    void executeAcceptsOnlyTheAssignment_data();
    void executeAcceptsOnlyTheAssignment();
    void randomNumbers();
    void hostileInput_data();
    void hostileInput();
    void errorClearsOnSuccess();
};

void ExpressionEngineTest::expressions_data()
{
    // Each row pairs an input with exactly what outcome must return, whether a number or an error
    // text.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // The everyday keys.
    // clang-format off
    QTest::newRow("power") << "2^10" << "1024";
    QTest::newRow("mod from the % key") << "7 mod 3" << "1";
    // A backslash must be doubled in C++ source, so "7\\2" reaches the engine as 7\2, integer
    // division giving 3.
    QTest::newRow("integer division") << "7\\2" << "3";
    QTest::newRow("third, 15 digits") << "1/3" << "0.333333333333333";
    QTest::newRow("square-root key") << "sqr(16)" << "4";
    QTest::newRow("division by zero") << "1/0" << "Division by zero";
    QTest::newRow("ends in an operator") << "5+" << "Syntax error";
    QTest::newRow("ends in x") << "5*" << "Syntax error";
    QTest::newRow("decimal") << "0.1+0.2" << "0.3";
    QTest::newRow("leading period") << ".5*4" << "2";
    QTest::newRow("exponent literal") << "1.5E3+1e-2" << "1500.01";
    // Outside some range the shown text switches to exponent form with a sign and a two-digit
    // exponent: 10^15 shows as 1E+15 and 1/100000 as 1E-05.
    QTest::newRow("large result") << "10^15" << "1E+15";
    QTest::newRow("tiny result") << "1/100000" << "1E-05";
    // A blank expression evaluates to 0 rather than failing.
    QTest::newRow("blank") << "   " << "0";
    // A line break counts as a blank between tokens, and an apostrophe starts a comment that runs
    // to the end.
    QTest::newRow("several lines") << "1 +\r\n2" << "3";
    QTest::newRow("comment") << "2*3 ' six" << "6";
    // clang-format on

    // Precedence and associativity.
    // clang-format off
    QTest::newRow("^ is left-associative") << "2^3^2" << "64";
    // 2^3^2 groups as (2^3)^2 = 64, not 2^9 = 512. -2^2 is -(2^2) = -4 because the minus sign
    // binds looser than ^.
    QTest::newRow("^ binds tighter than minus") << "-2^2" << "-4";
    QTest::newRow("negative exponent") << "2^-1" << "0.5";
    // In 2^-2^2 the sign belongs to the 2 after it, giving (2^-2)^2 = 0.25^2 = 0.0625.
    QTest::newRow("signed exponent then ^") << "2^-2^2" << "0.0625";
    QTest::newRow("* before +") << "2+3*4" << "14";
    QTest::newRow("parentheses") << "(2+3)*4" << "20";
    QTest::newRow("- is left-associative") << "10-4-3" << "3";
    QTest::newRow("/ is left-associative") << "8/2/2" << "2";
    QTest::newRow("^ before *") << "2*3^2" << "18";
    QTest::newRow("* before \\") << "7\\2*3" << "1";
    QTest::newRow("\\ before mod") << "10 mod 4\\3" << "0";
    QTest::newRow("mod before +") << "1+7 mod 4" << "4";
    QTest::newRow("double minus") << "- -3" << "3";
    QTest::newRow("minus minus") << "3--2" << "5";
    QTest::newRow("signed operand") << "2*-3" << "-6";
    QTest::newRow("unary plus") << "+4" << "4";
    QTest::newRow("five minus signs") << "-----3" << "-3";
    // Not is a bitwise complement, equal to -(n+1). Not 5 = -6, Not -6 = 5, and a third Not gives
    // -6 again.
    QTest::newRow("three nots") << "Not Not Not 5" << "-6";
    // clang-format on

    // Comparisons and logic: true is -1, false 0; bitwise on whole numbers.
    // clang-format off
    QTest::newRow("less") << "1<2" << "-1";
    QTest::newRow("not less") << "2<1" << "0";
    QTest::newRow("equal") << "1=1" << "-1";
    QTest::newRow("unequal") << "1<>1" << "0";
    QTest::newRow("greater or equal") << "2>=2" << "-1";
    QTest::newRow("less or equal") << "3<=2" << "0";
    QTest::newRow("arithmetic before comparison") << "1+1=2" << "-1";
    QTest::newRow("not") << "Not 0" << "-1";
    QTest::newRow("not of a number") << "Not 1" << "-2";
    // Not binds looser than =, so not 1 = 2 is Not False, which is -1.
    QTest::newRow("not after comparison") << "not 1 = 2" << "-1";
    QTest::newRow("and") << "5 And 3" << "1";
    QTest::newRow("or") << "5 Or 3" << "7";
    QTest::newRow("xor") << "5 Xor 3" << "6";
    // 5 eqv 3 is Not (5 Xor 3) = Not 6 = -7. 5 IMP 3 is (Not 5) Or 3 = -6 Or 3 = -5.
    QTest::newRow("eqv") << "5 eqv 3" << "-7";
    QTest::newRow("imp") << "5 IMP 3" << "-5";
    // And binds tighter than Or: 1 Or (2 And 3) = 1 Or 2 = 3.
    QTest::newRow("and before or") << "1 Or 2 And 3" << "3";
    QTest::newRow("comparisons joined") << "1=1 And 2=2" << "-1";
    QTest::newRow("true and false") << "True Or False" << "-1";
    QTest::newRow("true is -1") << "true + 1" << "0";
    // Logic operands are rounded half to even first, so 2.5 becomes 2 and 2 And 3 = 2. An operand
    // that does not fit in 32 bits overflows.
    QTest::newRow("logic rounds halves to even") << "2.5 And 3" << "2";
    QTest::newRow("logic beyond 32 bits") << "2^40 Or 1" << "Overflow";
    // clang-format on

    // Hexadecimal and octal.
    // clang-format off
    QTest::newRow("hex") << "&H1F" << "31";
    QTest::newRow("hex lower case") << "&hff + 1" << "256";
    // A hex literal takes the narrowest signed width. Up to four digits make a 16-bit Integer, so
    // &HFFFF is -1. &H10000 needs a 32-bit Long and stays 65536, and eight F digits fill 32 bits,
    // giving -1.
    QTest::newRow("hex 16 bits is an Integer") << "&HFFFF" << "-1";
    QTest::newRow("hex 17 bits") << "&H10000" << "65536";
    QTest::newRow("hex 32 bits is a Long") << "&HFFFFFFFF" << "-1";
    QTest::newRow("hex beyond 32 bits") << "&H100000000" << "Overflow";
    QTest::newRow("octal") << "&O17" << "15";
    QTest::newRow("octal lower case") << "&o777" << "511";
    // z is not a hex digit, so & is read as the join operator and Hz as a name.
    QTest::newRow("& then H is a name") << "1 &Hz" << "Variable is undefined: 'Hz'";
    // clang-format on

    // \ and Mod round to whole numbers first, halves to even.
    // clang-format off
    QTest::newRow("7.5\\2") << "7.5\\2" << "4";
    QTest::newRow("6.5 mod 4") << "6.5 Mod 4" << "2";
    QTest::newRow("2.5\\1") << "2.5\\1" << "2";
    // Integer division truncates toward zero and mod keeps the dividend's sign: -7\2 = -3, -7 mod
    // 3 = -1, and 7 mod -3 = 1.
    QTest::newRow("truncates toward zero") << "-7\\2" << "-3";
    QTest::newRow("mod takes the dividend's sign") << "-7 mod 3" << "-1";
    QTest::newRow("mod by negative") << "7 mod -3" << "1";
    // 0.4 rounds to 0, so mod by it is a division by zero.
    QTest::newRow("divisor rounds to zero") << "1 mod 0.4" << "Division by zero";
    QTest::newRow("integer division by zero") << "5\\0" << "Division by zero";
    QTest::newRow("rounds beyond 32 bits") << "2147483647.5 \\ 1" << "Overflow";
    QTest::newRow("lowest long \\ -1") << "-2147483648 \\ -1" << "Overflow";
    QTest::newRow("lowest long mod -1") << "-2147483648 mod -1" << "0";
    QTest::newRow("highest long") << "2147483647 \\ 1" << "2147483647";
    // clang-format on

    // Texts.
    // clang-format off
    QTest::newRow("joined numbers") << "1 & 2" << "12";
    QTest::newRow("joined texts") << "\"a\" & \"b\"" << "Type mismatch";
    QTest::newRow("numeric text") << "\"12\"" << "12";
    // + on two texts joins them into "12", which then converts to a number. With one number it
    // adds, so "1" + 2 = 3.
    QTest::newRow("+ joins two texts") << "\"1\" + \"2\"" << "12";
    QTest::newRow("+ adds text and number") << "\"1\" + 2" << "3";
    QTest::newRow("text in arithmetic") << "\"a\" * 2" << "Type mismatch";
    // & binds looser than +, so 1+2 & 3 is 3 & 3, giving "33".
    QTest::newRow("& after +") << "1+2 & 3" << "33";
    // Hex returns text, and CDbl converts the joined hex literal text back to 255.
    QTest::newRow("hex text") << "CDbl(\"&H\" & Hex(255))" << "255";
    QTest::newRow("number equals numeric text") << "1 = \"1\"" << "-1";
    QTest::newRow("texts compare by characters") << "\"b\" > \"a\"" << "-1";
    // A number compares below a non-numeric text.
    QTest::newRow("number below other text") << "5 < \"x\"" << "-1";
    QTest::newRow("unterminated text") << "\"abc" << "Unterminated string constant";
    // A string constant cannot span a line break.
    QTest::newRow("text ends at the line") << "\"ab\r\nc\"" << "Unterminated string constant";
    // clang-format on

    // The key functions, and the other numeric ones.
    // clang-format off
    QTest::newRow("abs") << "abs(-2.5)" << "2.5";
    // Results show 15 significant digits, so atn(1)*4 shows as 3.14159265358979.
    QTest::newRow("atn") << "atn(1)*4" << "3.14159265358979";
    QTest::newRow("cos") << "cos(0)" << "1";
    QTest::newRow("exp") << "exp(1)" << "2.71828182845905";
    QTest::newRow("fix") << "fix(-2.7)" << "-2";
    QTest::newRow("int") << "int(-2.7)" << "-3";
    QTest::newRow("log") << "log(exp(2))" << "2";
    QTest::newRow("sgn negative") << "sgn(-5)" << "-1";
    QTest::newRow("sgn zero") << "sgn(0)" << "0";
    QTest::newRow("sin") << "sin(atn(1)*2)" << "1";
    // The trailing zero of the 15-digit value is dropped, leaving 1.4142135623731.
    QTest::newRow("sqr") << "sqr(2)" << "1.4142135623731";
    QTest::newRow("tan") << "tan(atn(1))" << "1";
    QTest::newRow("names in any case") << "ABS(-3)+Sqr(9)" << "6";
    QTest::newRow("blank before parenthesis") << "sqr (9)" << "3";
    // Halves round to even: Round(2.5) = 2 and Round(3.5) = 4, and round(0.125, 2) gives 0.12.
    QTest::newRow("round half to even") << "Round(2.5)+Round(3.5)" << "6";
    QTest::newRow("round to places") << "round(1.23456, 3)" << "1.235";
    QTest::newRow("round exact half") << "round(0.125, 2)" << "0.12";
    QTest::newRow("round negative places") << "round(1, -1)" << "Invalid procedure call or argument";
    // CInt rounds halves to even too. 32767.5 rounds to 32768, past the 16-bit range, so it
    // overflows.
    QTest::newRow("cint") << "CInt(2.5)+CInt(3.5)" << "6";
    QTest::newRow("cint overflow") << "cint(32767.5)" << "Overflow";
    QTest::newRow("clng") << "clng(-2.5)" << "-2";
    QTest::newRow("clng overflow") << "clng(3e9)" << "Overflow";
    QTest::newRow("cdbl of text") << "cdbl(\"1.5\")" << "1.5";
    QTest::newRow("cdbl of word") << "cdbl(\"one\")" << "Type mismatch";
    // hex(255) is the non-numeric text FF, so converting it fails. oct(8) is the text 10, which
    // does convert.
    QTest::newRow("hex is a text") << "hex(255)" << "Type mismatch";
    QTest::newRow("oct") << "oct(8)" << "10";
    // clang-format on

    // Failures with the language's descriptions.
    // clang-format off
    QTest::newRow("sqr of negative") << "sqr(-1)" << "Invalid procedure call or argument";
    QTest::newRow("log of zero") << "log(0)" << "Invalid procedure call or argument";
    QTest::newRow("log of negative") << "log(-1)" << "Invalid procedure call or argument";
    // 0/0 is expected to report Overflow, not Division by zero.
    QTest::newRow("zero by zero") << "0/0" << "Overflow";
    QTest::newRow("power overflow") << "10^400" << "Overflow";
    QTest::newRow("product overflow") << "1e308*10" << "Overflow";
    QTest::newRow("exp overflow") << "exp(710)" << "Overflow";
    // A negative base with a fractional exponent fails, and so does 0^-1, while 0^0 is 1.
    QTest::newRow("root of negative") << "(-8)^(1/3)" << "Invalid procedure call or argument";
    QTest::newRow("zero to negative power") << "0^-1" << "Invalid procedure call or argument";
    QTest::newRow("zero to zero") << "0^0" << "1";
    QTest::newRow("literal too large") << "1e309" << "Overflow";
    // A literal beyond the double range overflows, while one below the smallest magnitude becomes
    // 0.
    QTest::newRow("literal too small") << "1e-400" << "0";
    QTest::newRow("unknown name") << "foo" << "Variable is undefined: 'foo'";
    // The name is reported with the case as typed.
    QTest::newRow("unknown name keeps its case") << "Pi*2" << "Variable is undefined: 'Pi'";
    QTest::newRow("unknown function") << "foo(1)" << "Variable is undefined: 'foo'";
    // A function name without parentheses is a call with no arguments, which abs rejects like a
    // call with too many.
    QTest::newRow("function without arguments") << "abs" << "Wrong number of arguments or invalid property assignment: 'abs'";
    QTest::newRow("too many arguments") << "Abs(1,2)" << "Wrong number of arguments or invalid property assignment: 'Abs'";
    QTest::newRow("missing )") << "(1+2" << "Expected ')'";
    QTest::newRow("missing ) of a function") << "sqr(16" << "Expected ')'";
    QTest::newRow("extra )") << "1+2)" << "Expected end of statement";
    QTest::newRow("lone )") << ")" << "Syntax error";
    QTest::newRow("empty parentheses") << "()" << "Syntax error";
    QTest::newRow("two numbers") << "2 3" << "Expected end of statement";
    QTest::newRow("operator first") << "* 3" << "Syntax error";
    QTest::newRow("keyword as operand") << "mod 3" << "Syntax error";
    QTest::newRow("missing argument") << "round(1,)" << "Syntax error";
    QTest::newRow("invalid character") << "1 $ 2" << "Invalid character";
    // Syntax is checked over the whole input before evaluation, so the stray ) wins over 1/0.
    // After that, operands and arguments are evaluated left to right and the first failure is
    // reported, even ahead of an unknown function name.
    QTest::newRow("syntax before arithmetic") << "1/0 + )" << "Syntax error";
    QTest::newRow("left operand fails first") << "1/0 + sqr(-1)" << "Division by zero";
    QTest::newRow("argument fails before the name") << "foo(1/0)" << "Division by zero";
    // clang-format on
}

void ExpressionEngineTest::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // A new engine per row keeps X and any error text from carrying between rows.
    ExpressionEngine engine;
    QCOMPARE(outcome(engine, expression), expected);
}

void ExpressionEngineTest::values_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // Kinds are compared as ints so a failure prints numbers. The text column matters only for
    // String results and is left empty otherwise.
    const int boolean = int(ExpressionEngine::Kind::Boolean);
    const int integer = int(ExpressionEngine::Kind::Integer);
    const int longKind = int(ExpressionEngine::Kind::Long);
    const int dbl = int(ExpressionEngine::Kind::Double);
    const int string = int(ExpressionEngine::Kind::String);
    // Two quotes inside a string constant stand for one quote character.
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << string << "say \"hi\"";
    QTest::newRow("comparison is Boolean") << "1<2" << boolean << "";
    // A Boolean joined with & becomes the word True, and a Double joins with 15 significant
    // digits.
    QTest::newRow("boolean joined as a word") << "(1=1) & \"\"" << string << "True";
    QTest::newRow("double joined in 15 digits") << "1/3 & \"\"" << string << "0.333333333333333";
    // Sums widen instead of overflowing: 32767+1 becomes a Long and 2147483647+1 a Double.
    QTest::newRow("Integer sum widens to Long") << "32767+1" << longKind << "";
    QTest::newRow("Long sum widens to Double") << "2147483647+1" << dbl << "";
    QTest::newRow("division is Double") << "4/2" << dbl << "";
    QTest::newRow("small literal is Integer") << "7" << integer << "";
    // Negating a numeric text gives a Double, while Not converts it to a whole number of kind
    // Long.
    QTest::newRow("two minus signs make a number") << "--\"5\"" << dbl << "";
    QTest::newRow("four minus signs make a number") << "----\"5\"" << dbl << "";
    QTest::newRow("two nots of a text") << "Not Not \"5\"" << longKind << "";
    // Hex and Oct follow the operand's width. As a 16-bit Integer, -1 gives FFFF and 177777; as a
    // Long, it gives FFFFFFFF.
    QTest::newRow("hex of Integer has 16 bits") << "hex(-1)" << string << "FFFF";
    QTest::newRow("hex of Long has 32 bits") << "hex(clng(-1))" << string << "FFFFFFFF";
    QTest::newRow("oct of Integer") << "oct(-1)" << string << "177777";
    QTest::newRow("and of Booleans is Boolean") << "(1=1) And (2=2)" << boolean << "";
}

void ExpressionEngineTest::values()
{
    QFETCH(QString, expression);
    QFETCH(int, kind);
    QFETCH(QString, text);
    ExpressionEngine engine;
    // evaluate keeps the result's kind and text, which evaluateNumber does not return.
    const auto value = engine.evaluate(expression);
    // On failure, the engine's error text is printed with the assertion.
    QVERIFY2(value, qPrintable(engine.lastError()));
    QCOMPARE(int(value->kind), kind);
    if (value->kind == ExpressionEngine::Kind::String)
        QCOMPARE(value->text, text);
}

void ExpressionEngineTest::variableX()
{
    ExpressionEngine engine;
    // X exists from the start with value 0. Names ignore case, so x below is the same variable.
    QCOMPARE(outcome(engine, "X"), QStringLiteral("0"));
    QVERIFY(engine.execute("X=10"));
    QCOMPARE(outcome(engine, "X*2"), QStringLiteral("20"));
    QCOMPARE(outcome(engine, "x+1"), QStringLiteral("11"));
    // X keeps its value between evaluations, also after a failed one.
    QCOMPARE(outcome(engine, "X/0"), QStringLiteral("Division by zero"));
    QCOMPARE(outcome(engine, "X"), QStringLiteral("10"));
    QVERIFY(engine.execute("x = -1.5E+15"));
    QCOMPARE(outcome(engine, "X"), QStringLiteral("-1.5E+15"));
    QVERIFY(engine.execute("X=0.333333333333333"));
    // X keeps the double parsed from the literal, so three times it shows 0.999999999999999, not
    // 1.
    QCOMPARE(outcome(engine, "X*3"), QStringLiteral("0.999999999999999"));
    // X is a plain variable, so giving it an argument fails with its name in the message.
    QCOMPARE(outcome(engine, "X(1)"), QStringLiteral("Type mismatch: 'X'"));
}

void ExpressionEngineTest::executeAcceptsOnlyTheAssignment_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("another variable") << "Y=1" << "Syntax error";
    // execute is expected to accept X= followed by one literal value only. Each rejected row must
    // fail with the listed text and leave X at the 7 set before.
    QTest::newRow("an expression") << "X=1+1" << "Expected end of statement";
    QTest::newRow("a name") << "X=abc" << "Syntax error";
    QTest::newRow("no value") << "X=" << "Syntax error";
    QTest::newRow("a call") << "MsgBox(1)" << "Syntax error";
    // The colon statement separator is rejected as an invalid character.
    QTest::newRow("two statements") << "X=1: X=2" << "Invalid character";
    QTest::newRow("too large") << "X=1e999" << "Overflow";
    QTest::newRow("empty") << "" << "Syntax error";
    // clang-format on
}

void ExpressionEngineTest::executeAcceptsOnlyTheAssignment()
{
    QFETCH(QString, statement);
    QFETCH(QString, error);
    ExpressionEngine engine;
    QVERIFY(engine.execute("X=7"));
    QVERIFY(!engine.execute(statement));
    QCOMPARE(engine.lastError(), error);
    // A rejected statement leaves X unchanged.
    QCOMPARE(outcome(engine, "X"), QStringLiteral("7"));
}

void ExpressionEngineTest::randomNumbers()
{
    ExpressionEngine engine;
    // A negative argument seeds the generator: the same sequence follows.
    QCOMPARE(outcome(engine, "rnd(-1)"), QStringLiteral("0.2240070104599"));
    // rnd(0) repeats the last number drawn instead of advancing.
    QCOMPARE(outcome(engine, "rnd(0)"), QStringLiteral("0.2240070104599"));
    // rnd without parentheses and rnd() both draw the next number, so the two must differ.
    const QString second = outcome(engine, "rnd");
    const QString third = outcome(engine, "rnd()");
    QVERIFY(second != third);
    QCOMPARE(outcome(engine, "rnd(-1)"), QStringLiteral("0.2240070104599"));
    // After reseeding with rnd(-1), a positive argument draws the next number, matching the second
    // one drawn before.
    QCOMPARE(outcome(engine, "rnd(1)"), second);

    // From the state the language starts with, its well-known first number.
    engine.setRandomSeed(0x50000);
    QCOMPARE(outcome(engine, "rnd"), QStringLiteral("0.705547511577606"));

    // Numbers lie in [0, 1); two windows do not repeat each other's.
    ExpressionEngine a, b;
    QString sa, sb;
    // Every draw from a must lie in [0, 1). The 200 results from each engine are joined into one
    // text per engine, and the two texts must differ.
    for (int i = 0; i < 200; ++i) {
        const auto x = a.evaluateNumber("Rnd");
        QVERIFY(x && *x >= 0.0 && *x < 1.0);
        sa += Number::text(*x);
        sb += Number::text(*b.evaluateNumber("Rnd"));
    }
    QVERIFY(sa != sb);
    // A seed beyond single precision still seeds.
    const auto huge = engine.evaluateNumber("rnd(-1e300)");
    QVERIFY(huge && *huge >= 0.0 && *huge < 1.0);
}

void ExpressionEngineTest::hostileInput_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // MaxNesting is the deepest nesting the engine accepts. Rows at exactly that depth and one
    // deeper mark the boundary, and 100000 lies far past it.
    const int deep = 100000;
    const int limit = ExpressionEngine::MaxNesting;
    // clang-format off
    QTest::newRow("100 000 nested parentheses")
        << QString(deep, u'(') + u'1' + QString(deep, u')') << "Out of stack space";
    QTest::newRow("unclosed parentheses") << QString(deep, u'(') << "Out of stack space";
    QTest::newRow("nested calls") << QString("abs(").repeated(deep) << "Out of stack space";
    QTest::newRow("nested not in operands") << QString("1+not ").repeated(deep) + u'1'
                                            << "Out of stack space";
    QTest::newRow("deepest allowed nesting")
        << QString(limit, u'(') + u'1' + QString(limit, u')') << "1";
    QTest::newRow("one deeper") << QString(limit + 1, u'(') + u'1' + QString(limit + 1, u')')
                                << "Out of stack space";
    // Long runs of signs or Nots must still evaluate: a million minus signs, an even count, give
    // 1, and 200000 Nots give 0.
    QTest::newRow("a million signs") << QString(1000000, u'-') + u'1' << "1";
    QTest::newRow("many nots") << QString("Not ").repeated(200000) + u'0' << "0";
    QTest::newRow("a long sum") << QString("1+").repeated(500000) + u'1' << "500001";
    QTest::newRow("a long power chain") << QString("2^").repeated(300000) + u'2' << "Overflow";
    // A megabyte of nines overflows the double range, leading zeros are ignored, and a 1 that far
    // past the decimal point underflows to 0.
    QTest::newRow("a megabyte of digits") << QString(1 << 20, u'9') << "Overflow";
    QTest::newRow("a megabyte of zeros") << QString(1 << 20, u'0') + u'7' << "7";
    QTest::newRow("a megabyte of decimals") << "0." + QString(1 << 20, u'0') + u'1' << "0";
    // The joins build a text of 300001 ones, which is too large a numeral to convert.
    QTest::newRow("a long joined text") << QString("1&").repeated(300000) + u'1' << "Overflow";
    // A megabyte of letters is text that is not numeric.
    QTest::newRow("a megabyte text") << u'"' + QString(1 << 20, u'a') + u'"' << "Type mismatch";
    // A name this long is rejected before any lookup.
    QTest::newRow("a long name") << QString(1 << 20, u'a') << "Identifier too long";
    QTest::newRow("a long hex literal") << "&H" + QString(100000, u'F') << "Overflow";
    // A nul, raw bytes read as Latin-1, and a lone UTF-16 surrogate are each rejected as an
    // invalid character.
    QTest::newRow("nul byte") << QString(QChar(0)) + "1" << "Invalid character";
    QTest::newRow("binary bytes")
        << QString::fromLatin1(QByteArray("\x01\x7f\xff\xfe\x80", 5)) << "Invalid character";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << "Invalid character";
    // 100001 arguments to abs fail on the argument count rather than on size.
    QTest::newRow("many arguments") << "abs(" + QString("1,").repeated(100000) + "1)"
                                    << "Wrong number of arguments or invalid property assignment: 'abs'";
    // clang-format on
}

void ExpressionEngineTest::hostileInput()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    ExpressionEngine engine;
    // The second comparison on the same engine checks that none of these inputs leaves it unable
    // to evaluate 1+1.
    QCOMPARE(outcome(engine, expression), expected);
    // The engine stays usable.
    QCOMPARE(outcome(engine, "1+1"), QStringLiteral("2"));
}

void ExpressionEngineTest::errorClearsOnSuccess()
{
    ExpressionEngine engine;
    // A failure sets lastError, and the next successful call must clear it. Otherwise outcome
    // would report the value with an error marker.
    QVERIFY(!engine.evaluateNumber("1/0"));
    QCOMPARE(engine.lastError(), QStringLiteral("Division by zero"));
    QVERIFY(engine.evaluateNumber("1"));
    QVERIFY(engine.lastError().isEmpty());
}

// Builds main without a QApplication, since these tests create no widgets.
QTEST_APPLESS_MAIN(ExpressionEngineTest)
#include "tst_expressionengine.moc"
