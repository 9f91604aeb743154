/*
 * Puts a block of silent frames in on redo and takes it out on undo. Both change the frames first,
 * then the scroll position, then run the base class's step, and refresh the views last.
 */
#include "OxInsertSilence.h"

#include "OxAssert.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"

#include <QCoreApplication>

OxInsertSilence::OxInsertSilence(OxFileProperties* tracks, OxRepackInfoPtrListPtr silence,
                                 OxRepackInfoPtrListPtr document, qint64 position, OxQmlController* controller,
                                 QUndoCommand* parent)
    : OxUndo(tracks, silence, document, position, controller, parent)
{
    setText(QCoreApplication::translate("OxInsertSilence", "Insert Silence"));
    const qint64 n = m_pInserted->GetTotalFrames();
    // Only a view past the insertion point shifts: 10 frames inserted at 100 move a view at 150 to
    // 160.
    if (m_undoScrollFrame > m_position)
        m_redoScrollFrame = m_undoScrollFrame + n;
    if (OX_ASSERT(tracks))
        tracks->InsertFrames(m_position, n, m_bTrackEdge, this);
}

void OxInsertSilence::redo()
{
    Paste();
    ShowFrame(m_redoScrollFrame);
    OxUndo::redo();
    m_pController->RaiseCalcViews();
}

void OxInsertSilence::undo()
{
    Delete();
    ShowFrame(m_undoScrollFrame);
    OxUndo::undo();
    m_pController->RaiseCalcViews();
}
