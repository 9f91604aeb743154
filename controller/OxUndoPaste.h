// OxUndoPaste: replaces a frame range (possibly empty) by pasted frames
// ("Paste"); also what appending files pushes.
//
// Redo leaves an empty selection after the pasted frames and the view at
// the paste position; undo puts the replaced frames back and selects them.
// Two track children: the deletion of the replaced range, then the
// insertion, which extends a track whose end the replaced range reached.
#pragma once

#include "OxUndo.h"

class OxUndoPaste : public OxUndo
{
public:
    // pasted holds at least one frame; replaced are copies of the document's
    // frames from position that the paste takes out (an empty list for none).
    OxUndoPaste(OxFileProperties* tracks, OxRepackInfoPtrListPtr pasted, OxRepackInfoPtrListPtr replaced,
                OxRepackInfoPtrListPtr document, qint64 position, OxQmlController* controller,
                QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    // Written by the deletion child on each redo, read by the insertion child
    // right after it.
    bool m_bTrackEdge = false;
};
