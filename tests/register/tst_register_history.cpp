// The register's undo history and its recovery copies, on the real screen:
// what is one step, what Ctrl+Z does inside a cell, what an open or a clear
// leaves to undo, and that unsaved typing outlives an exit.
#include "platform/gui/controls.h"
#include "platform/logic/backups.h"
#include "platform/logic/clock.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/pagemodel.h"
#include "register/logic/recovery.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/programcopy.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <QUndoStack>

using namespace TestSupport;
using LineMap::cell;

// Each test function or data row runs with a fresh App started by init at a fixed date, after the
// documents and backup folders are emptied.
class RegisterHistoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typingIsOneStepUntilTheFocusLeaves();
    void ctrlZInACellUndoesThePage();
    void redoKeys_data();
    void redoKeys();
    void clearAllAndEscapeAreUndone();
    void aDoubleClickedDateIsOneStep();
    void openingAPageCanBeUndone();
    void theProgramStartsWithAnEmptyHistory();
    void unsavedTypingIsKeptAndGoesWhenSaved();
    void anExitKeepsTheLastTyping();
    void aKilledProgramLosesAtMostTheLastSecond();
    void recoveryOfferedAtStart_data();
    void recoveryOfferedAtStart();
    void recoverOneCopy_data();
    void recoverOneCopy();
    void recoverAmongSeveralCopies();
    void aMisreadAmountSaysSo();
    void aSurprisingAmountSaysWhy_data();
    void aSurprisingAmountSaysWhy();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    // The widget that shows cell n on screen.
    QWidget *box(int n) const { return reg()->cell(n); }
    QAction *item(const char *name) const { return reg()->findChild<QAction *>(QString::fromLatin1(name)); }
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    // Focus is set first so that the key clicks go into this cell; moving the focus to another
    // cell is what ends a typing step.
    void type(int n, const QString &keys)
    {
        box(n)->setFocus();
        QTest::keyClicks(box(n), keys);
    }
    // Writes a page file straight from texts, without the page or any dialog.
    void savePage(const QString &name, const RegisterFile::Texts &texts)
    {
        QVERIFY(RegisterFile::save(docs(name), texts).result.ok);
    }
    // Started the way the program starts: the register screen, an active window, then the working
    // page opened.
    void startProgram()
    {
        m_app = std::make_unique<App>();
        m_app->show(ScreenId::Register);
        QVERIFY(reg());
        // Keyboard focus and key clicks need an active window, so this waits until the frame
        // really is active.
        m_app->frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
        reg()->openWorkingPage();
    }
    // The recovery copies are the .unsaved files in the backup folder.
    QStringList copies() const { return QDir(Backups::folder()).entryList({QStringLiteral("*.unsaved")}, QDir::Files); }
    std::unique_ptr<App> m_app;
};

void RegisterHistoryTest::init()
{
    // A fixed today makes date stamps and recovery dates the same on every run.
    Clock::setToday(QDate(2026, 12, 13));
    QDir(documentsFolder()).removeRecursively();
    // Copies left by an earlier test would otherwise be offered to this one.
    QDir(Backups::folder()).removeRecursively();
    startProgram();
}

void RegisterHistoryTest::cleanup()
{
    m_app.reset();
    // An empty date clears the override for later tests.
    Clock::setToday({});
}

void RegisterHistoryTest::typingIsOneStepUntilTheFocusLeaves()
{
    QAction *undo = item("mnuUndo");
    QAction *redo = item("mnuRedo");
    // A newly started program has nothing to undo or redo.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    // Setting the opening balance is a step of its own, as the undo text further down shows.
    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("500"));
    const int payment = cell(3, LineMap::Payment);
    type(payment, QStringLiteral("120"));
    // Typing an amount also writes the line's balance, here -120.
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("-120"));
    QVERIFY(undo->isEnabled());
    // The undo text names the line of the typing step.
    QCOMPARE(undo->text(), QStringLiteral("&Undo Typing in Line 3"));

    type(cell(3, LineMap::Description), QStringLiteral("rent")); // the focus left the payment
    type(payment, QStringLiteral("5"));                          // and came back: a step of its own
    // The new "5" goes after the earlier "120", giving "1205", yet it is undone on its own.
    QCOMPARE(reg()->cellText(payment), QStringLiteral("1205"));

    undo->trigger();
    QCOMPARE(reg()->cellText(payment), QStringLiteral("120"));
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("-120"));
    undo->trigger();
    QCOMPARE(reg()->cellText(cell(3, LineMap::Description)), QString());
    undo->trigger();
    // The three keystrokes, the sign and the balance they wrote: one step.
    QCOMPARE(reg()->cellText(payment), QString());
    QCOMPARE(reg()->cellText(cell(3, LineMap::Sign)), QString());
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QString());
    // Both the model's text and the widget's are cleared.
    QCOMPARE(qobject_cast<TextBox *>(box(payment))->text(), QString());
    // The opening balance step is now the next one to undo.
    QCOMPARE(undo->text(), QStringLiteral("&Undo Typing in the Opening Balance"));
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Re&do Typing in Line 3"));
    redo->trigger();
    QCOMPARE(reg()->cellText(payment), QStringLiteral("120"));
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("-120"));
}

void RegisterHistoryTest::ctrlZInACellUndoesThePage()
{
    type(cell(1, LineMap::Description), QStringLiteral("salary"));
    type(cell(2, LineMap::Description), QStringLiteral("gas"));
    // In line 2's cell: first its own typing goes, then line 1's, which the
    // cell's own undo would never reach.
    QTest::keyClick(box(cell(2, LineMap::Description)), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(reg()->cellText(cell(2, LineMap::Description)), QString());
    QTest::keyClick(box(cell(2, LineMap::Description)), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QString());
    QCOMPARE(qobject_cast<TextBox *>(box(cell(1, LineMap::Description)))->text(), QString());
    // Nothing left: the key does nothing, not even in the cell.
    QTest::keyClick(box(cell(2, LineMap::Description)), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(reg()->cellText(cell(2, LineMap::Description)), QString());
    // Nothing is left in the history, so the menu item is disabled.
    QVERIFY(!item("mnuUndo")->isEnabled());
}

void RegisterHistoryTest::redoKeys_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    // Both key combinations redo; each row sends one of them.
    QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::CTRL, Qt::Key_Y);
    QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z);
}

void RegisterHistoryTest::redoKeys()
{
    QFETCH(QKeyCombination, keys);
    const int description = cell(4, LineMap::Description);
    type(description, QStringLiteral("rent"));
    QTest::keyClick(box(description), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(reg()->cellText(description), QString());
    // The row's key is sent with its modifiers to the same cell.
    QTest::keyClick(box(description), keys.key(), keys.keyboardModifiers());
    QCOMPARE(reg()->cellText(description), QStringLiteral("rent"));
    QCOMPARE(qobject_cast<TextBox *>(box(description))->text(), QStringLiteral("rent"));
}

void RegisterHistoryTest::clearAllAndEscapeAreUndone()
{
    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("100"));
    type(cell(31, LineMap::Deposit), QStringLiteral("50"));
    // Keeps the save prompt from raising a dialog during the clears.
    reg()->savePromptTimer()->stop();
    const RegisterFile::Texts before = reg()->model().texts();
    // The same check runs twice, first with the Command11 button and then with Escape in a cell;
    // the second pass starts from the page the first undo restored.
    for (bool escape : {false, true}) {
        if (escape) {
            box(cell(5, LineMap::Description))->setFocus();
            QTest::keyClick(box(cell(5, LineMap::Description)), Qt::Key_Escape);
        } else
            reg()->findChild<QPushButton *>(QStringLiteral("Command11"))->click();
        QCOMPARE(reg()->cellText(cell(31, LineMap::Deposit)), QString());
        QCOMPARE(item("mnuUndo")->text(), QStringLiteral("&Undo Clear All"));
        item("mnuUndo")->trigger();
        // Undo brings back every text of the model, not just the cells checked here.
        QCOMPARE(reg()->model().texts(), before);
        // The widgets show the restored texts too.
        QCOMPARE(qobject_cast<TextBox *>(box(LineMap::OpeningBalance))->text(), QStringLiteral("100"));
    }
}

void RegisterHistoryTest::aDoubleClickedDateIsOneStep()
{
    const int above = cell(1, LineMap::Date);
    const int date = cell(2, LineMap::Date);
    reg()->setCellText(above, QStringLiteral("12/1/26"));
    reg()->setCellText(date, QStringLiteral("12/5/26"));
    // A single click on the date cell is a "Date Stamp" step.
    QTest::mouseClick(box(date), Qt::LeftButton);
    QCOMPARE(item("mnuUndo")->text(), QStringLiteral("&Undo Date Stamp"));
    item("mnuUndo")->trigger();
    QCOMPARE(reg()->cellText(date), QStringLiteral("12/5/26"));

    // The click before the double-click adds nothing that needs its own undo: one undo after the
    // double-click goes straight back to 12/5/26.
    QTest::mouseClick(box(date), Qt::LeftButton);
    QTest::mouseDClick(box(date), Qt::LeftButton);
    // The double-click copies the date of the line above.
    QCOMPARE(reg()->cellText(date), QStringLiteral("12/1/26"));
    QCOMPARE(item("mnuUndo")->text(), QStringLiteral("&Undo Date Copy"));
    item("mnuUndo")->trigger();
    QCOMPARE(reg()->cellText(date), QStringLiteral("12/5/26"));
}

void RegisterHistoryTest::openingAPageCanBeUndone()
{
    // A page file that differs from the current page in one cell only.
    RegisterFile::Texts other = reg()->model().texts();
    other[cell(1, LineMap::Description)] = QStringLiteral("from the file");
    savePage(QStringLiteral("Other.cbk"), other);
    // Unsaved typing that the open replaces and that the undo must bring back.
    type(cell(1, LineMap::Description), QStringLiteral("typed"));
    type(cell(2, LineMap::Description), QStringLiteral("unsaved"));

    FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("Other.cbk"));
    reg()->openPage();
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("from the file"));
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("Other.cbk")));
    // The open is the one step of the new page's history.
    QCOMPARE(reg()->history().count(), 1);
    QCOMPARE(item("mnuUndo")->text(), QStringLiteral("&Undo Open Page"));

    item("mnuUndo")->trigger();
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("typed"));
    QCOMPARE(reg()->cellText(cell(2, LineMap::Description)), QStringLiteral("unsaved"));
    // The typing steps from before the open are not in the new page's history, so nothing more can
    // be undone.
    QVERIFY(!item("mnuUndo")->isEnabled());
    // Undoing the open also brings back the working page's caption.
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("Currentpage.cbk")));
    item("mnuRedo")->trigger();
    QCOMPARE(reg()->cellText(cell(2, LineMap::Description)), QString());
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("Other.cbk")));
}

void RegisterHistoryTest::theProgramStartsWithAnEmptyHistory()
{
    RegisterFile::Texts working = reg()->model().texts();
    working[cell(1, LineMap::Description)] = QStringLiteral("saved");
    // Written to disk directly, so the restarted program opens it as its working page.
    savePage(QStringLiteral("Currentpage.cbk"), working);
    m_app.reset();
    startProgram();
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("saved"));
    // Opening at start-up is not a step: the history is empty and clean.
    QCOMPARE(reg()->history().count(), 0);
    QVERIFY(!item("mnuUndo")->isEnabled());
    QVERIFY(reg()->history().isClean());
}

void RegisterHistoryTest::unsavedTypingIsKeptAndGoesWhenSaved()
{
    type(cell(1, LineMap::Payment), QStringLiteral("42"));
    // The copy is not written at once; QTRY polls until it appears.
    QVERIFY(copies().isEmpty());
    QTRY_COMPARE(copies().size(), 1);
    const Recovery::Read read = Recovery::read(QDir(Backups::folder()).filePath(copies().first()));
    QVERIFY(read.result.ok);
    QCOMPARE(read.copy.pagePath, docs(QStringLiteral("Currentpage.cbk")));
    // The copy holds the computed balance as well as the typed amount.
    QCOMPARE(read.copy.texts[cell(1, LineMap::Balance)], QStringLiteral("-42"));
    // The running program's own copy is not offered back to it.
    QVERIFY(!item("mnuRecover")->isEnabled());

    FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("Currentpage.cbk"));
    reg()->saveAs();
    // Saving the page deletes its copy.
    QVERIFY(copies().isEmpty());
    // Undone back to what was saved: nothing unsaved, nothing kept.
    type(cell(2, LineMap::Description), QStringLiteral("x"));
    QTRY_COMPARE(copies().size(), 1);
    item("mnuUndo")->trigger();
    // Undoing back to the saved texts makes the page clean again, and the copy goes.
    QVERIFY(copies().isEmpty());
}

void RegisterHistoryTest::anExitKeepsTheLastTyping()
{
    type(cell(6, LineMap::Description), QStringLiteral("typed just before EXIT"));
    // The exit button ends the App at once, with no wait for the copy timer.
    reg()->findChild<QPushButton *>(QStringLiteral("CommandExit"))->click();
    QVERIFY(m_app->hasEnded());
    // Written at the exit, not a second later.
    QCOMPARE(copies().size(), 1);
    const QList<Recovery::Copy> kept = Recovery::list();
    // The copy holds the text typed just before the exit.
    QCOMPARE(kept.first().texts[cell(6, LineMap::Description)], QStringLiteral("typed just before EXIT"));
}

// The real program, killed a moment after typing: what it typed a second
// before is on disk, and the next start offers it back.
void RegisterHistoryTest::aKilledProgramLosesAtMostTheLastSecond()
{
    // Skipped when the program's path is not known.
    if (ProgramCopy::programPath().isEmpty())
        QSKIP("the program is started from the build tree by ctest");
    // The in-process program is closed before the separate one starts.
    m_app.reset();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables are read by the started program; the TYPE one names the cell and the text to
    // type.
    env.insert(QStringLiteral("VANTREL_ANSWERER_LOGIN"), QStringLiteral("1"));
    env.insert(QStringLiteral("VANTREL_ANSWERER_TYPE"), QStringLiteral("Text5=120")); // line 1's payment
    ProgramCopy program;
    program.start(env);
    // Waits for the program to report the typing; on failure, all of its output is printed.
    QVERIFY2(program.waitForLine(QStringLiteral("typed\tText5")), qPrintable(program.lines().join(u'\n')));
    // Waits up to 20 seconds for the copy to be written.
    QTRY_VERIFY_WITH_TIMEOUT(!Recovery::list().isEmpty(), 20000);
    // Killing gives the program no chance to write anything on exit, so the copy found afterwards
    // is the one written while it ran.
    program.process().kill();
    QVERIFY(program.waitForEnd());
    const QList<Recovery::Copy> kept = Recovery::list();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().pagePath, docs(QStringLiteral("Currentpage.cbk")));
    QCOMPARE(kept.first().texts[cell(1, LineMap::Payment)], QStringLiteral("120"));
    QCOMPARE(kept.first().texts[cell(1, LineMap::Balance)], QStringLiteral("-120"));
    // A copy from another run of the program counts as lost, so Recover is enabled.
    startProgram();
    QVERIFY(item("mnuRecover")->isEnabled());
    // Closed again before the second real program starts.
    m_app.reset();

    // The real program started again offers the copy at once; Enter takes
    // its first choice, "Recover".
    env.remove(QStringLiteral("VANTREL_ANSWERER_TYPE"));
    ProgramCopy again;
    again.start(env);
    // Waits until the program reports it has settled, then for the first message box line it
    // prints.
    QVERIFY2(again.waitForLine(QStringLiteral("settled\tMDIForm1")), qPrintable(again.lines().join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(!again.linesStartingWith(QStringLiteral("box\t")).isEmpty(), 20000);
    const QString box = again.linesStartingWith(QStringLiteral("box\t")).first();
    QVERIFY2(box.contains(QStringLiteral("Vantrel was not closed properly. Unsaved changes of Currentpage.cbk from ")),
             qPrintable(box));
    QVERIFY(box.contains(QStringLiteral(" were kept. Recover them?")));
    again.process().kill();
    QVERIFY(again.waitForEnd());
}

void RegisterHistoryTest::recoveryOfferedAtStart_data()
{
    QTest::addColumn<int>("answer");
    // The opening balance shown after the answer: "600" only when recovered.
    QTest::addColumn<QString>("opening"); // on screen afterwards
    QTest::addColumn<bool>("kept");       // the copy
    // answer is the index of the choice, in the order Recover, Open Saved Page, Discard; -1 stands
    // for Esc.
    QTest::newRow("Recover") << 0 << "600" << true;
    QTest::newRow("Open Saved Page: kept for later") << 1 << "" << true;
    QTest::newRow("Discard: deleted") << 2 << "" << false;
    QTest::newRow("Esc: as Open Saved Page") << -1 << "" << true;
}

void RegisterHistoryTest::recoveryOfferedAtStart()
{
    QFETCH(int, answer);
    QFETCH(QString, opening);
    QFETCH(bool, kept);
    RegisterFile::Texts lost = reg()->model().texts();
    lost[LineMap::OpeningBalance] = QStringLiteral("600");
    const QString page = docs(QStringLiteral("Currentpage.cbk"));
    // A copy of the working page with an opening balance of 600, stamped with a fixed time that
    // the box text shows.
    QVERIFY(Recovery::write({}, page, lost, {}, QDateTime(QDate(2026, 12, 14), QTime(10, 42))).result.ok);
    m_app.reset();
    startProgram();
    MessageBoxSpy boxes;
    // Answer::First plus the index picks the nth choice: 0 Recover, 1 Open Saved Page, 2 Discard.
    if (answer >= 0)
        boxes.queue(MessageBox::Answer(int(MessageBox::Answer::First) + answer));
    else
        boxes.queue(MessageBox::Answer::Cancel);
    // The offer is made here directly; startProgram only opens the working page.
    reg()->offerRecovery();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(QStringLiteral(
        "Vantrel was not closed properly. Unsaved changes of Currentpage.cbk from 14 December 2026 10:42 were "
        "kept. Recover them?")));
    QVERIFY(boxes.last().text.contains(QStringLiteral("\"Discard\" deletes them.")));
    QCOMPARE(boxes.last().choices, (QStringList{"Recover", "Open Saved Page", "Discard"}));
    QCOMPARE(reg()->cellText(LineMap::OpeningBalance), opening);
    // Only Discard deletes the copy; Esc and Open Saved Page keep it.
    QCOMPARE(!copies().isEmpty(), kept);
    if (answer == 0) {
        // Saved, the caption names the file alone.
        reg()->save();
        // After the save, the caption is the path alone.
        QCOMPARE(m_app->frame()->caption(), page);
        QVERIFY(copies().isEmpty());
        QCOMPARE(RegisterFile::load(page).texts[LineMap::OpeningBalance], QStringLiteral("600"));
    }
    // A page saved after its copy was written has nothing to offer.
    if (kept && answer != 0) {
        // Saving now makes the page newer than the copy.
        QVERIFY(RegisterFile::save(page, reg()->model().texts()).result.ok);
        boxes.clear();
        reg()->offerRecovery();
        // No box at all is shown this time.
        QCOMPARE(boxes.count(), 0);
    }
}

void RegisterHistoryTest::recoverOneCopy_data()
{
    QTest::addColumn<bool>("yes");
    // Yes is the first choice, Recover; the other row picks the second, Discard.
    QTest::newRow("Yes: opened as an unsaved page") << true;
    QTest::newRow("Discard: the copy goes") << false;
}

void RegisterHistoryTest::recoverOneCopy()
{
    QFETCH(bool, yes);
    RegisterFile::Texts lost = reg()->model().texts();
    lost[LineMap::OpeningBalance] = QStringLiteral("600");
    lost[cell(1, LineMap::Payment)] = QStringLiteral("24.5");
    lost[cell(1, LineMap::Balance)] = QStringLiteral("575.5");
    const QString page = docs(QStringLiteral("Currentpage.cbk"));
    // The copy's page has 600 less 24.5, a balance of 575.5, which the box quotes.
    QVERIFY(Recovery::write({}, page, lost, {}, QDateTime(QDate(2026, 12, 13), QTime(23, 45))).result.ok);
    m_app.reset();
    startProgram(); // the working page opens as ever, empty
    QCOMPARE(reg()->cellText(LineMap::OpeningBalance), QString());
    QAction *recover = item("mnuRecover");
    QVERIFY(recover->isEnabled());

    MessageBoxSpy boxes;
    // First and Second follow the order of the choices checked below.
    boxes.queue(yes ? MessageBox::Answer::First : MessageBox::Answer::Second);
    recover->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Recover the unsaved changes to \"Currentpage.cbk\" from 13 December "
                            "2026, 23:45? Its last balance is 575.5.\n\n\"Discard\" deletes them."));
    QCOMPARE(boxes.last().choices, (QStringList{"Recover", "Discard", "Cancel"}));
    // The only copy has been dealt with, so nothing is left to recover.
    QVERIFY(!recover->isEnabled());
    if (!yes) {
        QVERIFY(copies().isEmpty());
        QCOMPARE(reg()->cellText(LineMap::OpeningBalance), QString());
        return;
    }
    // The recovered page equals the copy, text for text.
    QCOMPARE(reg()->model().texts(), lost);
    QVERIFY(m_app->frame()->caption().startsWith(page));
    QVERIFY(m_app->frame()->caption().contains(QStringLiteral("recovered")));
    // A recovered page counts as unsaved.
    QVERIFY(!reg()->history().isClean());
    // The recovered copy goes on as this page's copy, and goes when it is saved.
    type(cell(2, LineMap::Payment), QStringLiteral("5"));
    QTRY_COMPARE(Recovery::list().value(0).texts[cell(2, LineMap::Payment)], QStringLiteral("5"));
    // Still one file: the same copy was rewritten, not a second one added.
    QCOMPARE(copies().size(), 1);
    FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("Currentpage.cbk"));
    reg()->saveAs();
    QVERIFY(copies().isEmpty());
}

void RegisterHistoryTest::recoverAmongSeveralCopies()
{
    RegisterFile::Texts texts = reg()->model().texts();
    texts[cell(1, LineMap::Description)] = QStringLiteral("second");
    const Recovery::Written first = Recovery::write({}, docs(QStringLiteral("A.cbk")), reg()->model().texts(), {});
    const Recovery::Written second = Recovery::write({}, docs(QStringLiteral("B.cbk")), texts, {});
    QVERIFY(first.result.ok && second.result.ok);
    m_app.reset();
    startProgram();
    FileDialogStub dialogs;
    // With more than one copy a file dialog opens in the backup folder, and the stub picks B's
    // copy.
    dialogs.accept(second.path);
    item("mnuRecover")->trigger();
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(dialogs.last().folder, Backups::folder());
    QCOMPARE(dialogs.last().filters.first().pattern, QStringLiteral("*.unsaved"));
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("second"));
    QVERIFY(item("mnuRecover")->isEnabled()); // A's copy is still there
}

void RegisterHistoryTest::aMisreadAmountSaysSo()
{
    const int payment = cell(2, LineMap::Payment);
    type(payment, QStringLiteral("12abc"));
    // The trailing letters are ignored, and the tooltip says how the text was read.
    QCOMPARE(box(payment)->toolTip(), QStringLiteral("Read as 12"));
    // A misread amount also changes the cell's background.
    QVERIFY(box(payment)->palette().color(QPalette::Base) != QColor(Qt::white));
    item("mnuUndo")->trigger();
    QCOMPARE(box(payment)->toolTip(), QString());
    QCOMPARE(box(payment)->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0)); // line 2 is shaded
}

// The cell says what is unexpected in an amount; the balance is counted as
// ever.
void RegisterHistoryTest::aSurprisingAmountSaysWhy_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("balance");
    // Short names for the two amount columns used in the rows.
    const int P = LineMap::Payment, D = LineMap::Deposit;
    // In a German locale "1.250" is read as 1250 and is flagged, so a payment gives a balance of
    // -1250.
    QTest::newRow("German grouped thousands") << "de_DE" << P << "1.250"
                                              << "Read as 1250"
                                              << "-1250";
    // In an English locale the same text is 1.25, which is not flagged, so the balance is -1.25.
    QTest::newRow("English decimal point") << "en_US" << P << "1.250"
                                           << ""
                                           << "-1.25";
    // A payment of -25 adds 25 to an empty balance, and the cell says so.
    QTest::newRow("negative payment") << "en_US" << P << "-25"
                                      << "A negative payment adds to the balance"
                                      << "25";
    QTest::newRow("negative deposit") << "en_US" << D << "-25"
                                      << "A negative deposit takes from the balance"
                                      << "-25";
    // Seventeen nines do not fit, so the remark and the balance show 1E+17.
    QTest::newRow("too large") << "en_US" << P << "99999999999999999"
                               << "Too large to count: 1E+17"
                               << "-1E+17";
}

void RegisterHistoryTest::aSurprisingAmountSaysWhy()
{
    QFETCH(QString, locale);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, remark);
    QFETCH(QString, balance);
    // The default locale is saved, and the guard restores it even when a QCOMPARE returns early.
    const QLocale saved;
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    QLocale::setDefault(QLocale(locale));
    // Restarted so that the new App is built under the row's locale.
    m_app.reset();
    startProgram();
    // The int column from the row is turned back into a LineMap::Column.
    const int amount = cell(3, LineMap::Column(column));
    type(amount, text);
    QCOMPARE(box(amount)->toolTip(), remark);
    // The accessible description carries the same remark as the tooltip.
    QCOMPARE(box(amount)->accessibleDescription(), remark);
    // The background stays white exactly when there is no remark.
    QCOMPARE(box(amount)->palette().color(QPalette::Base) == QColor(Qt::white), remark.isEmpty());
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), balance);
}

VANTREL_TEST_MAIN(RegisterHistoryTest)
#include "tst_register_history.moc"
