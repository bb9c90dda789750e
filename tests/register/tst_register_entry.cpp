// Typing into the register page: the line rules on the real screen, the date
// cells, the full-page timer, clearing the page and carrying the last
// balance over.
#include "platform/gui/controls.h"
#include "platform/logic/clock.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace TestSupport;
using LineMap::cell;

class RegisterEntryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typingDigitByDigit();
    void deletingAPaymentKeepsTheLine();
    void depositThenPaymentSwitches();
    void staleBalancesUntilSignClicked();
    void signClicks_data();
    void signClicks();
    void line1KeyRuleRunsBeforeTheKey();
    void line1DoubleClickEmptiesAfterTheClick();
    void dateStampAndCopy();
    void aCellLeftShowsTheStartOfItsText();
    void typingGoesOnWhereItStoppedWhenTheWindowIsBack();
    void line31PaymentStartsTheSavePrompt_data();
    void line31PaymentStartsTheSavePrompt();
    void furtherKeystrokesRestartTheWait();
    void clearKeepsHeadersAndLastBalance();
    void transferByEachLabel_data();
    void transferByEachLabel();
    void transferWithNoLastBalance();

private:
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    // qobject_cast gives nullptr if the cell is not a TextBox.
    TextBox *box(int n) const { return qobject_cast<TextBox *>(reg()->cell(n)); }
    // Real keystrokes into a focused cell, so the per-key rules run just as they do for a user.
    void type(int n, const QString &keys)
    {
        box(n)->setFocus();
        QTest::keyClicks(box(n), keys);
    }
    std::unique_ptr<App> m_app;
};

void RegisterEntryTest::init()
{
    Clock::setToday(QDate(2026, 12, 13));
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    QVERIFY(reg());
    // Key and focus tests need the main window to be active. The test waits until the window
    // system reports that it is.
    m_app->frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
}

void RegisterEntryTest::cleanup()
{
    m_app.reset();
    Clock::setToday({});
}

void RegisterEntryTest::typingDigitByDigit()
{
    reg()->setCellText(1, QStringLiteral("500"));
    QStringList balances;
    // Records the balance after each keystroke. With an opening balance of 500, typing "1", "12"
    // and "120" gives 499, 488 and 380.
    connect(box(10), &TextBox::changed, this, [&] { balances << box(10)->text(); });
    type(5, QStringLiteral("120"));
    QCOMPARE(balances, (QStringList{"499", "488", "380"}));
    QCOMPARE(box(9)->text(), QStringLiteral("-"));

    // Opening balance empty: 25 gives -25.
    reg()->setCellText(1, QString());
    type(15, QStringLiteral("25"));
    QCOMPARE(box(20)->text(), QStringLiteral("355")); // line 2 starts from line 1's 380
    type(25, QStringLiteral("$40"));
    QCOMPARE(box(29)->text(), QStringLiteral("-"));
    QCOMPARE(box(30)->text(), QStringLiteral("355"));
}

void RegisterEntryTest::deletingAPaymentKeepsTheLine()
{
    reg()->setCellText(1, QStringLiteral("100"));
    // 100 - 25.5 = 74.5.
    type(5, QStringLiteral("25.5"));
    QCOMPARE(box(10)->text(), QStringLiteral("74.5"));
    box(5)->selectAll();
    // Emptying the payment keeps the "-" sign and leaves the balance at 74.5.
    QTest::keyClick(box(5), Qt::Key_Backspace);
    QCOMPARE(box(5)->text(), QString());
    QCOMPARE(box(9)->text(), QStringLiteral("-"));
    QCOMPARE(box(10)->text(), QStringLiteral("74.5"));
}

void RegisterEntryTest::depositThenPaymentSwitches()
{
    const int line = 6;
    reg()->setCellText(LineMap::previousBalance(line), QStringLiteral("100"));
    type(cell(line, LineMap::Payment), QStringLiteral("30"));
    QCOMPARE(reg()->cellText(cell(line, LineMap::Balance)), QStringLiteral("70"));
    // The deposit switches the sign to "+", so the balance is 100 + 5 = 105.
    type(cell(line, LineMap::Deposit), QStringLiteral("5"));
    QCOMPARE(reg()->cellText(cell(line, LineMap::Sign)), QStringLiteral("+"));
    QCOMPARE(reg()->cellText(cell(line, LineMap::Balance)), QStringLiteral("105"));
    // The keystroke is added to "30", so the payment becomes 300. The sign goes back to "-", and
    // the balance is 100 - 300 = -200.
    type(cell(line, LineMap::Payment), QStringLiteral("0")); // any change of the payment
    QCOMPARE(reg()->cellText(cell(line, LineMap::Sign)), QStringLiteral("-"));
    QCOMPARE(reg()->cellText(cell(line, LineMap::Balance)), QStringLiteral("-200"));
}

void RegisterEntryTest::staleBalancesUntilSignClicked()
{
    reg()->setCellText(cell(2, LineMap::Balance), QStringLiteral("100"));
    type(cell(3, LineMap::Payment), QStringLiteral("10"));
    type(cell(4, LineMap::Payment), QStringLiteral("10"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("80"));
    // A correction in line 3 leaves line 4 as it was ...
    box(cell(3, LineMap::Payment))->selectAll();
    type(cell(3, LineMap::Payment), QStringLiteral("20"));
    QCOMPARE(reg()->cellText(cell(3, LineMap::Balance)), QStringLiteral("80"));
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("80"));
    // ... until its sign cell is clicked.
    QTest::mouseClick(box(cell(4, LineMap::Sign)), Qt::LeftButton);
    QCOMPARE(reg()->cellText(cell(4, LineMap::Balance)), QStringLiteral("70"));
}

void RegisterEntryTest::signClicks_data()
{
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    // clang-format off
    QTest::newRow("+") << "+" << "33";
    QTest::newRow("-") << "-" << "33";
    QTest::newRow("other text") << "?" << "old";
    // clang-format on
}

void RegisterEntryTest::signClicks()
{
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    const int line = 9;
    reg()->setCellText(LineMap::previousBalance(line), QStringLiteral("33"));
    reg()->setCellText(cell(line, LineMap::Sign), sign);
    reg()->setCellText(cell(line, LineMap::Balance), QStringLiteral("old"));
    QTest::mouseClick(box(cell(line, LineMap::Sign)), Qt::LeftButton);
    QCOMPARE(reg()->cellText(cell(line, LineMap::Balance)), balance);
}

void RegisterEntryTest::line1KeyRuleRunsBeforeTheKey()
{
    // Opening balance 12 with a deposit of 30 and sign "+". The key rule reads the sign before the
    // "a" is added, so the balance is 12 + 30 = 42.
    reg()->setCellText(1, QStringLiteral("12"));
    reg()->setCellText(7, QStringLiteral("30"));
    reg()->setCellText(9, QStringLiteral("+"));
    reg()->setCellText(10, QString());
    box(9)->setFocus();
    box(9)->end(false);
    QTest::keyClick(box(9), Qt::Key_A);
    QCOMPARE(box(10)->text(), QStringLiteral("42"));
    QCOMPARE(box(9)->text(), QStringLiteral("+a"));
    // Now the sign is no longer exactly "+": further keys change nothing.
    reg()->setCellText(10, QStringLiteral("kept"));
    // The rule sees "+a", not "+", so the balance keeps "kept", even though the backspace turns
    // the sign back into "+".
    QTest::keyClick(box(9), Qt::Key_Backspace);
    QCOMPARE(box(10)->text(), QStringLiteral("kept"));
    QCOMPARE(box(9)->text(), QStringLiteral("+"));
}

void RegisterEntryTest::line1DoubleClickEmptiesAfterTheClick()
{
    reg()->setCellText(1, QStringLiteral("10"));
    reg()->setCellText(7, QStringLiteral("5"));
    reg()->setCellText(9, QStringLiteral("x"));
    reg()->setCellText(10, QString());
    QTest::mouseClick(box(9), Qt::LeftButton);
    QTest::mouseDClick(box(9), Qt::LeftButton);
    QCOMPARE(box(9)->text(), QString());
    // 15 is the opening balance 10 plus the deposit 5.
    QCOMPARE(box(10)->text(), QStringLiteral("15")); // the click's sign rule ran first
}

void RegisterEntryTest::dateStampAndCopy()
{
    // The expected stamp is built from the fixed date with the system locale, as the page builds
    // it.
    const QString today = Clock::shortDateText(QDate(2026, 12, 13), QLocale::system());
    reg()->setCellText(3, QStringLiteral("old date"));
    // A single click on a date cell overwrites whatever it held with today's date.
    QTest::mouseClick(box(3), Qt::LeftButton);
    QCOMPARE(box(3)->text(), today);

    // Double-click on line 2's date copies line 1's, then the cursor goes to
    // line 2's description.
    reg()->setCellText(3, QStringLiteral("1/2/26"));
    QTest::mouseClick(box(13), Qt::LeftButton);
    QCOMPARE(box(13)->text(), today);
    QTest::mouseDClick(box(13), Qt::LeftButton);
    QCOMPARE(box(13)->text(), QStringLiteral("1/2/26"));
    QTRY_COMPARE(QApplication::focusWidget(), reg()->cell(14));

    // An empty date above is copied too; line 1 has no date above.
    QTest::mouseClick(box(cell(5, LineMap::Date)), Qt::LeftButton);
    QTest::mouseDClick(box(cell(5, LineMap::Date)), Qt::LeftButton);
    QCOMPARE(reg()->cellText(cell(5, LineMap::Date)), QString());
    QTest::mouseClick(box(3), Qt::LeftButton);
    QTest::mouseDClick(box(3), Qt::LeftButton);
    QCOMPARE(box(3)->text(), today);
}

// The cell is left with Tab so that it shows the text as an unfocused cell does.
void RegisterEntryTest::aCellLeftShowsTheStartOfItsText()
{
    // A text too long for its cell, with ink at its start and its end only.
    const int description = cell(3, LineMap::Description);
    // Eight letters, 120 spaces and "22": too long for the cell, with ink only at the two ends.
    const QString text = QStringLiteral("Electric") + QString(120, u' ') + QStringLiteral("22");
    type(description, text);
    QTest::keyClick(box(description), Qt::Key_Tab);
    QVERIFY(!box(description)->hasFocus());

    const QImage image = box(description)->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const double ratio = image.devicePixelRatio();
    // The dark columns inside the cell's frame.
    int first = -1;
    int last = -1;
    // Scans inside a 3-pixel margin scaled by the device pixel ratio, so the cell's frame is not
    // taken for ink. Pixels darker than 96 in grayscale count as ink.
    for (int y = qRound(3 * ratio); y < image.height() - qRound(3 * ratio); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = qRound(3 * ratio); x < image.width() - qRound(3 * ratio); ++x) {
            if (row[x] < 96) {
                first = first < 0 ? x : qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    QVERIFY(first >= 0);
    // "Electric" at the left edge, the end out of sight.
    QVERIFY2(first < 8 * ratio && last < image.width() / 2,
             qPrintable(QStringLiteral("ink from %1 to %2 of %3").arg(first).arg(last).arg(image.width())));
    QCOMPARE(box(description)->text(), text);
}

void RegisterEntryTest::typingGoesOnWhereItStoppedWhenTheWindowIsBack()
{
    const int description = cell(4, LineMap::Description);
    type(description, QStringLiteral("Gas bill"));
    // The cursor stands after "Gas".
    box(description)->setCursorPosition(3);
    // Another window comes up (a message box, a dialog) and goes.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!box(description)->hasFocus());
    other.close();
    m_app->frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->frame()));
    // When the main window is active again, focus returns to the same cell with its cursor where
    // it was, so "X" goes in after "Gas".
    QTRY_VERIFY(box(description)->hasFocus());
    QTest::keyClicks(box(description), QStringLiteral("X"));
    QCOMPARE(box(description)->text(), QStringLiteral("GasX bill"));
}

void RegisterEntryTest::line31PaymentStartsTheSavePrompt_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("prompts");
    QTest::newRow("line 31 payment") << 216 << true;
    QTest::newRow("line 31 deposit") << 217 << false;
    QTest::newRow("line 30 payment") << 209 << false;
}

void RegisterEntryTest::line31PaymentStartsTheSavePrompt()
{
    QFETCH(int, cell);
    QFETCH(bool, prompts);
    FileDialogStub dialogs;
    type(cell, QStringLiteral("9"));
    QCOMPARE(reg()->savePromptTimer()->isActive(), prompts);
    QTest::mouseClick(box(218), Qt::LeftButton); // a sign click does not start it
    if (!prompts) {
        QVERIFY(!reg()->savePromptTimer()->isActive());
        return;
    }
    // The prompt is a save dialog proposing OldPage1. After it the timer is stopped, and cell 216
    // still reads "9".
    QTRY_COMPARE(dialogs.count(), 1);
    QVERIFY(dialogs.last().save);
    QCOMPARE(QFileInfo(dialogs.last().fileName).fileName(), QStringLiteral("OldPage1"));
    QVERIFY(!reg()->savePromptTimer()->isActive());
    QCOMPARE(reg()->cellText(216), QStringLiteral("9")); // the page stays as it was
}

void RegisterEntryTest::furtherKeystrokesRestartTheWait()
{
    FileDialogStub dialogs;
    type(216, QStringLiteral("1"));
    // The first keystroke would fire at 1500 ms. The second one, at about 1000 ms, restarts the
    // wait, so it fires at about 2500 ms.
    QTest::qWait(1000);
    type(216, QStringLiteral("2"));
    QTest::qWait(700); // past the first keystroke's 1500 ms, before the second's
    QCOMPARE(dialogs.count(), 0);
    // QTRY_COMPARE keeps polling until the restarted wait runs out.
    QTRY_COMPARE(dialogs.count(), 1);
    QCOMPARE(reg()->cellText(216), QStringLiteral("12"));
}

void RegisterEntryTest::clearKeepsHeadersAndLastBalance()
{
    QStringList headers;
    // Cell 200 and cells 220 to 225 are the header cells. Cell 223 then gets a text of its own, at
    // index 4 of the list.
    for (int n : {200, 220, 221, 222, 223, 224, 225})
        headers << reg()->cellText(n);
    reg()->setCellText(223, QStringLiteral("My header"));
    headers[4] = QStringLiteral("My header");
    for (int n = 1; n <= 219; ++n) {
        if (n != 200)
            reg()->setCellText(n, QStringLiteral("%1").arg(n));
    }
    reg()->savePromptTimer()->stop();
    box(44)->setFocus();
    QTest::keyClick(box(44), Qt::Key_Escape); // Esc clears like the button
    for (int n = 1; n <= 218; ++n) {
        if (n != 200)
            QVERIFY2(reg()->cellText(n).isEmpty(), qPrintable(QString::number(n)));
    }
    QStringList after;
    for (int n : {200, 220, 221, 222, 223, 224, 225})
        after << reg()->cellText(n);
    QCOMPARE(after, headers);
    QCOMPARE(reg()->cellText(219), QStringLiteral("219"));
    QVERIFY(reg()->cell(219)->isHidden());
    auto label = [this](const char *name) { return reg()->findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    QCOMPARE(label("Label1"), QStringLiteral("Last Balance"));
    QCOMPARE(label("Label2"), QStringLiteral("219"));
    QCOMPARE(label("Label3"), QStringLiteral("Click to Transfer"));

    // Stays hidden for the rest of the run; its balance is still kept.
    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::Register);
    QVERIFY(reg()->cell(219)->isHidden());
    type(216, QStringLiteral("19"));
    reg()->savePromptTimer()->stop();
    QCOMPARE(reg()->cellText(219), QStringLiteral("-19"));
    QCOMPARE(label("Label2"), QStringLiteral("-19"));
}

void RegisterEntryTest::transferByEachLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2") << "Label2";
    QTest::newRow("Label3") << "Label3";
}

void RegisterEntryTest::transferByEachLabel()
{
    QFETCH(QString, label);
    reg()->setCellText(212, QStringLiteral("1000"));
    type(216, QStringLiteral("250.25"));
    reg()->savePromptTimer()->stop();
    QCOMPARE(reg()->cellText(219), QStringLiteral("749.75"));
    reg()->clearPage();
    reg()->setCellText(5, QString());
    // Every label carries the last balance into the opening balance. The test runs once for each
    // label.
    QTest::mouseClick(reg()->findChild<QLabel *>(label), Qt::LeftButton);
    QCOMPARE(reg()->cellText(1), QStringLiteral("749.75"));
    QCOMPARE(reg()->cellText(10), QString()); // nothing is recomputed
    type(5, QStringLiteral("49.75"));
    // Typing recomputes from the transferred balance: 749.75 - 49.75 = 700.
    QCOMPARE(reg()->cellText(10), QStringLiteral("700"));
}

void RegisterEntryTest::transferWithNoLastBalance()
{
    reg()->setCellText(1, QStringLiteral("55"));
    auto *label3 = reg()->findChild<QLabel *>(QStringLiteral("Label3"));
    // With no last balance, Label3 is empty. Clicking it copies that empty text over the opening
    // balance of 55.
    QCOMPARE(label3->text(), QString());
    QTest::mouseClick(label3, Qt::LeftButton);
    QCOMPARE(reg()->cellText(1), QString());
}

VANTREL_TEST_MAIN(RegisterEntryTest)
#include "tst_register_entry.moc"
