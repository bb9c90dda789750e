/*
 * Keeps a stack of undo steps: each change runs at once and pushes a step restoring the old state,
 * and undo runs them newest first, also from the destructor unless keep emptied the stack.
 */
#include "shell/gui/paperchanges.h"

PaperChanges::~PaperChanges()
{
    undo();
}

void PaperChanges::hide(QWidget *control)
{
    if (!control || control->isHidden())
        return;
    control->hide();
    // Held by QPointer, so a control deleted meanwhile is skipped on undo.
    record([control = QPointer<QWidget>(control)] {
        if (control)
            control->show();
    });
}

void PaperChanges::show(QWidget *control)
{
    if (!control || !control->isHidden())
        return;
    control->show();
    record([control = QPointer<QWidget>(control)] {
        if (control)
            control->hide();
    });
}

void PaperChanges::change(const std::function<void()> &change, std::function<void()> back)
{
    change();
    record(std::move(back));
}

void PaperChanges::undo()
{
    while (!m_undo.empty()) {
        const std::function<void()> step = std::move(m_undo.back());
        m_undo.pop_back();
        step();
    }
}

void PaperChanges::keep()
{
    m_undo.clear();
}

void PaperChanges::record(std::function<void()> undoStep)
{
    m_undo.push_back(std::move(undoStep));
}
