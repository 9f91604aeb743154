/*
 * Takes frames out on redo and puts them back on undo through the base's Delete and Insert, with
 * the inserted list holding the frames to be deleted. Both directions splice first, then set the
 * view, run the track child and ask for a recalculation.
 */
#include "OxUndoDelete.h"

#include "OxAssert.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"

#include <QCoreApplication>

OxUndoDelete::OxUndoDelete(OxFileProperties* tracks, OxRepackInfoPtrListPtr frames, OxRepackInfoPtrListPtr document,
                           qint64 position, OxQmlController* controller, QUndoCommand* parent)
    : OxUndo(tracks, frames, document, position, controller, parent)
{
    setText(QCoreApplication::translate("OxUndoDelete", "Delete"));
    const qint64 s = m_undoScrollFrame;
    const qint64 n = m_pInserted->GetTotalFrames();
    // For 50 frames deleted at 100, a view at 180 goes to 130, one at 120 goes to 100, and one at
    // 80 stays.
    if (s > m_position + n)
        m_redoScrollFrame = s - n;
    else if (s > m_position)
        m_redoScrollFrame = m_position;
    // Without a track list the command still splices frames, but gets no track child.
    if (OX_ASSERT(tracks))
        tracks->DeleteFrames(m_position, n, m_pInserted, m_pReplaced, m_pDocument, m_bTrackEdge, this);
}

void OxUndoDelete::redo()
{
    Delete();
    ShowFrame(m_redoScrollFrame);
    OxUndo::redo();
    m_pController->RaiseCalcViews();
}

void OxUndoDelete::undo()
{
    Insert();
    ShowFrame(m_undoScrollFrame);
    OxUndo::undo();
    m_pController->RaiseCalcViews();
}
