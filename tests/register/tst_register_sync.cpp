// The register's page in a synced folder: its file saved by the other
// computer while it is open (with and without unsaved edits, each answer,
// and every kind of save), found by the watch or by the look when the
// window comes to the front; sync tools' conflict copies offered when their
// page is opened or the book is reconciled; and "Compare Pages", whose
// merge is one undo step and puts a conflict copy into the earlier versions.
#include "platform/logic/backups.h"
#include "platform/logic/clock.h"
#include "platform/logic/pagestore.h"
#include "register/gui/comparewindow.h"
#include "register/gui/reconcilewindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/bookreader.h"
#include "register/logic/linemap.h"
#include "register/logic/pageversions.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUndoStack>

using namespace TestSupport;
using LineMap::cell;
using Answer = MessageBox::Answer;

namespace {

const QString Changed = QStringLiteral(
    "Currentpage.cbk was changed by another program or computer. Load the new version?");

// A page of the book: opening balance 1000, then lines "description:payment"
// ("salary:+500" a deposit).
RegisterFile::Texts page(const QStringList &lines)
{
    RegisterFile::Texts texts;
    for (const LineMap::HeaderCell &h : LineMap::headerCells())
        texts[h.cell] = QString::fromUtf16(h.defaultText);
    texts[LineMap::OpeningBalance] = QStringLiteral("1000");
    double balance = 1000;
    for (int l = 1; l <= lines.size(); ++l) {
        const QStringList parts = lines[l - 1].split(u':');
        texts[cell(l, LineMap::Date)] = QStringLiteral("12/%1/26").arg(l);
        texts[cell(l, LineMap::Description)] = parts[0];
        const bool deposit = parts[1].startsWith(u'+');
        const double amount = parts[1].mid(deposit ? 1 : 0).toDouble();
        texts[cell(l, deposit ? LineMap::Deposit : LineMap::Payment)] = parts[1].mid(deposit ? 1 : 0);
        texts[cell(l, LineMap::Sign)] = deposit ? QStringLiteral("+") : QStringLiteral("-");
        balance += deposit ? amount : -amount;
        texts[cell(l, LineMap::Balance)] = QString::number(balance);
    }
    return texts;
}

} // namespace

class RegisterSyncTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void changedWithoutEdits_data();
    void changedWithoutEdits();
    void changedWithEdits_data();
    void changedWithEdits();
    void comparedWithTheFileOnDisk();
    void askedOncePerChange();
    void aFolderThatDoesNotReport();
    void noSaveReplacesTheirsUnasked_data();
    void noSaveReplacesTheirsUnasked();
    void aFinishedReconciliationAsksToo();
    void conflictCopyOfferedWithItsPage_data();
    void conflictCopyOfferedWithItsPage();
    void conflictCopyMergedIntoTheEarlierVersions();
    void reconcilingOffersTheBooksCopies();
    void compareWindow();
    void compareByKeyboard();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    CompareWindow *compare() const { return m_app->find<CompareWindow>(); }
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    QString working() const { return docs(QStringLiteral("Currentpage.cbk")); }
    // The other computer's save: its own page store, through the sync tool.
    void theirSave(const QString &path, const QStringList &lines)
    {
        QVERIFY(PageFile::save(path, RegisterFile::toStore(page(lines), {})).ok);
    }
    QString onDisk(int line) const { return RegisterFile::load(working()).texts[cell(line, LineMap::Description)]; }
    QString onScreen(int line) const { return reg()->cellText(cell(line, LineMap::Description)); }
    void edit(int line, const QString &description)
    {
        reg()->setCellText(cell(line, LineMap::Description), description);
        reg()->savePromptTimer()->stop();
    }
    QStringList versionsHeld() const
    {
        QStringList held;
        for (const Backups::Version &v : Backups::versions(working())) {
            const RegisterFile::Texts texts = RegisterFile::load(v.copyPath).texts;
            held << texts[cell(1, LineMap::Description)] + u'/' + texts[cell(2, LineMap::Description)] + u'/'
                    + texts[cell(3, LineMap::Description)];
        }
        return held;
    }
    std::unique_ptr<App> m_app;
    std::unique_ptr<MessageBoxSpy> m_boxes;
};

void RegisterSyncTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void RegisterSyncTest::init()
{
    Clock::setToday(QDate(2026, 12, 14));
    QDir(documentsFolder()).removeRecursively();
    QDir(Backups::folder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    QVERIFY(RegisterFile::save(working(), page({QStringLiteral("salary:+500"), QStringLiteral("rent:400")})).result.ok);
    m_boxes = std::make_unique<MessageBoxSpy>();
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    reg()->openWorkingPage();
    reg()->savePromptTimer()->stop();
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes->count(), 0);
}

void RegisterSyncTest::cleanup()
{
    m_app.reset();
    m_boxes.reset();
    Clock::setToday(QDate());
}

void RegisterSyncTest::changedWithoutEdits_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("line3"); // on screen after the answer
    QTest::newRow("Yes: the new version") << Answer::Yes << QStringLiteral("gas");
    QTest::newRow("No: the page on screen") << Answer::No << QString();
}

// With no unsaved edits: "Load the new version?"; Yes loads it as one undo
// step, No keeps the screen.
void RegisterSyncTest::changedWithoutEdits()
{
    QFETCH(Answer, answer);
    QFETCH(QString, line3);
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    m_boxes->queue(answer);
    reg()->checkPageOnDisk();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, Changed);
    QCOMPARE(m_boxes->last().buttons, MessageBox::Buttons::YesNo);
    QCOMPARE(onScreen(3), line3);
    QVERIFY(reg()->history().isClean());
    if (answer == Answer::Yes) {
        QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("1070"));
        QCOMPARE(reg()->history().count(), 1);
        QCOMPARE(reg()->findChild<QAction *>(QStringLiteral("mnuUndo"))->text(),
                 QStringLiteral("&Undo Load New Version"));
        reg()->history().undo();
        QCOMPARE(onScreen(3), QString());
        QVERIFY(!reg()->history().isClean()); // the screen is no longer what is on disk
    }
    QVERIFY(versionsHeld().isEmpty()); // nothing on screen was unsaved, nothing replaced
}

void RegisterSyncTest::changedWithEdits_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("line3");        // on screen after the answer
    QTest::addColumn<QStringList>("versions"); // kept as earlier versions: lines 1/2/3
    QTest::addColumn<bool>("clean");
    QTest::newRow("Keep Mine") << Answer::Second << QStringLiteral("mine")
                               << QStringList{QStringLiteral("salary/rent/gas")} << false;
    QTest::newRow("Load Theirs") << Answer::Third << QStringLiteral("gas")
                                 << QStringList{QStringLiteral("salary/rent/mine")} << true;
    QTest::newRow("Esc") << Answer::Cancel << QStringLiteral("mine") << QStringList{} << false;
}

// With unsaved edits: "Compare...", "Keep Mine", "Load Theirs"; the one not
// kept is kept as an earlier version.
void RegisterSyncTest::changedWithEdits()
{
    QFETCH(Answer, answer);
    QFETCH(QString, line3);
    QFETCH(QStringList, versions);
    QFETCH(bool, clean);
    edit(3, QStringLiteral("mine"));
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    m_boxes->queue(answer);
    reg()->checkPageOnDisk();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().buttons, MessageBox::Buttons::Choices);
    QCOMPARE(m_boxes->last().choices,
             (QStringList{QStringLiteral("Compare..."), QStringLiteral("Keep Mine"), QStringLiteral("Load Theirs")}));
    QVERIFY(m_boxes->last().text.startsWith(QStringLiteral("Currentpage.cbk was changed by another program")));
    QCOMPARE(onScreen(3), line3);
    QCOMPARE(versionsHeld(), versions);
    QCOMPARE(reg()->history().isClean(), clean);
    QCOMPARE(onDisk(3), QStringLiteral("gas")); // nothing is written until a save

    // Asked once: the look again says nothing.
    reg()->checkPageOnDisk();
    QCOMPARE(m_boxes->count(), 1);
    if (answer == Answer::Third) {
        // Undone, mine is back, as an unsaved page.
        reg()->history().undo();
        QCOMPARE(onScreen(3), QStringLiteral("mine"));
    }
    // A save after "Keep Mine" goes on unasked; after Esc it asks first.
    m_boxes->queue(Answer::Second);
    reg()->save();
    QCOMPARE(m_boxes->count(), answer == Answer::Cancel ? 2 : 1);
    QCOMPARE(onDisk(3), QStringLiteral("mine"));
}

// "Compare..." shows the two side by side; the merged page is one undo step,
// and a save then replaces the file unasked.
void RegisterSyncTest::comparedWithTheFileOnDisk()
{
    edit(3, QStringLiteral("mine"));
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    m_boxes->queue(Answer::First);
    reg()->checkPageOnDisk();
    QVERIFY(compare());
    QVERIFY(compare()->isVisible());
    QCOMPARE(compare()->windowTitle(), QStringLiteral("Compare Pages"));
    const auto &rows = compare()->rows();
    QList<PageCompare::Kind> kinds;
    for (const PageCompare::Row &r : rows)
        kinds << r.kind;
    QCOMPARE(kinds,
             (QList<PageCompare::Kind>{PageCompare::Kind::Same, PageCompare::Kind::Same, PageCompare::Kind::Same,
                                       PageCompare::Kind::Same, PageCompare::Kind::OnlyMine,
                                       PageCompare::Kind::OnlyTheirs}));
    // Both lines: theirs added after mine.
    compare()->list()->setCurrentIndex(compare()->list()->model()->index(5, 0));
    compare()->findChild<QPushButton *>(QStringLiteral("cmdTakeTheirs"))->click();
    const int steps = reg()->history().count();
    compare()->findChild<QPushButton *>(QStringLiteral("cmdApply"))->click();
    QVERIFY(!compare());
    QCOMPARE(onScreen(3), QStringLiteral("mine"));
    QCOMPARE(onScreen(4), QStringLiteral("gas"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("1070"));
    QCOMPARE(reg()->history().count(), steps + 1);
    QCOMPARE(reg()->findChild<QAction *>(QStringLiteral("mnuUndo"))->text(), QStringLiteral("&Undo Merge Pages"));
    reg()->save();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(onDisk(4), QStringLiteral("gas"));
    QCOMPARE(versionsHeld(), QStringList{QStringLiteral("salary/rent/gas")}); // the save kept theirs
}

// Ask once per change, not again and again: the watch's reports and the
// window's activation come while the user decides, and after.
void RegisterSyncTest::askedOncePerChange()
{
    m_boxes->queue(Answer::No);
    // While the box is up, more reports and looks come.
    m_boxes->onShow([this](const MessageBox::Request &) {
        reg()->checkPageOnDisk();
        QVERIFY(!reg()->mayReplacePageFile());
    });
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("gas:30")});
    // The watch on the file and its folder reports it.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    m_boxes->onShow({});
    QCOMPARE(m_boxes->last().text, Changed);
    QTest::qWait(400); // more reports of the same save
    reg()->checkPageOnDisk();
    QCOMPARE(m_boxes->count(), 1);
    // The next save of theirs is another change.
    m_boxes->queue(Answer::Yes);
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("gas:31")});
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 2, 10000);
    QTRY_COMPARE(reg()->cellText(cell(2, LineMap::Payment)), QStringLiteral("31"));
    // Our own saves are never reported.
    edit(3, QStringLiteral("ours"));
    reg()->save();
    QTest::qWait(400);
    reg()->checkPageOnDisk();
    QCOMPARE(m_boxes->count(), 2);
}

// A network or sync folder that reports nothing: the look when the window
// comes to the front finds the change.
void RegisterSyncTest::aFolderThatDoesNotReport()
{
    // No watch: as a folder that never reports.
    for (QFileSystemWatcher *watch : reg()->findChildren<QFileSystemWatcher *>())
        watch->blockSignals(true);
    QTest::qWait(400); // the look after the register was shown
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("gas:30")});
    QTest::qWait(400);
    QCOMPARE(m_boxes->count(), 0);
    m_boxes->queue(Answer::Yes);
    reg()->onActivate(); // the register comes to the front again
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QCOMPARE(onScreen(2), QStringLiteral("gas"));
}

void RegisterSyncTest::noSaveReplacesTheirsUnasked_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Save") << QStringLiteral("save");
    QTest::newRow("Save As, the same file") << QStringLiteral("save as");
    QTest::newRow("Save this page when Full, the same file") << QStringLiteral("when full");
}

// Every save over the page's own file asks first when it changed on disk:
// Esc leaves theirs, "Keep Mine" saves (and keeps theirs as an earlier
// version, as every save keeps what it replaces).
void RegisterSyncTest::noSaveReplacesTheirsUnasked()
{
    QFETCH(QString, how);
    FileDialogStub dialogs;
    auto save = [&](Answer answer) {
        if (how == u"save") {
            m_boxes->queue(answer);
            reg()->save();
            return;
        }
        m_boxes->queue(Answer::Yes); // the dialog's "replace it?"
        m_boxes->queue(answer);
        dialogs.accept(working());
        if (how == u"save as")
            reg()->saveAs();
        else
            reg()->saveWhenFull();
    };
    edit(3, QStringLiteral("mine"));
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    const int before = m_boxes->count();
    save(Answer::Cancel);
    QVERIFY(m_boxes->count() > before);
    QVERIFY(m_boxes->last().text.startsWith(QStringLiteral("Currentpage.cbk was changed by another program")));
    QCOMPARE(onDisk(3), QStringLiteral("gas"));
    QVERIFY(!reg()->history().isClean());

    save(Answer::Second);
    QCOMPARE(onDisk(3), QStringLiteral("mine"));
    QVERIFY(reg()->history().isClean());
    QCOMPARE(versionsHeld(), QStringList{QStringLiteral("salary/rent/gas")});
    // Saved, the file is the page's own again: the next save asks nothing.
    const int asked = m_boxes->count();
    edit(4, QStringLiteral("more"));
    reg()->save();
    QCOMPARE(m_boxes->count(), asked);
    QCOMPARE(onDisk(4), QStringLiteral("more"));
}

// "Finish" writes the page on screen: it asks first too.
void RegisterSyncTest::aFinishedReconciliationAsksToo()
{
    reg()->findChild<QAction *>(QStringLiteral("mnuReconcile"))->trigger();
    auto *window = m_app->find<ReconcileWindow>();
    QVERIFY(window);
    QTRY_VERIFY(!window->isReading());
    auto *ending = window->findChild<QLineEdit *>(QStringLiteral("txtEndingBalance"));
    ending->setFocus();
    ending->selectAll();
    QTest::keyClicks(ending, QStringLiteral("1100.00"));
    auto *list = window->findChild<QTreeView *>(QStringLiteral("lstLines"));
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Space);
    }
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblDifference"))->text(), QStringLiteral("Difference: 0.00"));
    edit(5, QStringLiteral("typed meanwhile"));
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    // Seen before the finish, and left for later (Esc).
    m_boxes->queue(Answer::Cancel);
    reg()->checkPageOnDisk();
    QCOMPARE(m_boxes->count(), 1);
    // The finish asks again: it would replace the file.
    m_boxes->queue(Answer::Cancel);
    window->findChild<QPushButton *>(QStringLiteral("cmdFinish"))->click();
    QTRY_COMPARE(m_boxes->count(), 2);
    QTRY_VERIFY(!window->isReading());
    QVERIFY(m_app->find<ReconcileWindow>()); // not finished
    QCOMPARE(onDisk(3), QStringLiteral("gas"));
    QCOMPARE(RegisterFile::load(working()).marks[1].state, LineMark::State::None);

    m_boxes->queue(Answer::Second); // Keep Mine
    window->findChild<QPushButton *>(QStringLiteral("cmdFinish"))->click();
    QTRY_VERIFY(!m_app->find<ReconcileWindow>());
    QCOMPARE(onDisk(3), QString());
    QCOMPARE(RegisterFile::load(working()).marks[1].state, LineMark::State::Reconciled);
    // Written, the file is the page's own.
    reg()->checkPageOnDisk();
    QVERIFY(reg()->mayReplacePageFile());
}

void RegisterSyncTest::conflictCopyOfferedWithItsPage_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("Syncthing") << "Currentpage.sync-conflict-20261214-101500-ABCDEF7.cbk" << "A conflicting copy of Currentpage.cbk was found (Syncthing, 14 Dec 2026 10:15).";
    QTest::newRow("Nextcloud") << "Currentpage (conflicted copy 2026-12-14 101500).cbk" << "A conflicting copy of Currentpage.cbk was found (Nextcloud or ownCloud, 14 Dec 2026 10:15).";
    QTest::newRow("ownCloud")  << "Currentpage_conflict-20261214-101500.cbk" << "A conflicting copy of Currentpage.cbk was found (Nextcloud or ownCloud, 14 Dec 2026 10:15).";
    QTest::newRow("Dropbox")   << "Currentpage (Jane's conflicted copy 2026-12-14).cbk" << "A conflicting copy of Currentpage.cbk was found (Dropbox, 14 Dec 2026).";
    QTest::newRow("OneDrive")  << "Currentpage-DESKTOP-ABC.cbk" << "A conflicting copy of Currentpage.cbk was found (OneDrive, 13 Dec 2026 09:30).";
    // clang-format on
}

// Opening a page offers its conflict copies: "Compare..." or "Later".
void RegisterSyncTest::conflictCopyOfferedWithItsPage()
{
    QFETCH(QString, copy);
    QFETCH(QString, text);
    theirSave(docs(copy), {QStringLiteral("salary:+500"), QStringLiteral("gas:30")});
    QFile file(docs(copy));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(9, 30)), QFileDevice::FileModificationTime));
    file.close();
    FileDialogStub dialogs;
    dialogs.accept(working());
    m_boxes->queue(Answer::Second); // Later
    reg()->openPage();
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, text);
    QCOMPARE(m_boxes->last().choices, (QStringList{QStringLiteral("Compare..."), QStringLiteral("Later")}));
    QVERIFY(!compare());
    QVERIFY(QFile::exists(docs(copy)));
    // Never a page of the book: its lines are not there twice.
    reg()->refreshBook();
    reg()->bookReader().waitForDone();
    QCOMPARE(reg()->book()->pages.size(), 1);
    QCOMPARE(reg()->book()->conflicts.size(), 1);

    // The next open offers it again; "Compare..." compares.
    dialogs.accept(working());
    m_boxes->queue(Answer::First);
    reg()->openPage();
    QTRY_VERIFY(compare());
    QCOMPARE(m_boxes->count(), 2);
}

// Merged, a conflict copy goes into the earlier versions and out of the
// folder, never deleted; "Open an Earlier Version..." lists it.
void RegisterSyncTest::conflictCopyMergedIntoTheEarlierVersions()
{
    const QString copy = docs(QStringLiteral("Currentpage.sync-conflict-20261214-101500-ABCDEF7.cbk"));
    theirSave(copy, {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    m_boxes->queue(Answer::First);
    QVERIFY(reg()->offerConflictCopies(false));
    QVERIFY(compare());
    QVERIFY(compare()
                ->findChild<QLabel *>(QStringLiteral("lblVersions"))
                ->text()
                .contains(QStringLiteral("Currentpage.sync-conflict-20261214-101500-ABCDEF7.cbk (Syncthing")));
    compare()->findChild<QPushButton *>(QStringLiteral("cmdTakeAllTheirs"))->click();
    compare()->findChild<QPushButton *>(QStringLiteral("cmdApply"))->click();
    QVERIFY(!compare());
    QCOMPARE(onScreen(3), QStringLiteral("gas"));
    QVERIFY(!reg()->history().isClean());
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(versionsHeld(), QStringList{QStringLiteral("salary/rent/gas")});
    const QList<PageVersion> listed = PageVersions::list();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().pageName, QStringLiteral("Currentpage.cbk"));
    QCOMPARE(m_boxes->count(), 1);
    // Undone, the page is as it was; the copy stays among the versions.
    reg()->history().undo();
    QCOMPARE(onScreen(3), QString());
    QVERIFY(reg()->history().isClean());
}

// "Reconcile..." offers the copies of every page of the book first; "Later"
// goes on to the reconciliation, "Compare..." opens that page instead.
void RegisterSyncTest::reconcilingOffersTheBooksCopies()
{
    QVERIFY(RegisterFile::save(docs(QStringLiteral("OldPage1.cbk")), page({QStringLiteral("old:10")})).result.ok);
    theirSave(docs(QStringLiteral("OldPage1 (conflicted copy 2026-12-14 101500).cbk")),
              {QStringLiteral("old:10"), QStringLiteral("older:5")});
    QAction *reconcile = reg()->findChild<QAction *>(QStringLiteral("mnuReconcile"));
    m_boxes->queue(Answer::Second);
    reconcile->trigger();
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(
        m_boxes->last().text,
        QStringLiteral("A conflicting copy of OldPage1.cbk was found (Nextcloud or ownCloud, 14 Dec 2026 10:15)."));
    auto *window = m_app->find<ReconcileWindow>();
    QVERIFY(window);
    QTRY_VERIFY(!window->isReading());
    m_app->unload(ScreenId::Reconcile);

    m_boxes->queue(Answer::First);
    reconcile->trigger();
    QVERIFY(!m_app->find<ReconcileWindow>());
    QCOMPARE(reg()->pageFile(), docs(QStringLiteral("OldPage1.cbk")));
    QVERIFY(compare());
    QCOMPARE(compare()->rows().last().kind, PageCompare::Kind::OnlyTheirs);
    // The page's open is an undo step of its own: Cancel leaves it there.
    compare()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    QVERIFY(!compare());
    QCOMPARE(onScreen(2), QString());
    QVERIFY(QFile::exists(docs(QStringLiteral("OldPage1 (conflicted copy 2026-12-14 101500).cbk"))));
}

// The window itself: the lines that are the same hidden unless ticked, the
// choices shown as made, a merge too long for a page refused, Cancel.
void RegisterSyncTest::compareWindow()
{
    QStringList mine, theirs;
    for (int l = 1; l <= 30; ++l)
        mine << QStringLiteral("line %1:1").arg(l);
    theirs = mine;
    mine << QStringLiteral("mine:2");
    theirs << QStringLiteral("theirs:3");
    m_app->show(ScreenId::Compare);
    PageCompare::Versions versions;
    versions.pagePath = working();
    versions.mine = {QStringLiteral("the page on screen"), page(mine), {}};
    versions.theirs = {QStringLiteral("theirs"), page(theirs), {}};
    compare()->start(versions, QLocale(QLocale::English, QLocale::UnitedStates));
    QTreeView *list = compare()->list();
    auto *same = compare()->findChild<QCheckBox *>(QStringLiteral("chkShowSame"));
    auto *apply = compare()->findChild<QPushButton *>(QStringLiteral("cmdApply"));
    auto *summary = compare()->findChild<QLabel *>(QStringLiteral("lblSummary"));
    auto visibleRows = [list] {
        int n = 0;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            n += list->isRowHidden(r, QModelIndex()) ? 0 : 1;
        return n;
    };
    QCOMPARE(visibleRows(), 2);
    QCOMPARE(list->currentIndex().row(), 32); // the first difference
    QCOMPARE(list->model()->index(32, 1).data().toString(), QStringLiteral("Line 31: 12/31/26, mine, payment 2"));
    QCOMPARE(list->model()->index(33, 2).data().toString(), QStringLiteral("Line 31: 12/31/26, theirs, payment 3"));
    QCOMPARE(list->model()->index(32, 3).data().toString(), QStringLiteral("Kept"));
    QCOMPARE(list->model()->index(33, 3).data().toString(), QStringLiteral("Left out"));
    same->setChecked(true);
    QCOMPARE(visibleRows(), 34);
    same->setChecked(false);
    QCOMPARE(summary->text(), QStringLiteral("2 differences. The merged page has 31 lines."));

    list->selectAll();
    compare()->findChild<QPushButton *>(QStringLiteral("cmdTakeMine"))->click();
    list->clearSelection();
    list->setCurrentIndex(list->model()->index(33, 0));
    compare()->findChild<QPushButton *>(QStringLiteral("cmdTakeTheirs"))->click();
    QCOMPARE(list->model()->index(33, 3).data().toString(), QStringLiteral("Added"));
    QCOMPARE(summary->text(),
             QStringLiteral("2 differences. The merged page needs 32 lines, more than the 31 a page holds: leave "
                            "some out."));
    QVERIFY(!apply->isEnabled());
    compare()->findChild<QPushButton *>(QStringLiteral("cmdTakeAllTheirs"))->click();
    QCOMPARE(list->model()->index(32, 3).data().toString(), QStringLiteral("Left out"));
    QVERIFY(apply->isEnabled());

    // The page on screen is not the one compared: nothing changes.
    apply->click();
    QVERIFY(compare());
    QCOMPARE(m_boxes->last().text,
             QStringLiteral("The page on screen has changed since the comparison began: nothing was changed. "
                            "Compare again."));
    const QStringList before = {onScreen(1), onScreen(2)};
    compare()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    QVERIFY(!compare());
    QCOMPARE((QStringList{onScreen(1), onScreen(2)}), before);
}

// The whole comparison without a mouse: the list has the focus at the first
// difference, the arrows move, the access keys decide, Tab reaches every
// control, Alt+A applies and Esc cancels.
void RegisterSyncTest::compareByKeyboard()
{
    m_app->frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
    edit(3, QStringLiteral("mine"));
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("gas:30")});
    m_boxes->queue(Answer::First);
    reg()->checkPageOnDisk();
    QVERIFY(compare());
    QVERIFY(QTest::qWaitForWindowActive(compare()));
    QTreeView *list = compare()->list();
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentIndex().row(), 4); // line 3, only mine
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 5); // gas, only theirs
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    // An access key presses its button as a click would, a moment later.
    QTRY_COMPARE(list->model()->index(5, 3).data().toString(), QStringLiteral("Added"));
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier); // mine left out
    QTRY_COMPARE(list->model()->index(4, 3).data().toString(), QStringLiteral("Left out"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier); // and back
    QTRY_COMPARE(list->model()->index(4, 3).data().toString(), QStringLiteral("Kept"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(compare()->findChild<QCheckBox *>(QStringLiteral("chkShowSame"))->isChecked());
    // Alt+D goes back to the list; Tab goes round every control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    QStringList order;
    QWidget *start = QApplication::focusWidget();
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
        if (QApplication::focusWidget() == start)
            break;
    }
    QCOMPARE(order,
             (QStringList{"cmdTakeMine", "cmdTakeTheirs", "cmdTakeAllTheirs", "chkShowSame", "cmdApply", "cmdCancel",
                          "lstCompare"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(!compare());
    QCOMPARE(onScreen(3), QStringLiteral("mine"));
    QCOMPARE(onScreen(4), QStringLiteral("gas"));

    // Esc changes nothing.
    theirSave(working(), {QStringLiteral("salary:+500"), QStringLiteral("rent:400"), QStringLiteral("tolls:2")});
    m_boxes->queue(Answer::First);
    reg()->checkPageOnDisk();
    QVERIFY(compare());
    QVERIFY(QTest::qWaitForWindowActive(compare()));
    QTest::keyClick(compare()->list(), Qt::Key_Escape);
    QTRY_VERIFY(!compare());
    QCOMPARE(onScreen(4), QStringLiteral("gas"));
}

VANTREL_TEST_MAIN(RegisterSyncTest)
#include "tst_register_sync.moc"
