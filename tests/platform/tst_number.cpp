/*
 * Checks three Number functions. num reads the leading number of a text in one fixed syntax:
 * blanks removed, a period as the decimal mark, and an E or D exponent, whatever the C or Qt
 * locale. read interprets a typed amount in a given QLocale. It reports the value, whether the
 * whole text was that number (asWritten), and whether periods grouped thousands (grouped); an
 * Origin decides how a text that could be either is read. text writes a double to at most 15
 * significant digits in num's syntax, or "Overflow" when the double is not finite. The writing
 * rows also check that text output reads back through num unchanged.
 */
#include "platform/logic/number.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <limits>
#include <utility>

// Lets the Origin enum be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Number::Origin)

class NumberTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reading_data();
    void reading();
    void readingIgnoresTheLocale();
    void amountsAsTyped_data();
    void amountsAsTyped();
    void periodsGroupingThousands_data();
    void periodsGroupingThousands();
    void writing_data();
    void writing();
    void arithmeticResults_data();
    void arithmeticResults();
    void beyondDoubleRange();
};

// num reads the longest leading number and returns 0 when there is none; an exponent without
// digits is dropped and the number before it is kept.
void NumberTest::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("integer") << "25" << 25.0;
    QTest::newRow("decimal") << "25.5" << 25.5;
    // num treats a comma as no part of a number, so reading stops there and gives 1.
    QTest::newRow("thousands separator ends it") << "1,250.00" << 1.0;
    QTest::newRow("currency sign first") << "$40" << 0.0;
    // All whitespace is removed before reading, even between digits: "  1 2 " reads as 12.
    QTest::newRow("blanks anywhere are removed") << "  1 2 " << 12.0;
    QTest::newRow("tabs and line breaks removed") << "\t1\r\n2\n.5" << 12.5;
    QTest::newRow("D exponent") << "1D2" << 100.0;
    QTest::newRow("E exponent with sign") << "2.5e-1" << 0.25;
    QTest::newRow("leading period") << "-.5" << -0.5;
    QTest::newRow("incomplete exponent") << "1e" << 1.0;
    QTest::newRow("exponent sign only") << "3E+" << 3.0;
    QTest::newRow("sign only") << "+" << 0.0;
    QTest::newRow("period only") << "." << 0.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("trailing text") << "12abc" << 12.0;
    QTest::newRow("trailing period") << "5." << 5.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("hexadecimal is not read") << "&H10" << 0.0;
    QTest::newRow("second period ends it") << "1.2.3" << 1.2;
    QTest::newRow("negative zero") << "-0" << 0.0;
}

void NumberTest::reading()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(Number::num(text), expected);
}

void NumberTest::readingIgnoresTheLocale()
{
    // Holds the Qt default locale from before the test so the guard can put it back.
    const QLocale saved;
    const auto restore = qScopeGuard([&saved] {
        // The guard runs on every exit, QSKIP and failed comparisons included; it resets the C
        // library locale to "C", not to what it was before.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
    });
    // The C library's own number functions write a decimal comma in these
    // (a Qt program runs in the user's locale).
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale returns null when the locale is not available; by then the Qt default has already
    // been changed, which the guard undoes.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        QSKIP("the locale de_DE.UTF-8 is not installed here (the test set-up makes it)");
    // Even under a German C and Qt locale, num stops at the comma and reads the period as the
    // decimal mark.
    QCOMPARE(Number::num(QStringLiteral("1,5")), 1.0);
    QCOMPARE(Number::num(QStringLiteral("2.75")), 2.75);
    const std::pair<double, const char *> written[] = {
        {2.75, "2.75"}, {-11345.67, "-11345.67"}, {120.0, "120"}, {1.5e15, "1.5E+15"}, {2e-5, "2E-05"}};
    for (const auto &[x, text] : written)
        QCOMPARE(Number::text(x), QLatin1String(text));
    QCOMPARE(Number::num(QStringLiteral("1e400")), std::numeric_limits<double>::infinity());
}

// Each row is read with the default Origin. With it, de_DE "1.432" reads as 1.432, while
// Origin::Typed in the later rows reads it as 1432. When the text is neither a plain period number
// nor in the locale's own form, the value is the leading number, as num reads it, and asWritten is
// false.
void NumberTest::amountsAsTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("asWritten");
    // fr_FR must accept a plain space, U+00A0 or U+202F between the digit groups.
    const QString nbsp(QChar(0x00A0)), narrowNbsp(QChar(0x202F));
    struct Row {
        const char *locale;
        QString text;
        double value;
        bool asWritten;
    };
    const Row rows[] = {
        // A plain number with a period reads the same everywhere: every
        // balance the program writes is one.
        {"C", "1432.18", 1432.18, true},
        {"de_DE", "1432.18", 1432.18, true},
        {"fr_FR", "-0.5", -0.5, true},
        {"de_DE", "1.432", 1.432, true},
        {"de_DE", "1E3", 1000, true},
        // The locale's own decimal mark and thousands separators.
        {"C", "1,250.00", 1250, true},
        {"en_US", "1,432.18", 1432.18, true},
        {"en_GB", "12,345,678.9", 12345678.9, true},
        {"de_DE", "1432,18", 1432.18, true},
        {"de_DE", "1.432,18", 1432.18, true},
        {"de_DE", "76,42", 76.42, true},
        {"de_DE", "-1.432,18", -1432.18, true},
        {"de_DE", "+12", 12, true},
        {"fr_FR", "1432,18", 1432.18, true},
        {"fr_FR", "1 432,18", 1432.18, true},
        {"fr_FR", "1" + nbsp + "432,18", 1432.18, true},
        {"fr_FR", "1" + narrowNbsp + "432,18", 1432.18, true},
        {"en_US", "  25  ", 25, true},
        {"de_DE", "", 0, true},
        // Anything else: the leading number, and the cell says so.
        {"en_US", "1432,18", 1432, false},
        {"C", "1,25.00", 1, false},
        {"en_US", "1234,567.8", 1234, false},
        {"de_DE", "1.43,18", 1.43, false},
        {"de_DE", "1,432.18", 1, false},
        {"fr_FR", "1.432,18", 1.432, false},
        {"en_US", "12abc", 12, false},
        {"en_US", "$40", 0, false},
        {"C", "1 250", 1250, false},
        {"en_US", "--5", 0, false},
        {"de_DE", "Overflow", 0, false},
    };
    // Row names carry the locale and the quoted text, so a failure names its input.
    for (const Row &r : rows)
        QTest::addRow("%s \"%s\"", r.locale, qPrintable(r.text)) << r.locale << r.text << r.value << r.asWritten;
}

void NumberTest::amountsAsTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, asWritten);
    const Number::Reading reading = Number::read(text, QLocale(locale));
    QCOMPARE(reading.value, value);
    QCOMPARE(reading.asWritten, asWritten);
}

// "1.250" is one thousand two hundred and fifty where the period groups
// thousands (German), and one and a quarter everywhere else; a number the
// program wrote itself always reads back as itself.
void NumberTest::periodsGroupingThousands_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Number::Origin>("origin");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("grouped");
    constexpr auto Typed = Number::Origin::Typed;
    constexpr auto Either = Number::Origin::TypedOrWritten;
    constexpr auto Written = Number::Origin::Written;
    struct Row {
        const char *locale, *text;
        Number::Origin origin;
        double value;
        bool grouped;
    };
    // clang-format off
    const Row rows[] = {
        {"de_DE", "1.250",       Typed,   1250,     true},
        {"de_DE", "-1.250",      Typed,   -1250,    true},
        {"de_DE", "12.500.000",  Typed,   12500000, true},
        {"de_DE", "12.500.000",  Written, 12500000, true},  // no number the program writes
        {"de_DE", "1.432",       Typed,   1432,     true},
        {"de_DE", "1.432",       Written, 1.432,    true},  // a balance it wrote
        {"de_DE", "1.432",       Either,  1.432,    true},  // a balance carried over
        {"de_DE", "1.250",       Either,  1250,     true},  // never written so: it writes 1.25
        {"de_DE", "1.250",       Written, 1.25,     true},
        {"it_IT", "2.000",       Typed,   2000,     true},
        // Not digits grouped in threes: as before.
        {"de_DE", "1.5",         Typed,   1.5,      false},
        {"de_DE", "1432.18",     Typed,   1432.18,  false},
        {"de_DE", "0.125",       Typed,   0.125,    false},
        {"de_DE", "1234.567",    Typed,   1234.567, false},
        {"de_DE", "1.250,50",    Typed,   1250.5,   false},
        {"de_DE", "1.2500",      Typed,   1.25,     false},
        // Where the period is no thousands separator.
        {"en_US", "1.250",       Typed,   1.25,     false},
        {"C",     "1.250",       Typed,   1.25,     false},
        {"fr_FR", "1.250",       Typed,   1.25,     false},
        {"en_US", "12.500.000",  Typed,   12.5,     false},
    };
    // clang-format on
    for (const Row &r : rows)
        QTest::addRow("%s \"%s\" %d", r.locale, r.text, int(r.origin))
            << QString::fromLatin1(r.locale) << QString::fromLatin1(r.text) << r.origin << r.value << r.grouped;
}

void NumberTest::periodsGroupingThousands()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(Number::Origin, origin);
    QFETCH(double, value);
    QFETCH(bool, grouped);
    const Number::Reading reading = Number::read(text, QLocale(locale), origin);
    QCOMPARE(reading.value, value);
    QCOMPARE(reading.grouped, grouped);
    // Grouped digits are a whole number as written; "12.500.000" in English
    // is read in part.
    QCOMPARE(reading.asWritten, !(locale == u"en_US" && text == u"12.500.000"));
}

// text rounds to 15 significant digits, drops trailing zeros, writes negative zero as 0, and uses
// an exponent from 1E15 up and for 0.00002, with a sign and at least two exponent digits.
void NumberTest::writing_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integer") << 120.0 << "120";
    QTest::newRow("negative") << -25.0 << "-25";
    QTest::newRow("fraction") << 74.5 << "74.5";
    QTest::newRow("small fraction plain") << 0.0001 << "0.0001";
    QTest::newRow("smaller fraction exponent") << 0.00002 << "2E-05";
    QTest::newRow("below 1E15 plain") << 999999999999999.0 << "999999999999999";
    QTest::newRow("1E15 exponent") << 1e15 << "1E+15";
    QTest::newRow("large exponent") << -1.5e20 << "-1.5E+20";
    // 15 significant digits are 7 before the point and 8 after it; ...891234567 rounds to
    // ...89123457.
    QTest::newRow("rounded to 15 digits") << 1234567.891234567891 << "1234567.89123457";
    QTest::newRow("rounding carries") << 0.99999999999999999 << "1";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Overflow";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "Overflow";
}

// For a finite value, the written text read back with num and written again must not change, so
// text never leaves num's syntax. "Overflow" is skipped because num reads it as 0.
void NumberTest::writing()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Number::text(value), expected);
    if (std::isfinite(value))
        QCOMPARE(Number::text(Number::num(Number::text(value))), expected); // reads back
}

// Rounding to 15 digits hides the binary error of the sums: 0.1 + 0.2 is 0.30000000000000004 as a
// double and must still write "0.3".
void NumberTest::arithmeticResults_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("1 / 3") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("100 - 25.5") << 100.0 - 25.5 << "74.5";
    QTest::newRow("10 - 10") << 10.0 - 10.0 << "0";
    QTest::newRow("0 - 25") << 0.0 - 25.0 << "-25";
    QTest::newRow("2 / 3") << 2.0 / 3.0 << "0.666666666666667";
}

void NumberTest::arithmeticResults()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Number::text(value), expected);
}

// Exponents past the double range must saturate to plus or minus infinity or to 0, and 400 nines
// reach infinity too. Infinity minus 5 stays infinite, so it still writes "Overflow", as does the
// sum of two 1e308s.
void NumberTest::beyondDoubleRange()
{
    QCOMPARE(Number::num(QStringLiteral("1e400")), std::numeric_limits<double>::infinity());
    QCOMPARE(Number::num(QStringLiteral("-1e400")), -std::numeric_limits<double>::infinity());
    QCOMPARE(Number::num(QStringLiteral("1e-400")), 0.0);
    QCOMPARE(Number::num(QString(400, u'9')), std::numeric_limits<double>::infinity());
    QCOMPARE(Number::text(Number::num(QStringLiteral("1e400")) - 5), QStringLiteral("Overflow"));
    QCOMPARE(Number::text(1e308 + 1e308), QStringLiteral("Overflow"));
    // "Overflow" itself reads as no number.
    QCOMPARE(Number::num(Number::overflowText()), 0.0);
}

// Creates a QCoreApplication without a GUI before running the slots.
QTEST_GUILESS_MAIN(NumberTest)
#include "tst_number.moc"
