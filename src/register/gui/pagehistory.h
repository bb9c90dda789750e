#pragma once

#include "register/logic/pagemodel.h"

#include <QUndoCommand>

#include <functional>

// A step of the page in Qt's undo stack. It is pushed after the model has
// made the change, so its first redo does nothing.
//
// Typing in one cell stays one step until the focus leaves the cell (the
// `session` the register counts up then); a date stamp followed by a date
// copy of the same cell (the two halves of a double-click) is one step.
class PageStepCommand : public QUndoCommand
{
public:
    PageStepCommand(PageModel &model, PageStep step, int session);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

    const PageStep &step() const { return m_step; }

private:
    PageModel &m_model;
    PageStep m_step;
    int m_session;
    bool m_pending = true; // the change is made already
};

// A step that also changes which page the register shows (an open, a
// recovery): undo and redo hand the page's identity back to the register.
class PageSwitchCommand : public PageStepCommand
{
public:
    struct Identity {
        QString pagePath;
        QString copyPath; // its recovery copy, if any
        QString caption;
    };
    using Apply = std::function<void(const Identity &)>;

    PageSwitchCommand(PageModel &model, PageStep step, Identity before, Identity after, Apply apply);

    void undo() override;
    void redo() override;
    int id() const override { return -1; }

private:
    Identity m_before, m_after;
    Apply m_apply;
    bool m_pendingSwitch = true;
};

// A step with work beyond the page that follows it: `followed(true)` runs
// when it is undone, `followed(false)` when it is done again (recurring
// lines posted: what the book records of them is taken back too).
class FollowedStepCommand : public PageStepCommand
{
public:
    using Follow = std::function<void(bool undone)>;
    FollowedStepCommand(PageModel &model, PageStep step, Follow followed);

    void undo() override;
    void redo() override;
    int id() const override { return -1; }

private:
    Follow m_followed;
    bool m_pendingFollow = true;
};
