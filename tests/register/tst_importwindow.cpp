// The "Import Bank Statement" window over a book of three pages in the
// documents folder, the page on screen holding a line not yet saved: the
// states listed, proposals taken or rejected, Add to Register, Accept (all
// pages or none), Cancel, bad files and a file of several accounts.
#include "platform/logic/clock.h"
#include "platform/logic/pagestore.h"
#include "register/gui/importwindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/pagemodel.h"
#include "register/logic/registerfile.h"
#include "register/logic/statementchild.h"
#include "shell/gui/app.h"
#include "support/hostilefiles.h"
#include "support/processseams.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

#include <map>
#include <optional>

using namespace TestSupport;

// Drives the import window from end to end through the register page's menu action, with file
// dialogs answered by a stub and message boxes counted by a spy. init writes three register pages
// into a fresh documents folder and leaves an unsaved deposit on the page on screen. Each test
// then reads a statement, acts on the window and compares the folder's bytes, the screen's marks
// and the undo count with what they were before. Reconciliation requests the window emits are
// collected in m_reconcile, and cleanup tears the app down before resetting the clock.
class ImportWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void statesListedAndNothingChanged();
    void accepting_data();
    void accepting();
    void addToRegister();
    void addWhenThePageIsAlmostFull();
    void acceptWritesAllPagesOrNone();
    void lineReconciledSinceAnEarlierImport();
    void registerChangedUnderTheList();
    void anotherWriterOfTheBookIsShown();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void badFiles_data();
    void badFiles();
    void badFileKeepsAnOpenWindow();
    void severalAccounts();
    void keyboard();
    void slowReadingShowsProgressAndCancels();
    void endOfProgramStopsAReading();

private:
    // One register line for writePage: its number on the page, its five cell texts and the mark it
    // is saved with, which is empty by default.
    struct Line {
        int line;
        const char *check, *date, *description, *payment, *deposit;
        LineMark mark = {};
    };
    static QString docs(const QString &name) { return QDir(documentsFolder()).filePath(name); }
    // Statement files are looked up under statements/ in the test's data.
    static QString fixture(const char *name)
    {
        return QFINDTESTDATA(QStringLiteral("statements/") + QLatin1String(name));
    }
    static void writePage(const QString &name, const QList<Line> &lines);
    // File, "&Import Bank Statement..." with a reader that never answers:
    // its process id goes to `pidFile` once it runs.
    void importWithStalledReader(const QString &pidFile);
    // Both look the widget up on each call, so they give null once it is gone, which is how the
    // tests see a window close.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    ImportWindow *window() const { return m_app->find<ImportWindow>(); }
    // File, "&Import Bank Statement..." with the file chosen in the dialog;
    // the window once it shows the statement.
    ImportWindow *import(const QString &path);
    // The display text of one cell of the window's list.
    QString cell(int row, int column) const;
    // One string per row: a tick shown as "[x] " or "[ ] " only where the row has one, then the
    // state and the register line, with a space between them even when the register line is empty.
    QStringList states() const;
    // Every file of the documents folder, byte for byte.
    static std::map<QString, QByteArray> files();
    // The marks of the page on screen as held in memory; markIn instead reads a saved page's mark
    // from disk.
    LineMarks screenMarks() const { return reg()->model().marks(); }
    static LineMark markIn(const QString &page, int line) { return RegisterFile::load(docs(page)).marks[line]; }

    // Made in init and reset in cleanup, so each test gets a new app.
    std::unique_ptr<App> m_app;
    // One reconcileWanted signal: the statement's date and its ending balance, if it has one.
    struct Wanted {
        QDate date;
        std::optional<Cents> ending;
    };
    QList<Wanted> m_reconcile;
    // The window whose signal is connected, so that a second import into the same window does not
    // connect it again and record each request twice.
    QPointer<ImportWindow> m_watched;
};

namespace {

// The empty mark of a line that was never cleared.
const LineMark None;

// A cleared mark with no date, carrying the bank's transaction id.
LineMark cleared(const char *id)
{
    return {LineMark::State::Cleared, {}, QLatin1String(id)};
}

} // namespace

void ImportWindowTest::writePage(const QString &name, const QList<Line> &lines)
{
    // Every page opens at 500.00, so its lines need only their own amounts; any line not listed
    // stays empty.
    RegisterFile::Texts texts;
    LineMarks marks;
    texts[LineMap::OpeningBalance] = QStringLiteral("500.00");
    for (const Line &l : lines) {
        texts[LineMap::cell(l.line, LineMap::Check)] = QLatin1String(l.check);
        texts[LineMap::cell(l.line, LineMap::Date)] = QLatin1String(l.date);
        texts[LineMap::cell(l.line, LineMap::Description)] = QLatin1String(l.description);
        texts[LineMap::cell(l.line, LineMap::Payment)] = QLatin1String(l.payment);
        texts[LineMap::cell(l.line, LineMap::Deposit)] = QLatin1String(l.deposit);
        // Marks are keyed by line number, like the cells.
        marks[l.line] = l.mark;
    }
    QVERIFY(PageFile::save(docs(name), RegisterFile::toStore(texts, marks)));
}

// The statement (checking-sgml.ofx): check 1043 -120.00 on 3 December, a
// deposit 1250.00 on the 5th, check 1044 -45.37 on the 9th, a fee -0.10 on
// the 14th and interest 1.01 on the 28th; ledger balance 1432.18 on the 31st.
// The book: checks 1043 and 1044 on pages in files, the deposit typed on the
// page on screen two days later and not saved.
void ImportWindowTest::init()
{
    // A new folder each time, so no page or record from an earlier test gets listed or compared.
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    // Today is fixed at 5 January 2027, after the statement's December.
    Clock::setToday(QDate(2027, 1, 5));
    writePage(QStringLiteral("OldPage1.cbk"),
              {{1, "1042", "2026-11-28", "Power", "10.00", ""}, {2, "1043", "2026-12-02", "Rent", "120.00", ""}});
    writePage(QStringLiteral("OldPage2.cbk"), {{1, "1044", "2026-12-08", "Grocer", "45.37", ""}});
    writePage(QStringLiteral("Currentpage.cbk"), {{1, "", "2026-12-10", "Lunch", "12.00", ""}});

    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    QVERIFY(reg());
    // Opens Currentpage, the page the deposit is then typed on; the listed states name it.
    reg()->openWorkingPage();
    // Payroll of 1250.00 on the 7th, two days after the statement's deposit, which the window
    // later lists as proposed rather than matched.
    reg()->setCellText(LineMap::cell(2, LineMap::Date), QStringLiteral("2026-12-07"));
    reg()->setCellText(LineMap::cell(2, LineMap::Description), QStringLiteral("Payroll"));
    reg()->setCellText(LineMap::cell(2, LineMap::Deposit), QStringLiteral("1250.00"));
    // The deposit stays unsaved, which lets the tests tell the page on screen from its file.
    QVERIFY(!reg()->history().isClean());
    // Requests from an earlier test's window must not carry over.
    m_reconcile.clear();
}

void ImportWindowTest::cleanup()
{
    // The app is destroyed before the clock is reset.
    m_app.reset();
    Clock::setToday(QDate());
}

ImportWindow *ImportWindowTest::import(const QString &path)
{
    // The stub answers the next file dialog with path instead of showing it.
    FileDialogStub dialogs;
    dialogs.accept(path);
    reg()->findChild<QAction *>(QStringLiteral("mnuImportStatement"))->trigger();
    // The window may already be gone, or may never have shown, if the file could not be read.
    QPointer<ImportWindow> w = window();
    if (!w)
        return nullptr;
    // Connected only once per window, so repeated imports into one window record each request
    // once.
    if (w != m_watched) {
        m_watched = w;
        connect(w, &ImportWindow::reconcileWanted, this, [this](const QDate &date, std::optional<Cents> ending) {
            m_reconcile.append({date, ending});
        });
    }
    // A file that cannot be read takes the window away.
    if (!QTest::qWaitFor([w] { return !w || !w->isWorking(); }))
        return nullptr;
    // A window that finished reading but is hidden counts as no window.
    return w && w->isVisible() ? w.data() : nullptr;
}

void ImportWindowTest::importWithStalledReader(const QString &pidFile)
{
    FileDialogStub dialogs;
    dialogs.accept(fixture("checking-sgml.ofx"));
    reg()->findChild<QAction *>(QStringLiteral("mnuImportStatement"))->trigger();
    // The pid file appears once the stalled reader is running, so the window is then waiting on a
    // live process.
    QTRY_VERIFY(QFile::exists(pidFile));
    QVERIFY(window() && window()->isWorking());
}

QString ImportWindowTest::cell(int row, int column) const
{
    const QAbstractItemModel *model = window()->list()->model();
    return model->data(model->index(row, column)).toString();
}

QStringList ImportWindowTest::states() const
{
    QStringList out;
    const QAbstractItemModel *model = window()->list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Only rows with a tick give a check state; the rest give an invalid variant and show no
        // tick.
        const QModelIndex state = model->index(row, StatementRows::State);
        const QVariant tick = model->data(state, Qt::CheckStateRole);
        out << (tick.isValid() ? (tick.toInt() == Qt::Checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                               : QString())
                + cell(row, StatementRows::State) + u' ' + cell(row, StatementRows::RegisterLine);
    }
    return out;
}

std::map<QString, QByteArray> ImportWindowTest::files()
{
    std::map<QString, QByteArray> out;
    const QDir dir(documentsFolder());
    // Hidden files are included too, so nothing the window writes into the folder escapes the
    // comparisons.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        // An unreadable file still gets an entry, so it is compared rather than dropped.
        out[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return out;
}

void ImportWindowTest::statesListedAndNothingChanged()
{
    // Taken before the import, to show that reading writes no file, sets no mark and adds no undo
    // step.
    const auto before = files();
    const LineMarks marks = screenMarks();
    const int steps = reg()->history().count();
    FileDialogStub dialogs;
    dialogs.accept(fixture("checking-sgml.ofx"));
    reg()->findChild<QAction *>(QStringLiteral("mnuImportStatement"))->trigger();
    // The dialog the stub answered: its title and its two filters, the first covering every
    // statement format.
    QCOMPARE(dialogs.last().title, QStringLiteral("Import Bank Statement"));
    QCOMPARE(dialogs.last().filters.size(), 2);
    QCOMPARE(dialogs.last().filters.first().pattern, QStringLiteral("*.ofx;*.qfx;*.qif;*.csv;*.txt;*.xml"));
    QTRY_VERIFY(window() && window()->isVisible());
    QCOMPARE(window()->objectName(), QStringLiteral("frmImport"));
    QCOMPARE(window()->windowTitle(), QStringLiteral("Import Bank Statement"));

    // In statement order: check 1043 matched on OldPage1, the deposit proposed against the typed
    // line and ticked, and check 1044 matched on OldPage2. The fee and the interest have no line
    // at all, so their register line is empty.
    QCOMPARE(states(),
             QStringList({"Matched OldPage1.cbk, line 2", "[x] Proposed Currentpage.cbk, line 2",
                          "Matched OldPage2.cbk, line 1", "Not in the register ", "Not in the register "}));
    QCOMPARE(cell(0, StatementRows::Check), QStringLiteral("1043"));
    QCOMPARE(cell(0, StatementRows::Amount), QStringLiteral("-120.00"));
    QCOMPARE(cell(1, StatementRows::Payee), QStringLiteral("Payroll Acme Tools & Dies / Salary December"));
    // Dates show in the short form of the current locale.
    QCOMPARE(cell(3, StatementRows::Date), Clock::shortDateText(QDate(2026, 12, 14), QLocale()));
    // One account: nothing to choose.
    QVERIFY(window()->findChild<QComboBox *>(QStringLiteral("cboAccount"))->isHidden());
    // The counts agree with the five rows above.
    QVERIFY(window()
                ->findChild<QLabel *>(QStringLiteral("lblCounts"))
                ->text()
                .startsWith(QStringLiteral("2 matched, 1 proposed, 2 not in the register.")));

    // Reading and listing changed nothing.
    QCOMPARE(files(), before);
    QCOMPARE(screenMarks(), marks);
    QCOMPARE(reg()->history().count(), steps);
}

void ImportWindowTest::accepting_data()
{
    QTest::addColumn<bool>("reject");
    QTest::newRow("the proposal taken") << false;
    QTest::newRow("the proposal rejected") << true;
}

void ImportWindowTest::accepting()
{
    QFETCH(bool, reject);
    const QByteArray onDisk = files()[QStringLiteral("Currentpage.cbk")];
    const LineMarks marks = screenMarks();
    const int steps = reg()->history().count();
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    if (reject) {
        // Row 1 is the proposal; Space on it unticks it.
        w->list()->setCurrentIndex(w->list()->model()->index(1, 0));
        QTest::keyClick(w->list(), Qt::Key_Space);
        QCOMPARE(states().at(1), QStringLiteral("[ ] Proposed Currentpage.cbk, line 2"));
    }
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdAccept")), Qt::LeftButton);
    QTRY_VERIFY(!window());

    // Pages in files: written, the matched lines cleared with the bank's ids.
    QCOMPARE(markIn(QStringLiteral("OldPage1.cbk"), 2), cleared("2026120301"));
    QCOMPARE(markIn(QStringLiteral("OldPage2.cbk"), 1), cleared("2026120903"));
    QCOMPARE(markIn(QStringLiteral("OldPage1.cbk"), 1), None);
    // The page on screen: in memory, one undo step, not saved.
    QCOMPARE(files()[QStringLiteral("Currentpage.cbk")], onDisk);
    QCOMPARE(reg()->model().mark(2), reject ? None : cleared("2026120502"));
    QCOMPARE(reg()->history().count(), reject ? steps : steps + 1);
    if (!reject) {
        // Undoing that step brings back the marks from before.
        reg()->history().undo();
        QCOMPARE(screenMarks(), marks);
    }

    // The reconciliation is asked for, on the ledger balance's date.
    QCOMPARE(m_reconcile.size(), 1);
    QCOMPARE(m_reconcile[0].date, QDate(2026, 12, 31));
    QVERIFY(m_reconcile[0].ending);
    QCOMPARE(m_reconcile[0].ending->toString(), QStringLiteral("1432.18"));
}

void ImportWindowTest::addToRegister()
{
    const auto before = files();
    const int steps = reg()->history().count();
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    // Add to Register is enabled while rows are not in the register.
    auto *add = w->findChild<QPushButton *>(QStringLiteral("cmdAddMissing"));
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_COMPARE(states().at(3), QStringLiteral("Matched Currentpage.cbk, line 3"));
    QCOMPARE(states().at(4), QStringLiteral("Matched Currentpage.cbk, line 4"));
    // Nothing is left to add.
    QVERIFY(!add->isEnabled());

    // Into the first empty lines, in date order, cleared with their ids.
    QCOMPARE(reg()->cellText(LineMap::cell(3, LineMap::Date)), Clock::shortDateText(QDate(2026, 12, 14), QLocale()));
    QCOMPARE(reg()->cellText(LineMap::cell(3, LineMap::Description)), QStringLiteral("Caf\u00e9 Fee"));
    QCOMPARE(reg()->cellText(LineMap::cell(3, LineMap::Payment)), QStringLiteral("0.10"));
    // The fee, a payment, goes in the Payment column and the interest in Deposit; each line
    // carries the id of the transaction it came from.
    QCOMPARE(reg()->model().mark(3), cleared("2026121404"));
    QCOMPARE(reg()->cellText(LineMap::cell(4, LineMap::Deposit)), QStringLiteral("1.01"));
    QCOMPARE(reg()->model().mark(4), cleared("2026122805"));
    // One undo step, on the page on screen alone.
    QCOMPARE(reg()->history().count(), steps + 1);
    // The added lines exist only on screen; no file changed.
    QCOMPARE(files(), before);

    // Read in again: the added transactions are known, nothing goes in twice.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QVERIFY(!window());
    w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    // On the second reading both rows read as matched at once, and Add is disabled.
    QCOMPARE(states().at(3), QStringLiteral("Matched Currentpage.cbk, line 3"));
    QCOMPARE(states().at(4), QStringLiteral("Matched Currentpage.cbk, line 4"));
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("cmdAddMissing"))->isEnabled());
    w->addMissing();
    QTRY_VERIFY(!w->isWorking());
    QCOMPARE(reg()->history().count(), steps + 1);
    QVERIFY(reg()->cellText(LineMap::cell(5, LineMap::Date)).isEmpty());

    // Accept keeps what was added as it is, and a single undo takes it away.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdAccept")), Qt::LeftButton);
    QTRY_VERIFY(!window());
    QCOMPARE(reg()->model().mark(3), cleared("2026121404"));
    reg()->history().undo(); // the proposal's mark
    reg()->history().undo(); // the added lines
    QVERIFY(reg()->cellText(LineMap::cell(3, LineMap::Date)).isEmpty());
    QCOMPARE(reg()->model().mark(3), None);
}

void ImportWindowTest::addWhenThePageIsAlmostFull()
{
    // Only line 30 is left empty.
    for (int line = 3; line <= LineMap::LineCount; ++line) {
        if (line == 30)
            continue;
        // Each line but 30 gets a date and a payment.
        reg()->setCellText(LineMap::cell(line, LineMap::Date), QStringLiteral("2026-06-01"));
        reg()->setCellText(LineMap::cell(line, LineMap::Payment), QStringLiteral("3.00"));
    }
    // Filling the page leaves unsaved changes; the timer is stopped so that it does not fire while
    // the import runs.
    reg()->savePromptTimer()->stop();
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    MessageBoxSpy boxes;
    w->addMissing();
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("1 transaction did not fit: the register page has no more empty "
                            "lines. It is still listed as not in the register."));
    QCOMPARE(states().at(3), QStringLiteral("Matched Currentpage.cbk, line 30"));
    QCOMPARE(states().at(4), QStringLiteral("Not in the register "));
    // Add stays enabled while a transaction is still left out.
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("cmdAddMissing"))->isEnabled());
}

void ImportWindowTest::acceptWritesAllPagesOrNone()
{
    const auto before = files();
    const LineMarks marks = screenMarks();
    const int steps = reg()->history().count();
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    // OldPage1 comes first and could be written; OldPage2 cannot.
    QVERIFY(QFile::setPermissions(docs(QStringLiteral("OldPage2.cbk")), QFile::ReadOwner));
    MessageBoxSpy boxes;
    // Accept fails on OldPage2, even though OldPage1 could be written.
    w->accept();
    QTRY_COMPARE(boxes.count(), 1);
    // Write access comes back before the checks, so a failing check cannot leave a read-only file
    // behind for cleanup and later tests.
    QFile::setPermissions(docs(QStringLiteral("OldPage2.cbk")), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("OldPage2.cbk")), qPrintable(boxes.last().text));
    QVERIFY(boxes.last().text.contains(QStringLiteral("No line was marked cleared")));

    // OldPage1 is unchanged too: no page is written unless every page can be, and the screen, the
    // undo history and the reconciliation are untouched.
    QCOMPARE(files(), before);
    QCOMPARE(screenMarks(), marks);
    QCOMPARE(reg()->history().count(), steps);
    QVERIFY(m_reconcile.isEmpty());
    // The window stays open for another try.
    QVERIFY(window() && window()->isVisible());
}

void ImportWindowTest::lineReconciledSinceAnEarlierImport()
{
    const QDate last(2026, 12, 20);
    // Check 1044's line is already reconciled as of 20 December, with the same id the statement
    // gives it.
    writePage(QStringLiteral("OldPage2.cbk"),
              {{1, "1044", "2026-12-08", "Grocer", "45.37", "", {LineMark::State::Reconciled, last, "2026120903"}}});
    // A record for 20 December with a zero balance, written into the documents folder.
    QVERIFY(Book::writeRecord(documentsFolder(), {{last, Cents()}}));
    const QByteArray page2 = files()[QStringLiteral("OldPage2.cbk")];
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    // The reconciled line is still listed as matched.
    QCOMPARE(states().at(2), QStringLiteral("Matched OldPage2.cbk, line 1"));
    w->accept();
    QTRY_VERIFY(!window());
    // Accept leaves the reconciled page byte for byte as it was instead of marking the line
    // cleared, while the other matched line is cleared as usual.
    QCOMPARE(files()[QStringLiteral("OldPage2.cbk")], page2);
    QCOMPARE(markIn(QStringLiteral("OldPage1.cbk"), 2), cleared("2026120301"));
}

void ImportWindowTest::registerChangedUnderTheList()
{
    const auto before = files();
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    // The proposed deposit is changed in the register meanwhile.
    reg()->setCellText(LineMap::cell(2, LineMap::Deposit), QStringLiteral("1300.00"));
    const LineMarks marks = screenMarks();
    MessageBoxSpy boxes;
    // Accept after the change, with the list as it was shown.
    w->accept();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("The register has changed")));
    // Nothing is written, and the screen keeps the marks it had after the change.
    QCOMPARE(files(), before);
    QCOMPARE(screenMarks(), marks);
    QVERIFY(window() && window()->isVisible());
    // The list is matched again, and at 1300.00 the typed line no longer stands against the
    // 1250.00 deposit.
    QCOMPARE(states().at(1), QStringLiteral("Not in the register "));
}

// A page of the book written by another window (or another thread): the
// list is matched again at once, and the user told when it changed.
void ImportWindowTest::anotherWriterOfTheBookIsShown()
{
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    // Before the write, the fee has no line.
    QCOMPARE(states().at(3), QStringLiteral("Not in the register "));
    MessageBoxSpy boxes;
    RegisterFile::Texts fee;
    fee[LineMap::OpeningBalance] = QStringLiteral("500.00");
    fee[LineMap::cell(1, LineMap::Date)] = QStringLiteral("2026-12-14");
    fee[LineMap::cell(1, LineMap::Description)] = QStringLiteral("Fee");
    fee[LineMap::cell(1, LineMap::Payment)] = QStringLiteral("0.10");
    // A fee of 0.10 on 14 December is saved in a new page of the folder, from outside the window.
    QVERIFY(RegisterFile::save(docs(QStringLiteral("OldPage3.cbk")), fee).result.ok);
    // The window notices the new file by itself, with no call from the test.
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("The register has changed")));
    // The fee row now proposes the new page's line, ticked.
    QCOMPARE(states().at(3), QStringLiteral("[x] Proposed OldPage3.cbk, line 1"));
}

void ImportWindowTest::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cmdCancel";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("the close box") << "close";
}

void ImportWindowTest::cancelChangesNothing()
{
    QFETCH(QString, how);
    const auto before = files();
    const LineMarks marks = screenMarks();
    const int steps = reg()->history().count();
    ImportWindow *w = import(fixture("checking-sgml.ofx"));
    QVERIFY(w);
    w->list()->setCurrentIndex(w->list()->model()->index(1, 0));
    QTest::keyClick(w->list(), Qt::Key_Space); // a choice made, then dropped
    if (how == u"cmdCancel") {
        QTest::mouseClick(w->findChild<QPushButton *>(how), Qt::LeftButton);
    } else if (how == u"Esc") {
        // Esc reaches the window only when it is active and the list has focus.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_Escape);
    } else {
        // close() stands in for the close box.
        w->close();
    }
    // Each way ends the same: no window, files, marks and history as before, and no reconciliation
    // asked for.
    QVERIFY(!window());
    QCOMPARE(files(), before);
    QCOMPARE(screenMarks(), marks);
    QCOMPARE(reg()->history().count(), steps);
    QVERIFY(m_reconcile.isEmpty());
}

void ImportWindowTest::badFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");
    QTest::newRow("damaged OFX") << fixture("damaged-sgml.ofx") << "damaged";
    QTest::newRow("damaged QIF") << fixture("damaged.qif") << "damaged";
    QTest::newRow("an amount libofx reads as 0.00") << fixture("lenient-dollar-amount.ofx") << "$120";
    QTest::newRow("CSV without dates") << fixture("no-dates.csv") << "no column holds dates";
    QTest::newRow("CAMT cut short") << fixture("damaged-camt.xml") << "it is damaged: Premature end of document";
    QTest::newRow("a register page") << docs(QStringLiteral("OldPage1.cbk")) << "not a bank statement";
    // The pipe is made in badFiles, not here. It and the missing file have no reason text, and an
    // empty why is contained in any message, so for them only the file name is checked.
    QTest::newRow("a named pipe") << docs(QStringLiteral("statement.ofx")) << "";
    QTest::newRow("no such file") << docs(QStringLiteral("gone.ofx")) << "";
}

void ImportWindowTest::badFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, why);
    // Only the named pipe row needs its file to exist before the import.
    if (QTest::currentDataTag() == QByteArray("a named pipe"))
        QVERIFY(HostileFiles::makePipe(file));
    const auto before = files();
    const LineMarks marks = screenMarks();
    const int steps = reg()->history().count();
    MessageBoxSpy boxes;
    // import gives null when no window is showing once the reading ends.
    QVERIFY(!import(file));
    // One message, naming the file and what is wrong, and no window.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Import Bank Statement"));
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    // The message names the file by its name alone, without its folder.
    QVERIFY2(boxes.last().text.contains(QFileInfo(file).fileName()), qPrintable(boxes.last().text));
    QVERIFY2(boxes.last().text.contains(why), qPrintable(boxes.last().text));
    QVERIFY(!window());
    QCOMPARE(files(), before);
    QCOMPARE(screenMarks(), marks);
    QCOMPARE(reg()->history().count(), steps);
}

void ImportWindowTest::badFileKeepsAnOpenWindow()
{
    // A window is open and showing its list before the second file is tried.
    QVERIFY(import(fixture("checking-sgml.ofx")));
    const QStringList shown = states();
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    dialogs.accept(fixture("damaged.qfx"));
    // A second reading, this time of a damaged file, while the first window is still open.
    reg()->findChild<QAction *>(QStringLiteral("mnuImportStatement"))->trigger();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(window() && window()->isVisible());
    // The open window keeps its rows as they were.
    QCOMPARE(states(), shown);
}

void ImportWindowTest::severalAccounts()
{
    // The book has the card's purchase: the card is the likeliest account.
    writePage(QStringLiteral("OldPage2.cbk"), {{1, "", "2026-01-21", "Grocer", "42.10", ""}});
    // Three accounts in one file.
    ImportWindow *w = import(fixture("three-accounts.ofx"));
    QVERIFY(w);
    auto *accounts = w->findChild<QComboBox *>(QStringLiteral("cboAccount"));
    QVERIFY(accounts->isVisible());
    QCOMPARE(accounts->count(), 3);
    QCOMPARE(accounts->currentIndex(), 2);
    // The card's purchase of 42.10 on 21 January is proposed against OldPage2's line.
    QCOMPARE(states(), QStringList({"[x] Proposed OldPage2.cbk, line 1", "Not in the register "}));

    // The user picks the checking account: its transactions, matched afresh.
    accounts->setFocus();
    // Home moves the account box to its first entry, the checking account.
    QTest::keyClick(accounts, Qt::Key_Home);
    QCOMPARE(accounts->currentIndex(), 0);
    // Checking's one transaction, check 88, has no line in the book.
    QCOMPARE(states(), QStringList({"Not in the register "}));
    QCOMPARE(cell(0, StatementRows::Check), QStringLiteral("88"));

    w->accept();
    QTRY_VERIFY(!window());
    // Accepted with checking chosen, the card's proposal leaves its line unmarked.
    QCOMPARE(markIn(QStringLiteral("OldPage2.cbk"), 1), None);
    QCOMPARE(m_reconcile.size(), 1);
    // The reconciliation asked for is the chosen account's, on its ledger date and balance.
    QCOMPARE(m_reconcile[0].date, QDate(2026, 1, 31));
    QCOMPARE(m_reconcile[0].ending->toString(), QStringLiteral("940.00"));
}

void ImportWindowTest::keyboard()
{
    writePage(QStringLiteral("OldPage2.cbk"), {{1, "", "2026-01-21", "Grocer", "42.10", ""}});
    ImportWindow *w = import(fixture("three-accounts.ofx"));
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // A file of several accounts asks first which one; Tab then goes
    // through every control, each named for assistive technology.
    const QStringList order{"cboAccount", "lstStatement", "cmdAddMissing", "cmdAccept", "cmdCancel"};
    for (const QString &name : order) {
        // Focus starts on the account box, and each Tab moves it one step along the order.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), name);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(focus);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // After the last button, Tab wraps back to the account box.
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());

    // Space in the list takes or rejects the selected proposals.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->list());
    // Ctrl+A selects both rows; Space then flips only the proposal, since the other row has no
    // tick.
    QTest::keyClick(w->list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->list()->selectionModel()->selectedRows().size(), 2);
    QTest::keyClick(w->list(), Qt::Key_Space);
    QCOMPARE(states().first(), QStringLiteral("[ ] Proposed OldPage2.cbk, line 1"));
    QTest::keyClick(w->list(), Qt::Key_Space);
    QCOMPARE(states().first(), QStringLiteral("[x] Proposed OldPage2.cbk, line 1"));
}

// A reading that takes more than a second shows its progress, whose
// "Cancel" stops the reader: no message, no window, nothing changed.
void ImportWindowTest::slowReadingShowsProgressAndCancels()
{
    QTemporaryDir helpers;
    QVERIFY(helpers.isValid());
    const QString pidFile = helpers.filePath(QStringLiteral("pid"));
    // A reader under the helper's name that starts, writes its process id and never answers.
    QVERIFY(ProcessSeams::writeStalledHelper(helpers.path(), QLatin1String(StatementChild::HelperName), pidFile));
    // Points the plugin search at that folder for this test's scope, so the window runs the
    // stalled reader.
    const ProcessSeams::ScopedEnvironment plugins("VANTREL_PLUGIN_PATH", QFile::encodeName(helpers.path()));
    const auto before = files();
    MessageBoxSpy boxes;
    importWithStalledReader(pidFile);
    // The progress dialog does not exist at first; it appears while the reading goes on.
    QVERIFY(!window()->readingProgress());
    QTRY_VERIFY(window()->readingProgress() && window()->readingProgress()->isVisible());
    QProgressDialog *progress = window()->readingProgress();
    QCOMPARE(progress->objectName(), QStringLiteral("dlgReading"));
    QCOMPARE(progress->labelText(), QStringLiteral("Reading \"checking-sgml.ofx\"..."));
    auto *cancel = progress->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // Cancel on the progress dialog, not on the import window.
    cancel->click();
    QTRY_VERIFY(!window());
    // The reader's process ends too, not only the window.
    QTRY_VERIFY(!ProcessSeams::stillRunning(pidFile));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(files(), before);
}

// The program's end does not wait for a reading: the reader is stopped.
void ImportWindowTest::endOfProgramStopsAReading()
{
    QTemporaryDir helpers;
    QVERIFY(helpers.isValid());
    const QString pidFile = helpers.filePath(QStringLiteral("pid"));
    QVERIFY(ProcessSeams::writeStalledHelper(helpers.path(), QLatin1String(StatementChild::HelperName), pidFile));
    const ProcessSeams::ScopedEnvironment plugins("VANTREL_PLUGIN_PATH", QFile::encodeName(helpers.path()));
    importWithStalledReader(pidFile);
    // endProgram returns true while the reading is still under way.
    QVERIFY(m_app->endProgram());
    QTRY_VERIFY(!window());
    // The stalled reader's process is stopped as well.
    QTRY_VERIFY(!ProcessSeams::stillRunning(pidFile));
}

VANTREL_TEST_MAIN(ImportWindowTest)
#include "tst_importwindow.moc"
