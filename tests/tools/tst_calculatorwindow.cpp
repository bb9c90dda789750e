/*
 * Drives the calculator window through a live App. Each test builds a Calculator fixture that
 * opens the window and waits for it to become active, presses its keys by object name, edits the
 * expression box, and reads the result line, the hidden X box and the App's calculatorMemory.
 * Failed calculations are watched through MessageBoxSpy, which answers message boxes while it
 * lives. One test instead lets a real QMessageBox appear and answers it from a timer. The last
 * tests open the window from the register page and check where the desk-tool windows are placed on
 * screen.
 */
#include "platform/gui/controls.h"
#include "platform/gui/twips.h"
#include "register/gui/registerpage.h"
#include "shell/gui/app.h"
#include "support/testsupport.h"
#include "tools/gui/calculatorwindow.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <memory>

using TestSupport::MessageBoxSpy;

namespace {

// A program with the calculator window open and active.
struct Calculator {
    std::unique_ptr<App> app = std::make_unique<App>();
    CalculatorWindow *form = nullptr;

    Calculator() { open(); }
    // Destroys the App in the destructor body, ahead of the members. form is only a plain pointer
    // into a window the App shows, and nothing here deletes it.
    ~Calculator() { app.reset(); }

    // Can run again after close(). It finds the newly shown window and waits until it is active,
    // because the tests go on to check focus in the expression box. A failing QVERIFY here returns
    // only from this helper, so the test is marked failed but the caller carries on.
    void open()
    {
        app->show(ScreenId::Calculator);
        form = app->find<CalculatorWindow>();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
    }
    // Closes the window as its close box does; the window is gone after.
    void close()
    {
        // A QPointer becomes null once its object is deleted, which is how the check below sees
        // that the window is really gone.
        QPointer<CalculatorWindow> old = form;
        form->close();
        // Delivers pending deferred deletions now, so a window removed through deleteLater is gone
        // before the checks below; without this step old would still point at it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QVERIFY(!app->find(ScreenId::Calculator));
        form = nullptr;
    }

    // Buttons are looked up by object name, so the names in the data tables must match those the
    // window gives its keys. An unknown name logs a warning and yields nullptr.
    QPushButton *key(const QString &name) const
    {
        auto *button = form->findChild<QPushButton *>(name);
        if (!button)
            qWarning("no key %s", qPrintable(name));
        return button;
    }
    void press(const QString &name) const { QTest::mouseClick(key(name), Qt::LeftButton); }
    MultiLineTextBox *box() const { return form->expressionBox(); }
    QString result() const { return form->resultLine()->text(); }
    QString x() const { return form->xValueBox()->text(); }
    // Returns a reference into the App rather than the window, so tests can preset the memory
    // before pressing a key; this is also why the value outlives the window.
    double &memory() const { return app->calculatorMemory; }

    // Types the expression into the box and presses Calculate.
    QString calculate(const QString &expression)
    {
        // setText replaces the whole expression. Command1 is the Calculate button, and the result
        // is read as soon as the click returns.
        box()->setText(expression);
        press(QStringLiteral("Command1"));
        return result();
    }
    // Sets the anchor at start, then moves the other end with KeepAnchor. A length of 0 therefore
    // only places the caret; select(1, 2) on "abcd" selects "bc".
    void select(int start, int length)
    {
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        box()->setTextCursor(cursor);
    }
    int caret() const { return box()->textCursor().position(); }
};

} // namespace

class CalculatorFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Clears any leftover active window, so the fixture's qWaitForWindowActive waits for the newly
    // opened calculator.
    void init() { QApplication::setActiveWindow(nullptr); }

    void window();
    void keysInsertTheirText_data();
    void keysInsertTheirText();
    void keyReplacesTheSelection();
    void keysLieInsideTheirFrames();
    void editingKeys_data();
    void editingKeys();
    void clearingKeysAndClicks();
    void calculateTriggers_data();
    void calculateTriggers();
    void typedExpressionWithRealKeys();
    void failedCalculation_data();
    void failedCalculation();
    void failureShowsARealMessageBox();
    void memoryKeys_data();
    void memoryKeys();
    void memorySequence();
    void failedEvaluationKeepsMemoryAndX();
    void memorySurvivesReopening();
    void openedBesideTheRegister();
    void placedByItsOuterCorner_data();
    void placedByItsOuterCorner();
};

void CalculatorFormTest::window()
{
    Calculator c;
    QCOMPARE(c.form->windowTitle(), QStringLiteral("Scientific Calc."));
    QVERIFY(c.form->isWindow());
    QCOMPARE(Twips::width(c.form), 3210);
    QCOMPARE(Twips::height(c.form), 5595);
    QCOMPARE(c.key("Command1")->text(), QStringLiteral("&Calculate"));
    QCOMPARE(c.form->defaultButton(), c.key("Command1"));
    // X lives in a box the user never sees.
    QVERIFY(c.form->xValueBox()->isHidden());
    // The X box starts as "0.0" and not "0", unlike an X set later by MR (see memorySequence).
    QCOMPARE(c.x(), QStringLiteral("0.0"));
    auto *label3 = c.form->findChild<QLabel *>(QStringLiteral("Label3"));
    QVERIFY(label3 && label3->isHidden());
    QCOMPARE(label3->text(), QStringLiteral("X  Value"));
    QVERIFY(c.box()->text().isEmpty());
    QVERIFY(c.result().isEmpty());
    QVERIFY(c.box()->hasFocus());
}

// Each row gives a key's object name, its caption, and the text it inserts. The caption and
// inserted text differ for "x", which inserts "*", for "%", which inserts " mod ", and for every
// function key, which inserts its name followed by "(".
void CalculatorFormTest::keysInsertTheirText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("inserted");
    for (int d = 0; d <= 9; ++d) {
        const QString name = QStringLiteral("Num(%1)").arg(d);
        QTest::newRow(qPrintable(name)) << name << QString::number(d) << QString::number(d);
    }
    // clang-format off
    QTest::newRow("NumPeriod") << "NumPeriod" << "." << ".";
    // clang-format on
    const char *operators[10][2] = {{"+", "+"}, {"-", "-"},   {"(", "("},     {"x", "*"}, {"/", "/"},
                                    {")", ")"}, {"\\", "\\"}, {"%", " mod "}, {"^", "^"}, {"X", "X"}};
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("Operator(%1)").arg(i);
        QTest::newRow(qPrintable(name)) << name << operators[i][0] << operators[i][1];
    }
    const char *functions[12] = {"abs", "atn", "cos", "exp", "fix", "int", "log", "rnd", "sgn", "sin", "sqr", "tan"};
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("FunctionButton(%1)").arg(i);
        QTest::newRow(qPrintable(name)) << name << functions[i] << QString(functions[i]) + u'(';
    }
}

void CalculatorFormTest::keysInsertTheirText()
{
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(QString, inserted);
    Calculator c;
    QCOMPARE(c.key(key)->text(), caption);
    // Puts the caret between "a" and "b". Operator(7), for example, must give "a mod b" with the
    // caret at 1 + 5 = 6.
    c.box()->setText(QStringLiteral("ab"));
    c.select(1, 0);
    c.key(key)->setFocus(); // as a click by mouse on some systems leaves it
    c.press(key);
    QCOMPARE(c.box()->text(), u'a' + inserted + u'b');
    QCOMPARE(c.caret(), 1 + int(inserted.size()));
    QVERIFY(c.box()->hasFocus());
}

void CalculatorFormTest::keyReplacesTheSelection()
{
    Calculator c;
    c.box()->setText(QStringLiteral("12+34"));
    // Operator(3) is the "x" key, so it replaces the selected "+" with "*" and leaves the caret
    // after it, at 3.
    c.select(2, 1);
    c.press(QStringLiteral("Operator(3)"));
    QCOMPARE(c.box()->text(), QStringLiteral("12*34"));
    QCOMPARE(c.caret(), 3);
    // Replaces the whole text: FunctionButton(10) inserts "sqr(" and Operator(5) inserts ")", so
    // the box holds "sqr(16)", which evaluates to 4.
    c.select(0, 5);
    c.press(QStringLiteral("FunctionButton(10)"));
    c.press(QStringLiteral("Num(1)"));
    c.press(QStringLiteral("Num(6)"));
    c.press(QStringLiteral("Operator(5)"));
    QCOMPARE(c.box()->text(), QStringLiteral("sqr(16)"));
    c.press(QStringLiteral("CalculateButton"));
    QCOMPARE(c.result(), QStringLiteral("4"));
}

void CalculatorFormTest::keysLieInsideTheirFrames()
{
    Calculator c;
    const QList<QPushButton *> keys = c.form->findChildren<QPushButton *>();
    // 1 + 6 + 11 + 11 + 12 = 41 push buttons in all, counted over every frame of the window.
    QCOMPARE(keys.size(), 1 + 6 + 11 + 11 + 12);
    for (QPushButton *a : keys) {
        const QWidget *parent = a->parentWidget();
        // A child's geometry is in its parent's coordinates and parent->rect() starts at (0, 0),
        // so this checks that the key lies wholly inside its frame.
        QVERIFY2(parent->rect().contains(a->geometry()), qPrintable(a->objectName()));
        for (QPushButton *b : keys) {
            // Overlap is checked only between keys that share a parent, since geometries in
            // different frames use different origins.
            if (a != b && a->parentWidget() == b->parentWidget())
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " overlaps " + b->objectName()));
        }
    }
    for (const char *frame : {"Frame1", "Frame2", "Frame3"}) {
        const auto *f = c.form->findChild<QWidget *>(QString::fromLatin1(frame));
        QVERIFY(f && c.form->rect().contains(f->geometry()));
    }
}

void CalculatorFormTest::editingKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selected"); // what stays selected after the key

    const QString del = QStringLiteral("DelButton");
    const QString bs = QStringLiteral("BSButton");
    // Del removes the character after the caret, and BS the one before it; with a selection,
    // either key removes the selection. BS at position 0 with a selection changes nothing and
    // keeps the selection.
    QTest::newRow("Del, empty box") << "" << 0 << 0 << del << "" << 0 << 0;
    QTest::newRow("Del at the start") << "abc" << 0 << 0 << del << "bc" << 0 << 0;
    QTest::newRow("Del in the middle") << "abc" << 1 << 0 << del << "ac" << 1 << 0;
    QTest::newRow("Del at the end") << "abc" << 3 << 0 << del << "abc" << 3 << 0;
    QTest::newRow("Del over a selection") << "abcd" << 1 << 2 << del << "ad" << 1 << 0;
    QTest::newRow("Del over one character") << "abcd" << 1 << 1 << del << "acd" << 1 << 0;
    QTest::newRow("Del over everything") << "abcd" << 0 << 4 << del << "" << 0 << 0;
    // A "\r\n" pair counts as one position. Del from 1 removes it whole, and BS from 2 removes it
    // and leaves the caret at 1.
    QTest::newRow("Del a line break") << "1\r\n2" << 1 << 0 << del << "12" << 1 << 0;
    QTest::newRow("BS, empty box") << "" << 0 << 0 << bs << "" << 0 << 0;
    QTest::newRow("BS at the start") << "abc" << 0 << 0 << bs << "abc" << 0 << 0;
    QTest::newRow("BS at the start with a selection") << "abc" << 0 << 2 << bs << "abc" << 0 << 2;
    QTest::newRow("BS in the middle") << "abc" << 2 << 0 << bs << "ac" << 1 << 0;
    QTest::newRow("BS at the end") << "abc" << 3 << 0 << bs << "ab" << 2 << 0;
    QTest::newRow("BS over a selection") << "abcd" << 1 << 2 << bs << "ad" << 1 << 0;
    QTest::newRow("BS over one character") << "abcd" << 2 << 1 << bs << "acd" << 1 << 0;
    QTest::newRow("BS a line break") << "1\r\n2" << 2 << 0 << bs << "12" << 1 << 0;
}

void CalculatorFormTest::editingKeys()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    QFETCH(int, selected);
    Calculator c;
    c.box()->setText(text);
    c.select(start, length);
    c.press(key);
    QCOMPARE(c.box()->text(), expected);
    const QTextCursor cursor = c.box()->textCursor();
    // selectionStart is the caret when nothing is selected, so one comparison covers both kinds of
    // row.
    QCOMPARE(cursor.selectionStart(), caret);
    QCOMPARE(cursor.selectionEnd() - cursor.selectionStart(), selected);
    QVERIFY(c.box()->hasFocus());
}

void CalculatorFormTest::clearingKeysAndClicks()
{
    Calculator c;
    QCOMPARE(c.calculate(QStringLiteral("6*7")), QStringLiteral("42"));
    // CLR empties both the expression box and the result line.
    c.press(QStringLiteral("CLRButton"));
    QVERIFY(c.box()->text().isEmpty());
    QVERIFY(c.result().isEmpty());

    // A click on the result line empties it, the expression stays.
    QCOMPARE(c.calculate(QStringLiteral("6*7")), QStringLiteral("42"));
    QTest::mouseClick(c.form->resultLine(), Qt::LeftButton);
    QVERIFY(c.result().isEmpty());
    QCOMPARE(c.box()->text(), QStringLiteral("6*7"));

    // A double-click in the expression box empties it.
    QTest::mouseDClick(c.box()->viewport(), Qt::LeftButton);
    QVERIFY(c.box()->text().isEmpty());
}

void CalculatorFormTest::calculateTriggers_data()
{
    QTest::addColumn<QString>("trigger");
    // Rows named "Return", "Enter", "Alt+C" and "Enter on =" get their own key events in the test.
    // Any other row is a button name that is clicked.
    QTest::newRow("Calculate") << "Command1";
    QTest::newRow("= key") << "CalculateButton";
    QTest::newRow("Enter in the box") << "Return";
    QTest::newRow("keypad Enter in the box") << "Enter";
    QTest::newRow("access key Alt+C") << "Alt+C";
    QTest::newRow("Enter on a focused key") << "Enter on =";
}

void CalculatorFormTest::calculateTriggers()
{
    QFETCH(QString, trigger);
    Calculator c;
    // 2^10 = 1024. The caret is put at the end and the box is focused so the key events go to the
    // box, as they would when the user types.
    c.box()->setText(QStringLiteral("2^10"));
    QTextCursor cursor = c.box()->textCursor();
    cursor.movePosition(QTextCursor::End);
    c.box()->setTextCursor(cursor);
    c.box()->setFocus();
    if (trigger == "Return")
        QTest::keyClick(c.box(), Qt::Key_Return);
    else if (trigger == "Enter")
        QTest::keyClick(c.box(), Qt::Key_Enter, Qt::KeypadModifier);
    else if (trigger == "Alt+C")
        QTest::keyClick(c.box(), Qt::Key_C, Qt::AltModifier);
    else if (trigger == "Enter on =") {
        // Return on a focused "=" key has to calculate, and focus must still end up back in the
        // expression box.
        c.key(QStringLiteral("CalculateButton"))->setFocus();
        QTest::keyClick(c.key(QStringLiteral("CalculateButton")), Qt::Key_Return);
    } else
        c.press(trigger);
    // A key pressed from the keyboard clicks a moment later, as it shows.
    QTRY_COMPARE(c.result(), QStringLiteral("1024"));
    QVERIFY(c.box()->hasFocus());
    // Enter did not reach the box as a line break.
    QCOMPARE(c.box()->text(), QStringLiteral("2^10"));
}

void CalculatorFormTest::typedExpressionWithRealKeys()
{
    Calculator c;
    QTest::keyClicks(c.box(), QStringLiteral("7 mod 3"));
    QTest::keyClick(c.box(), Qt::Key_Return);
    QCOMPARE(c.result(), QStringLiteral("1"));
    // Editing with the keyboard, then the keys: "7 mod 3" becomes "7 \ 2".
    QTest::keyClick(c.box(), Qt::Key_Backspace);
    for (int i = 0; i < 4; ++i)
        c.press(QStringLiteral("BSButton"));
    c.press(QStringLiteral("Operator(6)"));
    QTest::keyClick(c.box(), Qt::Key_Space);
    c.press(QStringLiteral("Num(2)"));
    QCOMPARE(c.box()->text(), QStringLiteral("7 \\ 2"));
    QTest::keyClick(c.box(), Qt::Key_Return);
    QCOMPARE(c.result(), QStringLiteral("3"));
}

void CalculatorFormTest::failedCalculation_data()
{
    // Each row gives an expression the evaluator rejects and the exact message expected in the
    // box.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("division by zero") << "1/0" << "Division by zero";
    QTest::newRow("ends in an operator") << "5+" << "Syntax error";
    QTest::newRow("unknown name") << "y*2" << "Variable is undefined: 'y'";
    QTest::newRow("text result") << "\"a\" & \"b\"" << "Type mismatch";
    QTest::newRow("open parenthesis") << "sqr(16" << "Expected ')'";
    // clang-format on
}

void CalculatorFormTest::failedCalculation()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    Calculator c;
    MessageBoxSpy spy;
    // The result line shows the text with its leading space. Exactly one box is expected, titled
    // Vantrel, with only an OK button.
    QCOMPARE(c.calculate(expression), QStringLiteral(" Invalid Expression!"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().text, message);
    QCOMPARE(spy.last().title, QStringLiteral("Vantrel"));
    QCOMPARE(spy.last().buttons, MessageBox::Buttons::Ok);
    // The calculator stays usable.
    QCOMPARE(c.calculate(QStringLiteral("1+1")), QStringLiteral("2"));
    QCOMPARE(spy.count(), 1);
}

void CalculatorFormTest::failureShowsARealMessageBox()
{
    Calculator c;
    QString text, title;
    // The timer fires inside the message box's own event loop, because calculate does not return
    // while the box is open. It waits for the modal box, reads it, and presses Return to close it.
    // Without this step the test would block.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        text = box->text();
        title = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(c.calculate(QStringLiteral("sqr(-1)")), QStringLiteral(" Invalid Expression!"));
    QCOMPARE(text, QStringLiteral("Invalid procedure call or argument"));
    QCOMPARE(title, QStringLiteral("Vantrel"));
}

void CalculatorFormTest::memoryKeys_data()
{
    // shown is put straight into the result line, so any text can be tested without calculating it
    // first. Text that is empty, is not a number, or would push the sum beyond a double leaves the
    // memory at its value before the key.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    const QString plus = QStringLiteral("MemoryPlus");
    const QString minus = QStringLiteral("MemoryMinus");
    QTest::newRow("M+ adds") << "2.5" << plus << 3.0 << 5.5;
    QTest::newRow("M- subtracts") << "2.5" << minus << 3.0 << 0.5;
    QTest::newRow("M+ negative") << "-4" << plus << 1.0 << -3.0;
    QTest::newRow("M+ exponent form") << "1.5E+15" << plus << 0.0 << 1.5e15;
    QTest::newRow("M+ empty result line") << "" << plus << 3.0 << 3.0;
    QTest::newRow("M- empty result line") << "" << minus << 3.0 << 3.0;
    QTest::newRow("M+ invalid result line") << " Invalid Expression!" << plus << 3.0 << 3.0;
    QTest::newRow("M- invalid result line") << " Invalid Expression!" << minus << 3.0 << 3.0;
    QTest::newRow("M+ beyond a double keeps the memory") << "1.7E+308" << plus << 1.7e308 << 1.7e308;
}

void CalculatorFormTest::memoryKeys()
{
    QFETCH(QString, shown);
    QFETCH(QString, key);
    QFETCH(double, before);
    QFETCH(double, after);
    Calculator c;
    c.memory() = before;
    c.form->resultLine()->setText(shown);
    c.press(key);
    QCOMPARE(c.memory(), after);
    // The memory keys only read the result line; its text stays as it was.
    QCOMPARE(c.result(), shown);
}

void CalculatorFormTest::memorySequence()
{
    Calculator c;
    // 5, then M+ twice, makes the memory 10. MR moves that into X as "10" and leaves the memory at
    // 0.
    QCOMPARE(c.memory(), 0.0);
    QCOMPARE(c.calculate(QStringLiteral("5")), QStringLiteral("5"));
    c.press(QStringLiteral("MemoryPlus"));
    c.press(QStringLiteral("MemoryPlus"));
    c.press(QStringLiteral("MemoryRecall"));
    QCOMPARE(c.x(), QStringLiteral("10"));
    QCOMPARE(c.memory(), 0.0);
    c.press(QStringLiteral("CLRButton"));
    // Operator(9) inserts "X" and Operator(3) inserts "*", so with X at 10 the result is 20.
    c.press(QStringLiteral("Operator(9)"));
    c.press(QStringLiteral("Operator(3)"));
    c.press(QStringLiteral("Num(2)"));
    QCOMPARE(c.box()->text(), QStringLiteral("X*2"));
    c.press(QStringLiteral("CalculateButton"));
    QCOMPARE(c.result(), QStringLiteral("20"));
    // MR once more: the memory was 0, so X becomes 0.
    c.press(QStringLiteral("MemoryRecall"));
    QCOMPARE(c.x(), QStringLiteral("0"));
    c.press(QStringLiteral("CalculateButton"));
    QCOMPARE(c.result(), QStringLiteral("0"));

    // X keeps the memory's 15 significant digits.
    QCOMPARE(c.calculate(QStringLiteral("1/3")), QStringLiteral("0.333333333333333"));
    c.press(QStringLiteral("MemoryMinus"));
    c.press(QStringLiteral("MemoryRecall"));
    QCOMPARE(c.x(), QStringLiteral("-0.333333333333333"));
    QCOMPARE(c.calculate(QStringLiteral("x*-3")), QStringLiteral("0.999999999999999"));
}

void CalculatorFormTest::failedEvaluationKeepsMemoryAndX()
{
    Calculator c;
    MessageBoxSpy spy;
    // MR takes the 4 into X. The memory is then set to 9 so the test can see that the failing X/0
    // changes neither X nor the memory.
    c.memory() = 4.0;
    c.press(QStringLiteral("MemoryRecall"));
    c.memory() = 9.0;
    QCOMPARE(c.calculate(QStringLiteral("X/0")), QStringLiteral(" Invalid Expression!"));
    QCOMPARE(c.memory(), 9.0);
    QCOMPARE(c.x(), QStringLiteral("4"));
    QCOMPARE(c.calculate(QStringLiteral("X+1")), QStringLiteral("5"));
    QCOMPARE(spy.count(), 1);
}

void CalculatorFormTest::memorySurvivesReopening()
{
    Calculator c;
    // 7, M+ gives memory 7; MR puts it in X and empties the memory; the second M+ adds the
    // still-shown 7 back. After reopening, the new window starts blank with X at "0.0", while the
    // memory in the App keeps 7 for MR.
    QCOMPARE(c.calculate(QStringLiteral("7")), QStringLiteral("7"));
    c.press(QStringLiteral("MemoryPlus"));
    c.press(QStringLiteral("MemoryRecall"));
    c.press(QStringLiteral("MemoryPlus"));
    QCOMPARE(c.x(), QStringLiteral("7"));
    c.close();

    c.open();
    QVERIFY(c.box()->text().isEmpty());
    QVERIFY(c.result().isEmpty());
    QCOMPARE(c.x(), QStringLiteral("0.0"));
    QCOMPARE(c.calculate(QStringLiteral("X")), QStringLiteral("0"));
    QCOMPARE(c.memory(), 7.0);
    c.press(QStringLiteral("MemoryRecall"));
    QCOMPARE(c.calculate(QStringLiteral("X")), QStringLiteral("7"));
}

void CalculatorFormTest::openedBesideTheRegister()
{
    // The spy is created before the App so any message box raised while opening is counted; none
    // is expected.
    MessageBoxSpy spy;
    App app;
    app.show(ScreenId::Register);
    auto *reg = app.find<RegisterPage>();
    QVERIFY(reg);
    // On the register page, Command12 opens the calculator as a separate non-modal window and
    // leaves the register visible.
    auto *button = reg->findChild<QPushButton *>(QStringLiteral("Command12"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    auto *form = app.find<CalculatorWindow>();
    QVERIFY(form && form->isVisible() && form->isWindow());
    QCOMPARE(form->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(reg->isVisible());
    // A second click brings the same window forward.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(app.find<CalculatorWindow>(), form);
    QCOMPARE(spy.count(), 0);
}

// The desk tools' Left and Top place the window's outer corner (its frame
// included), the calculator as the calendar; the size is the inner area.
void CalculatorFormTest::placedByItsOuterCorner_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QPoint>("corner"); // twips
    QTest::addColumn<QSize>("inner");   // twips
    // The calculator's inner size matches the twips size checked in the window test.
    QTest::newRow("calculator") << int(ScreenId::Calculator) << QPoint(10215, 2895) << QSize(3210, 5595);
    QTest::newRow("calendar") << int(ScreenId::Calendar) << QPoint(10155, 2955) << QSize(3225, 4200);
}

void CalculatorFormTest::placedByItsOuterCorner()
{
    QFETCH(int, screen);
    QFETCH(QPoint, corner);
    QFETCH(QSize, inner);
    App app;
    app.show(ScreenId(screen));
    QWidget *window = app.find(ScreenId(screen));
    QVERIFY(window && window->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Meaningful only where the window has a frame, as under any window
    // manager (Qt's offscreen platform gives one too).
    QVERIFY(window->frameGeometry() != window->geometry());
    // Twips::point and Twips::size turn the twips data into pixels. The corner is compared with
    // frameGeometry, which includes the frame, and the size with the inner area.
    QCOMPARE(window->frameGeometry().topLeft(), Twips::point(corner.x(), corner.y()));
    QCOMPARE(window->size(), Twips::size(inner.width(), inner.height()));
}

// The moc include below is needed because this Q_OBJECT test class is declared in the .cpp file.
VANTREL_TEST_MAIN(CalculatorFormTest)
#include "tst_calculatorwindow.moc"
