// OxInsertSilence: inserts generated silent frames ("Insert Silence").
//
// Built at the position, so the view stays on the audio it showed; redo
// leaves an empty selection after the silence. The track child moves the
// tracks after the position; a track starting there takes the silence.
#pragma once

#include "OxUndo.h"

class OxInsertSilence : public OxUndo
{
public:
    // silence holds at least one silent frame of the document's format.
    OxInsertSilence(OxFileProperties* tracks, OxRepackInfoPtrListPtr silence, OxRepackInfoPtrListPtr document,
                    qint64 position, OxQmlController* controller, QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    // Read by the track child; nothing ever sets it.
    bool m_bTrackEdge = false;
};
