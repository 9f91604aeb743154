// The selection's state, the selection gestures as undo steps, the moves of
// the position by time, track and edit point, and the navigation points the
// views show.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxSelectionChange.h"

#include <QElapsedTimer>
#include <QUndoStack>

#include <cmath>
#include <cstdlib>

// Stores one end of the selection as a whole frame. With 4000 frames in the document, 12.9 becomes
// 12 and 5000 becomes 4000. The result tells the setters whether the value differs, so that
// setting the same frame again raises no signals.
bool OxQmlController::StoreSelectionFrame(qint64& end, double frame)
{
    // Ends come from outside too (project files), and an edit of a range
    // outside the document would end the program: -1 below 0, the total
    // past it.
    qint64 f = qint64(std::trunc(frame));
    f = f < 0 ? -1 : std::min(f, TotalFrames());
    if (f == end)
        return false;
    end = f;
    return true;
}

// The two ends are set one at a time and no order between them is enforced here. A caller that
// needs start before end checks it itself, as SetStartEnd does.
void OxQmlController::setSelectionStart(double frame)
{
    if (!StoreSelectionFrame(m_nSelectionStart, frame))
        return;
    emit selectionStartChanged(double(m_nSelectionStart));
    CheckSelectionChanged();
}

void OxQmlController::setSelectionEnd(double frame)
{
    if (!StoreSelectionFrame(m_nSelectionEnd, frame))
        return;
    emit selectionEndChanged(int(m_nSelectionEnd));
    CheckSelectionChanged();
}

// An end of -1 is unset, and equal ends mark a mere point, so neither counts as a selection. The
// order of the ends is not tested here; SelectionInDocument does that.
bool OxQmlController::hasSelection() const
{
    return m_nSelectionStart != -1 && m_nSelectionEnd != -1 && m_nSelectionStart != m_nSelectionEnd;
}

void OxQmlController::setMouseDragSelecting(MouseDragSelType mode)
{
    Store(m_mouseDragSelecting, mode, &OxQmlController::mouseDragSelectingChanged);
}

void OxQmlController::resetSelection()
{
    setSelectionStart(-1);
    setSelectionEnd(-1);
    m_mouseDragSelecting = selectionNone;
}

// Compares the present state with what the previous call recorded and signals the differences. The
// code that writes the ends directly, such as extendSelection and adjustSelection, depends on
// calling this afterwards.
void OxQmlController::CheckSelectionChanged()
{
    const bool had = m_nLastSelectionStart != -1 && m_nLastSelectionEnd != -1
        && m_nLastSelectionStart != m_nLastSelectionEnd;
    if (m_nSelectionStart != m_nLastSelectionStart || m_nSelectionEnd != m_nLastSelectionEnd) {
        CheckTimerDisplaysChanged();
        emit selectionChanged();
    }
    if (hasSelection() != had)
        emit hasSelectionChanged(hasSelection());
    Store(m_totalFramesSeen, totalFrames(), &OxQmlController::totalFramesChanged);
    const bool frames = TotalFrames() > 0;
    // Runs when the document goes from empty to having frames or back, since the states refreshed
    // here depend on there being any audio.
    if (frames != m_bHasFragmentsSeen) {
        m_bHasFragmentsSeen = frames;
        CheckTrackCommandsEnabled();
        CheckTimerDisplaysChanged();
        CheckTrackNavigatePointsChanged();
        CheckEditPointsChanged();
        CheckCanSaveDirtyProject();
        emit hasFragmentsChanged(frames);
    }
    if (OxRepackInfoPtrListPtr edits = EditList())
        setAudioType(OxAudioType_Factory(edits));
    // Recorded last, because the comparisons above need the ends as the previous call left them.
    m_nLastSelectionStart = m_nSelectionStart;
    m_nLastSelectionEnd = m_nSelectionEnd;
}

// Works out the track points the views offer to jump to from the current position; -1 means there
// is none in that direction.
void OxQmlController::CheckTrackNavigatePointsChanged()
{
    double next = -1;
    double previous = -1;
    if (OxFileProperties* tracks = Tracks()) {
        const qint64 p = qint64(scrollFrame());
        const qint64 total = TotalFrames();
        const qint64 section = tracks->GetNextSection(p);
        // The end mark is not a frame number, so it is turned into the total. With 1000 frames,
        // position 400 gives 1000, while position 1000 gives -1 because nothing lies ahead.
        if (section == OxTrackEndOfAudio)
            next = total > p ? double(total) : -1;
        else
            next = double(section);
        previous = double(tracks->GetPrevSection(p));
    }
    Store(m_nextTrackPoint, next, &OxQmlController::nextTrackPointChanged);
    Store(m_previousTrackPoint, previous, &OxQmlController::previousTrackPointChanged);
}

void OxQmlController::CheckEditPointsChanged()
{
    double previous = -1;
    double next = -1;
    // This test also guards the list, which is used below without a null check; there is no
    // fragment list until a file is opened.
    if (TotalFrames() >= 1) {
        OxAudioFragmentListPtr list = FragmentList();
        const qint64 p = qint64(scrollFrame());
        previous = double(list->GetPrevEditPoint(p));
        next = double(list->GetNextEditPoint(p));
    }
    Store(m_previousEditPoint, previous, &OxQmlController::previousEditPointChanged);
    Store(m_nextEditPoint, next, &OxQmlController::nextEditPointChanged);
}

void OxQmlController::setNavigateBlockSecs(double secs)
{
    Store(m_navigateBlockSecs, secs, &OxQmlController::navigateBlockSecsChanged);
}

void OxQmlController::setNavigatePageSecs(double secs)
{
    Store(m_navigatePageSecs, secs, &OxQmlController::navigatePageSecsChanged);
}

// Gives the selection cut to the document's present length. A selection of 300 to 900 in 700
// frames gives 300 to 700. Both outputs are written even when the result is false, so callers must
// test the result before using them.
bool OxQmlController::SelectionInDocument(qint64& start, qint64& end) const
{
    start = m_nSelectionStart;
    end = std::min(m_nSelectionEnd, TotalFrames());
    return start >= 0 && end > start;
}

// Moves an end of the selection to the dragged frame; a frame of -1 clears the selection. With no
// edge held, 100 to 200 grows to 100 to 250 for frame 250 and to 50 to 200 for frame 50, and stays
// as it is for 150.
void OxQmlController::extendSelection(double frame)
{
    qint64 f = qint64(std::trunc(frame));
    // A drag goes on past the ends of the view; the selection stays inside
    // the document (an edit of frames past the end would end the program).
    if (f != -1)
        f = std::max<qint64>(0, std::min(f, TotalFrames()));
    qint64& start = m_nSelectionStart;
    qint64& end = m_nSelectionEnd;
    if (f == -1) {
        start = end = -1;
    } else if (start == -1) {
        // The first frame of a drag sets both ends, so hasSelection stays false until a later call
        // moves one of them.
        start = end = f;
    } else if (m_mouseDragSelecting == selectionRightEdge) {
        // A held edge follows the pointer inward too: from 100 to 200, frame 150 gives 100 to 150.
        // Past the other edge it takes that one along, so frame 80 gives 80 to 80 and the ends
        // never cross.
        end = f;
        if (start > f)
            start = f;
    } else if (m_mouseDragSelecting == selectionLeftEdge) {
        start = f;
        if (end < f)
            end = f;
    } else if (f < start) {
        start = f;
    } else if (f > end) {
        end = f;
    }
    CheckSelectionChanged();
}

// Changes the selection as if the position had moved by the given frames, without moving it. It
// reads the old position, so callers must run it before they move.
void OxQmlController::adjustSelection(double frames)
{
    const qint64 p = qint64(scrollFrame());
    const qint64 d = qint64(std::trunc(frames));
    const qint64 t = std::max<qint64>(0, std::min(p + d, TotalFrames()));
    qint64& start = m_nSelectionStart;
    qint64& end = m_nSelectionEnd;
    // A new selection from the position, toward t.
    auto fresh = [&] {
        if (d > 0) {
            start = p;
            end = t;
        } else {
            end = p;
            start = t;
        }
    };
    if (start == -1 && end == -1) {
        fresh();
    } else if (start == p && end == p) {
        (d <= 0 ? start : end) = t;
    } else if (start == p) {
        // The end at the position moves and the other one stays as the anchor. With 100 to 130 and
        // the position at 100, a target of 120 shrinks it to 120 to 130, while 150 passes the
        // anchor and gives 130 to 150.
        if (t <= end) {
            start = t;
        } else {
            start = end;
            end = t;
        }
    } else if (end == p) {
        if (t >= start) {
            end = t;
        } else {
            end = start;
            start = t;
        }
    } else if (p < start || p > end) {
        // From a position outside the selection, the old range is dropped and not stretched over
        // the gap.
        fresh();
    } else {
        const qint64 toStart = std::abs(t - start);
        const qint64 toEnd = std::abs(t - end);
        // Inside the selection the end nearer the target moves, and the direction settles a tie.
        // For 100 to 200, a target of 130 moves the start; a target of 150 moves the end when
        // going forward and the start when going back.
        const bool moveStart = toStart == toEnd ? d <= 0 : toStart < toEnd;
        (moveStart ? start : end) = t;
    }
    CheckSelectionChanged();
}

// Remembers the selection and position as the old state of the undo step, so it must run before
// either changes. A second call before endNewSelection replaces what was remembered.
void OxQmlController::startNewSelection()
{
    m_bSelectionGesture = true;
    m_nGestureStart = m_nSelectionStart;
    m_nGestureEnd = m_nSelectionEnd;
    m_nGesturePosition = qint64(scrollFrame());
}

// Closes the gesture that startNewSelection opened and records it as one undo step, however many
// changes came between. Without an open gesture it does nothing.
void OxQmlController::endNewSelection(const QString& undoText)
{
    if (!m_bSelectionGesture)
        return;
    SelectionChanged(m_nGesturePosition, m_nGestureStart, m_nGestureEnd, undoText);
    m_bSelectionGesture = false;
}

void OxQmlController::SelectionChanged(qint64 oldPos, qint64 oldStart, qint64 oldEnd, const QString& undoText)
{
    OxQmlModel* m = model();
    OxRepackInfoPtrListPtr edits = EditList();
    if (!m || !edits || edits->GetStdList()->empty())
        return;
    auto* command = new OxSelectionChange(edits, oldPos, oldStart, oldEnd, undoText, this, nullptr);
    QUndoStack* stack = m->m_pUndoStack;
    // Looks at the commands that could still be redone. With 5 commands and an index of 3, those
    // are 3 and 4; at the top of the stack there are none and the push goes ahead.
    bool onlySelections = true;
    for (int i = stack->index(); i < stack->count() && onlySelections; ++i)
        onlySelections = dynamic_cast<const OxSelectionChange*>(stack->command(i)) != nullptr;
    if (onlySelections) {
        OxSelectionChange::PushKeepingClean(stack, command);
        return;
    }
    // Pushing would throw the redoable edits away: the selection is set,
    // but cannot be undone.
    command->redo();
    // The stack never received this command, so it has to be deleted here.
    delete command;
}

// Runs a change between the snapshot and its recording, so undo gets the selection and position
// from before the key press.
template <typename Change> void OxQmlController::KeyboardSelection(Change change)
{
    startNewSelection();
    change();
    endNewSelection(tr("Keyboard selection"));
}

void OxQmlController::ChangeFramesExtendSelection(int frames)
{
    KeyboardSelection([&] {
        // The selection goes first because adjustSelection starts from the current position; after
        // the move it would count the frames a second time.
        adjustSelection(frames);
        ChangeFramesScrollPosition(frames);
    });
}

qint64 OxQmlController::GetFramesForTime(double secs)
{
    OxAudioFragmentListPtr list = FragmentList();
    OxFrameSizeInfoPtr format = TotalFrames() > 0 ? list->GetFirstFramesSizeInfo() : OxFrameSizeInfoPtr();
    if (!format)
        return 0;
    // Adding 0.5 rounds a forward time to the nearest frame. At 44100 Hz with 1152 samples per
    // frame, 1 second is 38.28 frames and gives 38.
    return qint64(format->GetSampleRate() * secs / format->GetSamplesPerFrame() + 0.5);
}

// The scroll position is set directly only when ScrubPlayAudioPos reports that it did not take the
// frame.
void OxQmlController::MoveTo(qint64 frame)
{
    if (!ScrubPlayAudioPos(frame))
        SetFramesScrollPosition(double(frame));
}

// Successive moves form a run that adds up seconds, not rounded frames, so rounding errors do not
// pile up. At 38.28 frames per second, five moves of 1 second from frame 0 end at 191, where
// adding 38 each time would give 190.
void OxQmlController::actionMoveFramesForTime(double secs, bool select)
{
    OxDocumentLock lock(model());
    if (!lock)
        return;
    const qint64 cur = qint64(scrollFrame());
    // The run goes on only while the position is still where the last move should have left it.
    // Any other move in between, or a run whose seconds cancel out to 0, starts a new one.
    const bool continuing = m_nMoveRunExpected == cur && m_nMoveRunStart != -1 && m_moveRunSecs != 0
        && m_nMoveRunStart + GetFramesForTime(m_moveRunSecs) == cur;
    qint64 target;
    if (continuing) {
        m_moveRunSecs += secs;
        target = m_nMoveRunStart + GetFramesForTime(m_moveRunSecs);
        m_nMoveRunExpected = target;
    } else {
        target = cur + GetFramesForTime(secs);
    }
    auto move = [&] { MoveTo(target); };
    if (select)
        KeyboardSelection([&] {
            adjustSelection(double(target - cur));
            move();
        });
    else
        move();
    if (!continuing) {
        m_nMoveRunStart = cur;
        m_moveRunSecs = secs;
        // A move clamped at an end lands elsewhere, and the next move
        // starts a new run.
        m_nMoveRunExpected = qint64(scrollFrame());
    }
}

// Sets one end at the position. With nothing selected both ends go there, giving a point that the
// next command can widen. If the new end passes the other, that one follows: with 100 to 200, a
// start at 250 gives 250 to 250.
void OxQmlController::SetStartEnd(bool start)
{
    const qint64 p = std::min(qint64(scrollFrame()), TotalFrames());
    startNewSelection();
    if (m_nSelectionStart == -1 && m_nSelectionEnd == -1) {
        setSelectionStart(double(p));
        setSelectionEnd(double(p));
    } else if (start) {
        setSelectionStart(double(p));
        if (m_nSelectionStart > m_nSelectionEnd)
            setSelectionEnd(double(m_nSelectionStart));
    } else {
        setSelectionEnd(double(p));
        if (m_nSelectionStart > m_nSelectionEnd)
            setSelectionStart(double(m_nSelectionEnd));
    }
    endNewSelection(start ? tr("Selection start") : tr("Selection end"));
    CheckSelectionChanged();
}

void OxQmlController::actionSetBegin()
{
    OxDocumentLock lock(model());
    if (lock)
        SetStartEnd(true);
}

void OxQmlController::actionSetEnd()
{
    OxDocumentLock lock(model());
    if (lock)
        SetStartEnd(false);
}

void OxQmlController::gotoSelStart()
{
    if (m_nSelectionStart != -1)
        MoveTo(m_nSelectionStart);
}

void OxQmlController::gotoSelEnd()
{
    if (m_nSelectionEnd != -1)
        MoveTo(m_nSelectionEnd);
}

void OxQmlController::actionSelectAll()
{
    OxDocumentLock lock(model());
    OxRepackInfoPtrListPtr edits = EditList();
    if (!lock || !edits || edits->GetStdList()->empty())
        return;
    startNewSelection();
    setSelectionStart(0);
    setSelectionEnd(double(edits->GetTotalFrames()));
    endNewSelection(tr("Select all"));
}

void OxQmlController::actionNextTrack()
{
    OxDocumentLock lock(model());
    OxFileProperties* tracks = Tracks();
    if (!lock || !tracks)
        return;
    const qint64 p = qint64(scrollFrame());
    const qint64 total = TotalFrames();
    qint64 target = tracks->GetNextSection(p);
    // Forgetting both points makes the next step back search from the position and not from an
    // earlier result.
    m_nLastPrevTrackPoint = -1;
    m_nLastPrevEditPoint = -1;
    if (target == OxTrackEndOfAudio)
        target = total > p ? total : -1;
    if (target != -1)
        scrubSetFramesScrollPosition(double(target), false, false);
}

// The value counts from an arbitrary reference, so only the difference between two readings has a
// meaning.
qint64 OxQmlController::MonotonicMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

// An empty function brings back the default clock, since StepBack calls the clock without testing
// it.
void OxQmlController::SetNavigationClock(NavigationClock clock)
{
    m_navigationClock = clock ? std::move(clock) : NavigationClock(&OxQmlController::MonotonicMs);
}

// Shared by the previous-track and previous-edit commands. A press within 499 ms of the last
// searches from the point found then, because playback may have moved on. With points at 1000 and
// 2000 and playback now at 2010, searching from the position would find 2000 again.
void OxQmlController::StepBack(const std::function<qint64(qint64)>& search, qint32& lastPoint, qint32& otherPoint)
{
    // A monotonic clock: the time of day would misfire across midnight.
    const qint64 now = m_navigationClock();
    const bool quick = lastPoint != -1 && m_nLastPrevPressMs != -1 && now - m_nLastPrevPressMs <= 499;
    m_nLastPrevPressMs = now;
    const qint64 b = search(quick ? lastPoint : qint64(scrollFrame()));
    // A failed search stores -1 here, so the next press starts from the position again.
    lastPoint = qint32(b);
    // Clearing the other command's point keeps a quick switch between tracks and edits from
    // continuing the wrong search.
    otherPoint = -1;
    if (b != -1)
        scrubSetFramesScrollPosition(double(b), false, false);
}

void OxQmlController::actionPreviousTrack()
{
    OxDocumentLock lock(model());
    OxFileProperties* tracks = Tracks();
    if (lock && tracks)
        StepBack([tracks](qint64 from) { return tracks->GetPrevSection(from); }, m_nLastPrevTrackPoint,
                 m_nLastPrevEditPoint);
}

void OxQmlController::actionNextEdit()
{
    OxDocumentLock lock(model());
    // No fragment list until a file is opened.
    OxAudioFragmentListPtr list = FragmentList();
    if (!lock || !list)
        return;
    const qint64 e = list->GetNextEditPoint(qint64(scrollFrame()));
    m_nLastPrevTrackPoint = -1;
    m_nLastPrevEditPoint = -1;
    if (e != -1)
        scrubSetFramesScrollPosition(double(e), false, false);
}

void OxQmlController::actionPreviousEdit()
{
    OxDocumentLock lock(model());
    OxAudioFragmentListPtr list = FragmentList();
    if (lock && list)
        StepBack([list](qint64 from) { return list->GetPrevEditPoint(from); }, m_nLastPrevEditPoint,
                 m_nLastPrevTrackPoint);
}
