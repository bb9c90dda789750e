// The register by keyboard: where the focus starts, where Tab, Enter and
// the arrows go, and the keys that change a date or a check number whole.
#include "platform/gui/controls.h"
#include "platform/logic/clock.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "register/logic/registerfile.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QUndoStack>

using namespace TestSupport;
using LineMap::cell;

class RegisterKeysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void theFocusStartsInTheFirstFreeLine_data();
    void theFocusStartsInTheFirstFreeLine();
    void tabGoesAlongTheLines();
    void enterAndArrows();
    void dateKeys_data();
    void dateKeys();
    void eachDateKeyIsAStep();
    void checkNumberPlus_data();
    void checkNumberPlus();

private:
    // Looks the page up on every call instead of keeping a pointer, so it still finds the page
    // after m_app is reset and rebuilt by start.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    QWidget *box(int n) const { return reg()->cell(n); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // The file is written before App is created, so openWorkingPage loads exactly these texts. The
    // frame must be the active window, or focus changes and key clicks do not reach the cells. The
    // save prompt timer is stopped so that no prompt interrupts a test.
    void start(const RegisterFile::Texts &working)
    {
        QVERIFY(
            RegisterFile::save(QDir(documentsFolder()).filePath(QStringLiteral("Currentpage.cbk")), working).result.ok);
        m_app = std::make_unique<App>();
        m_app->show(ScreenId::Register);
        m_app->frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
        reg()->openWorkingPage();
        reg()->savePromptTimer()->stop();
    }
    // Fills only the header cells with their default texts and leaves every line cell empty. This
    // is the page a test starts from.
    static RegisterFile::Texts blank()
    {
        RegisterFile::Texts texts;
        for (const LineMap::HeaderCell &h : LineMap::headerCells())
            texts[h.cell] = QString::fromUtf16(h.defaultText);
        return texts;
    }
    std::unique_ptr<App> m_app;
};

void RegisterKeysTest::initTestCase()
{
    // Dates in one known form, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Today is fixed so that the t key and the empty-date row give known text. The documents folder is
// emptied so that no file left by an earlier test is loaded.
void RegisterKeysTest::init()
{
    Clock::setToday(QDate(2026, 12, 13));
    QDir(documentsFolder()).removeRecursively();
    start(blank());
}

void RegisterKeysTest::cleanup()
{
    // The app is destroyed before the clock is given an empty date, so nothing in the app reads
    // the clock after that.
    m_app.reset();
    Clock::setToday({});
}

void RegisterKeysTest::theFocusStartsInTheFirstFreeLine_data()
{
    QTest::addColumn<int>("usedLines");
    QTest::addColumn<int>("focusLine");
    QTest::newRow("empty page") << 0 << 1;
    QTest::newRow("three lines used") << 3 << 4;
    QTest::newRow("full page") << 31 << 31;
}

void RegisterKeysTest::theFocusStartsInTheFirstFreeLine()
{
    QFETCH(int, usedLines);
    QFETCH(int, focusLine);
    RegisterFile::Texts texts = blank();
    for (int l = 1; l <= usedLines; ++l)
        texts[cell(l, l % 2 ? LineMap::Check : LineMap::Date)] = QStringLiteral("x");
    m_app.reset();
    start(texts);
    QCOMPARE(focused(), box(cell(focusLine, LineMap::Check)));
}

// Tab runs check, date, description, payment, deposit and then the next line's check cell, so the
// sign and balance columns are left out of the order.
void RegisterKeysTest::tabGoesAlongTheLines()
{
    QCOMPARE(focused(), box(cell(1, LineMap::Check)));
    QList<QWidget *> seen;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        seen << focused();
    }
    QCOMPARE(seen,
             (QList<QWidget *>{box(cell(1, LineMap::Date)), box(cell(1, LineMap::Description)),
                               box(cell(1, LineMap::Payment)), box(cell(1, LineMap::Deposit)),
                               box(cell(2, LineMap::Check)), box(cell(2, LineMap::Date))}));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), box(cell(1, LineMap::Deposit)));
    // After the last line: the headers, then the commands.
    box(cell(31, LineMap::Deposit))->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), box(LineMap::HeaderTabOrder.front()));
    box(LineMap::HeaderTabOrder.back())->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused()->objectName(), QStringLiteral("CommandExit"));
    // The opening balance is one Shift+Tab before line 1, and after it the
    // commands.
    box(cell(1, LineMap::Check))->setFocus();
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), box(LineMap::OpeningBalance));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), box(cell(1, LineMap::Check)));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused()->objectName(), QStringLiteral("Command105"));
    // Sign and balance are still a click away.
    QTest::mouseClick(box(cell(5, LineMap::Balance)), Qt::LeftButton);
    QCOMPARE(focused(), box(cell(5, LineMap::Balance)));
}

// Return moves to the check cell of the next line whatever the column. Up and Down keep the column
// and change only the line.
void RegisterKeysTest::enterAndArrows()
{
    box(cell(4, LineMap::Payment))->setFocus();
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(focused(), box(cell(5, LineMap::Check)));
    QTest::keyClick(focused(), Qt::Key_Up);
    QCOMPARE(focused(), box(cell(4, LineMap::Check)));
    box(cell(4, LineMap::Deposit))->setFocus();
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(focused(), box(cell(6, LineMap::Deposit)));
    box(cell(1, LineMap::Date))->setFocus();
    QTest::keyClick(focused(), Qt::Key_Up); // nothing above line 1
    QCOMPARE(focused(), box(cell(1, LineMap::Date)));
    box(LineMap::OpeningBalance)->setFocus();
    QTest::keyClick(focused(), Qt::Key_Enter);
    QCOMPARE(focused(), box(cell(1, LineMap::Check)));
    // Enter in a header still breaks its line.
    auto *header = qobject_cast<MultiLineTextBox *>(box(223));
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Return);
    QCOMPARE(focused(), header);
}

// A key changes the date only when the cell is empty or holds a whole date. Otherwise the keys are
// typed as plain characters: "12" followed by "-13" gives "12-13".
void RegisterKeysTest::dateKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("+ a day later") << "12/13/26" << "+" << "12/14/26";
    QTest::newRow("- a day earlier") << "12/13/26" << "-" << "12/12/26";
    QTest::newRow("] a month later, over the year") << "12/31/26" << "]" << "1/31/27";
    // Going back a month from the 31st clamps to the last day of February.
    QTest::newRow("[ a month earlier, to the month's end") << "3/31/26" << "[" << "2/28/26";
    QTest::newRow("t today") << "1/2/20" << "t" << "12/13/26";
    // A four-digit year is read, but the date is written back with a two-digit year.
    QTest::newRow("four-digit year read") << "12/13/2026" << "+" << "12/14/26";
    // An empty cell counts as today, so two presses of + give the day after tomorrow.
    QTest::newRow("empty counts as today") << "" << "++" << "12/15/26";
    QTest::newRow("not a date: typed") << "soon" << "+t" << "soon+t";
    QTest::newRow("half a date: typed") << "12" << "-13" << "12-13";
    // clang-format on
}

void RegisterKeysTest::dateKeys()
{
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    const int date = cell(3, LineMap::Date);
    reg()->setCellText(date, text);
    box(date)->setFocus();
    // Puts the cursor after the existing text, so that the typed characters in the rows that are
    // not dates are appended.
    qobject_cast<TextBox *>(box(date))->end(false);
    QTest::keyClicks(box(date), keys);
    // The page's stored text and the visible box must agree, so a key that updates only one of
    // them fails here.
    QCOMPARE(reg()->cellText(date), expected);
    QCOMPARE(qobject_cast<TextBox *>(box(date))->text(), expected);
}

// Each key press is its own undo step named "Date Change", so one undo takes back only the second
// + and leaves one day added.
void RegisterKeysTest::eachDateKeyIsAStep()
{
    const int date = cell(2, LineMap::Date);
    reg()->setCellText(date, QStringLiteral("12/13/26"));
    box(date)->setFocus();
    QTest::keyClicks(box(date), QStringLiteral("++"));
    QCOMPARE(reg()->cellText(date), QStringLiteral("12/15/26"));
    QCOMPARE(reg()->history().undoText(), QStringLiteral("Date Change"));
    reg()->history().undo();
    QCOMPARE(reg()->cellText(date), QStringLiteral("12/14/26"));
}

// In an empty check cell, + takes the number in the line above and adds one. When there is nothing
// above, or the text above is not a number, the + is typed as it is.
void RegisterKeysTest::checkNumberPlus_data()
{
    QTest::addColumn<QString>("above");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("the line above plus one") << "1041" << "1042";
    QTest::newRow("none above: typed") << "" << "+";
    QTest::newRow("not a number above: typed") << "EFT" << "+";
    // clang-format on
}

void RegisterKeysTest::checkNumberPlus()
{
    QFETCH(QString, above);
    QFETCH(QString, expected);
    reg()->setCellText(cell(6, LineMap::Check), above);
    const int check = cell(7, LineMap::Check);
    box(check)->setFocus();
    // NoModifier is passed explicitly so the key arrives as a plain Key_Plus.
    QTest::keyClick(box(check), Qt::Key_Plus, Qt::NoModifier);
    QCOMPARE(reg()->cellText(check), expected);
}

VANTREL_TEST_MAIN(RegisterKeysTest)
#include "tst_register_keys.moc"
