// The page on screen as one page of the book: it stands for exactly one
// file (the one it was opened from or saved to, the working page after
// Clear All), so no line of the book is counted twice; balances that do not
// show the running balance are marked and recomputed; a new page carries on
// from the page before it.
#include "platform/gui/controls.h"
#include "platform/logic/clock.h"
#include "register/gui/reconcilewindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/bookreader.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "register/logic/reconcile.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

using namespace TestSupport;
using LineMap::cell;

// Each test gets a fresh App on the register screen, over a documents folder emptied by init().
// The helpers reach the page, the reconciliation window and menu actions through the App and
// object names. cleanup() drops the App before it clears the fixed date.
class RegisterBookTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eachLineOnceAfterASave_data();
    void eachLineOnceAfterASave();
    void clearAllStandsForTheWorkingPage();
    void reconciledLinesShowRAfterARestart();
    void staleBalancesAreMarkedAndRecomputed();
    void aNewPageCarriesOnFromThePageBefore();
    void openFindsTheNameWithoutItsExtension();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    ReconcileWindow *reconcile() const { return m_app->find<ReconcileWindow>(); }
    // findChild returns nullptr when no action has that object name, so a test that relies on a
    // new action verifies it first.
    QAction *menu(const char *name) const { return reg()->findChild<QAction *>(QString::fromLatin1(name)); }
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    // Used by init() and again to simulate a restart. It opens the working page, then stops the
    // save prompt timer so that no save dialog can come up in the middle of a test.
    void start()
    {
        m_app = std::make_unique<App>();
        m_app->show(ScreenId::Register);
        reg()->openWorkingPage();
        reg()->savePromptTimer()->stop();
    }
    // Sets the text directly by line and column, with no keystrokes, so key and click rules do not
    // run.
    void type(int line, LineMap::Column column, const QString &text) { reg()->setCellText(cell(line, column), text); }
    // The lines the reconciliation lists, by description.
    QStringList reconcileLines()
    {
        menu("mnuReconcile")->trigger();
        // QTRY_VERIFY returns from the function it is in when it fails. This function returns a
        // QStringList, so the check is wrapped in a lambda that returns void.
        [&] { QTRY_VERIFY(reconcile() && !reconcile()->isReading()); }();
        QStringList out;
        auto *list = reconcile()->findChild<QTreeView *>(QStringLiteral("lstLines"));
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, 2).data().toString();
        // Unloading closes the window, so the next trigger opens a fresh one that reads the book
        // again.
        m_app->unload(ScreenId::Reconcile);
        return out;
    }
    std::unique_ptr<App> m_app;
};

void RegisterBookTest::initTestCase()
{
    // US English fixes how texts such as "12/1/26" and "Difference: 0.00" are read and printed,
    // whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void RegisterBookTest::init()
{
    // A fixed today keeps date stamps predictable. cleanup() sets it back with an empty date.
    Clock::setToday(QDate(2026, 12, 13));
    // Every test starts with no .cbk files, so preset names such as OldPage1.cbk and the file
    // count at the end of a test are predictable.
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    start();
}

void RegisterBookTest::cleanup()
{
    m_app.reset();
    Clock::setToday({});
}

void RegisterBookTest::eachLineOnceAfterASave_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name"); // typed in the dialog; empty: its preset
    QTest::addColumn<QString>("file");
    // A command starting with "mnu" names a menu action; otherwise it is the object name of a
    // button. The file column is where the save must land: CurrentPage.cbk for the Save As preset,
    // OldPage1.cbk for the full-page button.
    QTest::newRow("Save As, the preset") << "mnuSave" << QString() << "CurrentPage.cbk";
    QTest::newRow("Save As, another name") << "mnuSave"
                                           << "jan"
                                           << "jan.cbk";
    QTest::newRow("Save this page when Full") << "Command10" << QString() << "OldPage1.cbk";
}

void RegisterBookTest::eachLineOnceAfterASave()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, file);
    type(1, LineMap::Description, QStringLiteral("Rent"));
    type(1, LineMap::Payment, QStringLiteral("100.00"));
    {
        // The stub exists only inside this block. It answers the save dialog with its preset, or
        // with the typed name, and exactly one dialog must have come up.
        FileDialogStub dialogs;
        if (name.isEmpty())
            dialogs.acceptPreset();
        else
            dialogs.accept(name);
        if (command.startsWith(u"mnu"))
            menu(qPrintable(command))->trigger();
        else
            reg()->findChild<QPushButton *>(command)->click();
        QCOMPARE(dialogs.count(), 1);
    }
    QVERIFY(QFileInfo::exists(docs(file)));
    // The screen is that file's page now: the caption names it, and the
    // book holds its lines once.
    QCOMPARE(reg()->pageFile(), docs(file));
    QCOMPARE(m_app->frame()->caption(), docs(file));
    // The line is both on screen and in the saved file, yet it is listed only once.
    QCOMPARE(reconcileLines(), QStringList{QStringLiteral("Rent")});
    // A mark set on screen lands in that file, not in another one beside it.
    reg()->setBookMarks(
        [] {
            LineMarks marks;
            marks[1].state = LineMark::State::Cleared;
            return marks;
        }(),
        QStringLiteral("Cleared Marks"), false);
    menu("mnuReconcile")->trigger();
    QTRY_VERIFY(reconcile() && !reconcile()->isReading());
    auto *ending = reconcile()->findChild<QLineEdit *>(QStringLiteral("txtEndingBalance"));
    // Ending balance -100 matches the single cleared payment of 100, so the difference is 0.00 and
    // Finish is allowed.
    ending->setText(QStringLiteral("-100"));
    // setText does not emit textEdited, because Qt emits it only for user edits. The test emits it
    // itself so the difference is recomputed.
    Q_EMIT ending->textEdited(ending->text());
    QCOMPARE(reconcile()->findChild<QLabel *>(QStringLiteral("lblDifference"))->text(),
             QStringLiteral("Difference: 0.00"));
    reconcile()->findChild<QPushButton *>(QStringLiteral("cmdFinish"))->click();
    QTRY_VERIFY(!reconcile());
    // Finish writes the Reconciled mark into the file the page stands for. The next check shows
    // that no second .cbk file was created beside it.
    QCOMPARE(RegisterFile::load(docs(file)).marks[1].state, LineMark::State::Reconciled);
    QCOMPARE(QDir(documentsFolder()).entryList({QStringLiteral("*.cbk")}, QDir::Files), QStringList{file});
}

void RegisterBookTest::clearAllStandsForTheWorkingPage()
{
    type(1, LineMap::Description, QStringLiteral("Rent"));
    type(1, LineMap::Payment, QStringLiteral("100"));
    {
        FileDialogStub dialogs;
        dialogs.acceptPreset();
        // The full-page button with its preset saves to OldPage1.cbk, and the page then stands for
        // that file.
        reg()->findChild<QPushButton *>(QStringLiteral("Command10"))->click();
    }
    QCOMPARE(reg()->pageFile(), docs(QStringLiteral("OldPage1.cbk")));
    reg()->clearPage();
    // A new page: its save goes to the working page, never over the full one.
    QCOMPARE(reg()->pageFile(), docs(QStringLiteral("Currentpage.cbk")));
    type(1, LineMap::Description, QStringLiteral("Gas"));
    type(1, LineMap::Payment, QStringLiteral("20"));
    // One line comes from the new page and one from the saved full page, each listed once. They
    // are sorted because their order is not what is checked.
    QStringList lines = reconcileLines();
    lines.sort();
    QCOMPARE(lines, (QStringList{QStringLiteral("Gas"), QStringLiteral("Rent")}));
    // Its undo brings the full page back, standing for its file again.
    reg()->history().undo();
    reg()->history().undo();
    reg()->history().undo();
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("Rent"));
    QCOMPARE(reg()->pageFile(), docs(QStringLiteral("OldPage1.cbk")));
}

void RegisterBookTest::reconciledLinesShowRAfterARestart()
{
    // Three lines dated 12/1/26 to 12/3/26, each with a payment of 10.
    for (int line = 1; line <= 3; ++line) {
        type(line, LineMap::Date, QStringLiteral("12/%1/26").arg(line));
        type(line, LineMap::Description, QStringLiteral("Line %1").arg(line));
        type(line, LineMap::Payment, QStringLiteral("10"));
    }
    {
        FileDialogStub dialogs;
        // Saving under the working page's name means that start() reads these lines back after the
        // restart.
        dialogs.accept(QStringLiteral("Currentpage.cbk"));
        menu("mnuSave")->trigger();
    }
    menu("mnuReconcile")->trigger();
    QTRY_VERIFY(reconcile() && !reconcile()->isReading());
    auto *list = reconcile()->findChild<QTreeView *>(QStringLiteral("lstLines"));
    QCOMPARE(list->model()->rowCount(), 3);
    list->setFocus();
    // Ctrl+A selects all three rows and Space marks them. The ending balance -30 is the sum of
    // three payments of 10.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Space);
    auto *ending = reconcile()->findChild<QLineEdit *>(QStringLiteral("txtEndingBalance"));
    ending->setText(QStringLiteral("-30"));
    Q_EMIT ending->textEdited(ending->text());
    reconcile()->findChild<QPushButton *>(QStringLiteral("cmdFinish"))->click();
    QTRY_VERIFY(!reconcile());

    // Dropping the App and calling start() again stands in for closing and reopening the program.
    m_app.reset();
    start();
    for (int line = 1; line <= 3; ++line)
        QCOMPARE(reg()->findChild<QLabel *>(QStringLiteral("lblMark%1").arg(line))->text(), QStringLiteral("R"));
    // Reconciled lines are no longer offered for reconciliation.
    QVERIFY(reconcileLines().isEmpty());
}

void RegisterBookTest::staleBalancesAreMarkedAndRecomputed()
{
    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("1000"));
    type(1, LineMap::Payment, QStringLiteral("100"));
    type(3, LineMap::Payment, QStringLiteral("50")); // below a blank line: the rule starts from 0
    type(4, LineMap::Deposit, QStringLiteral("10"));
    // A correction further up leaves the lines below as they were.
    type(1, LineMap::Payment, QStringLiteral("200"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("-40"));
    QCOMPARE(reg()->model().staleBalances(), (QList<int>{3, 4}));
    QWidget *line4 = reg()->cell(cell(4, LineMap::Balance));
    QCOMPARE(line4->toolTip(), QStringLiteral("Not up to date: it should read 760 (Edit, Recompute Balances)"));
    QVERIFY(line4->accessibleDescription().contains(QStringLiteral("it should read 760")));
    QVERIFY(reg()->cell(cell(1, LineMap::Balance))->toolTip().isEmpty());

    QAction *recompute = menu("mnuRecompute");
    QVERIFY(recompute);
    QCOMPARE(recompute->text(), QStringLiteral("&Recompute Balances"));
    QVERIFY(!recompute->shortcut().isEmpty());
    recompute->trigger();
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("750"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("760"));
    QVERIFY(reg()->model().staleBalances().isEmpty());
    QVERIFY(line4->toolTip().isEmpty());
    // One step.
    QCOMPARE(reg()->history().undoText(), QStringLiteral("Recompute Balances"));
    reg()->history().undo();
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("-50"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("-40"));
}

void RegisterBookTest::aNewPageCarriesOnFromThePageBefore()
{
    // The saved page ends at 5000 - 133.43 + 500 = 5366.57, and its last check number is 1043.
    RegisterFile::Texts old;
    old[LineMap::OpeningBalance] = QStringLiteral("5000");
    old[cell(1, LineMap::Check)] = QStringLiteral("1043");
    old[cell(1, LineMap::Date)] = QStringLiteral("11/2/26");
    old[cell(1, LineMap::Payment)] = QStringLiteral("133.43");
    old[cell(2, LineMap::Date)] = QStringLiteral("11/3/26");
    old[cell(2, LineMap::Deposit)] = QStringLiteral("500");
    QVERIFY(RegisterFile::save(docs(QStringLiteral("OldPage1.cbk")), old).result.ok);
    // The book is read in the background, so the test waits for it before it looks at the hint.
    reg()->refreshBook();
    reg()->bookReader().waitForDone();
    QWidget *opening = reg()->cell(LineMap::OpeningBalance);
    QCOMPARE(opening->toolTip(), QStringLiteral("The previous page ends at 5366.57"));
    // Once the opening balance matches the previous page's end, the hint is cleared.
    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("5366.57"));
    QVERIFY(opening->toolTip().isEmpty());
    // "+" on the first line carries on from the book's last check number.
    reg()->cell(cell(1, LineMap::Check))->setFocus();
    QTest::keyClick(reg()->cell(cell(1, LineMap::Check)), Qt::Key_Plus);
    // The last check number in the book was 1043, so "+" gives 1043 + 1 = 1044.
    QCOMPARE(reg()->cellText(cell(1, LineMap::Check)), QStringLiteral("1044"));
}

void RegisterBookTest::openFindsTheNameWithoutItsExtension()
{
    RegisterFile::Texts texts;
    texts[cell(1, LineMap::Description)] = QStringLiteral("from jan");
    QVERIFY(RegisterFile::save(docs(QStringLiteral("jan.cbk")), texts).result.ok);
    FileDialogStub dialogs;
    // The name is typed without ".cbk", and opening still finds jan.cbk. The page then stands for
    // that file.
    dialogs.accept(QStringLiteral("jan"));
    menu("mnuOpen")->trigger();
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("from jan"));
    QCOMPARE(reg()->pageFile(), docs(QStringLiteral("jan.cbk")));
}

VANTREL_TEST_MAIN(RegisterBookTest)
#include "tst_register_book.moc"
