// OxFileProperties: the document's track list.
//
// Tracks sorted by start frame that never overlap: each ends at or before
// the next one's start (gaps are allowed, a shared boundary too). A track's
// end of the largest signed 64-bit value (OxTrackEndOfAudio) runs to the end
// of the audio. An entry holding no track is skipped by every operation.
// The controller given at construction is handed to the undo commands the
// list makes. UI thread only.
//
// The list never changes by a user edit directly: each edit works out what
// would change and returns a new OxTrackInfoUndo holding it (null when
// nothing would), owned by the caller until pushed; its redo and undo change
// the list through the low-level operations. Frame edits of the document get
// child commands that move, clip and remove the tracks along.
#pragma once

#include "OxEngineTypes.h"
#include "OxTagProperty.h"
#include "OxTrackInfoUndo.h"

#include <QtGlobal>

#include <boost/shared_ptr.hpp>

#include <limits>
#include <list>
#include <vector>

class OxFilePropDelFramesUndo;
class OxFilePropInsFramesUndo;
class OxQmlController;
class QUndoCommand;

// The end of a track that runs to the end of the audio.
constexpr qint64 OxTrackEndOfAudio = std::numeric_limits<qint64>::max();

class OxFileProperties
{
public:
    using TrackList = std::list<OxTagPropertyPtr>;

    explicit OxFileProperties(OxQmlController* controller);

    // Removes every track.
    void clear();
    // Appends a track after the last one; the caller keeps the order (the
    // project reader, which reads the tracks in list order).
    void AppendTrack(OxTagPropertyPtr track);
    // The tracks in order; entries may be null.
    const TrackList& GetTrackList() const { return m_tracks; }
    int GetNumTracks() const;

    bool HasTracks() const;
    // False where a track starts at f, and at the end of the audio when no
    // track starts at or after it.
    bool CanSetTrackStart(qint64 f) const;
    // The last track ending at or before f decides: false when it ends at f.
    // With no such track, true only after frame 0.
    bool CanSetTrackEnd(qint64 f) const;
    // False at a boundary between two tracks, at 0 when the first track
    // starts there, and at the end of the audio when the last track before it
    // is open-ended. True for an empty list.
    bool CanSplitTrack(qint64 f) const;
    // True when a track holds f, or an empty track starts at or before it
    // (the scan stops at the first track starting after f).
    bool CanDeleteTrack(qint64 f) const;
    // The first track boundary after f in list order (a start, else an end,
    // which may be OxTrackEndOfAudio); -1 when none.
    qint64 GetNextSection(qint64 f) const;
    // The first boundary before f, scanning from the last track backwards
    // (an end, else a start); -1 when none.
    qint64 GetPrevSection(qint64 f) const;
    // The start of the track holding f; -1 when none.
    qint64 GetTrackStart(qint64 f) const;
    // The track holding f and its 1-based place among the tracks; null and 0
    // when none. The track stays owned by the list.
    OxTagProperty* GetCurrentTrackProperty(qint64 f, int& number) const;
    // The neighbours of a listed track; null when there is none or the track
    // is null or not in the list.
    OxTagProperty* GetNextTrackProperty(OxTagProperty* track) const;
    OxTagProperty* GetPrevTrackProperty(OxTagProperty* track) const;

    // ---- User edits ------------------------------------------------------
    // Each returns a new command to push, or null when nothing would change.

    // New tags for the track starting at f (which must exist); null when
    // they equal its tags.
    OxTrackInfoUndo* ModifyTrack(qint64 f, const OxTagInfo& tags);
    // Without shift the start of the track holding f, or else of the next
    // track, moves to f; with shift a new track starts at f (up to the end of
    // the track holding f, to the next track's start, or to the end of the
    // audio). Null where a track starts at f. tags (may be NULL) go to a
    // created track.
    OxTrackInfoUndo* SetTrackStart(qint64 f, bool shift, const OxTagInfo* tags);
    // Without shift the end of the last track starting before f moves to f;
    // with shift a new track is bounded by f. With no track before f a track
    // [0, f) is made (none for f 0). Null where a track ends at f.
    OxTrackInfoUndo* SetTrackEnd(qint64 f, bool shift);
    // Splits the track holding f, or fills the gap holding f with one or two
    // tracks split at f; totalFrames stands for the end of the audio.
    OxTrackInfoUndo* SplitTrack(qint64 f, qint64 totalFrames);
    // Deletes the track holding f (or an empty track at or before it); with
    // shift the track ending where it starts grows over it.
    OxTrackInfoUndo* DeleteTrack(qint64 f, bool shift);

    // ---- Low-level operations, for the redo and undo of OxTrackInfoUndo ----
    // -1 means no change; an out-pointer may be NULL and is written only
    // where its value was given. prev... address the track before the one
    // operated on, next... the track after a created one (InsertTrack) or the
    // track itself (ModifyTrack, DeleteTrack). Bounds that match no track are
    // programming errors.

    // Inserts a track [newStartPos, newEndPos) with a copy of tags (empty
    // tags when NULL) before the first track starting at or after it.
    void InsertTrack(qint64 newStartPos, qint64 newEndPos, const OxTagInfo* tags, qint64 prevNewStart,
                     qint64 prevNewEnd, qint64 nextNewStart, qint64 nextNewEnd, qint64* prevOldStart,
                     qint64* prevOldEnd, qint64* nextOldStart, qint64* nextOldEnd);
    void InsertTrack(qint64 newStartPos, qint64 newEndPos, qint64 prevNewStart, qint64 prevNewEnd,
                     qint64 nextNewStart, qint64 nextNewEnd, qint64* prevOldStart, qint64* prevOldEnd,
                     qint64* nextOldStart, qint64* nextOldEnd);
    // Changes the track [oldStartPos, oldEndPos): bounds, and with tags its
    // tags (the old ones copied to oldTags when given). Something must change.
    bool ModifyTrack(qint64 oldStartPos, qint64 oldEndPos, const OxTagInfo* tags, qint64 prevNewStart,
                     qint64 prevNewEnd, qint64 newStart, qint64 newEnd, qint64* prevOldStart, qint64* prevOldEnd,
                     qint64* nextOldStart, qint64* nextOldEnd, OxTagInfo* oldTags);
    bool ModifyTrack(qint64 oldStartPos, qint64 oldEndPos, qint64 prevNewStart, qint64 prevNewEnd,
                     qint64 newStart, qint64 newEnd, qint64* prevOldStart, qint64* prevOldEnd,
                     qint64* nextOldStart, qint64* nextOldEnd);
    // Removes the track [delStartPos, delEndPos) with its tags; where
    // ownNewStart or ownNewEnd is given, its old bound is saved.
    void DeleteTrack(qint64 delStartPos, qint64 delEndPos, qint64 prevNewStart, qint64 prevNewEnd,
                     qint64 ownNewStart, qint64 ownNewEnd, qint64* prevOldStart, qint64* prevOldEnd,
                     qint64* nextOldStart, qint64* nextOldEnd);

    // ---- Frame edits -------------------------------------------------------

    // A child of parent that moves the tracks after pos by count frames;
    // null for count 0. Frames inserted at a boundary go to the track
    // starting there, or with edgeFlag set (at redo time) to the one ending
    // there. edgeFlag belongs to the parent command.
    OxFilePropInsFramesUndo* InsertFrames(qint64 pos, qint64 count, bool& edgeFlag, QUndoCommand* parent);
    // A child of parent that clips, removes and moves the tracks for the
    // deletion of count frames at pos, after the parent took out removed and
    // put inserted in their place in documentList; null for count 0. Its redo
    // sets edgeFlag when the range reaches a track's end.
    OxFilePropDelFramesUndo* DeleteFrames(qint64 pos, qint64 count, OxRepackInfoPtrListPtr removed,
                                          OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr documentList,
                                          bool& edgeFlag, QUndoCommand* parent);
    // The per-track steps of that deletion, in track order, for the tracks
    // as they are now; totalFrames is the document's length before it.
    std::vector<OxTrackInfoUndoPtr> DeleteFramesWorker(qint64 pos, qint64 count, qint64 totalFrames,
                                                       bool& edgeFlag);
    // The insertion of count frames at pos: every track start, and every end
    // but the end of the audio, moves forward by count where it lies after
    // pos or equals equalPos (-1: none). With back, exactly those bounds
    // move back again.
    void MoveBoundsForInsertion(qint64 pos, qint64 count, qint64 equalPos, bool back);

private:
    OxTrackInfoUndo* NewCommand(OxTrackInfoUndo::OxTrackUndoOperation operation, const QString& text,
                                qint64 delStartPos, qint64 delEndPos, qint64 newStartPos, qint64 newEndPos,
                                const OxTagInfo* tags, qint64 prevNewStart = -1, qint64 prevNewEnd = -1,
                                qint64 nextNewStart = -1, qint64 nextNewEnd = -1);
    TrackList::iterator FindTrack(qint64 start, qint64 end);
    // The track listed before it; null for none.
    OxTagProperty* TrackBefore(TrackList::iterator it);

    OxQmlController* m_pController;
    TrackList m_tracks;
};

using OxFilePropertiesPtr = boost::shared_ptr<OxFileProperties>;
