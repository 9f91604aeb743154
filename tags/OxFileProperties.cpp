/*
 * Keeps the tracks as frame ranges that include their start but not their end, and turns edits of
 * them into undo commands. The user edits change nothing themselves: they examine the list and
 * return a command, or null when there is nothing to do. The low-level operations carry out the
 * changes, reading -1 as "leave this bound" and handing back old bounds through pointers. Frame
 * insertions and deletions become child commands that call back into MoveBoundsForInsertion and
 * DeleteFramesWorker. The searches rely on tracks being in order of their start.
 */
#include "OxFileProperties.h"

#include "OxAssert.h"
#include "OxFilePropDelFramesUndo.h"
#include "OxFilePropInsFramesUndo.h"

#include <QCoreApplication>

#include <vector>

namespace {

// The tracks of the list, without its empty entries.
std::vector<OxTagProperty*> Tracks(const OxFileProperties::TrackList& list)
{
    // The plain pointers are borrowed from the list and last only as long as it keeps the tracks.
    std::vector<OxTagProperty*> tracks;
    for (const OxTagPropertyPtr& t : list)
        if (t)
            tracks.push_back(t.get());
    return tracks;
}

QString tr(const char* text)
{
    // The context string is part of the lookup, so changing it would lose the existing
    // translations.
    return QCoreApplication::translate("OxFileProperties", text);
}

} // namespace

OxFileProperties::OxFileProperties(OxQmlController* controller)
    : m_pController(controller)
{
}

void OxFileProperties::clear()
{
    m_tracks.clear();
}

void OxFileProperties::AppendTrack(OxTagPropertyPtr track)
{
    // Nothing is sorted here, so the caller has to append tracks in order of their start.
    m_tracks.push_back(track);
}

int OxFileProperties::GetNumTracks() const
{
    // Empty entries are not counted, so the result can be lower than the size of m_tracks.
    return int(Tracks(m_tracks).size());
}

bool OxFileProperties::HasTracks() const
{
    return GetNumTracks() > 0;
}

// Refuses a frame where a track already starts, and the end of the audio unless a track starts
// beyond it.
bool OxFileProperties::CanSetTrackStart(qint64 f) const
{
    bool startsAtOrAfter = false;
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() == f)
            return false;
        startsAtOrAfter = startsAtOrAfter || t->startFrame() > f;
    }
    return startsAtOrAfter || f != OxTrackEndOfAudio;
}

// Looks only at the last track ending at or before f. With [0,100) and [100,200), frame 150 is
// accepted and 200 is refused; before the first track end, anything above 0 will do.
bool OxFileProperties::CanSetTrackEnd(qint64 f) const
{
    OxTagProperty* last = nullptr;
    for (OxTagProperty* t : Tracks(m_tracks))
        if (t->endFrame() <= f)
            last = t;
    return last ? last->endFrame() != f : f > 0;
}

// Refuses the places where a boundary already exists: between two touching tracks, at frame 0 when
// the first track starts there, and at the end of the audio when the track before it is
// open-ended.
bool OxFileProperties::CanSplitTrack(qint64 f) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    // Writing i + 1 < size keeps an empty list out of the loop; size - 1 would wrap around, being
    // unsigned.
    for (size_t i = 0; i + 1 < tracks.size(); ++i)
        if (tracks[i]->endFrame() == f && tracks[i + 1]->startFrame() == f)
            return false;
    if (f == 0 && !tracks.empty() && tracks.front()->startFrame() == 0)
        return false;
    if (f == OxTrackEndOfAudio) {
        OxTagProperty* before = nullptr;
        for (OxTagProperty* t : tracks)
            if (t->startFrame() < f)
                before = t;
        if (before && before->endFrame() == OxTrackEndOfAudio)
            return false;
    }
    return true;
}

// Uses the same hit test as the DeleteTrack that builds the command, so the two have to change
// together.
bool OxFileProperties::CanDeleteTrack(qint64 f) const
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() > f)
            return false;
        // The second condition is there for an empty track, which no frame can lie inside.
        if (f < t->endFrame() || t->startFrame() == t->endFrame())
            return true;
    }
    return false;
}

// Returns the nearest bound after f, or -1. With [10,20) and [30,40), frame 20 gives 30, because a
// bound equal to f is passed over.
qint64 OxFileProperties::GetNextSection(qint64 f) const
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (f < t->startFrame())
            return t->startFrame();
        if (f < t->endFrame())
            return t->endFrame();
    }
    return -1;
}

// The mirror of GetNextSection, walking from the back: with [10,20) and [30,40), frame 30 gives
// 20.
qint64 OxFileProperties::GetPrevSection(qint64 f) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    for (auto t = tracks.rbegin(); t != tracks.rend(); ++t) {
        if ((*t)->endFrame() < f)
            return (*t)->endFrame();
        if ((*t)->startFrame() < f)
            return (*t)->startFrame();
    }
    return -1;
}

qint64 OxFileProperties::GetTrackStart(qint64 f) const
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        // Later tracks start later still, so f lies in a gap and the result is -1.
        if (t->startFrame() > f)
            break;
        if (f < t->endFrame())
            return t->startFrame();
    }
    return -1;
}

// number is the track's place counted from 1 without the empty entries; in a gap it becomes 0 and
// the result is null.
OxTagProperty* OxFileProperties::GetCurrentTrackProperty(qint64 f, int& number) const
{
    int n = 0;
    for (OxTagProperty* t : Tracks(m_tracks)) {
        ++n;
        if (t->endFrame() > f) {
            if (t->startFrame() > f)
                break;
            number = n;
            return t;
        }
    }
    number = 0;
    return nullptr;
}

// Compares pointers, not bounds. A null, unknown or last track gives null.
OxTagProperty* OxFileProperties::GetNextTrackProperty(OxTagProperty* track) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    for (size_t i = 0; track && i + 1 < tracks.size(); ++i)
        if (tracks[i] == track)
            return tracks[i + 1];
    return nullptr;
}

OxTagProperty* OxFileProperties::GetPrevTrackProperty(OxTagProperty* track) const
{
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    // Starts at 1 because the first track has none before it.
    for (size_t i = 1; track && i < tracks.size(); ++i)
        if (tracks[i] == track)
            return tracks[i - 1];
    return nullptr;
}

// ---- User edits -----------------------------------------------------------

OxTrackInfoUndo* OxFileProperties::NewCommand(OxTrackInfoUndo::OxTrackUndoOperation operation, const QString& text,
                                              qint64 delStartPos, qint64 delEndPos, qint64 newStartPos,
                                              qint64 newEndPos, const OxTagInfo* tags, qint64 prevNewStart,
                                              qint64 prevNewEnd, qint64 nextNewStart, qint64 nextNewEnd)
{
    // The command gets no parent, so whoever receives the pointer has to take ownership of it.
    return new OxTrackInfoUndo(this, operation, text, delStartPos, delEndPos, newStartPos, newEndPos, tags,
                               prevNewStart, prevNewEnd, nextNewStart, nextNewEnd, m_pController, nullptr);
}

// f must be the exact start of a track, not just a frame inside it.
OxTrackInfoUndo* OxFileProperties::ModifyTrack(qint64 f, const OxTagInfo& tags)
{
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() != f)
            continue;
        // Equal tags give no command, which keeps steps without effect out of the undo history.
        if (*t->trackInfo() == tags)
            return nullptr;
        return NewCommand(OxTrackInfoUndo::OxTrackTags, tr("Modify track information"), t->startFrame(),
                          t->endFrame(), -1, -1, &tags);
    }
    OX_ASSERT(!"no track starts at the frame");
    return nullptr;
}

// Without shift an existing track has its start moved to f; with shift a new track is put in, and
// a track that covered f is cut there. If no track covers f and none starts after it, a new track
// is added either way.
OxTrackInfoUndo* OxFileProperties::SetTrackStart(qint64 f, bool shift, const OxTagInfo* tags)
{
    const QString text = tags ? tr("Add track information") : tr("Set track start");
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    OxTagProperty* before = nullptr; // the last track starting before f
    OxTagProperty* after = nullptr;  // the first track starting after it
    for (OxTagProperty* t : tracks) {
        if (t->startFrame() == f)
            return nullptr;
        if (t->startFrame() < f)
            before = t;
        else if (!after)
            after = t;
    }
    if (before && f < before->endFrame()) {
        // Shift at 40 in [0,100) inserts [40,100) and ends the old track at 40.
        if (shift)
            return NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, f, before->endFrame(), tags, -1, f);
        // Without shift [0,100) itself becomes [40,100). For a bounds command the "next" arguments
        // carry the new bounds of the track itself.
        return NewCommand(OxTrackInfoUndo::OxTrackBounds, text, before->startFrame(), before->endFrame(), -1, -1,
                          tags, -1, -1, f);
    }
    if (after) {
        // In the gap before [100,200), frame 60 with shift adds [60,100); without it the track
        // becomes [60,200).
        if (shift)
            return NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, f, after->startFrame(), tags);
        return NewCommand(OxTrackInfoUndo::OxTrackBounds, text, after->startFrame(), after->endFrame(), -1, -1,
                          tags, -1, -1, f);
    }
    // No track follows, so the new one is open-ended.
    return NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, f, OxTrackEndOfAudio, tags);
}

// Works on the last track starting before f. Without shift its end moves to f; with shift the
// frames between f and the old end become a track of their own.
OxTrackInfoUndo* OxFileProperties::SetTrackEnd(qint64 f, bool shift)
{
    const QString text = tr("Set track end");
    OxTagProperty* before = nullptr; // the last track starting before f
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->endFrame() == f)
            return nullptr;
        if (t->startFrame() < f)
            before = t;
    }
    // With no track before f, a new one runs from 0 to f; f = 0 would make it empty, so that gives
    // null.
    if (!before)
        return f > 0 ? NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, 0, f, nullptr) : nullptr;
    const qint64 s = before->startFrame();
    const qint64 e = before->endFrame();
    // The end may move either way: [0,100) becomes [0,40) or [0,150). It cannot run into the next
    // track, because a track starting before f would have been chosen instead.
    if (!shift)
        return NewCommand(OxTrackInfoUndo::OxTrackBounds, text, s, e, -1, -1, nullptr, -1, -1, -1, f);
    // Shift at 40 in [0,100) leaves [0,40) and inserts [40,100).
    if (f < e)
        return NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, f, e, nullptr, -1, f);
    // Shift at 150 after [0,100) leaves that track alone and adds [100,150).
    return NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, e, f, nullptr);
}

// Cuts a track in two when f lies inside one; in a gap it creates one or two tracks that fill the
// gap.
OxTrackInfoUndo* OxFileProperties::SplitTrack(qint64 f, qint64 totalFrames)
{
    const QString text = tr("Split track");
    const std::vector<OxTagProperty*> tracks = Tracks(m_tracks);
    OxTagProperty* before = nullptr; // the last track starting before f
    OxTagProperty* next = nullptr;   // the first track starting at or after it
    for (OxTagProperty* t : tracks) {
        if (t->startFrame() < f)
            before = t;
        else if (!next)
            next = t;
    }
    // Splitting [0,100) at 40 inserts [40,100) and gives the earlier track the bounds [0,40).
    if (before && f < before->endFrame())
        return NewCommand(OxTrackInfoUndo::OxTrackSplit, text, -1, -1, f, before->endFrame(), nullptr,
                          before->startFrame(), f);
    // A boundary shared by two touching tracks has nothing left to split.
    for (size_t i = 0; i + 1 < tracks.size(); ++i)
        if (tracks[i]->endFrame() == f && tracks[i + 1]->startFrame() == f)
            return nullptr;
    if (f == 0 && !tracks.empty() && tracks.front()->startFrame() == 0)
        return nullptr;
    // f lies in the gap [gapStart, gapEnd).
    const qint64 gapStart = before ? before->endFrame() : 0;
    const qint64 gapEnd = next ? next->startFrame() : OxTrackEndOfAudio;
    // At an edge of the gap one of the two parts would be empty, so a single track fills it:
    // between [0,50) and [80,90), both 50 and 80 give [50,80). After the last track, the end of
    // the document counts as such an edge.
    if (f == gapStart || f == gapEnd || (!next && f == totalFrames))
        return NewCommand(OxTrackInfoUndo::OxTrackInsert, text, -1, -1, gapStart, gapEnd, nullptr);
    // Inside that gap, 60 gives [50,60) and [60,80). The first pair of positions describes a new
    // track here, not one to remove.
    return NewCommand(OxTrackInfoUndo::OxTrackSplit, text, gapStart, f, f, gapEnd, nullptr);
}

OxTrackInfoUndo* OxFileProperties::DeleteTrack(qint64 f, bool shift)
{
    OxTagProperty* previous = nullptr;
    for (OxTagProperty* t : Tracks(m_tracks)) {
        if (t->startFrame() > f)
            return nullptr;
        if (f < t->endFrame() || t->startFrame() == t->endFrame()) {
            // With shift, a track that touches the deleted one takes over its range: deleting
            // [40,100) after [0,40) leaves [0,100). Otherwise the range becomes a gap.
            const bool merge = shift && previous && previous->endFrame() == t->startFrame();
            return NewCommand(OxTrackInfoUndo::OxTrackDelete, tr("Delete track"), t->startFrame(), t->endFrame(),
                              -1, -1, t->trackInfo(), -1, merge ? t->endFrame() : -1);
        }
        previous = t;
    }
    return nullptr;
}

// ---- Low-level operations ---------------------------------------------------

namespace {

// Gives the track the new bounds that are given, saving the old ones first.
void ApplyBounds(OxTagProperty* track, qint64 newStart, qint64 newEnd, qint64* oldStart, qint64* oldEnd)
{
    // An old bound is saved only when a new one replaces it, so the caller's variable is left
    // untouched for a bound given as -1.
    if (newStart != -1) {
        if (oldStart)
            *oldStart = track->startFrame();
        track->setStartFrame(newStart);
    }
    if (newEnd != -1) {
        if (oldEnd)
            *oldEnd = track->endFrame();
        track->setEndFrame(newEnd);
    }
}

// Whether the new bounds differ from the track's.
bool ChangesBounds(OxTagProperty* track, qint64 newStart, qint64 newEnd)
{
    // A null track counts as unchanged, so callers may pass a previous track that does not exist.
    return track && ((newStart != -1 && newStart != track->startFrame())
                     || (newEnd != -1 && newEnd != track->endFrame()));
}

} // namespace

// Both bounds must match exactly, so callers have to name a track by the bounds it has at that
// moment.
OxFileProperties::TrackList::iterator OxFileProperties::FindTrack(qint64 start, qint64 end)
{
    for (auto it = m_tracks.begin(); it != m_tracks.end(); ++it)
        if (*it && (*it)->startFrame() == start && (*it)->endFrame() == end)
            return it;
    return m_tracks.end();
}

// Also accepts the end of the list, which gives the last track. Empty entries are skipped, and
// null means that no track comes before.
OxTagProperty* OxFileProperties::TrackBefore(TrackList::iterator it)
{
    while (it != m_tracks.begin()) {
        --it;
        if (*it)
            return it->get();
    }
    return nullptr;
}

void OxFileProperties::InsertTrack(qint64 newStartPos, qint64 newEndPos, const OxTagInfo* tags, qint64 prevNewStart,
                                   qint64 prevNewEnd, qint64 nextNewStart, qint64 nextNewEnd, qint64* prevOldStart,
                                   qint64* prevOldEnd, qint64* nextOldStart, qint64* nextOldEnd)
{
    OX_ASSERT(newStartPos != -1 && newEndPos != -1);
    auto next = m_tracks.begin();
    // Stops at the first track starting at or after the new one; inserting there keeps the list in
    // order.
    while (next != m_tracks.end() && !(*next && (*next)->startFrame() >= newStartPos))
        ++next;
    OxTagProperty* previous = TrackBefore(next);
    // Bounds for a previous track make sense only when there is one.
    OX_ASSERT(previous || (prevNewStart == -1 && prevNewEnd == -1));
    if (previous)
        ApplyBounds(previous, prevNewStart, prevNewEnd, prevOldStart, prevOldEnd);
    if (next != m_tracks.end())
        ApplyBounds(next->get(), nextNewStart, nextNewEnd, nextOldStart, nextOldEnd);
    OxTagPropertyPtr track(new OxTagProperty);
    track->setStartFrame(newStartPos);
    track->setEndFrame(newEndPos);
    if (tags) {
        OxTagInfo copy = *tags;
        track->setTrackInfo(copy);
    }
    // The bound changes above do not alter the list itself, so the iterator is still valid here.
    m_tracks.insert(next, track);
}

void OxFileProperties::InsertTrack(qint64 newStartPos, qint64 newEndPos, qint64 prevNewStart, qint64 prevNewEnd,
                                   qint64 nextNewStart, qint64 nextNewEnd, qint64* prevOldStart, qint64* prevOldEnd,
                                   qint64* nextOldStart, qint64* nextOldEnd)
{
    // Passing no tags leaves the new track with those of a fresh OxTagProperty.
    InsertTrack(newStartPos, newEndPos, nullptr, prevNewStart, prevNewEnd, nextNewStart, nextNewEnd, prevOldStart,
                prevOldEnd, nextOldStart, nextOldEnd);
}

// Changes the track found by its old bounds and, if asked, the one before it. The "next" pointers
// receive the old bounds of the track itself.
bool OxFileProperties::ModifyTrack(qint64 oldStartPos, qint64 oldEndPos, const OxTagInfo* tags, qint64 prevNewStart,
                                   qint64 prevNewEnd, qint64 newStart, qint64 newEnd, qint64* prevOldStart,
                                   qint64* prevOldEnd, qint64* nextOldStart, qint64* nextOldEnd, OxTagInfo* oldTags)
{
    OX_ASSERT(oldStartPos != -1 && oldEndPos != -1);
    auto it = FindTrack(oldStartPos, oldEndPos);
    // The assertion also yields its condition, so a track that is not found ends the call before
    // anything has changed.
    if (!OX_ASSERT(it != m_tracks.end()))
        return false;
    OxTagProperty* track = it->get();
    OxTagProperty* previous = TrackBefore(it);
    OX_ASSERT(previous || (prevNewStart == -1 && prevNewEnd == -1));
    // A call has to bring tags or move at least one bound.
    OX_ASSERT(tags || ChangesBounds(track, newStart, newEnd) || ChangesBounds(previous, prevNewStart, prevNewEnd));
    if (previous)
        ApplyBounds(previous, prevNewStart, prevNewEnd, prevOldStart, prevOldEnd);
    ApplyBounds(track, newStart, newEnd, nextOldStart, nextOldEnd);
    if (tags) {
        // The old tags must be saved before setTrackInfo replaces them.
        if (oldTags)
            *oldTags = *track->trackInfo();
        OxTagInfo copy = *tags;
        track->setTrackInfo(copy);
    }
    return true;
}

bool OxFileProperties::ModifyTrack(qint64 oldStartPos, qint64 oldEndPos, qint64 prevNewStart, qint64 prevNewEnd,
                                   qint64 newStart, qint64 newEnd, qint64* prevOldStart, qint64* prevOldEnd,
                                   qint64* nextOldStart, qint64* nextOldEnd)
{
    return ModifyTrack(oldStartPos, oldEndPos, nullptr, prevNewStart, prevNewEnd, newStart, newEnd, prevOldStart,
                       prevOldEnd, nextOldStart, nextOldEnd, nullptr);
}

// Removes the track found by its bounds and, if asked, gives the one before it new bounds, as when
// a deletion merges the two.
void OxFileProperties::DeleteTrack(qint64 delStartPos, qint64 delEndPos, qint64 prevNewStart, qint64 prevNewEnd,
                                   qint64 ownNewStart, qint64 ownNewEnd, qint64* prevOldStart, qint64* prevOldEnd,
                                   qint64* nextOldStart, qint64* nextOldEnd)
{
    OX_ASSERT(delStartPos != -1 && delEndPos != -1);
    auto it = FindTrack(delStartPos, delEndPos);
    if (!OX_ASSERT(it != m_tracks.end()))
        return;
    OxTagProperty* previous = TrackBefore(it);
    OX_ASSERT(previous || (prevNewStart == -1 && prevNewEnd == -1));
    if (previous)
        ApplyBounds(previous, prevNewStart, prevNewEnd, prevOldStart, prevOldEnd);
    // The track is about to go, so its new bounds are not applied; they only tell which old bounds
    // the caller wants back.
    if (ownNewStart != -1 && nextOldStart)
        *nextOldStart = delStartPos;
    if (ownNewEnd != -1 && nextOldEnd)
        *nextOldEnd = delEndPos;
    m_tracks.erase(it);
}

// ---- Frame edits --------------------------------------------------------------

OxFilePropInsFramesUndo* OxFileProperties::InsertFrames(qint64 pos, qint64 count, bool& edgeFlag, QUndoCommand* parent)
{
    // Inserting nothing moves no bound, so no child command is made.
    if (count == 0)
        return nullptr;
    // The flag is passed on as a reference, so the command sees the value it has at redo, not the
    // one it has now.
    return new OxFilePropInsFramesUndo(this, edgeFlag, pos, count, m_pController, parent);
}

OxFilePropDelFramesUndo* OxFileProperties::DeleteFrames(qint64 pos, qint64 count, OxRepackInfoPtrListPtr removed,
                                                        OxRepackInfoPtrListPtr inserted,
                                                        OxRepackInfoPtrListPtr documentList, bool& edgeFlag,
                                                        QUndoCommand* parent)
{
    if (count == 0)
        return nullptr;
    return new OxFilePropDelFramesUndo(this, edgeFlag, pos, count, removed, inserted, documentList, m_pController,
                                       parent);
}

// Only reads the tracks and returns commands for the caller to run. totalFrames is the document's
// length before the deletion.
std::vector<OxTrackInfoUndoPtr> OxFileProperties::DeleteFramesWorker(qint64 pos, qint64 count, qint64 totalFrames,
                                                                     bool& edgeFlag)
{
    std::vector<OxTrackInfoUndoPtr> commands;
    auto add = [&](OxTrackInfoUndo* command) {
        // Each command is told to leave the view alone, since many may run within a single edit.
        command->KeepScrollPosition();
        commands.push_back(OxTrackInfoUndoPtr(command));
    };
    edgeFlag = false;
    const qint64 rangeEnd = pos + count;
    // Deleting 50 frames at 100 removes [120,140), turns [80,120) into [80,100), [80,200) into
    // [80,150) and [120,200) into [100,150). An open-ended track starting before 100 needs no
    // change, as its end follows the document.
    for (OxTagProperty* t : Tracks(m_tracks)) {
        const qint64 s = t->startFrame();
        const qint64 e = t->endFrame();
        const bool open = e == OxTrackEndOfAudio;
        // An open end is a marker and not a position, so the document's length stands in for it in
        // the comparisons.
        const qint64 effectiveEnd = open ? totalFrames : e;
        // Set when a track's end falls inside the range or on its far edge: for 100 to 150, ends
        // of 120 and 150 count, an end of 100 does not.
        if (e > pos && effectiveEnd <= rangeEnd)
            edgeFlag = true;
        // Wholly behind the range, a track keeps its length: [200,300) becomes [150,250).
        if (s > rangeEnd)
            add(NewCommand(OxTrackInfoUndo::OxTrackBounds, QString(), s, e, -1, -1, nullptr, -1, -1, s - count,
                           open ? -1 : e - count));
        else if (e <= pos)
            continue; // before the range, also when it ends right where the range starts
        else if (s >= pos && effectiveEnd <= rangeEnd)
            add(NewCommand(OxTrackInfoUndo::OxTrackDelete, QString(), s, e, -1, -1, t->trackInfo()));
        else if (s <= pos && open)
            continue;
        else
            add(NewCommand(OxTrackInfoUndo::OxTrackBounds, QString(), s, e, -1, -1, nullptr, -1, -1,
                           s > pos ? pos : -1, open ? -1 : e > rangeEnd ? e - count : pos));
    }
    return commands;
}

// Shifts each start and end separately, so inserting 50 frames at 100 turns [50,200) into [50,250)
// and [120,200) into [170,250). With equalPos at 100, the touching tracks [0,100) and [100,200)
// become [0,150) and [150,250), so the first one takes in the new frames.
void OxFileProperties::MoveBoundsForInsertion(qint64 pos, qint64 count, qint64 equalPos, bool back)
{
    // The test is on the bound as it was before the insertion.
    auto move = [&](qint64 bound) {
        const qint64 before = back ? bound - count : bound;
        if (before > pos || before == equalPos)
            return back ? bound - count : bound + count;
        return bound;
    };
    for (OxTagProperty* t : Tracks(m_tracks)) {
        t->setStartFrame(move(t->startFrame()));
        // An open end must keep its marker value; adding count would turn it into an ordinary
        // position.
        if (t->endFrame() != OxTrackEndOfAudio)
            t->setEndFrame(move(t->endFrame()));
    }
}
