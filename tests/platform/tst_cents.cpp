// Whole cents: reading exactly what binary floating point reads a hair off,
// rounding past the cents, and refusing what leaves the range.
#include "platform/logic/cents.h"

#include <QTest>

#include <limits>

// QTest columns and QFETCH need the metatype to hold std::optional<qint64>; an empty optional in a
// row means the input must be refused.
Q_DECLARE_METATYPE(std::optional<qint64>)

class CentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsing_data();
    void parsing();
    void fromDouble_data();
    void fromDouble();
    void text_data();
    void text();
    void inTheLocale_data();
    void inTheLocale();
    void sums_data();
    void sums();
};

namespace {
// The largest qint64, 9223372036854775807 cents, is the text 92233720368547758.07; the rows treat
// -kMax, not the qint64 minimum, as the lowest amount, and the sums overflow one cent below it.
const qint64 kMax = std::numeric_limits<qint64>::max();
// Expected result of every row whose input must give no Cents at all.
const std::optional<qint64> none;
} // namespace

// Each row pairs a text with the cents that Cents::parse must return, or none when the text must
// be refused.
void CentsTest::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("cents");
    QTest::newRow("two decimals") << "1432.18" << std::optional<qint64>(143218);
    QTest::newRow("whole") << "-5" << std::optional<qint64>(-500);
    QTest::newRow("one decimal") << "0.1" << std::optional<qint64>(10);
    QTest::newRow("trailing point") << "12." << std::optional<qint64>(1200);
    QTest::newRow("leading point") << ".5" << std::optional<qint64>(50);
    QTest::newRow("plus sign") << "+7.25" << std::optional<qint64>(725);
    QTest::newRow("negative zero") << "-0.00" << std::optional<qint64>(0);
    // Leading zeros must not count toward the size limit; only the value decides, as the row "a
    // digit too many" shows with a value ten times kMax.
    QTest::newRow("leading zeros") << "000000000000000000000042.10" << std::optional<qint64>(4210);
    // Past the cents: half away from zero, judged on the decimal text, not
    // on a double (1.005 is 1.00499999999999989... as a double).
    QTest::newRow("1.005 rounds up") << "1.005" << std::optional<qint64>(101);
    // This text lies below the half cent, so it goes down to 100, even though a double holds it
    // almost exactly where it holds 1.005.
    QTest::newRow("1.0049999 rounds down") << "1.0049999" << std::optional<qint64>(100);
    QTest::newRow("-0.125 away from zero") << "-0.125" << std::optional<qint64>(-13);
    QTest::newRow("0.994 stays") << "0.994" << std::optional<qint64>(99);
    // 999 cents plus the half cent carries into the whole part: 1000.
    QTest::newRow("9.995 carries") << "9.995" << std::optional<qint64>(1000);
    // A fraction of any length is accepted; only the digits past the cents decide the rounding,
    // and here they are below half.
    QTest::newRow("long fraction") << "2.0000000000000000000000001" << std::optional<qint64>(200);
    // The range: qint64 cents.
    QTest::newRow("highest") << "92233720368547758.07" << std::optional<qint64>(kMax);
    QTest::newRow("lowest") << "-92233720368547758.07" << std::optional<qint64>(-kMax);
    QTest::newRow("a cent past the highest") << "92233720368547758.08" << none;
    // Rounding is checked against the range after it is done: .075 would round to kMax + 1 cents,
    // so the text is refused.
    QTest::newRow("rounding past the highest") << "92233720368547758.075" << none;
    // .065 rounds up to .07 and lands exactly on kMax, which is still accepted.
    QTest::newRow("rounding up to the highest") << "92233720368547758.065" << std::optional<qint64>(kMax);
    QTest::newRow("a digit too many") << "922337203685477580.00" << none;
    // Read from text, 1e15 plus a cent stays exact; compare the fromDouble row where the same
    // amount loses its cent.
    QTest::newRow("1e15 exactly") << "1000000000000000.01" << std::optional<qint64>(100000000000000001);
    // Not such a number.
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("point only") << "." << none;
    // Parse does no trimming: a leading blank makes the text no number.
    QTest::newRow("blank") << " 5" << none;
    QTest::newRow("currency sign") << "$120" << none;
    QTest::newRow("thousands separator") << "1,250.00" << none;
    QTest::newRow("decimal comma") << "12,50" << none;
    QTest::newRow("exponent") << "1e3" << none;
    QTest::newRow("two points") << "1.2.3" << none;
    QTest::newRow("two signs") << "--5" << none;
    QTest::newRow("Arabic digits") << "\u0661\u0662" << none;
}

// Presence is compared first, so a refused text is never dereferenced; the value is compared only
// when a number is expected.
void CentsTest::parsing()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, cents);
    const std::optional<Cents> parsed = Cents::parse(text);
    QCOMPARE(parsed.has_value(), cents.has_value());
    if (cents)
        QCOMPARE(parsed->cents(), *cents);
}

// Each row gives a double and the whole cents fromDouble must produce, or none when the amount
// leaves the range or is not finite.
void CentsTest::fromDouble_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<std::optional<qint64>>("cents");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << std::optional<qint64>(30);
    // Expects 101, as for the text "1.005", although the double lies below the half cent; the
    // result has to follow the decimal amount, not the exact binary value.
    QTest::newRow("1.005 as the bank wrote it") << 1.005 << std::optional<qint64>(101);
    QTest::newRow("-45.37") << -45.37 << std::optional<qint64>(-4537);
    QTest::newRow("1432.18") << 1432.18 << std::optional<qint64>(143218);
    QTest::newRow("0.615 half away") << 0.615 << std::optional<qint64>(62);
    QTest::newRow("-2.675 half away") << -2.675 << std::optional<qint64>(-268);
    // Anything far below half a cent, and negative zero, gives 0 cents.
    QTest::newRow("tiny") << 1e-300 << std::optional<qint64>(0);
    QTest::newRow("negative zero") << -0.0 << std::optional<qint64>(0);
    QTest::newRow("twelve digits and cents") << 123456789012.34 << std::optional<qint64>(12345678901234);
    // A double has no room for the cent at this size; the OFX reader takes
    // amounts from the file's text for that reason.
    QTest::newRow("1e15 + a cent: lost in the double") << 1e15 + 0.01 << std::optional<qint64>(100000000000000000);
    // 9e16 is 9e18 cents, still under kMax (about 9.22e18); 1e17 in the next row is 1e19 cents,
    // over it.
    QTest::newRow("9e16 fits") << 9e16 << std::optional<qint64>(9000000000000000000);
    QTest::newRow("1e17 is too large") << 1e17 << none;
    QTest::newRow("1e300") << 1e300 << none;
    // Infinity and NaN give no Cents rather than some clamped value.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << none;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << none;
}

void CentsTest::fromDouble()
{
    QFETCH(double, amount);
    QFETCH(std::optional<qint64>, cents);
    const std::optional<Cents> converted = Cents::fromDouble(amount);
    QCOMPARE(converted.has_value(), cents.has_value());
    if (cents)
        QCOMPARE(converted->cents(), *cents);
}

// toString writes a period and exactly two decimals, with a leading 0 and the minus sign kept for
// amounts under one unit ("-0.05").
void CentsTest::text_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("a cent") << qint64(1) << "0.01";
    QTest::newRow("minus five cents") << qint64(-5) << "-0.05";
    QTest::newRow("balance") << qint64(143218) << "1432.18";
    QTest::newRow("negative") << qint64(-11345670) << "-113456.70";
    QTest::newRow("highest") << kMax << "92233720368547758.07";
    QTest::newRow("lowest") << -kMax << "-92233720368547758.07";
}

void CentsTest::text()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(Cents::fromCents(cents).toString(), text);
    // Parsing the written text must give back the same cents, the extremes included, so toString
    // and parse stay inverses.
    QCOMPARE(Cents::parse(text)->cents(), cents); // reads back
}

// toString(QLocale) must use the locale's decimal mark and digit grouping; the fr_FR row expects
// U+202F between the groups.
void CentsTest::inTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("C") << "C" << qint64(143218) << "1432.18";
    QTest::newRow("en_US") << "en_US" << qint64(143218) << "1,432.18";
    QTest::newRow("de_DE") << "de_DE" << qint64(143218) << "1.432,18";
    QTest::newRow("fr_FR") << "fr_FR" << qint64(143218) << QStringLiteral("1\u202F432,18");
    // The sign and the leading 0 stay in the localized form too.
    QTest::newRow("de_DE negative, small") << "de_DE" << qint64(-5) << "-0,05";
    QTest::newRow("en_US millions") << "en_US" << qint64(-123456789) << "-1,234,567.89";
}

void CentsTest::inTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(Cents::fromCents(cents).toString(QLocale(locale)), text);
}

// A total of "overflow" means the running total must become empty; each other row adds up exactly
// in cents.
void CentsTest::sums_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("total");
    // Each of these comes out a hair off in binary floating point.
    QTest::newRow("0.1 + 0.2") << QStringList{"0.1", "0.2"} << "0.30";
    QTest::newRow("ten dimes") << QStringList(10, "0.10") << "1.00";
    QTest::newRow("1.1 + 2.2") << QStringList{"1.1", "2.2"} << "3.30";
    QTest::newRow("balance to zero") << QStringList{"1432.18", "-1000.01", "-432.17"} << "0.00";
    // In cents the small amount survives between two large ones; added as doubles it would be
    // lost.
    QTest::newRow("large and small") << QStringList{"1000000000000000.00", "0.01", "-1000000000000000.00"} << "0.01";
    // This sum lands exactly on kMax, which is still allowed; one cent more in the next row
    // overflows.
    QTest::newRow("to the highest") << QStringList{"92233720368547758.00", "0.07"} << "92233720368547758.07";
    QTest::newRow("past the highest") << QStringList{"92233720368547758.00", "0.08"} << "overflow";
    QTest::newRow("past the lowest") << QStringList{"-92233720368547758.07", "-0.01"} << "overflow";
}

// Every list is totalled two ways: with plus, and with minus of the negated amount; both must give
// the same text.
void CentsTest::sums()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, total);
    // The test relies on Cents() being zero: with anything else "0.1" + "0.2" could not total
    // "0.30".
    std::optional<Cents> sum = Cents();
    std::optional<Cents> difference = Cents();
    for (const QString &a : amounts) {
        const std::optional<Cents> c = Cents::parse(a);
        QVERIFY(c);
        // plus is expected to return an empty optional on overflow, and an empty total stays empty
        // for the rest of the list, so the overflow is not lost.
        sum = sum ? sum->plus(*c) : sum;
        // Negating -kMax stays in range, so only the subtraction itself can overflow here, as in
        // the row "past the lowest".
        difference = difference ? difference->minus(c->negated()) : difference;
    }
    QCOMPARE(sum ? sum->toString() : QStringLiteral("overflow"), total);
    QCOMPARE(difference ? difference->toString() : QStringLiteral("overflow"), total);
}

// No QCoreApplication is created; the slots call only the Cents functions.
QTEST_APPLESS_MAIN(CentsTest)
#include "tst_cents.moc"
