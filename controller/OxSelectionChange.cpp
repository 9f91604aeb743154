/*
 * Makes a change of selection undoable without marking the document as changed. Each command holds
 * the range before and after, and undo and redo show the matching frame, set the range and then
 * run the base class. Commands enter the stack through PushKeepingClean, which joins a command to
 * the one below if both end at the same range.
 */
#include "OxSelectionChange.h"

#include "OxQmlController.h"

#include <QUndoStack>

// The new range is read from the controller, so the selection must already be changed when the
// command is made; only the old one is passed in.
OxSelectionChange::OxSelectionChange(OxRepackInfoPtrListPtr document, qint64 oldScrollFrame, qint64 oldStart,
                                     qint64 oldEnd, const QString& text, OxQmlController* controller,
                                     QUndoCommand* parent)
    : OxUndo(nullptr, document, 0, controller, parent)
    , m_oldStart(oldStart)
    , m_oldEnd(oldEnd)
    , m_newStart(qint64(controller->selectionStart()))
    , m_newEnd(qint64(controller->selectionEnd()))
{
    m_undoScrollFrame = oldScrollFrame;
    setText(text);
}

bool OxSelectionChange::EndsLike(const OxSelectionChange& other) const
{
    return m_newStart == other.m_newStart && m_newEnd == other.m_newEnd;
}

bool OxSelectionChange::mergeWith(const QUndoCommand* other)
{
    if (other->id() != id())
        return false;
    const auto* change = dynamic_cast<const OxSelectionChange*>(other);
    // Nothing is copied on a merge: the ends are equal, and the older command keeps its own start,
    // so one undo goes back to before both.
    return change && EndsLike(*change);
}

void OxSelectionChange::undo()
{
    ShowFrame(m_undoScrollFrame);
    Select(m_oldStart, m_oldEnd);
    OxUndo::undo();
    m_pController->RaiseUpdateWidget();
}

void OxSelectionChange::redo()
{
    ShowFrame(m_redoScrollFrame);
    Select(m_newStart, m_newEnd);
    OxUndo::redo();
    m_pController->RaiseUpdateWidget();
}

// Takes ownership of the command, which may be deleted on return.
void OxSelectionChange::PushKeepingClean(QUndoStack* stack, OxSelectionChange* command)
{
    // Read before the push, which would move the stack off its clean index. QUndoStack does not
    // merge into a command at that index, so that case is handled by hand below.
    const bool clean = stack->isClean();
    const int index = stack->index();
    const auto* below = index > 0 ? dynamic_cast<const OxSelectionChange*>(stack->command(index - 1)) : nullptr;
    if (!clean || !below || !below->EndsLike(*command)) {
        stack->push(command);
        if (clean)
            stack->setClean();
        return;
    }
    // Pushing an obsolete command discards the redo side and nothing else:
    // it is neither run nor kept, and the clean index is the current one.
    auto* discard = new QUndoCommand;
    discard->setObsolete(true);
    stack->push(discard);
    // The stack never sees this command, so it is run and deleted here.
    command->redo();
    delete command;
    // What a merging push signals.
    emit stack->indexChanged(stack->index());
    emit stack->canUndoChanged(stack->canUndo());
    emit stack->undoTextChanged(stack->undoText());
    emit stack->canRedoChanged(stack->canRedo());
    emit stack->redoTextChanged(stack->redoText());
}
