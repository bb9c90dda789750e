// The register page without its screen: each change one step, with the sign
// and balance its rule wrote; undo and redo; an opened page's texts.
#include "platform/logic/clock.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using LineMap::cell;

namespace {

// Records every step the model reports.
struct Steps {
    // Only steps emitted after construction are recorded, so each test builds its Steps after its
    // setup edits to keep those edits out of the count.
    explicit Steps(PageModel &model)
    {
        QObject::connect(&model, &PageModel::stepDone, &model, [this](const PageStep &s) { all.append(s); });
    }
    QList<PageStep> all;
};

RegisterFile::Texts fullPage()
{
    PageModel blank;
    RegisterFile::Texts texts = blank.texts();
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    for (int line = 1; line <= LineMap::LineCount; ++line) {
        texts[cell(line, LineMap::Check)] = QString::number(100 + line);
        texts[cell(line, LineMap::Date)] = QStringLiteral("12/%1/26").arg(line);
        texts[cell(line, LineMap::Description)] = QStringLiteral("Line %1").arg(line);
        texts[cell(line, LineMap::Payment)] = QStringLiteral("10");
        texts[cell(line, LineMap::Sign)] = QStringLiteral("-");
        texts[cell(line, LineMap::Balance)] = QString::number(1000 - 10 * line);
    }
    return texts;
}

} // namespace

class PageModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes today's date so date stamps and date-dependent results come out the same on every run;
    // cleanup hands Clock an empty date after each test.
    void init() { Clock::setToday(QDate(2026, 12, 13)); }
    void cleanup() { Clock::setToday({}); }

    void aPaymentIsOneStepWithItsSignAndBalance();
    void stepNames_data();
    void stepNames();
    void nothingChangedIsNoStep();
    void undoAndRedoRetraceEveryStep();
    void anOpenedPageHoldsExactlyItsTexts();
    void amountsAreReadInTheModelsLocale();
    void absorbKeepsTheFirstBeforeAndTheLastAfter();
    void postedLinesFollowTheLastLineInUse();
    void autocompleteIsOneStep_data();
    void autocompleteIsOneStep();
};

void PageModelTest::aPaymentIsOneStepWithItsSignAndBalance()
{
    PageModel page;
    page.edit(LineMap::OpeningBalance, QStringLiteral("100"));
    // Created after the opening balance edit so that only the payment's step is counted.
    Steps steps(page);
    page.edit(cell(3, LineMap::Payment), QStringLiteral("25.5"));
    QCOMPARE(steps.all.size(), 1);
    const PageStep &step = steps.all.first();
    QCOMPARE(step.name, QStringLiteral("Typing in Line 3"));
    QCOMPARE(step.kind, PageStep::Kind::Typing);
    QCOMPARE(step.cell, cell(3, LineMap::Payment));
    // The payment, its sign and its balance: three cells, all empty before.
    QCOMPARE(step.cells.size(), 3);
    QCOMPARE(page.cellText(cell(3, LineMap::Sign)), QStringLiteral("-"));
    // The balance is taken from the line above, not from the opening balance, and an empty balance
    // reads as 0, so 0 - 25.5 = -25.5.
    QCOMPARE(page.cellText(cell(3, LineMap::Balance)), QStringLiteral("-25.5")); // line 2 has no balance
    for (const PageStep::CellChange &c : step.cells)
        QVERIFY(c.before.isEmpty());
}

void PageModelTest::stepNames_data()
{
    // Each row supplies a change to run on a fresh page and the name its last step must carry.
    QTest::addColumn<std::function<void(PageModel &)>>("change");
    QTest::addColumn<QString>("name");
    using F = std::function<void(PageModel &)>;
    QTest::newRow("opening balance") << F([](PageModel &p) { p.edit(1, QStringLiteral("5")); })
                                     << "Typing in the Opening Balance";
    QTest::newRow("header") << F([](PageModel &p) { p.edit(220, QStringLiteral("Saldo")); })
                            << "Typing in the Column Headings";
    QTest::newRow("description") << F([](PageModel &p) { p.edit(cell(31, LineMap::Description), QStringLiteral("x")); })
                                 << "Typing in Line 31";
    QTest::newRow("line 1 sign key") << F([](PageModel &p) {
        p.edit(cell(1, LineMap::Deposit), QStringLiteral("5"));
        p.edit(1, QStringLiteral("7"));
        p.line1SignKey();
    }) << "Typing in Line 1";
    // A sign click needs an amount on its line and a balance on the line above; without them it is
    // no step.
    QTest::newRow("sign click") << F([](PageModel &p) {
        p.edit(cell(4, LineMap::Payment), QStringLiteral("5"));
        p.edit(cell(3, LineMap::Balance), QStringLiteral("7"));
        p.clickSign(4);
    }) << "Sign Click";
    QTest::newRow("date stamp") << F([](PageModel &p) { p.stampDate(2); }) << "Date Stamp";
    QTest::newRow("date copy") << F([](PageModel &p) {
        p.edit(cell(1, LineMap::Date), QStringLiteral("1/2/26"));
        p.copyDateAbove(2);
    }) << "Date Copy";
    QTest::newRow("clear") << F([](PageModel &p) {
        p.edit(cell(7, LineMap::Description), QStringLiteral("x"));
        p.clear();
    }) << "Clear All";
    QTest::newRow("transfer") << F([](PageModel &p) {
        p.edit(LineMap::LastBalance, QStringLiteral("7"));
        p.transferLastBalance();
    }) << "Transfer";
    QTest::newRow("mark") << F([](PageModel &p) {
        p.setMark(4, {LineMark::State::Cleared, {}, {}}, QStringLiteral("Cleared"));
    }) << "Cleared";
    QTest::newRow("open") << F([](PageModel &p) { p.replace(fullPage(), {}, QStringLiteral("Open Page")); })
                          << "Open Page";
}

void PageModelTest::stepNames()
{
    QFETCH(std::function<void(PageModel &)>, change);
    QFETCH(QString, name);
    PageModel page;
    Steps steps(page);
    change(page);
    // Setup edits inside the change also emit steps, so only the last step is checked, and it must
    // change at least one cell.
    QVERIFY(!steps.all.isEmpty());
    QCOMPARE(steps.all.last().name, name);
    QVERIFY(steps.all.last().changesAnything());
}

void PageModelTest::nothingChangedIsNoStep()
{
    // The description is typed before Steps exists, so retyping the same text below has nothing
    // new to record.
    PageModel page;
    page.edit(cell(2, LineMap::Description), QStringLiteral("rent"));
    Steps steps(page);
    // Counts cell writes separately from steps, since a write with no change still emits
    // cellChanged.
    QSignalSpy written(&page, &PageModel::cellChanged);
    page.edit(cell(2, LineMap::Description), QStringLiteral("rent")); // the same text
    page.clickSign(5);                                                // a line with no amounts
    page.transferLastBalance();                                       // both empty
    QCOMPARE(steps.all.size(), 0);
    // A cell set to the text it holds still counts as set, as a command's
    // write always did: the edit's cell, and the transfer's opening balance.
    QCOMPARE(written.size(), 2);
}

// Takes eight changes of different kinds, recording the page's texts after each, then checks that
// undo walks back through every recorded state and redo forward again.
void PageModelTest::undoAndRedoRetraceEveryStep()
{
    PageModel page;
    Steps steps(page);
    // states[0] is the blank page; states[i + 1] is the page after step i, which is what the loops
    // below index.
    QList<RegisterFile::Texts> states{page.texts()};
    auto record = [&] { states.append(page.texts()); };
    page.edit(1, QStringLiteral("500"));
    record();
    page.edit(cell(1, LineMap::Payment), QStringLiteral("120"));
    record();
    page.edit(cell(2, LineMap::Deposit), QStringLiteral("30"));
    record();
    page.stampDate(2);
    record();
    page.setMark(2, {LineMark::State::Cleared, {}, {}}, QStringLiteral("Cleared"));
    record();
    page.edit(LineMap::LastBalance, QStringLiteral("410"));
    record();
    page.clear();
    record();
    page.transferLastBalance();
    record();
    // Each of the eight changes produced exactly one step.
    QCOMPARE(steps.all.size(), states.size() - 1);
    // Marks are not part of texts(), so the mark is checked on its own before and after undoing.
    QCOMPARE(page.mark(2).state, LineMark::State::Cleared);

    // Undo goes from the newest step to the oldest; undoing step i must give back the state before
    // it.
    for (qsizetype i = steps.all.size() - 1; i >= 0; --i) {
        page.undo(steps.all[i]);
        QCOMPARE(page.texts(), states[i]);
    }
    // Undoing the mark step also took the mark off.
    QCOMPARE(page.mark(2).state, LineMark::State::None);
    for (qsizetype i = 0; i < steps.all.size(); ++i) {
        page.redo(steps.all[i]);
        QCOMPARE(page.texts(), states[i + 1]);
    }
    QCOMPARE(steps.all.size(), states.size() - 1); // undo and redo are no steps
}

// Opening a page replaces texts and marks as stored, without running line rules over them.
void PageModelTest::anOpenedPageHoldsExactlyItsTexts()
{
    PageModel page;
    QSignalSpy full(&page, &PageModel::fullPageRuleRan);
    RegisterFile::Texts texts = fullPage();
    // A stored balance that its line's rule would not write.
    texts[cell(5, LineMap::Balance)] = QStringLiteral("stale");
    LineMarks marks;
    marks[3] = {LineMark::State::Reconciled, QDate(2026, 11, 30), QStringLiteral("FIT7")};
    // replace() gets its step name from its caller, here the name of the open command.
    page.replace(texts, marks, QStringLiteral("Open Page"));
    QCOMPARE(page.texts(), texts);
    QCOMPARE(page.marks(), marks);
    // Line 31 holds a payment: the full page's save prompt is due.
    QCOMPARE(full.size(), 1);
}

void PageModelTest::amountsAreReadInTheModelsLocale()
{
    PageModel page;
    // The model reads amounts in its own locale, here German with comma decimals and dot grouping.
    page.setLocale(QLocale(QLocale::German, QLocale::Germany));
    page.edit(1, QStringLiteral("1.500,00"));
    page.edit(cell(1, LineMap::Payment), QStringLiteral("1432,18"));
    // 1500.00 minus 1432.18 is 67.82; the balance is written with a dot.
    QCOMPARE(page.cellText(cell(1, LineMap::Balance)), QStringLiteral("67.82"));
    QVERIFY(page.reading(cell(1, LineMap::Payment)).asWritten);
    // Text that does not read cleanly in the locale gets asWritten false, yet the rule still takes
    // 12 from it: 1500 - 12 = 1488.
    page.edit(cell(1, LineMap::Payment), QStringLiteral("12 Euro"));
    QVERIFY(!page.reading(cell(1, LineMap::Payment)).asWritten);
    QCOMPARE(page.cellText(cell(1, LineMap::Balance)), QStringLiteral("1488"));
}

// absorb merges a following step into this one cell by cell: a cell in both keeps this step's
// before and takes the later after, and a cell only in the later step is added.
void PageModelTest::absorbKeepsTheFirstBeforeAndTheLastAfter()
{
    // Cells 5 and 10 change from empty to 1 and -1; the second step adds cell 9 and moves 5 and 10
    // on.
    PageStep first{QStringLiteral("Typing in Line 1"), PageStep::Kind::Typing, 5, {{5, "", "1"}, {10, "", "-1"}}, {}};
    const PageStep second{QStringLiteral("Typing in Line 1"),
                          PageStep::Kind::Typing,
                          5,
                          {{5, "1", "12"}, {10, "-1", "-12"}, {9, "", "-"}},
                          {}};
    first.absorb(second);
    QCOMPARE(first.cells.size(), 3);
    // Cell 5's before is still the empty text from the first step, not the second step's "1".
    QCOMPARE(first.cells[0].before, QString());
    QCOMPARE(first.cells[0].after, QStringLiteral("12"));
    QCOMPARE(first.cells[1].after, QStringLiteral("-12"));
    // Typed and taken back: nothing is left to undo.
    const PageStep back{QStringLiteral("Typing in Line 1"),
                        PageStep::Kind::Typing,
                        5,
                        {{5, "12", ""}, {10, "-12", ""}, {9, "-", ""}},
                        {}};
    // Every cell now ends where it started, so the merged step changes nothing.
    first.absorb(back);
    QVERIFY(!first.changesAnything());
}

// postLines fills only the free lines after the last line in use, runs each line's rule as typing
// does, and makes the whole post one undoable step.
void PageModelTest::postedLinesFollowTheLastLineInUse()
{
    PageModel page;
    page.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    page.edit(1, QStringLiteral("1000"));
    page.edit(cell(1, LineMap::Check), QStringLiteral("101"));
    page.edit(cell(1, LineMap::Payment), QStringLiteral("100"));
    // Line 2 left empty between lines in use stays so.
    page.edit(cell(27, LineMap::Description), QStringLiteral("note"));
    QCOMPARE(page.freeLinesAtEnd(), 4);

    Steps steps(page);
    QSignalSpy full(&page, &PageModel::fullPageRuleRan);
    const RegisterFile::Texts before = page.texts();
    const QList<NewLine> lines{
        {{}, QDate(2027, 3, 1), QStringLiteral("Rent"), Cents::fromCents(-120000), {}, true},
        {QStringLiteral("x"), QDate(2027, 3, 1), QStringLiteral("Salary"), Cents::fromCents(250000), {}, false},
        {{}, QDate(2027, 3, 3), QStringLiteral("Gym"), Cents::fromCents(-3000), {}, true},
        {{}, QDate(2027, 3, 5), QStringLiteral("Phone"), Cents::fromCents(-4550), {}, false},
        {{}, QDate(2027, 3, 9), QStringLiteral("Left for the next page"), Cents::fromCents(-100), {}, false},
    };
    // Five lines are offered but only four fit; the return value is how many were posted.
    QCOMPARE(page.postLines(lines, QStringLiteral("Post Recurring Lines")), 4);

    auto text = [&](int line, LineMap::Column c) { return page.cellText(cell(line, c)); };
    QCOMPARE(text(2, LineMap::Description), QString());
    QCOMPARE(text(28, LineMap::Check), QStringLiteral("102")); // the "+" rule: 101 above
    QCOMPARE(text(28, LineMap::Date), QStringLiteral("3/1/27"));
    // Cents are written with two decimals in the US locale: -120000 cents is a payment of 1200.00
    // with sign "-".
    QCOMPARE(text(28, LineMap::Payment), QStringLiteral("1200.00"));
    QCOMPARE(text(28, LineMap::Sign), QStringLiteral("-"));
    QCOMPARE(text(29, LineMap::Check), QStringLiteral("x"));
    QCOMPARE(text(29, LineMap::Deposit), QStringLiteral("2500.00"));
    QCOMPARE(text(29, LineMap::Sign), QStringLiteral("+"));
    QCOMPARE(text(30, LineMap::Check), QStringLiteral("103"));
    // Each line's rule ran from the line above, as typing does; line 27
    // holds no balance, so line 28 starts from 0.
    QCOMPARE(text(28, LineMap::Balance), QStringLiteral("-1200"));
    QCOMPARE(text(29, LineMap::Balance), QStringLiteral("1300"));
    // -1200 + 2500 = 1300, minus 30 is 1270, minus 45.50 is 1224.5.
    QCOMPARE(text(31, LineMap::Balance), QStringLiteral("1224.5"));
    // Not cleared: the bank has not seen them.
    for (int line = 28; line <= 31; ++line)
        QCOMPARE(page.mark(line).state, LineMark::State::None);
    // A payment on line 31: the full page's save prompt follows.
    QCOMPARE(full.size(), 1);
    QCOMPARE(page.freeLinesAtEnd(), 0);
    // With no free lines left nothing is posted, and no step is made.
    QCOMPARE(page.postLines(lines.mid(4), QStringLiteral("Post Recurring Lines")), 0);

    // One step, taken back whole.
    QCOMPARE(steps.all.size(), 1);
    QCOMPARE(steps.all.first().name, QStringLiteral("Post Recurring Lines"));
    page.undo(steps.all.first());
    QCOMPARE(page.texts(), before);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(PageModelTest)
#include "tst_pagemodel.moc"

void PageModelTest::autocompleteIsOneStep_data()
{
    QTest::addColumn<LineMap::Column>("column");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    // From an opening balance of 500: a payment of 45.10 leaves 454.9, a deposit of 1200 gives
    // 1700, and filling only the description writes no sign or balance.
    QTest::newRow("payment") << LineMap::Payment << "45.10"
                             << "-"
                             << "454.9";
    QTest::newRow("deposit") << LineMap::Deposit << "1200"
                             << "+"
                             << "1700";
    QTest::newRow("description only") << LineMap::Description << "45.10"
                                      << ""
                                      << "";
}

// Autocomplete fills the description and, for an amount column, the amount, then runs that line's
// rule, all in one step that a single undo reverses.
void PageModelTest::autocompleteIsOneStep()
{
    QFETCH(LineMap::Column, column);
    QFETCH(QString, amount);
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    PageModel page;
    // Cell 1 is the opening balance, the 500 the expected balances start from.
    page.edit(1, QStringLiteral("500"));
    page.edit(cell(1, LineMap::Check), QStringLiteral("1043"));
    page.edit(cell(1, LineMap::Date), QStringLiteral("12/13/26"));
    page.edit(cell(1, LineMap::Description), QStringLiteral("Gro"));
    const RegisterFile::Texts before = page.texts();
    Steps steps(page);
    page.autocomplete(1, QStringLiteral("Groceries"), column, amount);

    QCOMPARE(steps.all.size(), 1);
    QCOMPARE(steps.all.first().name, QStringLiteral("Autocomplete"));
    QCOMPARE(page.cellText(cell(1, LineMap::Description)), QStringLiteral("Groceries"));
    const bool filled = column != LineMap::Description;
    QCOMPARE(page.cellText(cell(1, LineMap::Payment)), column == LineMap::Payment ? amount : QString());
    QCOMPARE(page.cellText(cell(1, LineMap::Deposit)), column == LineMap::Deposit ? amount : QString());
    // The amount's rule ran within the same step.
    QCOMPARE(page.cellText(cell(1, LineMap::Sign)), sign);
    QCOMPARE(page.cellText(cell(1, LineMap::Balance)), balance);
    // Description, amount, sign and balance make four changed cells; the description alone makes
    // one.
    QCOMPARE(steps.all.first().cells.size(), filled ? 4 : 1);
    // The check number and date are the user's.
    QCOMPARE(page.cellText(cell(1, LineMap::Check)), QStringLiteral("1043"));
    QCOMPARE(page.cellText(cell(1, LineMap::Date)), QStringLiteral("12/13/26"));

    // Undoing the one step brings back the page as it was with "Gro" typed.
    page.undo(steps.all.first());
    QCOMPARE(page.texts(), before);
}
