/*
 * Shifts track bounds for inserted frames and back again through one shared function.
 */
#include "OxFilePropInsFramesUndo.h"

#include "OxFileProperties.h"

OxFilePropInsFramesUndo::OxFilePropInsFramesUndo(OxFileProperties* tracks, bool& edgeFlag, qint64 position,
                                                 qint64 count, OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
    , m_pTracks(tracks)
    , m_bEdgeFlag(edgeFlag)
    , m_position(position)
    , m_count(count)
{
}

void OxFilePropInsFramesUndo::redo()
{
    // The flag is read at redo because a deletion may have changed it since construction; the
    // stored result gives undo the same choice.
    m_equalPosition = m_bEdgeFlag ? m_position : -1;
    m_pTracks->MoveBoundsForInsertion(m_position, m_count, m_equalPosition, false);
}

void OxFilePropInsFramesUndo::undo()
{
    m_pTracks->MoveBoundsForInsertion(m_position, m_count, m_equalPosition, true);
}
