// Register date texts read back as dates: what the program stamps, what
// users type, and where a two-digit year lands.
#include "platform/logic/clock.h"
#include "platform/logic/dates.h"

#include <QTest>

// Each _data slot fills a table of rows, and QTest runs the slot of the same name once for each
// row.
class DatesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stampsReadBack_data();
    void stampsReadBack();
    void typed_data();
    void typed();
    void twoDigitYears_data();
    void twoDigitYears();
};

void DatesTest::stampsReadBack_data()
{
    QTest::addColumn<QString>("locale");
    // One row per locale name; the slot itself tries a fixed set of dates in each.
    for (const char *name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "hu_HU", "ar_EG"})
        QTest::newRow(name) << name;
}

// Each date written by Clock::shortDateText in the locale must read back through
// Dates::fromRegisterText with the reference 2026-12-13. The dates span 1998 to 2040, 29 February
// 2028 included, so the en_US stamps, which carry two-digit years, have to resolve to the right
// century around the reference.
void DatesTest::stampsReadBack()
{
    QFETCH(QString, locale);
    const QLocale l(locale);
    const QDate reference(2026, 12, 13);
    for (const QDate &date : {QDate(2026, 12, 13), QDate(2026, 1, 2), QDate(2028, 2, 29), QDate(2003, 7, 4),
                              QDate(1998, 11, 30), QDate(2040, 6, 1)}) {
        const QString stamp = Clock::shortDateText(date, l);
        QCOMPARE(Dates::fromRegisterText(stamp, l, reference), date);
        // Blanks before and after a stamp must be ignored.
        QCOMPARE(Dates::fromRegisterText(QStringLiteral("  ") + stamp + u' ', l, reference), date);
    }
}

// A locale accepts its own order and separator, with one- or two-digit day and month and a two- or
// four-digit year, plus ISO year-month-day; anything else must give an invalid QDate.
void DatesTest::typed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    const QDate none;
    // clang-format off
    QTest::newRow("en_US stamp") << "en_US" << "12/13/26" << QDate(2026, 12, 13);
    QTest::newRow("en_US four-digit year") << "en_US" << "12/13/2026" << QDate(2026, 12, 13);
    QTest::newRow("en_US one-digit day and month") << "en_US" << "1/2/26" << QDate(2026, 1, 2);
    // Month 13 in en_US order is refused outright; there is no retry with the day first.
    QTest::newRow("en_US day first is not its order") << "en_US" << "13/12/2026" << none;
    QTest::newRow("en_US dots") << "en_US" << "12.13.26" << none;
    QTest::newRow("en_US ISO") << "en_US" << "2026-12-13" << QDate(2026, 12, 13);
    QTest::newRow("en_US three-digit year") << "en_US" << "12/13/202" << none;
    QTest::newRow("en_US no year") << "en_US" << "12/13" << none;
    // The day is checked after the year is resolved: 27 becomes 2027, a common year, so 29
    // February is refused.
    QTest::newRow("en_US 29 February of a common year") << "en_US" << "2/29/27" << none;
    QTest::newRow("en_US 29 February of a leap year") << "en_US" << "2/29/28" << QDate(2028, 2, 29);
    // Blanks around the separators are allowed, but not extra characters or a fourth number.
    QTest::newRow("en_US blanks around the separators") << "en_US" << "12 / 13 / 26" << QDate(2026, 12, 13);
    QTest::newRow("en_US letters") << "en_US" << "12/13/26x" << none;
    QTest::newRow("en_US a fourth number") << "en_US" << "12/13/26/1" << none;
    QTest::newRow("en_GB stamp") << "en_GB" << "13/12/2026" << QDate(2026, 12, 13);
    QTest::newRow("en_GB two-digit year") << "en_GB" << "13/12/26" << QDate(2026, 12, 13);
    QTest::newRow("en_GB short day and month") << "en_GB" << "3/5/26" << QDate(2026, 5, 3);
    QTest::newRow("en_GB month first") << "en_GB" << "12/13/2026" << none;
    QTest::newRow("de_DE stamp") << "de_DE" << "13.12.26" << QDate(2026, 12, 13);
    QTest::newRow("de_DE four-digit year") << "de_DE" << "13.12.2026" << QDate(2026, 12, 13);
    QTest::newRow("de_DE slashes") << "de_DE" << "13/12/2026" << none;
    QTest::newRow("de_DE ISO") << "de_DE" << "2026-12-13" << QDate(2026, 12, 13);
    QTest::newRow("fr_FR stamp") << "fr_FR" << "13/12/2026" << QDate(2026, 12, 13);
    QTest::newRow("fr_FR two-digit year") << "fr_FR" << "13/12/26" << QDate(2026, 12, 13);
    QTest::newRow("C ISO") << "C" << "2026-12-13" << QDate(2026, 12, 13);
    QTest::newRow("C ISO short month") << "C" << "2026-1-5" << QDate(2026, 1, 5);
    QTest::newRow("C slashes") << "C" << "12/13/26" << none;
    // In the C locale only ISO is accepted, not Qt's own text form.
    QTest::newRow("C Qt's own form") << "C" << "13 Dec 2026" << none;
    QTest::newRow("ISO month 13") << "en_US" << "2026-13-01" << none;
    // ISO needs a four-digit year; a two-digit one is not resolved as in the slash forms.
    QTest::newRow("ISO two-digit year") << "en_US" << "26-12-13" << none;
    QTest::newRow("empty") << "en_US" << "" << none;
    QTest::newRow("a word") << "en_US" << "today" << none;
    // clang-format on
}

void DatesTest::typed()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(Dates::fromRegisterText(text, QLocale(locale), QDate(2026, 12, 13)), date);
}

// All texts are en_US with the reference varying. A date more than fifty years before the
// reference moves a century ahead: with 2026-12-13, 12/14/76 is 49 years and 364 days back and
// stays 1976, while 12/12/76 is just over fifty years back and becomes 2076.
void DatesTest::twoDigitYears_data()
{
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<QString>("text"); // en_US
    QTest::addColumn<QDate>("date");
    QTest::newRow("03 near 2026") << QDate(2026, 12, 13) << "1/2/03" << QDate(2003, 1, 2);
    QTest::newRow("98 near 2026") << QDate(2026, 12, 13) << "1/2/98" << QDate(1998, 1, 2);
    QTest::newRow("76 just under fifty years back") << QDate(2026, 12, 13) << "12/14/76" << QDate(1976, 12, 14);
    QTest::newRow("76 just over fifty years back") << QDate(2026, 12, 13) << "12/12/76" << QDate(2076, 12, 12);
    QTest::newRow("00 near the end of 1999") << QDate(1999, 12, 31) << "1/1/00" << QDate(2000, 1, 1);
    QTest::newRow("99 near the start of 2001") << QDate(2001, 1, 1) << "12/31/99" << QDate(1999, 12, 31);
    // 2100 would be nearer to 2090, but it is no leap year, so 2000, the only century with this
    // day, is taken although it lies ninety years back.
    QTest::newRow("29 February 00: only 2000 has it") << QDate(2090, 1, 1) << "2/29/00" << QDate(2000, 2, 29);
    // Neither 1901 nor 2001 is a leap year, so the text gives an invalid date.
    QTest::newRow("29 February 01: none has it") << QDate(2026, 1, 1) << "2/29/01" << QDate();
    // With an invalid reference, Clock's today is used; it is set to 2090-01-01, so 03 resolves to
    // 2103, thirteen years ahead, rather than 2003.
    QTest::newRow("no reference: today (2090)") << QDate() << "1/2/03" << QDate(2103, 1, 2);
}

void DatesTest::twoDigitYears()
{
    QFETCH(QDate, reference);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // Today is fixed so that the row without a reference is repeatable, and it is cleared before
    // QCOMPARE, which returns from the slot on failure and would otherwise leave the fixed day
    // set.
    Clock::setToday(QDate(2090, 1, 1));
    const QDate read = Dates::fromRegisterText(text, QLocale(QStringLiteral("en_US")), reference);
    Clock::setToday(QDate());
    QCOMPARE(read, date);
}

QTEST_APPLESS_MAIN(DatesTest)
#include "tst_dates.moc"
