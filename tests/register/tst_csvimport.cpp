// A CSV statement imported through the register's File, "Import Bank
// Statement...": the "Read CSV Statement" window for a layout not seen
// before (its controls, a column's role changed and the rows read again,
// the rejected rows listed and saved), then the matching window; the next
// file of the layout straight to matching; Cancel changing nothing; the
// window used by keyboard alone; and a CAMT statement's closing balance
// handed to the reconciliation as the bank gives it.
#include "platform/logic/clock.h"
#include "platform/logic/pagestore.h"
#include "register/gui/csvpreview.h"
#include "register/gui/importwindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/registerfile.h"
#include "register/logic/statementcsv.h"
#include "shell/gui/app.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTreeView>

#include <map>

using namespace TestSupport;

// Each test drives the whole application on the register screen with a fresh documents folder and
// no saved CSV layouts, importing fixture statements through the File menu action.
class CsvImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test. It starts with empty documents, no profiles file, and today set to 5
    // January 2027, then opens a working page whose only line is check 1043, "Rent", a 120.00
    // payment on 2 December 2026. The first statement row is expected to match that line.
    void init();
    void cleanup();

    void previewThenStraightThrough();
    void columnRoleChangedReadsAgain();
    void rejectedRowsListedAndSaved();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void previewEveryTime();
    void damagedProfilesFile();
    void keyboard();
    void camtClosingBalance_data();
    void camtClosingBalance();

private:
    static QString docs(const QString &name) { return QDir(documentsFolder()).filePath(name); }
    static QString fixture(const char *name)
    {
        // QFINDTESTDATA looks the file up under statements/ next to the test, so the tests do not
        // depend on the folder they are run from.
        return QFINDTESTDATA(QStringLiteral("statements/") + QLatin1String(name));
    }
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    ImportWindow *window() const { return m_app->find<ImportWindow>(); }
    // Scans the top-level widgets and returns only a visible preview, so a preview that has been
    // closed but not yet destroyed already counts as gone.
    static CsvPreviewDialog *preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"frmImportCsv" && w->isVisible())
                return qobject_cast<CsvPreviewDialog *>(w);
        }
        return nullptr;
    }
    // File, "&Import Bank Statement..." with the file chosen; waits until
    // the preview or the matching window shows, or the reading failed.
    void startImport(const QString &path);
    // Looks a widget up by object name and gives null when there is none, which is how missing and
    // extra controls are checked.
    template <typename T> static T *child(QWidget *in, const char *name)
    {
        return in->findChild<T *>(QLatin1String(name));
    }
    // The display text of one cell, as the user sees it.
    static QString cell(const QAbstractItemModel *model, int row, int column)
    {
        return model->data(model->index(row, column)).toString();
    }
    // Maps each file's path in the documents folder and in the profiles folder (hidden files
    // included) to its bytes, so a before-and-after comparison shows any file written, changed or
    // removed.
    static std::map<QString, QByteArray> files();

    std::unique_ptr<App> m_app;
    // The date and ending balance carried by one reconcileWanted signal.
    struct Wanted {
        QDate date;
        std::optional<Cents> ending;
    };
    QList<Wanted> m_reconcile;
    // A QPointer goes null when its window is destroyed. The signal is therefore connected once
    // per new window, and a second import into the same window does not record each request twice.
    QPointer<ImportWindow> m_watched;
};

void CsvImportTest::init()
{
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    QFile::remove(CsvProfiles::defaultPath());
    Clock::setToday(QDate(2027, 1, 5));
    RegisterFile::Texts texts;
    texts[LineMap::OpeningBalance] = QStringLiteral("500.00");
    texts[LineMap::cell(1, LineMap::Check)] = QStringLiteral("1043");
    texts[LineMap::cell(1, LineMap::Date)] = QStringLiteral("2026-12-02");
    texts[LineMap::cell(1, LineMap::Description)] = QStringLiteral("Rent");
    texts[LineMap::cell(1, LineMap::Payment)] = QStringLiteral("120.00");
    // The page is saved with no marks, so its one line is uncleared.
    QVERIFY(PageFile::save(docs(QStringLiteral("Currentpage.cbk")), RegisterFile::toStore(texts, {})));
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    QVERIFY(reg());
    reg()->openWorkingPage();
    m_reconcile.clear();
}

void CsvImportTest::cleanup()
{
    // A preview left open by a failed test is a top-level widget that the next test's preview()
    // would find, so it is rejected before the application goes.
    if (CsvPreviewDialog *p = preview())
        p->reject();
    m_app.reset();
    Clock::setToday(QDate());
}

void CsvImportTest::startImport(const QString &path)
{
    // The stub answers the next file dialog with the given path and lasts only for this call.
    FileDialogStub dialogs;
    dialogs.accept(path);
    reg()->findChild<QAction *>(QStringLiteral("mnuImportStatement"))->trigger();
    if (ImportWindow *w = window(); w && w != m_watched) {
        m_watched = w;
        connect(w, &ImportWindow::reconcileWanted, this, [this](const QDate &date, std::optional<Cents> ending) {
            m_reconcile.append({date, ending});
        });
    }
    // Waits for whichever outcome comes: the preview shows, no import window is left, or the
    // window has finished its work.
    QTRY_VERIFY(preview() || !window() || !window()->isWorking());
}

std::map<QString, QByteArray> CsvImportTest::files()
{
    std::map<QString, QByteArray> out;
    // Includes the profiles file's folder as well as the documents, since a cancelled import must
    // not write a layout either.
    for (const QString &folder : {documentsFolder(), QFileInfo(CsvProfiles::defaultPath()).absolutePath()}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            QFile f(dir.filePath(name));
            // An unreadable file still gets an entry, so it still takes part in the comparison.
            out[dir.filePath(name)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
        }
    }
    return out;
}

void CsvImportTest::previewThenStraightThrough()
{
    // The settings file's bytes before the import, or "(none)" if it is absent; compared again
    // after the layout is saved.
    const QByteArray settings = [] {
        QFile f(QFileInfo(CsvProfiles::defaultPath()).absolutePath() + QStringLiteral("/Vantrel.conf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }();
    FileDialogStub dialogs;
    dialogs.accept(fixture("us-signed-noheader.csv"));
    reg()->findChild<QAction *>(QStringLiteral("mnuImportStatement"))->trigger();
    // The file dialog offers CSV, text and XML files beside OFX and QIF.
    QCOMPARE(dialogs.last().filters.first().pattern, QStringLiteral("*.ofx;*.qfx;*.qif;*.csv;*.txt;*.xml"));
    QTRY_VERIFY(preview());
    CsvPreviewDialog *p = preview();
    QCOMPARE(p->windowTitle(), QStringLiteral("Read CSV Statement"));
    QVERIFY(p->isModal());
    // Nothing is matched or shown before the user has looked.
    QVERIFY(!window() || !window()->isVisible());
    // The fixture has five columns, so there is one role box per column and no sixth.
    for (const char *name :
         {"tblPreview", "cboColumn1", "cboColumn2", "cboColumn3", "cboColumn4", "cboColumn5", "cboDateOrder",
          "cboDecimal", "lstRejected", "cmdSaveRejected", "chkPreviewAlways", "cmdContinue", "cmdCancel"})
        QVERIFY2(child<QWidget>(p, name), name);
    QVERIFY(!child<QComboBox>(p, "cboColumn6"));
    QStringList roles;
    for (int c = 1; c <= 5; ++c)
        roles << child<QComboBox>(p, qPrintable(QStringLiteral("cboColumn%1").arg(c)))->currentText();
    // Roles guessed for a file without a header row.
    QCOMPARE(roles, (QStringList{"Date", "Amount", "Not used", "Check number", "Description"}));
    QCOMPARE(child<QComboBox>(p, "cboDateOrder")->currentText(), QStringLiteral("Month/Day/Year"));
    QCOMPARE(child<QComboBox>(p, "cboDecimal")->currentText(), QStringLiteral("Period (1,234.56)"));
    QCOMPARE(p->preview()->model()->rowCount(), 5);
    // The amount is shown signed as read. The −120.00 with check 1043 is the row that matches the
    // working page's rent line.
    QCOMPARE(cell(p->preview()->model(), 0, CsvPreviewRows::Amount), QStringLiteral("-120.00"));
    QCOMPARE(cell(p->preview()->model(), 0, CsvPreviewRows::Check), QStringLiteral("1043"));
    QCOMPARE(child<QListWidget>(p, "lstRejected")->count(), 0);
    // Saving rejected rows is offered only when there are some.
    QVERIFY(!child<QPushButton>(p, "cmdSaveRejected")->isEnabled());
    QVERIFY(child<QLabel>(p, "lblFound")
                ->text()
                .startsWith(QStringLiteral("us-signed-noheader.csv: UTF-8, columns separated by commas, without a "
                                           "header row. 5 rows read, 0 cannot be read.")));

    QTest::mouseClick(child<QPushButton>(p, "cmdContinue"), Qt::LeftButton);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    // Continue closes the preview before matching starts.
    QVERIFY(!preview());
    const QAbstractItemModel *list = window()->list()->model();
    QCOMPARE(list->rowCount(), 5);
    QCOMPARE(cell(list, 0, StatementRows::State), QStringLiteral("Matched"));
    QCOMPARE(cell(list, 0, StatementRows::RegisterLine), QStringLiteral("Currentpage.cbk, line 1"));
    // Remembered in a file of its own; the settings file is not touched.
    QVERIFY(QFileInfo::exists(CsvProfiles::defaultPath()));
    QCOMPARE(CsvProfiles::defaultPath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QStringLiteral("/Vantrel/csv-profiles.json"));
    QFile conf(QFileInfo(CsvProfiles::defaultPath()).absolutePath() + QStringLiteral("/Vantrel.conf"));
    QCOMPARE(conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray("(none)"), settings);
    // Cancelling destroys the import window.
    window()->cancel();
    QVERIFY(!window());

    // The next file of the layout goes straight to matching.
    startImport(fixture("us-signed-noheader.csv"));
    QVERIFY(!preview());
    QVERIFY(window() && window()->isVisible());
    QCOMPARE(window()->list()->model()->rowCount(), 5);
}

void CsvImportTest::columnRoleChangedReadsAgain()
{
    startImport(fixture("us-signed-noheader.csv"));
    CsvPreviewDialog *p = preview();
    QVERIFY(p);
    auto *amount = child<QComboBox>(p, "cboColumn2");
    // With the reversed role, a paid-out amount reads as positive: −120.00 becomes 120.00.
    const int reversed = amount->findText(QStringLiteral("Amount, paid out as +"));
    QVERIFY(reversed >= 0);
    amount->setCurrentIndex(reversed);
    // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so the
    // signal is emitted by hand to make the dialog read the rows again.
    Q_EMIT amount->activated(reversed);
    QCOMPARE(cell(p->preview()->model(), 0, CsvPreviewRows::Amount), QStringLiteral("120.00"));
    // The check numbers taken for nothing: the column goes empty.
    auto *check = child<QComboBox>(p, "cboColumn4");
    const int unused = check->findText(QStringLiteral("Not used"));
    check->setCurrentIndex(unused);
    Q_EMIT check->activated(unused);
    QCOMPARE(cell(p->preview()->model(), 0, CsvPreviewRows::Check), QString());
    // Taking a second column for the date leaves the first unused.
    auto *third = child<QComboBox>(p, "cboColumn3");
    const int date = third->findText(QStringLiteral("Date"));
    third->setCurrentIndex(date);
    Q_EMIT third->activated(date);
    // Only one column can be the date; giving the role to column 3 takes it from column 1.
    QCOMPARE(child<QComboBox>(p, "cboColumn1")->currentText(), QStringLiteral("Not used"));
    // With column 3 as the date, none of the five rows reads, and each is listed as rejected.
    QCOMPARE(p->preview()->model()->rowCount(), 0);
    QCOMPARE(child<QListWidget>(p, "lstRejected")->count(), 5);
    QVERIFY(child<QListWidget>(p, "lstRejected")->item(0)->text().startsWith(QStringLiteral("Line 1: the date \"*\"")));
    // No row reads: Continue waits, and the window says why.
    QVERIFY(!child<QPushButton>(p, "cmdContinue")->isEnabled());
    QVERIFY(child<QLabel>(p, "lblMissing")->isVisible());
    auto *first = child<QComboBox>(p, "cboColumn1");
    // Column 1 is the date again, so the rows read and Continue is enabled.
    first->setCurrentIndex(first->findText(QStringLiteral("Date")));
    Q_EMIT first->activated(first->currentIndex());
    QVERIFY(child<QPushButton>(p, "cmdContinue")->isEnabled());

    // The day first: three of the rows no longer read.
    auto *order = child<QComboBox>(p, "cboDateOrder");
    order->setCurrentIndex(order->findText(QStringLiteral("Day/Month/Year")));
    Q_EMIT order->activated(order->currentIndex());
    // The five rows split into 3 read and 2 rejected under the new date order.
    QCOMPARE(p->preview()->model()->rowCount(), 3);
    QCOMPARE(child<QListWidget>(p, "lstRejected")->count(), 2);

    // Continue: the choices are what the layout keeps.
    QTest::mouseClick(child<QPushButton>(p, "cmdContinue"), Qt::LeftButton);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    QCOMPARE(window()->list()->model()->rowCount(), 3);
    QCOMPARE(cell(window()->list()->model(), 0, StatementRows::Amount), QStringLiteral("120.00"));
    // Exactly one layout is saved, holding every change made in the dialog: the reversed amount,
    // the check column unused, and day-first dates.
    CsvProfiles profiles;
    QVERIFY(profiles.load().ok);
    QCOMPARE(profiles.profiles().size(), 1);
    QCOMPARE(
        profiles.profiles().first().roles,
        (QList<CsvReading::Role>{CsvReading::Role::Date, CsvReading::Role::AmountReversed, CsvReading::Role::Ignore,
                                 CsvReading::Role::Ignore, CsvReading::Role::Description}));
    QCOMPARE(profiles.profiles().first().dateOrder, CsvReading::DateOrder::DayMonthYear);
}

void CsvImportTest::rejectedRowsListedAndSaved()
{
    // One row of this file has the impossible date 31/02/2026, so it is rejected and the other
    // five read.
    startImport(fixture("debit-credit-balance.csv"));
    CsvPreviewDialog *p = preview();
    QVERIFY(p);
    auto *rejected = child<QListWidget>(p, "lstRejected");
    QCOMPARE(rejected->count(), 1);
    QCOMPARE(rejected->item(0)->text(),
             QStringLiteral("Line 4: the date \"31/02/2026\" is not a date (Day/Month/Year)."));
    QCOMPARE(p->preview()->model()->rowCount(), 5);
    QCOMPARE(cell(p->preview()->model(), 0, CsvPreviewRows::Balance), QStringLiteral("2586.54"));

    const QString saved = docs(QStringLiteral("rejected.txt"));
    {
        FileDialogStub dialogs;
        dialogs.accept(saved);
        QTest::mouseClick(child<QPushButton>(p, "cmdSaveRejected"), Qt::LeftButton);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().title, QStringLiteral("Save Rejected Rows"));
        QVERIFY(dialogs.last().save);
    }
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Each rejected row is saved as its message line followed by the row's raw text.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("Line 4: the date \"31/02/2026\" is not a date (Day/Month/Year).\n"
                            "31/02/2026,BROKEN ROW,5.00,,\"2,585.63\"\n"));

    // Rows that cannot be read bring the window back, however well the
    // layout is known.
    QTest::mouseClick(child<QPushButton>(p, "cmdContinue"), Qt::LeftButton);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    // The balance after the newest row is the statement's ending balance.
    QVERIFY(child<QLabel>(window(), "lblStatement")->text().contains(QStringLiteral("Ledger balance 2586.54")));
    window()->cancel();
    startImport(fixture("debit-credit-balance.csv"));
    QVERIFY(preview());
}

void CsvImportTest::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void CsvImportTest::cancelChangesNothing()
{
    QFETCH(bool, escape);
    // The files and the undo history are snapshotted before the import, so the test can show that
    // cancelling changed neither.
    const auto before = files();
    const int steps = reg()->history().count();
    startImport(fixture("windows1252-preamble.csv"));
    CsvPreviewDialog *p = preview();
    QVERIFY(p);
    if (escape) {
        // The Escape key reaches the dialog only through the focus widget of an active window.
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(child<QPushButton>(p, "cmdCancel"), Qt::LeftButton);
    }
    QTRY_VERIFY(!preview());
    QVERIFY(!window());
    // No layout is saved and no page is written, so both folders hold the same bytes as before.
    QCOMPARE(files(), before);
    QCOMPARE(reg()->history().count(), steps);
    QVERIFY(m_reconcile.isEmpty());
}

void CsvImportTest::previewEveryTime()
{
    startImport(fixture("tab-separated.txt"));
    CsvPreviewDialog *p = preview();
    QVERIFY(p);
    // The box starts unchecked for a new layout. Checking it before Continue saves it with the
    // layout, so the next import of this file shows the preview again.
    auto *always = child<QCheckBox>(p, "chkPreviewAlways");
    QVERIFY(!always->isChecked());
    always->setChecked(true);
    QTest::mouseClick(child<QPushButton>(p, "cmdContinue"), Qt::LeftButton);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    window()->cancel();

    startImport(fixture("tab-separated.txt"));
    p = preview();
    QVERIFY(p);
    QVERIFY(child<QCheckBox>(p, "chkPreviewAlways")->isChecked());
    // Unchecking it is saved too, so the third import goes straight to matching.
    child<QCheckBox>(p, "chkPreviewAlways")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(p, "cmdContinue"), Qt::LeftButton);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    window()->cancel();

    startImport(fixture("tab-separated.txt"));
    QVERIFY(!preview());
    QVERIFY(window() && window()->isVisible());
}

void CsvImportTest::damagedProfilesFile()
{
    const QString file = CsvProfiles::defaultPath();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A profiles file cut off mid-JSON, so it cannot be parsed.
        f.write("{\"version\":1,\"profiles\":[");
    }
    startImport(fixture("ambiguous-dates.csv"));
    CsvPreviewDialog *p = preview();
    QVERIFY(p);
    // The spy records each message box shown while it exists, so the warning can be checked.
    MessageBoxSpy boxes;
    QTest::mouseClick(child<QPushButton>(p, "cmdContinue"), Qt::LeftButton);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    // The statement is imported all the same; the file is named, and kept.
    QCOMPARE(window()->list()->model()->rowCount(), 4);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Warning);
    QVERIFY2(boxes.last().text.startsWith(u'"' + file + QStringLiteral("\" could not be read: it is damaged:")),
             qPrintable(boxes.last().text));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The damaged file is left as it was, not overwritten with the new layout.
    QCOMPARE(f.readAll(), QByteArray("{\"version\":1,\"profiles\":["));
}

void CsvImportTest::keyboard()
{
    startImport(fixture("decimal-comma-indicator.csv"));
    CsvPreviewDialog *p = preview();
    QVERIFY(p);
    p->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p));

    // Tab goes through every control, each named for assistive technology.
    QStringList order;
    // This fixture has nine columns, so Tab visits nine role boxes and then seven other controls,
    // sixteen stops in all.
    for (int c = 1; c <= 9; ++c)
        order << QStringLiteral("cboColumn%1").arg(c);
    order << QStringList{"cboDateOrder",     "cboDecimal",  "tblPreview", "lstRejected",
                         "chkPreviewAlways", "cmdContinue", "cmdCancel"};
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
    for (const QString &name : std::as_const(order)) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), name);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(focus);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Tab wraps from Cancel back to the first role box.
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());

    // The third column, the account, taken for the reference: arrow keys
    // in the box, and the rows are read again at once.
    auto *third = child<QComboBox>(p, "cboColumn3");
    third->setFocus();
    QCOMPARE(third->currentText(), QStringLiteral("Not used"));
    // End picks the last role, and Up the one before it.
    QTest::keyClick(third, Qt::Key_End);
    QCOMPARE(third->currentText(), QStringLiteral("Balance"));
    QTest::keyClick(third, Qt::Key_Up);
    QCOMPARE(third->currentText(), QStringLiteral("Reference"));
    // The label's key reaches the date order.
    QTest::keyClick(p, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cboDateOrder"));

    // Enter continues.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(window() && window()->isVisible() && !window()->isWorking());
    QVERIFY(cell(window()->list()->model(), 0, StatementRows::Payee).startsWith(QStringLiteral("Gemeente Utrecht")));
    CsvProfiles profiles;
    QVERIFY(profiles.load().ok);
    // The Reference role chosen with the arrow keys is saved in the layout, at index 2 for the
    // third column.
    QCOMPARE(profiles.profiles().first().roles.at(2), CsvReading::Role::Reference);
}

void CsvImportTest::camtClosingBalance_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("ending");
    // The entries do not add up to the bank's balance: the reconciliation
    // shows the difference, as the bank gives it.
    QTest::newRow("version 2") << "camt053-v02.xml" << 1 << QDate(2026, 12, 31) << "1432.18";
    QTest::newRow("version 8, two accounts") << "camt053-v08.xml" << 2 << QDate(2026, 1, 31) << "-75.50";
}

void CsvImportTest::camtClosingBalance()
{
    QFETCH(QString, file);
    QFETCH(int, accounts);
    QFETCH(QDate, date);
    QFETCH(QString, ending);
    // qPrintable gives fixture a char pointer that stays valid until the end of this statement, by
    // which time fixture has built its own path.
    startImport(fixture(qPrintable(file)));
    QVERIFY(!preview());
    QVERIFY(window() && window()->isVisible());
    auto *account = child<QComboBox>(window(), "cboAccount");
    QCOMPARE(account->count(), accounts);
    // The account box is shown only when the statement holds more than one account; with two, the
    // first is chosen before accepting.
    QCOMPARE(account->isVisible(), accounts > 1);
    if (accounts > 1)
        window()->chooseAccount(0);
    // Accepting asks for one reconciliation and closes the window.
    window()->accept();
    QTRY_VERIFY(!window());
    QCOMPARE(m_reconcile.size(), 1);
    QCOMPARE(m_reconcile[0].date, date);
    QVERIFY(m_reconcile[0].ending);
    // The ending balance is compared as text, so both its sign and its two decimals are checked.
    QCOMPARE(m_reconcile[0].ending->toString(), ending);
}

VANTREL_TEST_MAIN(CsvImportTest)
#include "tst_csvimport.moc"
