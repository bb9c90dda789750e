#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// The changes a screen makes to itself before it is put on paper (controls
// hidden or shown, a line drawn wider), each kept with the state it replaced
// so that the screen can be brought back exactly as it was.
//
// The changes are undone when the object ends, unless keep() was called:
// a print whose preparation stays on the screen keeps them.
class PaperChanges
{
public:
    PaperChanges() = default;
    ~PaperChanges();
    PaperChanges(const PaperChanges &) = delete;
    PaperChanges &operator=(const PaperChanges &) = delete;

    // Hides / shows the control; nothing to undo when it already was so.
    void hide(QWidget *control);
    void show(QWidget *control);

    // Sets a property of the control through its getter and setter, and
    // keeps the value it had.
    template <class Control, class Value>
    void set(Control *control, Value (Control::*get)() const, void (Control::*setter)(Value), Value value)
    {
        const Value before = (control->*get)();
        if (before == value)
            return;
        (control->*setter)(value);
        record([control = QPointer<Control>(control), setter, before] {
            if (control)
                (control.data()->*setter)(before);
        });
    }

    // Any other change: `change` runs now, `back` when it is undone.
    void change(const std::function<void()> &change, std::function<void()> back);

    // Puts everything back as it was, the newest change first.
    void undo();
    // The changes stay; nothing is left to undo.
    void keep();

private:
    void record(std::function<void()> undoStep);

    std::vector<std::function<void()>> m_undo;
};
