#pragma once

#include "shell/gui/screen.h"
#include "tools/logic/expressionengine.h"

#include <array>

class CommandButton;
class Label;
class MultiLineTextBox;
class QFrame;
class TextBox;

// The calculator window ("CalculatorForm"): an expression box, on-screen keys that write into
// it, "&Calculate" with the result line, the editing keys and the memory
// keys. The memory lives in App for the whole run; everything else is new
// with each window.
class CalculatorWindow : public Screen
{
    Q_OBJECT
public:
    CalculatorWindow();
    ~CalculatorWindow() override;

    void onLoad() override;

    // Commands of the window (also reachable through their keys).
    void calculate();                    // "&Calculate", Enter, "="
    void enterText(const QString &text); // a key's text over the selection
    void deleteKey();                    // "Del"
    void backspaceKey();                 // "BS"
    void clearAll();                     // "CLR"
    void memoryPlus();                   // "M+"
    void memoryMinus();                  // "M-"
    void memoryRecall();                 // "MR"

    MultiLineTextBox *expressionBox() const { return m_expression; }
    Label *resultLine() const { return m_result; }
    TextBox *xValueBox() const { return m_xValue; }

    static const QString InvalidExpression;

private:
    void buildKeys();
    CommandButton *addButton(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                             int height, const QFont &font);
    void addToMemory(double sign);
    void focusExpression();

    ExpressionEngine m_engine;
    MultiLineTextBox *m_expression = nullptr;   // Text1
    CommandButton *m_calculateButton = nullptr; // Command1, "&Calculate"
    Label *m_result = nullptr;                  // Result
    TextBox *m_xValue = nullptr;                // Text3, never shown
    Label *m_xValueLabel = nullptr;             // Label3, never shown
};
