// The descriptions suggested under a description cell while the user types:
// the list follows the typing, never takes a key meant for the cell, and a
// suggestion taken fills the line as one undo step. Runs offscreen and on X
// (xcb), where focus and keys go through the window system.
#include "platform/gui/controls.h"
#include "platform/logic/clock.h"
#include "register/gui/registerpage.h"
#include "register/logic/bookreader.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "shell/logic/preferences.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

using namespace TestSupport;
using LineMap::cell;

class RegisterSuggestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void theListFollowsTheTyping();
    void typingOnWithoutLooking_data();
    void typingOnWithoutLooking();
    void escClosesTheListFirst();
    void takingOne_data();
    void takingOne();
    void aClickTakesOne();
    void anAmountTypedStays();
    void theMenuItemTurnsItOffAndIsRemembered();

private:
    // Valid only while m_app is set, that is, after start() and before cleanup() or a reset.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    // qobject_cast gives null when the cell's widget is not a QLineEdit.
    QLineEdit *box(int line, LineMap::Column column) const
    {
        return qobject_cast<QLineEdit *>(reg()->cell(cell(line, column)));
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Found by object name; start() checks that it exists and is hidden before any test types.
    QTreeView *list() const { return reg()->findChild<QTreeView *>(QStringLiteral("lstSuggestions")); }
    // Column 0 of each row, top to bottom, which is the description in the order the list shows
    // it.
    QStringList listed() const
    {
        QStringList out;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            out << list()->model()->index(row, 0).data().toString();
        return out;
    }
    // Looked up by object name, so a name with no matching action gives null.
    QAction *action(const char *name) const { return reg()->findChild<QAction *>(QString::fromLatin1(name)); }
    void start();
    // Line 4 of the working page, the first free one: its description.
    QLineEdit *description() const { return box(4, LineMap::Description); }
    // Focus comes through the window system on xcb and can arrive late, so the keys are sent only
    // after focus is seen in the cell.
    void typeIntoDescription(const QString &text)
    {
        description()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focused(), description());
        QTest::keyClicks(description(), text);
    }
    // Fills the header cells with their defaults and the opening balance with 1000. Each inner
    // list then gives one line, numbered from 1, as check, date, description, payment and deposit;
    // it must have all five entries. Sign and balance cells are left empty.
    static RegisterFile::Texts page(const QList<QStringList> &lines)
    {
        RegisterFile::Texts texts;
        for (const LineMap::HeaderCell &h : LineMap::headerCells())
            texts[h.cell] = QString::fromUtf16(h.defaultText);
        texts[LineMap::OpeningBalance] = QStringLiteral("1000");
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
};

void RegisterSuggestTest::initTestCase()
{
    // US English makes dates read as 12/1/26 and amounts show as 52.30 and +2,000.00, as the
    // comparisons expect.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void RegisterSuggestTest::init()
{
    // A fixed today keeps the dates the register shows and uses the same on every run.
    Clock::setToday(QDate(2026, 12, 13));
    QDir(documentsFolder()).removeRecursively();
    QDir().mkpath(documentsFolder());
    // Removing the preferences file lets each test start with suggestions on, whatever an earlier
    // test turned off.
    QFile::remove(Preferences::file());
    const QDir docs(documentsFolder());
    // The fourth line has no date and no amount; it is the only description that holds "gr"
    // somewhere other than at its start.
    QVERIFY(RegisterFile::save(docs.filePath(QStringLiteral("OldPage1.cbk")),
                               page({{"101", "11/2/26", "Groceries", "45.10", ""},
                                     {"102", "11/3/26", "Grocery Outlet", "19.99", ""},
                                     {"", "11/5/26", "Gross pay", "", "2000"},
                                     {"", "", "Note: the big grocery order", "", ""}}))
                .result.ok);
    QVERIFY(RegisterFile::save(docs.filePath(QStringLiteral("Currentpage.cbk")),
                               page({{"103", "12/1/26", "groceries", "52.30", ""},
                                     {"104", "12/2/26", "Rent", "800", ""},
                                     {"105", "12/3/26", "Café Roma", "4.50", ""}}))
                .result.ok);
    start();
}

// Also used to start a second run over the same files; the window must be active for the focus and
// key checks.
void RegisterSuggestTest::start()
{
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    m_app->frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
    reg()->openWorkingPage();
    // Stopped so it cannot go off while a test is typing.
    reg()->savePromptTimer()->stop();
    // The book is read beside the window once the page is open.
    QTRY_VERIFY(reg()->book());
    QVERIFY(list());
    QVERIFY(!list()->isVisible());
}

void RegisterSuggestTest::cleanup()
{
    m_app.reset();
    Clock::setToday({});
}

void RegisterSuggestTest::theListFollowsTheTyping()
{
    typeIntoDescription(QStringLiteral("gr"));
    QVERIFY(list()->isVisible());
    // Latest used first: groceries (this page, 12/1) with its two uses, then
    // the old page's; the note holds "gr" further on.
    QCOMPARE(listed(), (QStringList{"groceries", "Gross pay", "Grocery Outlet", "Note: the big grocery order"}));
    // Column 1 holds the date and column 2 the amount.
    QCOMPARE(list()->model()->index(0, 1).data().toString(), QStringLiteral("12/1/26"));
    QCOMPARE(list()->model()->index(0, 2).data().toString(), QStringLiteral("52.30"));
    // A deposit is shown with a plus and thousands grouping, so 2000 becomes +2,000.00; a payment
    // has no sign.
    QCOMPARE(list()->model()->index(1, 2).data().toString(), QStringLiteral("+2,000.00"));
    // Under the cell, not over it.
    const QRect cellRect(description()->mapTo(reg(), QPoint(0, 0)), description()->size());
    // The list's top is at or below the cell's bottom, and its left edge lines up with the cell's.
    QVERIFY(list()->geometry().top() >= cellRect.bottom());
    QCOMPARE(list()->geometry().left(), cellRect.left());

    // Said to a screen reader through the cell, which keeps the focus.
    QCOMPARE(description()->accessibleDescription(), QStringLiteral("4 suggestions: Down to choose one"));
    QTest::keyClick(description(), Qt::Key_Down);
    QCOMPARE(description()->accessibleDescription(),
             QStringLiteral("Suggestion 1 of 4: groceries, 12/1/26, Payment 52.30, Enter to take it"));
    // Up from the first row clears the choice instead of wrapping to the last row.
    QTest::keyClick(description(), Qt::Key_Up);
    QCOMPARE(list()->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(description()->accessibleDescription(), QStringLiteral("4 suggestions: Down to choose one"));

    // "gr" followed by "oss" makes "gross", which only "Gross pay" matches.
    QTest::keyClicks(description(), QStringLiteral("oss"));
    QCOMPARE(listed(), QStringList{"Gross pay"});
    // Ignoring capitals and accents: what was typed on this page counts too.
    description()->selectAll();
    QTest::keyClicks(description(), QStringLiteral("CAFE"));
    QCOMPARE(listed(), QStringList{QStringLiteral("Café Roma")});
    // "CAFEx" matches nothing, so the list hides and the accessible description is cleared.
    QTest::keyClicks(description(), QStringLiteral("x"));
    QVERIFY(!list()->isVisible());
    QCOMPARE(description()->accessibleDescription(), QString());
    // Five Backspaces take "CAFEx" back to an empty cell, and an empty cell shows no list.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(description(), Qt::Key_Backspace);
    QVERIFY(!list()->isVisible());
    // The list never has the focus.
    QCOMPARE(focused(), description());
}

// "Gross" and "gro" match descriptions, so the list is open when Enter comes, but no row is
// chosen; the other texts match none. Each row names the cell the key should move the focus to.
void RegisterSuggestTest::typingOnWithoutLooking_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focusLine");
    QTest::addColumn<int>("focusColumn");
    QTest::newRow("Enter: the next line") << "Gross" << int(Qt::Key_Return) << 5 << int(LineMap::Check);
    QTest::newRow("keypad Enter") << "gro" << int(Qt::Key_Enter) << 5 << int(LineMap::Check);
    QTest::newRow("Tab: the payment") << "Groceries weekly" << int(Qt::Key_Tab) << 4 << int(LineMap::Payment);
    QTest::newRow("Up: the line above") << "gr" << int(Qt::Key_Up) << 3 << int(LineMap::Description);
    QTest::newRow("a description of its own") << "Grocery Outlet 2" << int(Qt::Key_Return) << 5 << int(LineMap::Check);
}

void RegisterSuggestTest::typingOnWithoutLooking()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, focusLine);
    QFETCH(int, focusColumn);
    const RegisterFile::Texts before = reg()->model().texts();
    typeIntoDescription(typed);
    // Qt::Key_Enter is the keypad's Enter, so it is sent with the keypad modifier, as a keypad
    // sends it.
    QTest::keyClick(focused(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Exactly what was typed, nothing else filled in, and the key did what
    // it always does.
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), typed);
    RegisterFile::Texts expected = before;
    expected[cell(4, LineMap::Description)] = typed;
    QCOMPARE(reg()->model().texts(), expected);
    QCOMPARE(focused(), reg()->cell(cell(focusLine, LineMap::Column(focusColumn))));
    QVERIFY(!list()->isVisible());
    // Typing stays a single undo step of its own, with no fill recorded on top of it.
    QCOMPARE(reg()->history().undoText(), QStringLiteral("Typing in Line 4"));
}

void RegisterSuggestTest::escClosesTheListFirst()
{
    typeIntoDescription(QStringLiteral("gro"));
    QVERIFY(list()->isVisible());
    QTest::keyClick(description(), Qt::Key_Escape);
    QVERIFY(!list()->isVisible());
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QStringLiteral("groceries"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), QStringLiteral("gro"));
    QCOMPARE(focused(), description());
    // Typing again brings it back; with the list closed, Esc clears the page
    // as ever.
    QTest::keyClicks(description(), QStringLiteral("c"));
    QVERIFY(list()->isVisible());
    QTest::keyClick(description(), Qt::Key_Escape);
    // The first Esc closes the reopened list and the second clears the page.
    QTest::keyClick(description(), Qt::Key_Escape);
    QCOMPARE(reg()->cellText(cell(1, LineMap::Description)), QString());
}

// The list for "gr" is groceries, Gross pay, Grocery Outlet, then the note. Five Downs stop on the
// last row without wrapping, so the Up lands on Grocery Outlet. PageDown reaches the note, which
// carries no amount.
void RegisterSuggestTest::takingOne_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("amount");
    const int down = Qt::Key_Down, up = Qt::Key_Up;
    QTest::newRow("Down, Enter") << QList<int>{down, Qt::Key_Return} << "groceries" << int(LineMap::Payment) << "52.30";
    QTest::newRow("Down, Down, Tab: a deposit")
        << QList<int>{down, down, Qt::Key_Tab} << "Gross pay" << int(LineMap::Deposit) << "2000";
    QTest::newRow("Down past the end, Up") << QList<int>{down, down, down, down, down, up, Qt::Key_Return}
                                           << "Grocery Outlet" << int(LineMap::Payment) << "19.99";
    QTest::newRow("a note: no amount") << QList<int>{Qt::Key_PageDown, Qt::Key_Return} << "Note: the big grocery order"
                                       << int(LineMap::Description) << "";
}

void RegisterSuggestTest::takingOne()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, description);
    QFETCH(int, column);
    QFETCH(QString, amount);
    // Check and date are set beforehand to show that taking a suggestion leaves them alone.
    reg()->setCellText(cell(4, LineMap::Check), QStringLiteral("106"));
    reg()->setCellText(cell(4, LineMap::Date), QStringLiteral("12/13/26"));
    typeIntoDescription(QStringLiteral("gr"));
    for (int key : keys)
        QTest::keyClick(focused(), Qt::Key(key));
    QVERIFY(!list()->isVisible());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), description);
    QCOMPARE(reg()->cellText(cell(4, LineMap::Payment)), column == LineMap::Payment ? amount : QString());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Deposit)), column == LineMap::Deposit ? amount : QString());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Check)), QStringLiteral("106"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Date)), QStringLiteral("12/13/26"));
    // Taking a suggestion is recorded under its own undo name.
    QCOMPARE(action("mnuUndo")->text(), QStringLiteral("&Undo Autocomplete"));
    if (column == LineMap::Description) {
        QCOMPARE(focused(), this->description());
    } else {
        // The amount selected: what is typed next replaces it.
        QCOMPARE(focused(), box(4, LineMap::Column(column)));
        QCOMPARE(box(4, LineMap::Column(column))->selectedText(), amount);
        QTest::keyClicks(focused(), QStringLiteral("61.05"));
        QCOMPARE(reg()->cellText(cell(4, LineMap::Column(column))), QStringLiteral("61.05"));
        // The first undo takes back only the typed 61.05 and brings back the amount that the
        // suggestion filled in.
        QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(reg()->cellText(cell(4, LineMap::Column(column))), amount);
    }
    // One step takes the whole fill back, sign and balance with it.
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), QStringLiteral("gr"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Payment)), QString());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Deposit)), QString());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Sign)), QString());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QString());
    QCOMPARE(action("mnuUndo")->text(), QStringLiteral("&Undo Typing in Line 4"));
}

// Row 2 is Grocery Outlet; a click on the list takes it, and the focus still goes to the cell that
// received the amount.
void RegisterSuggestTest::aClickTakesOne()
{
    typeIntoDescription(QStringLiteral("gro"));
    QVERIFY(list()->isVisible());
    const QRect row = list()->visualRect(list()->model()->index(2, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), QStringLiteral("Grocery Outlet"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Payment)), QStringLiteral("19.99"));
    QCOMPARE(focused(), box(4, LineMap::Payment));
    QVERIFY(!list()->isVisible());
}

// An amount already in the line is kept, so nothing is selected to type over and the focus stays
// in the description.
void RegisterSuggestTest::anAmountTypedStays()
{
    reg()->setCellText(cell(4, LineMap::Payment), QStringLiteral("7"));
    typeIntoDescription(QStringLiteral("gro"));
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), QStringLiteral("groceries"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Payment)), QStringLiteral("7"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Deposit)), QString());
    QCOMPARE(focused(), description());
}

// On by default, because init removed the preferences file.
void RegisterSuggestTest::theMenuItemTurnsItOffAndIsRemembered()
{
    QAction *suggest = action("mnuSuggest");
    QVERIFY(suggest);
    QVERIFY(suggest->isCheckable());
    QVERIFY(suggest->isChecked());
    QCOMPARE(suggest->text(), QStringLiteral("Suggest &Descriptions"));
    typeIntoDescription(QStringLiteral("gro"));
    QVERIFY(list()->isVisible());
    suggest->trigger();
    QVERIFY(!list()->isVisible());
    // With suggestions off, typing does not reopen the list and Return takes nothing, so the cell
    // keeps "groc".
    QTest::keyClicks(description(), QStringLiteral("c"));
    QVERIFY(!list()->isVisible());
    QTest::keyClick(description(), Qt::Key_Return);
    QCOMPARE(reg()->cellText(cell(4, LineMap::Description)), QStringLiteral("groc"));

    // The next run remembers, in a file of its own: the password's settings
    // file is not written.
    m_app.reset();
    // The new App reads its settings again, so an unchecked item here proves the choice was saved.
    start();
    QVERIFY(!action("mnuSuggest")->isChecked());
    QVERIFY(!QFile::exists(QFileInfo(Preferences::file()).dir().filePath(QStringLiteral("Vantrel.conf"))));
    box(5, LineMap::Description)->setFocus();
    QTest::keyClicks(box(5, LineMap::Description), QStringLiteral("gro"));
    QVERIFY(!list()->isVisible());
    // Turning it back on does not show the list by itself; the next key typed does.
    action("mnuSuggest")->trigger();
    QTest::keyClicks(box(5, LineMap::Description), QStringLiteral("c"));
    QVERIFY(list()->isVisible());
}

VANTREL_TEST_MAIN(RegisterSuggestTest)
#include "tst_register_suggest.moc"
