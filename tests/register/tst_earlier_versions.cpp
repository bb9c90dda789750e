// Earlier versions through the screens: the register's and the booklet
// sheet's saves keep the file they replace, the card safe's never do, a copy
// that cannot be made is reported once, and File, "Open an Earlier
// Version..." brings a kept page back.
#include "booklet/gui/bookletsheet.h"
#include "cardsafe/gui/cardsafepage.h"
#include "platform/gui/controls.h"
#include "platform/gui/screeninfo.h"
#include "platform/logic/backups.h"
#include "platform/logic/clock.h"
#include "platform/logic/pagestore.h"
#include "platform/logic/safefile.h"
#include "register/gui/earlierversionsdialog.h"
#include "register/gui/reconcilewindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/recovery.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

using namespace TestSupport;

// Each test slot gets its own App from init and loses it in cleanup, so no screen, page or handler
// carries over from one test to the next.
class EarlierVersionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Empties the documents folder and the backups folder first, so every test starts with no
    // pages and no kept versions. Only then is the App built with the register shown; QVERIFY
    // stops the test at once if no register page is found.
    void init();
    // The App is destroyed first. The backups folder then gets owner read, write and execute back,
    // because the failed-copy test leaves it read-only. Without write permission the next init
    // could not remove what is inside it.
    void cleanup();
    void savingOverAPageKeepsItAndOpensItAgain();
    void unsavedChangesAreListedToo();
    void failedCopyIsReportedOnceAndThePageIsSaved();
    void calibrationSaveKeepsTheEarlierFile();
    void cardSafeSavesAreNeverCopied();
    void aVersionOnScreenStandsForItsPage();

private:
    // Looked up anew on every call, so it always follows the register page the App holds at that
    // moment.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    // Finds an action by object name among the screen's children. findChild returns null when no
    // action has that name, so a wrong name fails at the trigger() call.
    QAction *menu(QObject *screen, const char *name) const
    {
        return screen->findChild<QAction *>(QString::fromLatin1(name));
    }
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    // Cells are numbered from 1 through LineMap::CellCount inclusive. The list is a snapshot of
    // the whole page, compared before and after a save or an open.
    QStringList allCells() const
    {
        QStringList cells;
        for (int n = 1; n <= LineMap::CellCount; ++n)
            cells << reg()->cellText(n);
        return cells;
    }
    void fill(const QString &tag)
    {
        reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("1000"));
        for (int l = 1; l <= 5; ++l)
            reg()->setCellText(LineMap::cell(l, LineMap::Description), tag + QString::number(l));
        reg()->savePromptTimer()->stop();
    }
    std::unique_ptr<App> m_app;
};

void EarlierVersionsTest::init()
{
    QDir(documentsFolder()).removeRecursively();
    QDir(Backups::folder()).removeRecursively();
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    QVERIFY(reg());
}

void EarlierVersionsTest::cleanup()
{
    m_app.reset();
    QFile::setPermissions(Backups::folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Copies of unsaved changes stand among the versions, marked as such, and
// open as unsaved pages.
void EarlierVersionsTest::unsavedChangesAreListedToo()
{
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("77");
    // Writes a recovery copy for a page named Other.cbk, holding only an opening balance of 77.
    // Nothing has been saved, so this copy is the only version there is to list.
    const Recovery::Written copy = Recovery::write({}, docs(QStringLiteral("Other.cbk")), texts, {});
    QVERIFY(copy.result.ok);
    QList<PageVersion> offered;
    // Stands in for the dialog. It records what is offered and returns index 0, which chooses the
    // first entry.
    EarlierVersionsDialog::setHandler([&](const QList<PageVersion> &list) {
        offered = list;
        return 0;
    });
    // The guard clears the handler even when a failed check returns early, so later tests get the
    // real dialog back.
    const auto restore = qScopeGuard([] { EarlierVersionsDialog::setHandler({}); });
    menu(reg(), "mnuOpenBackup")->trigger();
    QCOMPARE(offered.size(), 1);
    QVERIFY(offered[0].unsaved);
    QCOMPARE(offered[0].pageName, QStringLiteral("Other.cbk"));
    QCOMPARE(offered[0].lastBalance, QStringLiteral("77"));
    QCOMPARE(reg()->cellText(LineMap::OpeningBalance), QStringLiteral("77"));
    // The recovered copy shows as recovered in the caption and leaves the undo history not clean,
    // so it counts as unsaved work.
    QVERIFY(m_app->frame()->caption().contains(QStringLiteral("recovered")));
    QVERIFY(!reg()->history().isClean());
}

// The likeliest loss: a cleared page saved over the working page.
void EarlierVersionsTest::savingOverAPageKeepsItAndOpensItAgain()
{
    // Every message box is answered Yes, and the spy counts each one raised.
    MessageBoxSpy boxes(MessageBox::Answer::Yes); // yes, replace it
    // Each file dialog is answered with the name given to accept().
    FileDialogStub dialogs;
    fill(QStringLiteral("groceries "));
    const QStringList full = allCells();
    dialogs.accept(QStringLiteral("Currentpage.cbk"));
    menu(reg(), "mnuSave")->trigger();
    // The first save creates the file, so there is nothing yet to keep.
    QVERIFY(Backups::versions(docs(QStringLiteral("Currentpage.cbk"))).isEmpty()); // a new file

    reg()->clearPage();
    const QStringList cleared = allCells();
    dialogs.accept(QStringLiteral("Currentpage.cbk"));
    menu(reg(), "mnuSave")->trigger();
    // Only the replace question is raised. A second box would mean the copy of the filled page had
    // failed.
    QCOMPARE(boxes.count(), 1); // only "already exists, replace it?"
    QCOMPARE(RegisterFile::load(docs(QStringLiteral("Currentpage.cbk"))).texts[LineMap::OpeningBalance], QString());

    const QList<Backups::Version> versions = Backups::versions(docs(QStringLiteral("Currentpage.cbk")));
    // Exactly one version exists: the filled page that the cleared one replaced.
    QCOMPARE(versions.size(), 1);

    // File, "Open an Earlier Version...": the list of versions, newest
    // first, with what tells them apart; the chosen one opens as a page,
    // its caption saying which version it is.
    QList<PageVersion> offered;
    // The index the handler returns. It is set to -1 later to stand for Cancel.
    int answer = 0;
    EarlierVersionsDialog::setHandler([&](const QList<PageVersion> &list) {
        offered = list;
        return answer;
    });
    const auto restore = qScopeGuard([] { EarlierVersionsDialog::setHandler({}); });
    menu(reg(), "mnuOpenBackup")->trigger();
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered[0].path, versions[0].copyPath);
    QCOMPARE(offered[0].pageName, QStringLiteral("Currentpage.cbk"));
    // The kept page has only an opening balance, so 1000 is the balance offered for it.
    QCOMPARE(offered[0].lastBalance, QStringLiteral("1000"));
    QVERIFY(!offered[0].unsaved);
    // Choosing index 0 put the filled page back on the register, cell for cell.
    QCOMPARE(allCells(), full);
    QCOMPARE(m_app->frame()->caption(),
             QStringLiteral("Currentpage.cbk, version of ") + PageVersions::timeInWords(versions[0].made));

    // Cancelled: nothing changes.
    reg()->clearPage();
    // The handler now returns -1, and the page must stay as cleared.
    answer = -1;
    menu(reg(), "mnuOpenBackup")->trigger();
    QCOMPARE(allCells(), cleared);
}

void EarlierVersionsTest::failedCopyIsReportedOnceAndThePageIsSaved()
{
    const QString path = docs(QStringLiteral("May.cbk"));
    // An existing file at the target path, even one that is not a page, must be copied away before
    // the save replaces it.
    QVERIFY(SafeFile::write(path, "not a page, but the user's file"));
    QVERIFY(Backups::makeFolder().ok);
    // The backups folder is left with read and execute only, so the copy into it cannot be made.
    QVERIFY(QFile::setPermissions(Backups::folder(), QFile::ReadOwner | QFile::ExeOwner));

    MessageBoxSpy boxes(MessageBox::Answer::Yes);
    FileDialogStub dialogs;
    fill(QStringLiteral("rent "));
    dialogs.accept(path);
    menu(reg(), "mnuSave")->trigger();

    // Saved all the same.
    const RegisterFile::Loaded saved = RegisterFile::load(path);
    QVERIFY(saved.result.ok);
    QCOMPARE(saved.texts[LineMap::cell(2, LineMap::Description)], QStringLiteral("rent 2"));
    // The question, then one box that says what happened and why.
    QCOMPARE(boxes.count(), 2);
    const MessageBox::Request report = boxes.last();
    QCOMPARE(report.icon, MessageBox::Icon::Warning);
    QCOMPARE(report.title, MessageBox::appTitle());
    QVERIFY2(
        report.text.startsWith(QStringLiteral("The page was saved, but its earlier version could not be kept.\n\n")),
        qPrintable(report.text));
    QVERIFY2(report.text.contains(QStringLiteral("read-only")), qPrintable(report.text));
}

void EarlierVersionsTest::calibrationSaveKeepsTheEarlierFile()
{
    // Fixes the screen's pixel size for the sheet. The guard resets it to an empty QSize when the
    // test ends.
    ScreenInfo::setPixelSize(QSize(1600, 1200));
    const auto restore = qScopeGuard([] { ScreenInfo::setPixelSize(QSize()); });
    const QString path = docs(QStringLiteral("laser.cal"));
    PageStore earlier;
    earlier.writeProperty(QStringLiteral("Name1"), QStringLiteral("-3"));
    // An earlier calibration file with Name1 set to -3, which the sheet's save will replace.
    QVERIFY(PageFile::save(path, earlier));

    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::ShadedSheet);
    // Assumes the ShadedSheet screen is a BookletSheet.
    auto *sheet = static_cast<BookletSheet *>(m_app->find(ScreenId::ShadedSheet));
    // Waits until the sheet has filled its number box, which it saves as Name1 = "0".
    QTRY_COMPARE(sheet->numberBox()->text(), QStringLiteral("0"));
    MessageBoxSpy boxes(MessageBox::Answer::Yes);
    FileDialogStub dialogs;
    dialogs.accept(path);
    menu(sheet, "mnuSave")->trigger();

    const QList<Backups::Version> versions = Backups::versions(path);
    QCOMPARE(versions.size(), 1);
    PageStore kept;
    QVERIFY(PageFile::load(versions[0].copyPath, kept));
    QCOMPARE(kept.readProperty(QStringLiteral("Name1")), std::optional<QString>(QStringLiteral("-3")));
    PageStore now;
    QVERIFY(PageFile::load(path, now));
    // The kept copy still says -3 while the file itself now says 0.
    QCOMPARE(now.readProperty(QStringLiteral("Name1")), std::optional<QString>(QStringLiteral("0")));
}

// Card numbers in plain text must not outlive the file's encryption.
void EarlierVersionsTest::cardSafeSavesAreNeverCopied()
{
    // Clicking Command9 on the register is how this test brings up the card safe page.
    reg()->findChild<QPushButton *>(QStringLiteral("Command9"))->click();
    auto *safe = m_app->find<CardSafePage>();
    QVERIFY(safe);
    MessageBoxSpy boxes(MessageBox::Answer::Yes);
    FileDialogStub dialogs;
    // Two saves to the same name, so the second replaces the first. On the register this would
    // have kept a version.
    for (const char *number : {"4111 1111 1111 1111", "5500 0000 0000 0004"}) {
        safe->setCellText(1, QString::fromLatin1(number));
        dialogs.accept(QStringLiteral("cards.ccf"));
        menu(safe, "mnuSave")->trigger();
    }
    QCOMPARE(CardSafeFile::load(docs(QStringLiteral("cards.ccf"))).texts[1], QStringLiteral("5500 0000 0000 0004"));
    QVERIFY(Backups::list().isEmpty());
    // Hidden files are listed too, so no copy of any kind, hidden or not, is left in the backups
    // folder.
    QVERIFY(QDir(Backups::folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A version opened from the list stands for its page: a reconciliation
// finished over it writes the page and the book's record, never the copy,
// and nothing of the book lands in the versions folder.
void EarlierVersionsTest::aVersionOnScreenStandsForItsPage()
{
    Clock::setToday(QDate(2026, 12, 13));
    const auto today = qScopeGuard([] { Clock::setToday({}); });
    MessageBoxSpy boxes(MessageBox::Answer::Yes);
    FileDialogStub dialogs;
    const QString page = docs(QStringLiteral("Currentpage.cbk"));
    reg()->setCellText(LineMap::OpeningBalance, QStringLiteral("100"));
    reg()->setCellText(LineMap::cell(1, LineMap::Date), QStringLiteral("11/3/26"));
    // Opening balance 100 and one payment of 40 leave a balance of 60. This is the ending balance
    // entered at the reconciliation below.
    reg()->setCellText(LineMap::cell(1, LineMap::Payment), QStringLiteral("40"));
    reg()->savePromptTimer()->stop();
    dialogs.accept(page);
    menu(reg(), "mnuSave")->trigger();
    reg()->setCellText(LineMap::cell(2, LineMap::Description), QStringLiteral("later"));
    // Saving in place over the page made by the first save keeps that first save as the one
    // version.
    menu(reg(), "mnuSaveFile")->trigger();
    const QList<Backups::Version> versions = Backups::versions(page);
    QCOMPARE(versions.size(), 1);
    EarlierVersionsDialog::setHandler([](const QList<PageVersion> &) { return 0; });
    const auto restore = qScopeGuard([] { EarlierVersionsDialog::setHandler({}); });
    menu(reg(), "mnuOpenBackup")->trigger();
    // The register keeps the working page's path, not the copy's path, so later saves go to the
    // page.
    QCOMPARE(reg()->pageFile(), page);
    QFile copy(versions[0].copyPath);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy's bytes are read now so the test can show the reconciliation left them unchanged.
    const QByteArray kept = copy.readAll();
    copy.close();

    menu(reg(), "mnuReconcile")->trigger();
    auto *window = m_app->find<ReconcileWindow>();
    QVERIFY(window);
    // Waits until the window has finished reading the book before its list is used.
    QTRY_VERIFY(!window->isReading());
    auto *list = window->findChild<QTreeView *>(QStringLiteral("lstLines"));
    // One line to reconcile: the payment of 40.
    QCOMPARE(list->model()->rowCount(), 1);
    list->setCurrentIndex(list->model()->index(0, 0));
    // Space on the current row ticks the line.
    QTest::keyClick(list, Qt::Key_Space);
    auto *ending = window->findChild<QLineEdit *>(QStringLiteral("txtEndingBalance"));
    ending->setText(QStringLiteral("60"));
    // setText does not emit textEdited, so it is emitted by hand to make the window react as it
    // would to typing. The result is 100 − 40 = 60.
    Q_EMIT ending->textEdited(ending->text());
    window->findChild<QPushButton *>(QStringLiteral("cmdFinish"))->click();
    // Finishing closes the window. The wait lasts until it is gone and the writes are done.
    QTRY_VERIFY(!m_app->find<ReconcileWindow>());

    QCOMPARE(RegisterFile::load(page).marks[1].state, LineMark::State::Reconciled);
    QVERIFY(Book::readRecord(documentsFolder()).reconciliations.size() == 1);
    // The book's record was written to the documents folder only, never to the versions folder.
    QVERIFY(!QFileInfo::exists(QDir(Backups::folder()).filePath(QString(Book::RecordName))));
    QVERIFY(QDir(Backups::folder()).entryList({QStringLiteral("*.cbk")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), kept);
}

VANTREL_TEST_MAIN(EarlierVersionsTest)
#include "tst_earlier_versions.moc"
