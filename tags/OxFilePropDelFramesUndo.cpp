/*
 * Adjusts the tracks to a frame deletion by building a list of track commands at redo and
 * replaying it backwards at undo. The document must be spliced before redo runs, because the old
 * length is worked out from the new one.
 */
#include "OxFilePropDelFramesUndo.h"

#include "OxFileProperties.h"
#include "OxRepackInfoPtrList.h"

OxFilePropDelFramesUndo::OxFilePropDelFramesUndo(OxFileProperties* tracks, bool& edgeFlag, qint64 position,
                                                 qint64 count, OxRepackInfoPtrListPtr removed,
                                                 OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr document,
                                                 OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
    , m_pTracks(tracks)
    , m_bEdgeFlag(edgeFlag)
    , m_position(position)
    , m_count(count)
    , m_pRemoved(removed)
    , m_pInserted(inserted)
    , m_pDocument(document)
{
}

void OxFilePropDelFramesUndo::redo()
{
    // The parent has already spliced the document.
    const qint64 lengthBefore =
        m_pRemoved->GetTotalFrames() + m_pDocument->GetTotalFrames() - m_pInserted->GetTotalFrames();
    // With 150 frames removed, 50 inserted and 900 now, the length before was 1000. All steps are
    // built before the first one runs, so each is computed from unchanged tracks.
    m_steps = m_pTracks->DeleteFramesWorker(m_position, m_count, lengthBefore, m_bEdgeFlag);
    for (const OxTrackInfoUndoPtr& step : m_steps)
        step->redo();
    OxUndoBase::redo();
}

void OxFilePropDelFramesUndo::undo()
{
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
        (*step)->undo();
    OxUndoBase::undo();
}
