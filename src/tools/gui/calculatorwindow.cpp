/*
 * Builds the calculator window from twips positions: keys that insert their text at the expression
 * box's cursor, and editing keys whose removals CalculatorEdit works out and a text cursor then
 * applies. Calculate first sets X in the ExpressionEngine from a hidden box, then evaluates the
 * trimmed expression. It shows either the number or " Invalid Expression!" along with the engine's
 * error. M+ and M- add or subtract the number on the result line into app().calculatorMemory,
 * which lives on the app rather than the window. MR moves that memory into the hidden X box. Every
 * command ends by giving the focus back to the expression box.
 */
#include "tools/gui/calculatorwindow.h"

#include "platform/gui/controls.h"
#include "platform/gui/fonts.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/twips.h"
#include "platform/logic/number.h"
#include "shell/gui/app.h"
#include "tools/logic/calculatoredit.h"

#include <QFrame>
#include <QScrollBar>
#include <QTextCursor>

#include <cmath>

// The leading blank is part of the text that the result line shows.
const QString CalculatorWindow::InvalidExpression = QStringLiteral(" Invalid Expression!");

namespace {

const QString Verdana = QStringLiteral("Verdana");

// A sunken, boxed frame that groups keys. The keys are its children, so their twips positions
// count from the frame's corner, not the window's.
QFrame *addFrame(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Twips::place(frame, left, top, width, height);
    return frame;
}

// Blanks at both ends go; line breaks inside stay for the engine, which
// reads them as blanks.
QString trimBlanks(const QString &text)
{
    // Only the space character is trimmed; tabs and line breaks at the ends stay. For example, "
    // 1+\n2 " becomes "1+\n2".
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

CalculatorWindow::CalculatorWindow()
    : Screen(Kind::Window, Look::Paper)
{
    setWindowTitle(QStringLiteral("Scientific Calc."));
    setFont(Fonts::design(QStringLiteral("MS Sans Serif"), 8.25, true));
    // Left and Top place the window's outer corner, its frame included, as
    // the calendar's do; the size is its inner area.
    setFixedSize(Twips::size(3210, 5595));
    move(Twips::point(10215, 2895));
    // Flat keys: a thin border, a darker face while pressed, the keyboard
    // focus shown by the border's colour; the key Enter presses has a
    // heavier frame. Every colour is given: a key the style sheet draws
    // takes what it does not give from the desktop's palette, not from the
    // window's paper colours.
    setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #808080; background-color: #F0F0F0; color: #000000; }"
                                 "QPushButton:pressed { background-color: #C8C8C8; }"
                                 "QPushButton:focus { border: 1px solid %1; }"
                                 "QPushButton:default { border: 2px solid #000000; }"
                                 "QPushButton:default:focus { border: 2px solid %1; }"
                                 "QPushButton#Command1 { background-color: #E0E0E0; }"
                                 "QPushButton#Command1:pressed { background-color: #C8C8C8; }")
                      .arg(PaperColors::palette().color(QPalette::Highlight).name()));

    // The expression box, Text1. Every key writes into it at the cursor, and a double click
    // empties it.
    m_expression = new MultiLineTextBox(this);
    m_expression->setObjectName(QStringLiteral("Text1"));
    m_expression->setAccessibleName(QStringLiteral("Expression"));
    m_expression->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll the Expression"));
    m_expression->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_expression->setFont(Fonts::design(Verdana, 9.75));
    setBackground(m_expression, Qt::white);
    setForeground(m_expression, Qt::black);
    {
        // The selection stays visible while a key has the focus.
        QPalette palette = m_expression->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        m_expression->setPalette(palette);
    }
    Twips::place(m_expression, 15, 30, 3135, 1455);

    // As the default button, Command1 is what Enter presses. Its click is connected at the end of
    // buildKeys, not here.
    m_calculateButton = addButton(this, QStringLiteral("Command1"), QStringLiteral("&Calculate"), 45, 1635, 1170, 720,
                                  Fonts::design(Verdana, 9.75, true));
    setBackground(m_calculateButton, Colors::fromBgr(0x00E0E0E0));
    m_calculateButton->setDefault(true);
    setDefaultButton(m_calculateButton);

    const QFont keyFont = Fonts::design(Verdana, 9.75);
    struct Named {
        const char *name;
        const char *caption;
        int left, top;
        void (CalculatorWindow::*command)();
    };
    // Each entry gives the key's name, its caption, its twips corner and the member command its
    // click runs. Every key in this table is 540 by 330 twips.
    const Named editing[] = {
        {"DelButton", "Del", 1290, 1620, &CalculatorWindow::deleteKey},
        {"BSButton", "BS", 1920, 1620, &CalculatorWindow::backspaceKey},
        {"CLRButton", "CLR", 2550, 1620, &CalculatorWindow::clearAll},
        {"MemoryRecall", "MR", 1290, 2025, &CalculatorWindow::memoryRecall},
        {"MemoryPlus", "M+", 1920, 2025, &CalculatorWindow::memoryPlus},
        {"MemoryMinus", "M-", 2550, 2025, &CalculatorWindow::memoryMinus},
    };
    for (const Named &k : editing) {
        CommandButton *button = addButton(this, QString::fromLatin1(k.name), QString::fromLatin1(k.caption), k.left,
                                          k.top, 540, 330, keyFont);
        connect(button, &QPushButton::clicked, this, k.command);
    }

    // The result line. The memory keys read the number it shows, and a click empties it.
    m_result = new Label(QString(), this);
    m_result->setObjectName(QStringLiteral("Result"));
    m_result->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_result->setFont(Fonts::design(Verdana, 9, true));
    setBackground(m_result, Qt::white);
    setForeground(m_result, Qt::black);
    Twips::place(m_result, 45, 2415, 3075, 315);
    // Once the line is emptied, M+ and M- change nothing until the next calculation.
    connect(m_result, &Label::clicked, m_result, [this] { m_result->clear(); });

    // Must run after m_calculateButton is made, because buildKeys connects that button's click.
    buildKeys();

    // The X value: kept in a box the user never sees.
    m_xValueLabel = new Label(QStringLiteral("X  Value"), this);
    m_xValueLabel->setObjectName(QStringLiteral("Label3"));
    m_xValueLabel->hide();
    m_xValue = new TextBox(this);
    m_xValue->setObjectName(QStringLiteral("Text3"));
    m_xValue->setAccessibleName(QStringLiteral("X Value"));
    // Starts at "0.0", so X is zero in every expression until MR writes the memory here.
    m_xValue->setText(QStringLiteral("0.0"));
    m_xValue->hide();

    connect(m_expression, &MultiLineTextBox::doubleClicked, this, [this] { m_expression->setText(QString()); });
}

CalculatorWindow::~CalculatorWindow() = default;

// parent is the window or one of the key frames, and left and top are counted from that parent's
// corner.
CommandButton *CalculatorWindow::addButton(QWidget *parent, const QString &name, const QString &caption, int left,
                                           int top, int width, int height, const QFont &font)
{
    auto *button = new CommandButton(caption, parent);
    button->setObjectName(name);
    button->setFont(font);
    Twips::place(button, left, top, width, height);
    return button;
}

void CalculatorWindow::buildKeys()
{
    // Three frames hold the digit keys, the operator keys and the function keys. The positions
    // below are relative to these frames.
    QFrame *digits = addFrame(this, QStringLiteral("Frame1"), 30, 2775, 1590, 1695);
    QFrame *operators = addFrame(this, QStringLiteral("Frame2"), 1620, 2775, 1575, 1695);
    QFrame *functions = addFrame(this, QStringLiteral("Frame3"), 30, 4500, 3165, 1065);

    const QFont keyFont = Fonts::design(Verdana, 9.75);
    const QFont signFont = Fonts::design(Verdana, 11.25);

    // Digits: index = digit; the middle row reads 6, 5, 4.
    struct Place {
        int left, top;
    };
    // For example, 1, 2 and 3 sit on the row at 945 from left to right. 0 sits below 2 at (570,
    // 1335), and the period key sits to its right at 1110.
    const Place digitPlaces[10] = {
        {570, 1335}, {45, 945}, {570, 945}, {1110, 945}, {1110, 540},
        {570, 540},  {45, 540}, {45, 150},  {570, 150},  {1110, 150},
    };
    for (int d = 0; d <= 9; ++d) {
        const QString caption = QString::number(d);
        CommandButton *key = addButton(digits, QStringLiteral("Num(%1)").arg(d), caption, digitPlaces[d].left,
                                       digitPlaces[d].top, 430, 320, keyFont);
        // Each lambda captures its own caption by value, so every key inserts its own digit.
        connect(key, &QPushButton::clicked, this, [this, caption] { enterText(caption); });
    }
    CommandButton *period = addButton(digits, QStringLiteral("NumPeriod"), QStringLiteral("."), 1110, 1335, 430, 320,
                                      keyFont);
    connect(period, &QPushButton::clicked, this, [this] { enterText(QStringLiteral(".")); });

    struct OperatorKey {
        const char *caption;
        const char *inserted;
        int left, top;
    };
    // The caption shown can differ from the text inserted. "x" inserts "*", and "%" inserts " mod
    // " with blanks so that it stays apart from the digits around it.
    const OperatorKey operatorKeys[10] = {
        {"+", "+", 45, 150},   {"-", "-", 555, 150},   {"(", "(", 1095, 150}, {"x", "*", 45, 540},
        {"/", "/", 555, 540},  {")", ")", 1095, 540},  {"\\", "\\", 45, 930}, {"%", " mod ", 555, 930},
        {"^", "^", 1095, 930}, {"X", "X", 1095, 1305},
    };
    for (int i = 0; i < 10; ++i) {
        const OperatorKey &k = operatorKeys[i];
        QFont font = keyFont;
        // Indices 0 and 1, "+" and "-", get the larger sign font. Index 9, "X", gets a bold serif
        // font.
        if (i <= 1)
            font = signFont;
        else if (i == 9)
            font = Fonts::design(QStringLiteral("MS Serif"), 9.75, true);
        CommandButton *key = addButton(operators, QStringLiteral("Operator(%1)").arg(i), QString::fromLatin1(k.caption),
                                       k.left, k.top, 430, 320, font);
        const QString inserted = QString::fromLatin1(k.inserted);
        connect(key, &QPushButton::clicked, this, [this, inserted] { enterText(inserted); });
    }
    // "=" runs the same calculate as Calculate does.
    CommandButton *equals = addButton(operators, QStringLiteral("CalculateButton"), QStringLiteral("="), 45, 1305, 975,
                                      320, Fonts::design(Verdana, 11.25, true));
    connect(equals, &QPushButton::clicked, this, &CalculatorWindow::calculate);

    const char *functionNames[12] = {"abs", "atn", "cos", "exp", "fix", "int",
                                     "log", "rnd", "sgn", "sin", "sqr", "tan"};
    // Left to right: abs atn cos log rnd sin, then exp fix int sgn sqr tan.
    const Place functionPlaces[12] = {
        {75, 225},   {585, 225},  {1095, 225}, {75, 645},   {585, 645},  {1095, 645},
        {1605, 225}, {2115, 225}, {1605, 645}, {2625, 225}, {2115, 645}, {2625, 645},
    };
    const QFont functionFont = Fonts::design(Verdana, 9);
    for (int i = 0; i < 12; ++i) {
        const QString caption = QString::fromLatin1(functionNames[i]);
        CommandButton *key = addButton(functions, QStringLiteral("FunctionButton(%1)").arg(i), caption,
                                       functionPlaces[i].left, functionPlaces[i].top, 460, 320, functionFont);
        // A function key inserts its name and an opening bracket, for example "sqr(". The closing
        // bracket is left to the user.
        connect(key, &QPushButton::clicked, this, [this, caption] { enterText(caption + QLatin1Char('(')); });
    }
    connect(m_calculateButton, &QPushButton::clicked, this, &CalculatorWindow::calculate);
}

void CalculatorWindow::onLoad()
{
    // Each load empties the expression. The result line, X and the memory stay as they were.
    m_expression->setText(QString());
    m_expression->setFocus(Qt::OtherFocusReason);
}

void CalculatorWindow::focusExpression()
{
    m_expression->setFocus(Qt::OtherFocusReason);
}

void CalculatorWindow::enterText(const QString &text)
{
    // insertText replaces any selection. Writing the cursor back leaves the caret after the
    // inserted text, so typing goes on from there.
    QTextCursor cursor = m_expression->textCursor();
    cursor.insertText(text);
    m_expression->setTextCursor(cursor);
    focusExpression();
}

namespace {

// The selection as a start and a length. With nothing selected the length is 0 and the start is
// the caret's position.
CalculatorEdit::Selection selectionOf(const QTextCursor &cursor)
{
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Selects the stretch from start to start plus length and removes it. Setting the cursor back
// leaves the caret where the removed text began.
void removeStretch(MultiLineTextBox *box, const CalculatorEdit::Removal &removal)
{
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(removal.start);
    cursor.setPosition(removal.start + removal.length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    box->setTextCursor(cursor);
}

int lengthOf(const MultiLineTextBox *box)
{
    // A QTextDocument always holds one trailing paragraph separator, which characterCount
    // includes. So "12+3" gives 5 - 1 = 4.
    return box->document()->characterCount() - 1;
}

} // namespace

void CalculatorWindow::deleteKey()
{
    const QTextCursor cursor = m_expression->textCursor();
    // CalculatorEdit decides from the length and the selection what Del removes. An empty result
    // leaves the text as it is.
    if (const auto removal = CalculatorEdit::deleteKey(lengthOf(m_expression), selectionOf(cursor)))
        removeStretch(m_expression, *removal);
    focusExpression();
}

void CalculatorWindow::backspaceKey()
{
    const QTextCursor cursor = m_expression->textCursor();
    // The same pattern as deleteKey, but CalculatorEdit::backspaceKey chooses the stretch that BS
    // removes.
    if (const auto removal = CalculatorEdit::backspaceKey(lengthOf(m_expression), selectionOf(cursor)))
        removeStretch(m_expression, *removal);
    focusExpression();
}

void CalculatorWindow::clearAll()
{
    // Empties the expression and the result line only. The memory and the hidden X value stay.
    m_expression->setText(QString());
    m_result->clear();
    focusExpression();
}

void CalculatorWindow::calculate()
{
    // X is read from the hidden box and given to the engine as the statement "X=<number>" before
    // every evaluation, so expressions can use X. If that statement fails, value stays empty and
    // the failure path reports the engine's error.
    const double x = Number::num(m_xValue->text());
    std::optional<double> value;
    if (m_engine.execute(QStringLiteral("X=") + Number::text(x)))
        value = m_engine.evaluateNumber(trimBlanks(m_expression->text()));
    // On failure the result line shows InvalidExpression and a message box shows the engine's
    // lastError text.
    if (!value) {
        m_result->setText(InvalidExpression);
        MessageBox::show(this, m_engine.lastError());
    } else {
        m_result->setText(Number::text(*value));
    }
    focusExpression();
}

void CalculatorWindow::addToMemory(double sign)
{
    const QString shown = m_result->text();
    // The memory changes only when Number::startsWithNumber accepts the shown text. An emptied
    // result line is one such case.
    if (Number::startsWithNumber(shown)) {
        // sign is +1 for M+ and -1 for M-. For example, with memory 2 and a shown "5", M- gives 2
        // - 5 = -3.
        const double sum = app().calculatorMemory + sign * Number::num(shown);
        // The memory stays a number a result line can show.
        if (std::isfinite(sum))
            app().calculatorMemory = sum;
    }
    focusExpression();
}

void CalculatorWindow::memoryPlus()
{
    addToMemory(1.0);
}

void CalculatorWindow::memoryMinus()
{
    addToMemory(-1.0);
}

void CalculatorWindow::memoryRecall()
{
    // MR moves the memory into the hidden X box and then zeroes it. With memory 7, X becomes "7"
    // and the next calculate runs "X=7". A second MR writes 0.
    m_xValue->setText(Number::text(app().calculatorMemory));
    app().calculatorMemory = 0.0;
    focusExpression();
}
