// OxFilePropDelFramesUndo: the track list's child of a frame deletion.
//
// Redo works out, from the tracks as they are at that moment, one track
// step per affected track (clip, remove keeping the tags, move back) and
// runs them; undo runs them backwards. Rebuilding at every redo lets a redo
// after an undo work on the restored tracks. The steps leave the view alone:
// the parent command moves it.
#pragma once

#include "OxEngineTypes.h"
#include "OxTrackInfoUndo.h"
#include "OxUndoBase.h"

#include <QtGlobal>

#include <vector>

class OxFileProperties;

class OxFilePropDelFramesUndo : public OxUndoBase
{
public:
    // removed: the frames the parent takes out at position; inserted: those
    // it puts in their place; document: the edit list it splices. edgeFlag
    // belongs to the parent and lives as long as it.
    OxFilePropDelFramesUndo(OxFileProperties* tracks, bool& edgeFlag, qint64 position, qint64 count,
                            OxRepackInfoPtrListPtr removed, OxRepackInfoPtrListPtr inserted,
                            OxRepackInfoPtrListPtr document, OxQmlController* controller, QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    OxFileProperties* m_pTracks; // not owned
    bool& m_bEdgeFlag;
    qint64 m_position;
    qint64 m_count;
    OxRepackInfoPtrListPtr m_pRemoved;
    OxRepackInfoPtrListPtr m_pInserted;
    OxRepackInfoPtrListPtr m_pDocument;
    std::vector<OxTrackInfoUndoPtr> m_steps;
};
