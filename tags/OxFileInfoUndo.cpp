/*
 * Swaps a tag record between two sets of tags stored when the command is built.
 */
#include "OxFileInfoUndo.h"

#include "OxTagProperty.h"

OxFileInfoUndo::OxFileInfoUndo(const QString& text, const OxTagInfo* tags, OxTagProperty* target,
                               OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
    , m_pTarget(target)
    , m_oldTags(*target->trackInfo())
{
    if (tags)
        m_newTags = *tags;
    setText(text);
}

void OxFileInfoUndo::redo()
{
    // A local copy is handed over, so m_newTags stays available for another redo.
    OxTagInfo copy = m_newTags;
    m_pTarget->setTrackInfo(copy);
    OxUndoBase::redo();
}

void OxFileInfoUndo::undo()
{
    OxTagInfo copy = m_oldTags;
    m_pTarget->setTrackInfo(copy);
    OxUndoBase::undo();
}
