// OxUndoDelete: deletes a frame range of the document ("Delete").
//
// Redo takes the frames out and moves the view: a view that showed audio
// after the range keeps showing the same audio, one inside the range lands
// at the cut. Undo puts copies of the frames back and selects them. The
// track list's child clips and moves the tracks around the range.
#pragma once

#include "OxUndo.h"

class OxUndoDelete : public OxUndo
{
public:
    // frames are the document's frames from position (copies, at least one).
    OxUndoDelete(OxFileProperties* tracks, OxRepackInfoPtrListPtr frames, OxRepackInfoPtrListPtr document,
                 qint64 position, OxQmlController* controller, QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    // Set by the track child on each redo when the range reaches a track's end.
    bool m_bTrackEdge = false;
};
