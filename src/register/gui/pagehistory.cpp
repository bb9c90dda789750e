/*
 * Carries the page's steps through Qt's undo stack. Each command holds one PageStep and hands it
 * to the PageModel's undo or redo. A command is pushed only after the model has made its change,
 * so each class keeps a pending flag that turns its first redo into nothing. The base class merges
 * later typing into the same step, and joins a date stamp with the next date change of the same
 * cell. The two subclasses add work around the model's step and are never merged.
 */
#include "register/gui/pagehistory.h"

namespace {

// The ids QUndoStack compares before it asks to merge; -1, given for Other steps and by both
// subclasses, is never merged.
enum MergeId { TypingId = 1, DateId = 2 };

} // namespace

PageStepCommand::PageStepCommand(PageModel &model, PageStep step, int session)
    : m_model(model)
    , m_step(std::move(step))
    , m_session(session)
{
    setText(m_step.name);
}

void PageStepCommand::undo()
{
    m_model.undo(m_step);
}

void PageStepCommand::redo()
{
    // QUndoStack::push calls redo at once, and running the model's redo then would apply the
    // change twice.
    if (m_pending) {
        m_pending = false;
        return;
    }
    m_model.redo(m_step);
}

int PageStepCommand::id() const
{
    switch (m_step.kind) {
    case PageStep::Kind::Typing: return TypingId;
    case PageStep::Kind::Date: return DateId;
    case PageStep::Kind::Other: break;
    }
    return -1;
}

bool PageStepCommand::mergeWith(const QUndoCommand *other)
{
    // The cast holds because the stack merges only commands with equal ids, and only this class
    // itself returns ids other than -1.
    const auto *later = static_cast<const PageStepCommand *>(other);
    const PageStep &next = later->m_step;
    // A step in another cell, or typing after the focus has left and come back (a new session),
    // stays a step of its own.
    if (next.cell != m_step.cell || later->m_session != m_session)
        return false;
    if (m_step.kind == PageStep::Kind::Date) {
        // Only a stamp followed by a copy: the click and the double-click.
        static const QString Stamp = QStringLiteral("Date Stamp");
        // A stamp then a copy merges and takes the copy's name; a stamp then a stamp, or a copy
        // then anything, stays apart.
        if (m_step.name != Stamp || next.name == Stamp)
            return false;
        m_step.name = next.name;
        setText(m_step.name);
    }
    m_step.absorb(next);
    // A merged step that leaves the cell as it was is made obsolete, and the stack drops it.
    setObsolete(!m_step.changesAnything());
    return true;
}

PageSwitchCommand::PageSwitchCommand(PageModel &model, PageStep step, Identity before, Identity after, Apply apply)
    : PageStepCommand(model, std::move(step), -1)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_apply(std::move(apply))
{ }

void PageSwitchCommand::undo()
{
    // The register is handed the earlier page first, and then the model takes the step back.
    m_apply(m_before);
    PageStepCommand::undo();
}

void PageSwitchCommand::redo()
{
    // On the first redo the switch and the change are both made already; the base's own flag makes
    // its redo a no-op too.
    if (m_pendingSwitch) {
        m_pendingSwitch = false;
        PageStepCommand::redo();
        return;
    }
    m_apply(m_after);
    PageStepCommand::redo();
}

FollowedStepCommand::FollowedStepCommand(PageModel &model, PageStep step, Follow followed)
    : PageStepCommand(model, std::move(step), -1)
    , m_followed(std::move(followed))
{ }

void FollowedStepCommand::undo()
{
    // The page is undone first, and then the work that followed it.
    PageStepCommand::undo();
    m_followed(true);
}

void FollowedStepCommand::redo()
{
    PageStepCommand::redo();
    // The work beyond the page is already done when the command is pushed.
    if (m_pendingFollow) {
        m_pendingFollow = false;
        return;
    }
    m_followed(false);
}
