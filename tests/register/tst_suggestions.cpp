// The descriptions suggested while the user types one: which match, in
// which order (those that begin with the text first, then the latest used,
// then the more often used), one per description however it was spelled,
// with the last use's date and amount; the page on screen as it is now.
#include "register/logic/suggestions.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

BookLine line(int page, int number, const QDate &date, const QString &description, const QString &payment = {},
              const QString &deposit = {}, const QLocale &locale = QLocale::c())
{
    BookLine l;
    l.page = page;
    l.line = number;
    l.date = date;
    l.dateText = date.isValid() ? date.toString(Qt::ISODate) : QString();
    l.description = description;
    l.paymentText = payment;
    l.depositText = deposit;
    l.payment = Book::amountOf(payment, locale, LineMap::cell(number, LineMap::Payment)).value_or(Cents());
    l.deposit = Book::amountOf(deposit, locale, LineMap::cell(number, LineMap::Deposit)).value_or(Cents());
    if (l.isTransaction()) {
        l.depositLine = !deposit.isEmpty();
        l.amount = l.depositLine ? l.deposit : l.payment.negated();
    }
    return l;
}

// Two pages of a book, and a third: the page on screen as it was read.
std::shared_ptr<const Book::Contents> fixture(const QLocale &locale = QLocale::c())
{
    Book::Contents book;
    book.pages.resize(3);
    book.pages[2].onScreen = true;
    const QDate jan(2026, 1, 1), feb(2026, 2, 1);
    book.lines = {
        line(0, 1, jan.addDays(4), QStringLiteral("Groceries"), QStringLiteral("45.10"), {}, locale),
        line(0, 2, jan.addDays(7), QStringLiteral("Grocery Outlet"), QStringLiteral("19.99"), {}, locale),
        line(0, 3, jan.addDays(7), QStringLiteral("Gross pay"), {}, QStringLiteral("2000"), locale),
        line(0, 4, jan.addDays(8), QStringLiteral("Café Roma"), QStringLiteral("4.50"), {}, locale),
        line(0, 5, jan.addDays(9), QStringLiteral("grocery  outlet"), QStringLiteral("18"), {}, locale),
        line(1, 1, feb, QStringLiteral("groceries"), QStringLiteral("12,50"), {}, locale),
        line(1, 2, feb.addDays(2), QStringLiteral("Grocery Outlet"), QStringLiteral("21.00"), {}, locale),
        line(1, 3, feb.addDays(2), QStringLiteral("Gross Pay"), {}, QStringLiteral("2100"), locale),
        // Undated: as dated as the line before it.
        line(1, 4, QDate(), QStringLiteral("Note: the big grocery order")),
        line(1, 5, feb.addDays(3), QStringLiteral("Cafe roma"), QStringLiteral("5"), {}, locale),
        // The page on screen as it was read: it is given as it is now.
        line(2, 1, feb.addDays(20), QStringLiteral("Gross pay bonus"), {}, QStringLiteral("50"), locale),
    };
    return std::make_shared<const Book::Contents>(std::move(book));
}

QStringList descriptions(const QList<Suggestion> &suggestions)
{
    QStringList out;
    for (const Suggestion &s : suggestions)
        out.append(s.description);
    return out;
}

} // namespace

class SuggestionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order_data();
    void order();
    void theLastUseSpeaks_data();
    void theLastUseSpeaks();
    void thePageOnScreenAsItIsNow();
    void theList();
};

void SuggestionsTest::order_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("most");
    QTest::addColumn<QStringList>("expected");
    const QString outlet = QStringLiteral("Grocery Outlet"), gross = QStringLiteral("Gross Pay");
    const QString groceries = QStringLiteral("groceries"), note = QStringLiteral("Note: the big grocery order");
    // Grocery Outlet and Gross Pay were last used on the same day: the one
    // used three times before the one used twice. The note holds "gro"
    // further on, and comes after every description that begins so.
    QTest::newRow("beginning, then inside") << "gro" << 10 << QStringList{outlet, gross, groceries, note};
    QTest::newRow("capitals and accents") << QStringLiteral("GRÖ") << 10 << QStringList{outlet, gross, groceries, note};
    QTest::newRow("at most") << "gro" << 2 << QStringList{outlet, gross};
    QTest::newRow("inside only") << "outlet" << 10 << QStringList{outlet};
    QTest::newRow("blanks as one") << "grocery   o" << 10 << QStringList{outlet, note};
    QTest::newRow("a word that ends") << "gross " << 10 << QStringList{gross};
    QTest::newRow("one per spelling") << QStringLiteral("café") << 10 << QStringList{QStringLiteral("Cafe roma")};
    QTest::newRow("the page on screen as read is left out") << "bonus" << 10 << QStringList{};
    QTest::newRow("nothing typed") << "  " << 10 << QStringList{};
    QTest::newRow("no match") << "xyz" << 10 << QStringList{};
}

void SuggestionsTest::order()
{
    QFETCH(QString, typed);
    QFETCH(int, most);
    QFETCH(QStringList, expected);
    const DescriptionSuggestions suggestions(fixture(), 2, QLocale::c());
    QCOMPARE(descriptions(suggestions.suggest(typed, {}, most)), expected);
}

void SuggestionsTest::theLastUseSpeaks_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("deposit");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("uses");
    const QLocale c = QLocale::c(), de(QLocale::German, QLocale::Germany);
    QTest::newRow("payment") << c << "outlet" << QDate(2026, 2, 3) << false << qint64(2100) << "21.00" << 3;
    QTest::newRow("deposit") << c << "gross" << QDate(2026, 2, 3) << true << qint64(210000) << "2100" << 2;
    // "12,50" is 12.50 where the locale writes it so, and is filled in as
    // typed; elsewhere it counts as 12, filled in as a plain number.
    QTest::newRow("comma in de") << de << "groceries" << QDate(2026, 2, 1) << false << qint64(1250) << "12,50" << 2;
    QTest::newRow("comma elsewhere") << c << "groceries" << QDate(2026, 2, 1) << false << qint64(1200) << "12.00" << 2;
    QTest::newRow("no amount") << c << "note" << QDate() << false << qint64(-1) << "" << 1;
}

void SuggestionsTest::theLastUseSpeaks()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(bool, deposit);
    QFETCH(qint64, cents);
    QFETCH(QString, fill);
    QFETCH(int, uses);
    const DescriptionSuggestions suggestions(fixture(locale), 2, locale);
    const QList<Suggestion> found = suggestions.suggest(typed, {}, 1);
    QCOMPARE(found.size(), 1);
    const Suggestion &s = found.first();
    QCOMPARE(s.date, date);
    QCOMPARE(s.deposit, deposit);
    QCOMPARE(s.amount.has_value(), cents >= 0);
    if (s.amount)
        QCOMPARE(s.amount->cents(), cents);
    QCOMPARE(s.amountText, fill);
    QCOMPARE(s.uses, uses);
}

void SuggestionsTest::thePageOnScreenAsItIsNow()
{
    const DescriptionSuggestions suggestions(fixture(), 2, QLocale::c());
    // Typed on the page on screen since it was read: groceries again, the
    // latest use now, and a description that is new.
    const QList<BookLine> page = {
        line(2, 1, QDate(2026, 2, 20), QStringLiteral("GROCERIES"), QStringLiteral("60")),
        line(2, 2, QDate(), QStringLiteral("Groundskeeper"), {}, QStringLiteral("75")),
    };
    const QList<Suggestion> found = suggestions.suggest(QStringLiteral("gro"), page, 10);
    QCOMPARE(
        descriptions(found),
        (QStringList{QStringLiteral("GROCERIES"), QStringLiteral("Groundskeeper"), QStringLiteral("Grocery Outlet"),
                     QStringLiteral("Gross Pay"), QStringLiteral("Note: the big grocery order")}));
    QCOMPARE(found[0].uses, 3);
    QCOMPARE(found[0].amountText, QStringLiteral("60"));
    QVERIFY(found[1].deposit);
}

void SuggestionsTest::theList()
{
    const QLocale de(QLocale::German, QLocale::Germany);
    SuggestionModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const DescriptionSuggestions suggestions(fixture(de), 2, de);
    model.setSuggestions(suggestions.suggest(QStringLiteral("gro"), {}, 10), de);
    QCOMPARE(model.rowCount(), 4);
    auto row = [&model](int r) {
        return QStringList{model.index(r, 0).data().toString(), model.index(r, 1).data().toString(),
                           model.index(r, 2).data().toString()};
    };
    QCOMPARE(row(0), (QStringList{"Grocery Outlet", "03.02.26", "21,00"}));
    // A deposit says so.
    QCOMPARE(row(1), (QStringList{"Gross Pay", "03.02.26", "+2.100,00"}));
    QCOMPARE(model.index(1, 2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Deposit 2.100,00"));
    QCOMPARE(row(3), (QStringList{"Note: the big grocery order", "", ""}));
    model.setSuggestions({}, de);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(SuggestionsTest)
#include "tst_suggestions.moc"
