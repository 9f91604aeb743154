// OxFilePropInsFramesUndo: the track list's child of a frame insertion.
//
// Redo moves the tracks after the insert position forward by the inserted
// count, and those starting or ending exactly there when the parent's edge
// flag is set at that moment (a paste over a range that reached a track's
// end extends that track); undo moves back exactly the bounds redo moved.
#pragma once

#include "OxUndoBase.h"

#include <QtGlobal>

class OxFileProperties;

class OxFilePropInsFramesUndo : public OxUndoBase
{
public:
    // edgeFlag belongs to the parent and lives as long as it.
    OxFilePropInsFramesUndo(OxFileProperties* tracks, bool& edgeFlag, qint64 position, qint64 count,
                            OxQmlController* controller, QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    OxFileProperties* m_pTracks; // not owned
    bool& m_bEdgeFlag;
    qint64 m_position;
    qint64 m_count;
    // The position when the flag was set at the last redo, else -1.
    qint64 m_equalPosition = -1;
};
