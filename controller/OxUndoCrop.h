// OxUndoCrop: keeps only a frame range of the document ("Crop").
//
// The work is done by up to two delete children, built at once: the head
// before the range and the tail after it, each with its own track child, so
// the tracks are clipped at both ends. Redo runs the head, then the tail,
// then moves the view into the kept range and clears the selection; undo
// puts the tail back, then the head, and selects the range again. A crop of
// the whole document has no child and only clears the selection.
#pragma once

#include "OxUndo.h"

class OxUndoCrop : public OxUndo
{
public:
    // Keeps [start, end) of the document. Building moves the controller's
    // position to where redo will put it (the tail child's undo position).
    OxUndoCrop(OxFileProperties* tracks, OxRepackInfoPtrListPtr document, qint64 start, qint64 end,
               OxQmlController* controller, QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    qint64 m_endFrame;
};
