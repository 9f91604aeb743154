// OxTrackInfoUndo: one operation on the track list as an undo step.
//
// Made by the track list's user edits (pushed by the caller) and by its
// rule for frame deletions (run by the deletion's child command). The
// command holds what to do in bound fields, -1 meaning none: the track it
// changes or deletes (del), the track it creates (new) and new bounds for
// the neighbour before the addressed track (prevNew) and for the track
// after a created one or the addressed track itself (nextNew). Redo applies
// them through the list's low-level operations and saves the old values
// those report, which undo puts back. Both end by moving the view to where
// it was when the command was made and signalling that track information
// changed.
#pragma once

#include "OxTagInfo.h"
#include "OxUndoBase.h"

#include <QString>
#include <QtGlobal>

#include <boost/shared_ptr.hpp>

class OxFileProperties;

class OxTrackInfoUndo : public OxUndoBase
{
public:
    enum OxTrackUndoOperation {
        OxTrackInsert = 1, // create one track
        OxTrackBounds = 2, // change the bounds of a track and of the one before it
        OxTrackTags = 4,   // replace a track's tags
        OxTrackSplit = 5,  // split a track in two, or fill a gap with two tracks
        OxTrackDelete = 6  // delete a track, keeping its tags for undo
    };

    // tags (may be NULL: empty tags) are copied: the tags of a created
    // track, the replacement tags, or those of a deleted track.
    OxTrackInfoUndo(OxFileProperties* tracks, OxTrackUndoOperation operation, const QString& text,
                    qint64 delStartPos, qint64 delEndPos, qint64 newStartPos, qint64 newEndPos,
                    const OxTagInfo* tags, qint64 prevNewStart, qint64 prevNewEnd, qint64 nextNewStart,
                    qint64 nextNewEnd, OxQmlController* controller, QUndoCommand* parent);

    // From now on undo and redo leave the view where it is: the per-track
    // steps of a frame edit, whose command moves the view itself.
    void KeepScrollPosition() { m_scrollFrame = -1; }

    void undo() override;
    void redo() override;

private:
    // The bounds the addressed track has after redo.
    qint64 CurrentStart() const;
    qint64 CurrentEnd() const;
    void Finish();

    OxFileProperties* m_pTracks; // not owned
    OxTrackUndoOperation m_operation;
    qint64 m_delStartPos;
    qint64 m_delEndPos;
    qint64 m_newStartPos;
    qint64 m_newEndPos;
    qint64 m_scrollFrame; // -1: the view is left alone
    OxTagInfo m_newTags;
    OxTagInfo m_oldTags;
    qint64 m_prevNewStart;
    qint64 m_prevNewEnd;
    qint64 m_nextNewStart;
    qint64 m_nextNewEnd;
    qint64 m_prevOldStart = -1;
    qint64 m_prevOldEnd = -1;
    qint64 m_nextOldStart = -1;
    qint64 m_nextOldEnd = -1;
};

using OxTrackInfoUndoPtr = boost::shared_ptr<OxTrackInfoUndo>;
