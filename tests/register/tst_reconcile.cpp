// Reconciling through the windows: the register's File, "&Reconcile...", the
// list and its ticks, the live difference, finish, postpone, cancel, undo of
// the last reconciliation, a double-click to the line, and the question
// before a reconciled line changes.
#include "platform/gui/controls.h"
#include "platform/logic/clock.h"
#include "register/gui/reconcilewindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/book.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

using namespace TestSupport;
using LineMap::cell;

// Qt Test fixture that drives the reconcile window from the register page. Every test starts from
// the three saved pages that init writes and from a fresh App, and reads results back both from
// the window's controls and from the files on disk.
class ReconcileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void theWindowListsTheBook();
    void ticksAndTheDifference();
    void finishReconcilesAcrossPages();
    void postponeKeepsTicksAndCancelDropsThem_data();
    void postponeKeepsTicksAndCancelDropsThem();
    void undoLastReconciliation();
    void aDoubleClickShowsTheLine();
    void aReconciledLineAsksBeforeItChanges_data();
    void aReconciledLineAsksBeforeItChanges();
    void aStatementDateThatIsNoDateIsRefused();
    void aLineTooLargeToCountKeepsFinishOff();

private:
    // Both lookups are by type. window() is null once the reconcile window has closed, and press()
    // and the tests check for that after Finish, Postpone or Cancel.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    ReconcileWindow *window() const { return m_app->find<ReconcileWindow>(); }
    // Finds a control by the object name the reconcile window gives it, such as "cmdFinish". An
    // unknown name gives null.
    template <class T> T *control(const char *name) const
    {
        return window()->findChild<T *>(QString::fromLatin1(name));
    }
    // Builds a path in the documents folder where init saves the pages, for example
    // docs("OldPage1.cbk").
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    // Opens the window the way a user does, through the register's "mnuReconcile" action. It then
    // waits until the book's pages have been read, because the list, the starting balance and the
    // statement date are filled only after that.
    void openWindow()
    {
        reg()->findChild<QAction *>(QStringLiteral("mnuReconcile"))->trigger();
        QVERIFY(window());
        QVERIFY(window()->isVisible());
        // The book is read beside the window.
        QTRY_VERIFY(!window()->isReading());
    }
    // Presses a button of the window; what it does follows a fresh read of
    // the book.
    void press(const char *name)
    {
        // A click may close the window, as Finish, Postpone and Cancel do. The wait therefore ends
        // either when the window is gone or when its fresh read of the book is done.
        control<QPushButton>(name)->click();
        QTRY_VERIFY(!window() || !window()->isReading());
    }
    void typeEnding(const QString &text)
    {
        auto *ending = control<QLineEdit>("txtEndingBalance");
        ending->setFocus();
        // Selecting first makes the typed text replace the current ending balance rather than add
        // to it.
        ending->selectAll();
        QTest::keyClicks(ending, text);
    }
    // Ticks the listed line of that description.
    void tick(const QString &description)
    {
        // Searches column 2, the description, and takes the first matching row. If a description
        // appears twice, only the first row can be ticked this way.
        auto *list = control<QTreeView>("lstLines");
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 2).data().toString() == description) {
                list->setCurrentIndex(model->index(row, 0));
                // Space toggles the current row's tick. Calling tick twice on the same description
                // therefore unticks it.
                QTest::keyClick(list, Qt::Key_Space);
                return;
            }
        }
        // A description that is not listed fails the test here instead of going on with nothing
        // ticked.
        QFAIL(qPrintable(QStringLiteral("no line ") + description));
    }
    static RegisterFile::Texts page(const QString &opening, const QList<QStringList> &lines)
    {
        RegisterFile::Texts texts;
        for (const LineMap::HeaderCell &h : LineMap::headerCells())
            texts[h.cell] = QString::fromUtf16(h.defaultText);
        texts[LineMap::OpeningBalance] = opening;
        int line = 1;
        for (const QStringList &l : lines) {
            texts[cell(line, LineMap::Date)] = l[0];
            texts[cell(line, LineMap::Description)] = l[1];
            texts[cell(line, LineMap::Payment)] = l[2];
            texts[cell(line, LineMap::Deposit)] = l[3];
            ++line;
        }
        return texts;
    }
    // Created in init and destroyed in cleanup, so no window, undo history or timer carries over
    // from one test to the next.
    std::unique_ptr<App> m_app;
};

void ReconcileTest::initTestCase()
{
    // US English makes dates read and show as "12/31/26" and amounts with a decimal point, as
    // every expected text here assumes.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ReconcileTest::init()
{
    // With today fixed at 13 December 2026, the default statement date is the month's end,
    // 12/31/26, which lists the gift dated 12/20/26.
    Clock::setToday(QDate(2026, 12, 13));
    // Emptying the folder drops both the earlier pages and any record of past reconciliations, so
    // no test depends on the one before.
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    // A book of three pages: two old ones and the working page.
    QVERIFY(RegisterFile::save(
                docs(QStringLiteral("OldPage1.cbk")),
                page(QStringLiteral("1000"), {{"11/2/26", "salary", "", "500"}, {"11/3/26", "rent", "400.10", ""}}))
                .result.ok);
    // Each page opens on the balance the page before it closes with: 1000 + 500 - 400.10 =
    // 1099.90, and then 1099.9 - 0.1 - 0.2 = 1099.6.
    QVERIFY(RegisterFile::save(
                docs(QStringLiteral("OldPage2.cbk")),
                page(QStringLiteral("1099.9"), {{"11/20/26", "gas", "0.1", ""}, {"11/21/26", "tolls", "0.2", ""}}))
                .result.ok);
    QVERIFY(RegisterFile::save(
                docs(QStringLiteral("Currentpage.cbk")),
                page(QStringLiteral("1099.6"), {{"11/25/26", "refund", "", "0.3"}, {"12/20/26", "gift", "50", ""}}))
                .result.ok);
    // The App is built only after the files exist, so the working page it opens is the
    // Currentpage.cbk written above.
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    reg()->openWorkingPage();
    // With the save prompt's timer stopped, no question about saving pops up while a test is
    // typing or ticking.
    reg()->savePromptTimer()->stop();
}

void ReconcileTest::cleanup()
{
    m_app.reset();
    // Clears the fixed date that init set.
    Clock::setToday({});
}

void ReconcileTest::theWindowListsTheBook()
{
    openWindow();
    QCOMPARE(window()->windowTitle(), QStringLiteral("Reconcile Statement"));
    QCOMPARE(window()->objectName(), QStringLiteral("frmReconcile"));
    // No reconciliation yet: this month, from the first page's opening balance.
    QCOMPARE(control<QLineEdit>("txtStatementDate")->text(), QStringLiteral("12/31/26"));
    // The starting balance is the opening balance of the first page, OldPage1.cbk.
    QCOMPARE(control<QLabel>("lblStartingBalance")->text(), QStringLiteral("1000.00"));
    // The ending balance is typed first.
    QCOMPARE(window()->focusWidget(), control<QLineEdit>("txtEndingBalance"));
    auto *list = control<QTreeView>("lstLines");
    // Six rows: the two lines of each of the three pages, all dated on or before 12/31/26.
    QCOMPARE(list->model()->rowCount(), 6);
    QCOMPARE(list->model()->index(1, 2).data().toString(), QStringLiteral("rent"));
    QCOMPARE(list->model()->index(1, 3).data().toString(), QStringLiteral("400.10"));
    // Column 5 names the page file a listed line comes from. Here row 1, rent, comes from the
    // first page.
    QCOMPARE(list->model()->index(1, 5).data().toString(), QStringLiteral("OldPage1.cbk"));
    // An earlier statement date lists less.
    auto *date = control<QLineEdit>("txtStatementDate");
    date->setFocus();
    date->selectAll();
    // Typing changes the list at once. 11/30/26 drops only the gift dated 12/20/26, which leaves 5
    // rows.
    QTest::keyClicks(date, QStringLiteral("11/30/26"));
    QCOMPARE(list->model()->rowCount(), 5);
    // Finish stays off because no ending balance has been typed. Undo last stays off because the
    // book records no reconciliation yet.
    QVERIFY(!control<QPushButton>("cmdFinish")->isEnabled());
    QVERIFY(!control<QPushButton>("cmdUndoLast")->isEnabled());
}

void ReconcileTest::ticksAndTheDifference()
{
    openWindow();
    auto *difference = control<QLabel>("lblDifference");
    // With no ending balance typed there is nothing to compare against, so a dash is shown instead
    // of a number.
    QCOMPARE(difference->text(), QStringLiteral("Difference: -"));
    typeEnding(QStringLiteral("1000.00"));
    // With nothing ticked, the difference is the ending balance minus the starting balance:
    // 1000.00 - 1000.00 = 0.00.
    QCOMPARE(difference->text(), QStringLiteral("Difference: 0.00"));
    // Three lines in binary floating point: 0.1 + 0.2 paid, 0.3 deposited.
    tick(QStringLiteral("gas"));
    tick(QStringLiteral("tolls"));
    // Ticked payments of 0.10 + 0.20 leave the book at 999.70, so the difference is 1000.00 -
    // 999.70 = 0.30. Finish needs exactly zero.
    QCOMPARE(difference->text(), QStringLiteral("Difference: 0.30"));
    QVERIFY(!control<QPushButton>("cmdFinish")->isEnabled());
    tick(QStringLiteral("refund"));
    // The 0.3 deposit cancels the two payments exactly. In doubles, 0.1 + 0.2 is not 0.3, so this
    // only holds if the amounts are summed in exact cents.
    QCOMPARE(difference->text(), QStringLiteral("Difference: 0.00"));
    QCOMPARE(control<QLabel>("lblClearedPayments")->text(), QStringLiteral("Cleared payments: 0.30"));
    QCOMPARE(control<QLabel>("lblClearedDeposits")->text(), QStringLiteral("Cleared deposits: 0.30"));
    QVERIFY(control<QPushButton>("cmdFinish")->isEnabled());
    // Ctrl+A, Space: all; again: none.
    auto *list = control<QTreeView>("lstLines");
    list->setFocus();
    // Ctrl+A selects every row, so the Space that follows toggles all of them together.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Space);
    // All payments ticked: 400.10 + 0.10 + 0.20 + 50.00 = 450.40.
    QCOMPARE(control<QLabel>("lblClearedPayments")->text(), QStringLiteral("Cleared payments: 450.40"));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(control<QLabel>("lblClearedPayments")->text(), QStringLiteral("Cleared payments: 0.00"));
}

void ReconcileTest::finishReconcilesAcrossPages()
{
    // This text is shown on screen but not saved. The checks below show that Finish writes the
    // working page as it is shown.
    reg()->setCellText(cell(3, LineMap::Description), QStringLiteral("unsaved on screen"));
    openWindow();
    // 1000 + 500 (salary) + 0.30 (refund) - 0.10 - 0.20 = 1500.00, which is the typed ending
    // balance, so the difference is 0.00.
    typeEnding(QStringLiteral("1500.00"));
    tick(QStringLiteral("salary"));
    tick(QStringLiteral("refund"));
    tick(QStringLiteral("gas"));
    tick(QStringLiteral("tolls"));
    QCOMPARE(control<QLabel>("lblDifference")->text(), QStringLiteral("Difference: 0.00"));
    press("cmdFinish");
    // Finish closes the window once it has written every page.
    QVERIFY(!window());

    const QDate statement(2026, 12, 31);
    const RegisterFile::Loaded first = RegisterFile::load(docs(QStringLiteral("OldPage1.cbk")));
    QCOMPARE(first.marks[1].state, LineMark::State::Reconciled);
    QCOMPARE(first.marks[1].statement, statement);
    QCOMPARE(first.marks[2].state, LineMark::State::None); // rent: not on the statement
    QCOMPARE(RegisterFile::load(docs(QStringLiteral("OldPage2.cbk"))).marks[2].state, LineMark::State::Reconciled);
    // The page on screen: written as shown, its marks an undo step, nothing unsaved.
    const RegisterFile::Loaded working = RegisterFile::load(docs(QStringLiteral("Currentpage.cbk")));
    QCOMPARE(working.marks[1].state, LineMark::State::Reconciled);
    // The unsaved description was written together with the mark.
    QCOMPARE(working.texts[cell(3, LineMap::Description)], QStringLiteral("unsaved on screen"));
    QCOMPARE(reg()->model().mark(1).state, LineMark::State::Reconciled);
    // The working page's marks became an undo step, and because the page was also saved, the
    // history is clean.
    QVERIFY(reg()->history().isClean());
    QCOMPARE(reg()->findChild<QLabel *>(QStringLiteral("lblMark1"))->text(), QStringLiteral("R"));
    const Book::Record record = Book::readRecord(documentsFolder());
    QVERIFY(record.result.ok);
    // The book's record holds one reconciliation: the statement date and the ending balance in
    // cents, 150000 for 1500.00.
    QCOMPARE(record.reconciliations, (QList<Book::Reconciliation>{{statement, Cents::fromCents(150000)}}));

    // The next statement starts where this one ended.
    openWindow();
    // The next statement starts from the last recorded ending balance.
    QCOMPARE(control<QLabel>("lblStartingBalance")->text(), QStringLiteral("1500.00"));
    // The next default date is the end of the month after the last statement date, 12/31/26.
    QCOMPARE(control<QLineEdit>("txtStatementDate")->text(), QStringLiteral("1/31/27"));
    // Lines already reconciled are no longer listed. Only rent and gift were left unticked.
    QCOMPARE(control<QTreeView>("lstLines")->model()->rowCount(), 2); // rent and gift
}

void ReconcileTest::postponeKeepsTicksAndCancelDropsThem_data()
{
    QTest::addColumn<bool>("postpone");
    QTest::newRow("Postpone") << true;
    QTest::newRow("Cancel") << false;
}

void ReconcileTest::postponeKeepsTicksAndCancelDropsThem()
{
    QFETCH(bool, postpone);
    // The file's bytes are saved before the test, so the Cancel row can check that the file was
    // not rewritten at all.
    const QByteArray before = [&] {
        QFile f(docs(QStringLiteral("OldPage1.cbk")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    openWindow();
    tick(QStringLiteral("rent"));
    tick(QStringLiteral("refund"));
    press(postpone ? "cmdPostpone" : "cmdCancel");
    QVERIFY(!window());
    // Postpone stores the ticks as Cleared marks, while Cancel leaves no mark.
    const LineMark::State expected = postpone ? LineMark::State::Cleared : LineMark::State::None;
    QCOMPARE(RegisterFile::load(docs(QStringLiteral("OldPage1.cbk"))).marks[2].state, expected);
    // The page on screen keeps its ticks as an unsaved, undoable change.
    QCOMPARE(reg()->model().mark(1).state, expected);
    // The working page's change was not written to its file, unlike what Finish does.
    QCOMPARE(RegisterFile::load(docs(QStringLiteral("Currentpage.cbk"))).marks[1].state, LineMark::State::None);
    if (postpone) {
        // The ticks on the working page form an undo step named "Cleared Marks", left unsaved.
        QCOMPARE(reg()->history().undoText(), QStringLiteral("Cleared Marks"));
        openWindow(); // the ticks are there again
        // When the window opens again, the Cleared marks show as ticks. Only rent is ticked among
        // the payments, so the total is 400.10.
        QCOMPARE(control<QLabel>("lblClearedPayments")->text(), QStringLiteral("Cleared payments: 400.10"));
    } else {
        QFile f(docs(QStringLiteral("OldPage1.cbk")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void ReconcileTest::undoLastReconciliation()
{
    openWindow();
    // 1000 + 500 for salary alone matches the ending balance, so Finish is enabled with just one
    // tick.
    typeEnding(QStringLiteral("1500"));
    tick(QStringLiteral("salary"));
    press("cmdFinish");
    QCOMPARE(RegisterFile::load(docs(QStringLiteral("OldPage1.cbk"))).marks[1].state, LineMark::State::Reconciled);

    openWindow();
    QVERIFY(control<QPushButton>("cmdUndoLast")->isEnabled());
    // The spy answers Yes to any message box that appears while it exists.
    MessageBoxSpy boxes(MessageBox::Answer::Yes);
    press("cmdUndoLast");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().buttons, MessageBox::Buttons::YesNo);
    // Undoing the reconciliation turns the Reconciled mark back into Cleared, not into no mark, so
    // the tick stays for the next try.
    QCOMPARE(RegisterFile::load(docs(QStringLiteral("OldPage1.cbk"))).marks[1].state, LineMark::State::Cleared);
    QVERIFY(Book::readRecord(documentsFolder()).reconciliations.isEmpty());
    // The window stays open after the undo and updates itself: with no recorded reconciliation,
    // Undo last turns off and the starting balance falls back to the first page's 1000.00.
    QVERIFY(!control<QPushButton>("cmdUndoLast")->isEnabled());
    QCOMPARE(control<QLabel>("lblStartingBalance")->text(), QStringLiteral("1000.00"));
}

void ReconcileTest::aDoubleClickShowsTheLine()
{
    openWindow();
    auto *list = control<QTreeView>("lstLines");
    // Row 2 is gas, the first line of OldPage2.cbk.
    const QModelIndex gas = list->model()->index(2, 2);
    QCOMPARE(gas.data().toString(), QStringLiteral("gas"));
    // The signal is emitted directly instead of simulating mouse clicks, so that the test does not
    // depend on row geometry.
    Q_EMIT list->doubleClicked(gas);
    // The register switches to the page the line comes from. The frame's caption is that page's
    // full path.
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("OldPage2.cbk")));
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("gas"));
    // On that page, focus lands on the line's Check cell.
    QCOMPARE(reg()->focusWidget(), reg()->cell(cell(1, LineMap::Check)));
}

void ReconcileTest::aReconciledLineAsksBeforeItChanges_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No: the cell as it was") << false;
    QTest::newRow("Yes: changed, no longer reconciled") << true;
}

void ReconcileTest::aReconciledLineAsksBeforeItChanges()
{
    QFETCH(bool, yes);
    LineMarks marks;
    marks[2] = {LineMark::State::Reconciled, QDate(2026, 11, 30), {}};
    reg()->setBookMarks(marks, QStringLiteral("Reconcile"), false);
    // The payment cell is the one that should trigger the question. The description edit before it
    // should not.
    const int payment = cell(2, LineMap::Payment);
    MessageBoxSpy boxes(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    // A description is free to change.
    reg()->cell(cell(2, LineMap::Description))->setFocus();
    // The description is a field that can change without a question, so the spy must stay at zero
    // boxes here.
    QTest::keyClicks(reg()->cell(cell(2, LineMap::Description)), QStringLiteral("!"));
    QCOMPARE(boxes.count(), 0);
    reg()->cell(payment)->setFocus();
    // The cursor is moved to the end so that the typed "5" is appended: "50" becomes "505".
    qobject_cast<TextBox *>(reg()->cell(payment))->end(false);
    QTest::keyClicks(reg()->cell(payment), QStringLiteral("5"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("This line is reconciled. Change it anyway? It will no longer be reconciled."));
    QCOMPARE(boxes.last().buttons, MessageBox::Buttons::YesNo);
    // A No answer leaves both the model and the text box showing the old "50", as the next check
    // compares them.
    QCOMPARE(reg()->cellText(payment), yes ? QStringLiteral("505") : QStringLiteral("50"));
    QCOMPARE(qobject_cast<TextBox *>(reg()->cell(payment))->text(), reg()->cellText(payment));
    // A Yes answer makes the change and, in the same step, drops the Reconciled mark.
    QCOMPARE(reg()->model().mark(2).state, yes ? LineMark::State::None : LineMark::State::Reconciled);
    if (yes) {
        // The change and the mark it took are one step.
        reg()->history().undo();
        // A single undo restores both the amount and the Reconciled mark.
        QCOMPARE(reg()->cellText(payment), QStringLiteral("50"));
        QCOMPARE(reg()->model().mark(2).state, LineMark::State::Reconciled);
    }
}

// Typed figure by figure, "2026-02-30" passes through 2026-02-03 on its way;
// the date that counts is the whole text, and that is no date.
void ReconcileTest::aStatementDateThatIsNoDateIsRefused()
{
    openWindow();
    // 1000.00 equals the starting balance with nothing ticked, so Finish is enabled before the
    // date is spoiled.
    typeEnding(QStringLiteral("1000.00"));
    auto *date = control<QLineEdit>("txtStatementDate");
    auto *finish = control<QPushButton>("cmdFinish");
    QVERIFY(finish->isEnabled());
    const int rows = control<QTreeView>("lstLines")->model()->rowCount();
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("2026-02-30"));
    // The whole text "2026-02-30" is read as the date, and it is invalid. The shorter prefix typed
    // along the way is not what counts.
    QVERIFY(!window()->reconciling()->statementDate().isValid());
    QVERIFY(!finish->isEnabled());
    // The tooltip says which date the list still uses: the last valid one, 2/3/26.
    QCOMPARE(date->toolTip(), QStringLiteral("Not a date. The lines are listed up to 2/3/26."));
    QVERIFY(date->palette().color(QPalette::Base) != window()->palette().color(QPalette::Base));
    // Every line in the book is from November or December 2026, after 2/3/26, so the list shrinks.
    QVERIFY(control<QTreeView>("lstLines")->model()->rowCount() < rows); // up to 3 February
    // Finishing now would not record 3 February either.
    MessageBoxSpy boxes;
    // finish() is called directly because the button is disabled. It neither closes the window nor
    // records anything while the date is invalid.
    window()->finish();
    QVERIFY(window());
    QVERIFY(Book::readRecord(documentsFolder()).reconciliations.isEmpty());
    date->selectAll();
    // Once the date is valid again, the warning tooltip is cleared and the field's background
    // colour goes back to the window's.
    QTest::keyClicks(date, QStringLiteral("2026-02-28"));
    QCOMPARE(window()->reconciling()->statementDate(), QDate(2026, 2, 28));
    QCOMPARE(date->toolTip(), QString());
    QCOMPARE(date->palette().color(QPalette::Base), window()->palette().color(QPalette::Base));
}

// A payment of 99999999999999999 is not a payment of 0.00.
void ReconcileTest::aLineTooLargeToCountKeepsFinishOff()
{
    reg()->setCellText(cell(3, LineMap::Date), QStringLiteral("12/5/26"));
    reg()->setCellText(cell(3, LineMap::Payment), QStringLiteral("99999999999999999"));
    openWindow();
    typeEnding(QStringLiteral("1000.00"));
    auto *list = control<QTreeView>("lstLines");
    // Seven rows sorted by date. The new 12/5/26 line sits at row 5, between refund (11/25) and
    // gift (12/20).
    QCOMPARE(list->model()->rowCount(), 7);
    // The listed text is kept as typed, and its tooltip explains why it is not counted.
    QCOMPARE(list->model()->index(5, 3).data().toString(), QStringLiteral("99999999999999999"));
    QVERIFY(!list->model()->index(5, 3).data(Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(control<QLabel>("lblDifference")->text(),
             QStringLiteral("Difference: - (a listed line is too large to count)"));
    // Even though the ending balance matches the starting balance, Finish stays off while an
    // uncountable line is listed.
    QVERIFY(!control<QPushButton>("cmdFinish")->isEnabled());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Space);
    // Ticking it together with all the others still leaves Finish off.
    QVERIFY(!control<QPushButton>("cmdFinish")->isEnabled());
    // Listed no more: the rest can be finished.
    QTest::keyClick(list, Qt::Key_Space);
    auto *date = control<QLineEdit>("txtStatementDate");
    date->setFocus();
    date->selectAll();
    // With the date at 12/4/26, both the large line (12/5) and the gift (12/20) drop off the list.
    // Nothing is ticked any longer, so 1000.00 against 1000.00 gives 0.00.
    QTest::keyClicks(date, QStringLiteral("12/4/26"));
    QCOMPARE(control<QLabel>("lblDifference")->text(), QStringLiteral("Difference: 0.00"));
    QVERIFY(control<QPushButton>("cmdFinish")->isEnabled());
}

VANTREL_TEST_MAIN(ReconcileTest)
#include "tst_reconcile.moc"
