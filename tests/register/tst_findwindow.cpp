// "Find in Book" through the register: Edit, "&Find..." (Ctrl+F), the
// results as the user types, the count, the tick for lines not cleared,
// Enter and a double-click to the line in the register, F3 to the next
// result, Ctrl+C for the clipboard, amounts in the user's locale. Runs
// offscreen and on X (xcb), where the shortcuts and the clipboard are the
// window system's.
#include "platform/gui/controls.h"
#include "platform/logic/clock.h"
#include "register/gui/findwindow.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

using namespace TestSupport;
using LineMap::cell;

// Every slot starts from start(), with three saved pages, the register shown on an active frame,
// and today fixed.
class FindWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Uses US English by default. theUsersLocale calls start() again with German.
    void init();
    void cleanup();

    void ctrlFOpensTheWindow();
    void resultsFollowTheTyping();
    void enterShowsTheLine_data();
    void enterShowsTheLine();
    void f3GoesToTheNextResult();
    void ctrlCCopiesTheResults();
    void theUsersLocale();
    void reopenedAtTheSameLine();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    FindWindow *window() const { return m_app->find<FindWindow>(); }
    template <class T> T *control(const char *name) const
    {
        return window()->findChild<T *>(QString::fromLatin1(name));
    }
    // Controls are found by object name inside the Find window. These names must match the
    // window's own.
    QTreeView *list() const { return control<QTreeView>("lstResults"); }
    QLineEdit *box() const { return control<QLineEdit>("txtFind"); }
    QString count() const { return control<QLabel>("lblCount")->text(); }
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    // Reads the display text of column c in every row, in the order the list shows them.
    QStringList column(int c) const
    {
        QStringList out;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            out << list()->model()->index(row, c).data().toString();
        return out;
    }
    QStringList found() const { return column(FindResults::Description); }
    void start(const QLocale &locale);
    void openWindow();
    // selectAll() followed by typing replaces the whole query, so the results follow each
    // keystroke of the new text.
    void find(const QString &text)
    {
        box()->selectAll();
        QTest::keyClicks(box(), text);
    }
    // Starts from each header cell's default text, then sets the opening balance. Each entry in
    // lines gives check, date, description, payment and deposit, in that order, for lines numbered
    // from 1. Each entry needs all five items.
    static RegisterFile::Texts page(const QString &opening, const QList<QStringList> &lines)
    {
        RegisterFile::Texts texts;
        for (const LineMap::HeaderCell &h : LineMap::headerCells())
            texts[h.cell] = QString::fromUtf16(h.defaultText);
        texts[LineMap::OpeningBalance] = opening;
        int line = 1;
        for (const QStringList &l : lines) {
            texts[cell(line, LineMap::Check)] = l[0];
            texts[cell(line, LineMap::Date)] = l[1];
            texts[cell(line, LineMap::Description)] = l[2];
            texts[cell(line, LineMap::Payment)] = l[3];
            texts[cell(line, LineMap::Deposit)] = l[4];
            ++line;
        }
        return texts;
    }
    std::unique_ptr<App> m_app;
    // Watches the results model for consistency over the whole test and reports problems as QtTest
    // failures. It is created at the first openWindow().
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void FindWindowTest::init()
{
    start(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The tester is released before the App because it watches a model that belongs to the App's
// window. The default locale is set before the App is built, so the App reads and shows amounts in
// that locale.
void FindWindowTest::start(const QLocale &locale)
{
    m_tester.reset();
    m_app.reset();
    QLocale::setDefault(locale);
    Clock::setToday(QDate(2026, 12, 13));
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    // Three pages: one payee spelled two ways, a line with a description
    // only, a payment written with a decimal comma; ISO dates read in every
    // locale.
    LineMarks cleared;
    cleared[1].state = LineMark::State::Cleared;
    cleared[2].state = LineMark::State::Cleared;
    QVERIFY(RegisterFile::save(docs(QStringLiteral("OldPage1.cbk")),
                               page(QStringLiteral("1000"),
                                    {{"1043", "2026-11-02", "Café Central", "45.10", ""},
                                     {"", "2026-11-03", "Salary", "", "1432.18"}}),
                               cleared)
                .result.ok);
    // OldPage2 opens at 2387.08, which is 1000 − 45.10 + 1432.18 from OldPage1. It is saved with
    // no marks.
    QVERIFY(RegisterFile::save(
                docs(QStringLiteral("OldPage2.cbk")),
                page(QStringLiteral("2387.08"),
                     {{"1044", "2026-11-20", "cafe central", "12,50", ""}, {"", "", "Note: car service", "", ""}}))
                .result.ok);
    QVERIFY(RegisterFile::save(
                docs(QStringLiteral("Currentpage.cbk")),
                page(QStringLiteral("2374.58"),
                     {{"1045", "2026-12-01", "Rent", "800", ""}, {"1046", "2026-12-02", "Café Roma", "4.50", ""}}))
                .result.ok);
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    m_app->frame()->activateWindow();
    // Shortcuts and the clipboard go through the active window, so the test waits until the frame
    // really is active.
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
    reg()->openWorkingPage();
    reg()->savePromptTimer()->stop();
}

// The tester goes before the App, as in start(), and the real clock is restored.
void FindWindowTest::cleanup()
{
    m_tester.reset();
    m_app.reset();
    Clock::setToday({});
}

// Opens the window from the menu item and waits until it is active and has read the book. The
// tester is made only once, because start() clears it whenever a new App is built.
void FindWindowTest::openWindow()
{
    reg()->findChild<QAction *>(QStringLiteral("mnuFind"))->trigger();
    QVERIFY(window());
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QTRY_VERIFY(!window()->isReading());
    if (!m_tester)
        m_tester = std::make_unique<QAbstractItemModelTester>(list()->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void FindWindowTest::ctrlFOpensTheWindow()
{
    QAction *item = reg()->findChild<QAction *>(QStringLiteral("mnuFind"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("&Find..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // The focus is put in a register cell, so the shortcut must take effect from inside a cell
    // without typing an "F" into it.
    reg()->cell(cell(3, LineMap::Description))->setFocus();
    QTest::keyClick(reg()->cell(cell(3, LineMap::Description)), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(window());
    QCOMPARE(window()->objectName(), QStringLiteral("frmFind"));
    QCOMPARE(window()->windowTitle(), QStringLiteral("Find in Book"));
    QVERIFY(window()->isWindow());
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QTRY_VERIFY(!window()->isReading());
    QVERIFY(box());
    QCOMPARE(QApplication::focusWidget(), box());
    QCOMPARE(control<QCheckBox>("chkUncleared")->text(), QStringLiteral("Only lines not cleared"));
    // Nothing typed yet: the whole book, in book order.
    QCOMPARE(found(),
             (QStringList{QStringLiteral("Café Central"), "Salary", "cafe central", "Note: car service", "Rent",
                          QStringLiteral("Café Roma")}));
    QCOMPARE(count(), QStringLiteral("6 lines"));
    QCOMPARE(list()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Page"));
    // Nothing was typed into the cell.
    QCOMPARE(reg()->cellText(cell(3, LineMap::Description)), QString());
}

void FindWindowTest::resultsFollowTheTyping()
{
    openWindow();
    // "caf" matches "Café" and "cafe" alike, so case and accents are not told apart.
    QTest::keyClicks(box(), QStringLiteral("caf"));
    QCOMPARE(found(), (QStringList{QStringLiteral("Café Central"), "cafe central", QStringLiteral("Café Roma")}));
    QCOMPARE(count(), QStringLiteral("3 lines"));
    QTest::keyClicks(box(), QStringLiteral("e ro"));
    QCOMPARE(found(), QStringList{QStringLiteral("Café Roma")});
    QCOMPARE(count(), QStringLiteral("1 line"));
    // Amounts over 40: 45.10, 1432.18 and 800. The 4.50 and the note line, which has no amount,
    // are left out.
    find(QStringLiteral(">40"));
    QCOMPARE(found(), (QStringList{QStringLiteral("Café Central"), "Salary", "Rent"}));
    // Dates in November 2026. The note line has no date, so it is not found.
    find(QStringLiteral("November 2026"));
    QCOMPARE(found(), (QStringList{QStringLiteral("Café Central"), "Salary", "cafe central"}));
    // Only what the bank has not cleared: the first page's are.
    QTest::mouseClick(control<QCheckBox>("chkUncleared"), Qt::LeftButton);
    QCOMPARE(found(), QStringList{"cafe central"});
    find(QStringLiteral("zzz"));
    QCOMPARE(count(), QStringLiteral("0 lines"));
    // Esc closes the window, as "Close" does.
    QTest::keyClick(box(), Qt::Key_Escape);
    QVERIFY(!window());
}

// Runs enterShowsTheLine twice, once by keyboard and once by mouse.
void FindWindowTest::enterShowsTheLine_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Enter") << false;
    QTest::newRow("double-click") << true;
}

void FindWindowTest::enterShowsTheLine()
{
    QFETCH(bool, doubleClick);
    openWindow();
    QTest::keyClicks(box(), QStringLiteral("cafe central"));
    QCOMPARE(found(), (QStringList{QStringLiteral("Café Central"), "cafe central"}));
    if (doubleClick) {
        // Row 1 is the second result, OldPage2's "cafe central".
        const QRect row = list()->visualRect(list()->model()->index(1, FindResults::Description));
        // The first click of the two, then the second one that makes it
        // a double-click.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    } else {
        // The second Down moves to row 1, the same line the double-click takes.
        QTest::keyClick(box(), Qt::Key_Down); // the first result
        QTest::keyClick(box(), Qt::Key_Down);
        QTest::keyClick(box(), Qt::Key_Return);
    }
    // The page of that line, with the focus in it.
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("OldPage2.cbk")));
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("cafe central"));
    QCOMPARE(reg()->focusWidget(), reg()->cell(cell(1, LineMap::Check)));
    QTRY_VERIFY(m_app->frame()->isActiveWindow());
}

void FindWindowTest::f3GoesToTheNextResult()
{
    openWindow();
    QTest::keyClicks(box(), QStringLiteral("caf"));
    auto current = [this] { return list()->currentIndex().row(); };
    auto selected = [this] { return list()->selectionModel()->selectedRows().size(); };
    // After typing, row 0 is current but nothing is selected yet.
    QCOMPARE(current(), 0);
    QCOMPARE(selected(), 0);
    // From the box: the first F3 shows the line Enter would take, the next
    // ones go on, round to the first.
    QTest::keyClick(box(), Qt::Key_F3);
    QCOMPARE(current(), 0);
    QCOMPARE(selected(), 1);
    QTest::keyClick(box(), Qt::Key_F3);
    QCOMPARE(current(), 1);
    QTest::keyClick(box(), Qt::Key_F3);
    QTest::keyClick(box(), Qt::Key_F3);
    QCOMPARE(current(), 0);
    // Shift+F3 steps back from row 0 round to the last row, row 2.
    QTest::keyClick(box(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(current(), 2);
    // From the list too; the box keeps what was typed.
    list()->setFocus();
    // F3 from row 2 wraps round to row 0. Return there opens OldPage1.
    QTest::keyClick(list(), Qt::Key_F3);
    QCOMPARE(current(), 0);
    QCOMPARE(box()->text(), QStringLiteral("caf"));
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("OldPage1.cbk")));
}

void FindWindowTest::ctrlCCopiesTheResults()
{
    openWindow();
    QTest::keyClicks(box(), QStringLiteral("central"));
    // Tab-separated, with a header row. Dates use the locale's short form, amounts are formatted,
    // and Mark shows "c" for a cleared line. OldPage1's balance is 1000 − 45.10 = 954.90.
    const QString header = QStringLiteral("Page\tLine\tDate\tChk No.\tDescription\tPayment\tDeposit\tBalance\tMark\n");
    const QString first = QStringLiteral("OldPage1.cbk\t1\t11/2/26\t1043\tCafé Central\t45.10\t\t954.90\tc\n");
    const QString second = QStringLiteral("OldPage2.cbk\t1\t11/20/26\t1044\tcafe central\t12.00\t\t2,375.08\t\n");
    // Nothing selected: all of them; Ctrl+C in the box with no text
    // selected copies the results.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(box(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), header + first + second);
    // The selected rows only.
    list()->setFocus();
    // Only row 1 is selected, so only the second line is copied.
    list()->selectionModel()->select(list()->model()->index(1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), header + second);
    // Text selected in the box is the box's to copy.
    box()->setFocus();
    // Characters 0 to 4 of "central" are "cent", and the box copies those itself.
    box()->setSelection(0, 4);
    QTest::keyClick(box(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cent"));
}

void FindWindowTest::theUsersLocale()
{
    // Builds a new App with German as the default locale.
    start(QLocale(QLocale::German, QLocale::Germany));
    openWindow();
    // German thousands and decimal separators are accepted in the query.
    QTest::keyClicks(box(), QStringLiteral("1.432,18"));
    QCOMPARE(found(), QStringList{"Salary"});
    QCOMPARE(column(FindResults::Date), QStringList{"03.11.26"});
    QCOMPARE(column(FindResults::Deposit), QStringList{"1.432,18"});
    // The balance after the deposit, 1000 − 45,10 + 1432,18 = 2387,08, in German form.
    QCOMPARE(column(FindResults::Balance), QStringList{"2.387,08"});
    find(QStringLiteral("12,50"));
    QCOMPARE(found(), QStringList{"cafe central"});
    // Month names are read in the user's language.
    find(QStringLiteral("Dezember 2026"));
    QCOMPARE(found(), (QStringList{"Rent", QStringLiteral("Café Roma")}));
    QCOMPARE(count(), QStringLiteral("2 lines"));
}

void FindWindowTest::reopenedAtTheSameLine()
{
    openWindow();
    QTest::keyClicks(box(), QStringLiteral("caf"));
    QTest::keyClick(box(), Qt::Key_F3);
    // The second F3 stops on row 1, OldPage2's "cafe central", and Return opens that page.
    QTest::keyClick(box(), Qt::Key_F3);
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("OldPage2.cbk")));
    QTRY_VERIFY(m_app->frame()->isActiveWindow());
    // Back with Ctrl+F: the book read anew, the same query, the same line.
    QTest::keyClick(reg()->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(!window()->isReading());
    QCOMPARE(box()->text(), QStringLiteral("caf"));
    // The window reopens on row 1, and the next F3 carries on from there to row 2.
    QCOMPARE(list()->currentIndex().row(), 1);
    QTest::keyClick(box(), Qt::Key_F3);
    QCOMPARE(list()->currentIndex().row(), 2);
}

VANTREL_TEST_MAIN(FindWindowTest)
#include "tst_findwindow.moc"
