/*
 * Swaps a range of the document for pasted frames on redo and swaps it back on undo. The base does
 * the splice first; the view, the two track children and the recalculation follow in that order.
 */
#include "OxUndoPaste.h"

#include "OxAssert.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"

#include <QCoreApplication>

OxUndoPaste::OxUndoPaste(OxFileProperties* tracks, OxRepackInfoPtrListPtr pasted, OxRepackInfoPtrListPtr replaced,
                         OxRepackInfoPtrListPtr document, qint64 position, OxQmlController* controller,
                         QUndoCommand* parent)
    : OxUndo(tracks, pasted, replaced, document, position, controller, parent)
{
    setText(QCoreApplication::translate("OxUndoPaste", "Paste"));
    if (!OX_ASSERT(tracks))
        return;
    // Here the replaced frames are the ones deleted, so the two lists are passed the other way
    // round from OxUndoDelete. This child has to be created before the insertion, because redo
    // runs children in order of creation.
    tracks->DeleteFrames(m_position, m_pReplaced->GetTotalFrames(), m_pReplaced, m_pInserted, m_pDocument,
                         m_bTrackEdge, this);
    tracks->InsertFrames(m_position, m_pInserted->GetTotalFrames(), m_bTrackEdge, this);
}

void OxUndoPaste::redo()
{
    Paste();
    ShowFrame(m_position);
    OxUndo::redo();
    m_pController->RaiseCalcViews();
}

void OxUndoPaste::undo()
{
    Delete();
    ShowFrame(m_undoScrollFrame);
    OxUndo::undo();
    m_pController->RaiseCalcViews();
}
