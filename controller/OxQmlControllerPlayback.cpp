// The play state, the play entry points over one play thread per request,
// what moves or ends a running play thread, and recording.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxPlayThread.h"
#include "OxRecord.h"
#include "OxRepackInfoPtrList.h"

#include <QTimer>

namespace {

// How often a loop's restart is tried while a locked action holds the mutex.
const int s_loopRetryMs = 50;

} // namespace

// A paused play does not count as playing, so StartPlayThread can resume it.
bool OxQmlController::isPlaying() const
{
    return m_playState == OxPlaying || m_playState == OxPlayingSel;
}

void OxQmlController::setPlayState(OxPlayState state)
{
    if (state == m_playState)
        return;
    const bool wasPlaying = isPlaying();
    if (state == OxPlaying || state == OxPlayingSel) {
        m_playState = state;
        m_flingVelocity = 0;
    } else {
        // The frame is taken while the old state still holds, and only then does the state change;
        // stopPlayback keeps the same order.
        setDblScrollFrame(scrollFrame());
        m_playState = state;
    }
    CheckCanSaveDirtyProject();
    emit playStateChanged(state);
    // Sent only when the answer flips. Going from playing to paused sends it, from paused to
    // stopped does not.
    if (isPlaying() != wasPlaying)
        emit isPlayingChanged(isPlaying());
}

// Stop wins over pause. (true, false) ends a play or a pause, (false, true) turns a play into a
// pause, and (false, false) ends a play but leaves a pause alone. In each case the thread goes
// away, so a resume needs a new one.
void OxQmlController::stopPlayback(bool stop, bool pause)
{
    // Cancels a loop restart that is still waiting for its timer: RestartLoop gives up when it
    // finds OxStopped.
    m_loopRestart = OxStopped;
    if (isPlaying() && pause && !stop) {
        setPlayState(m_playState == OxPlayingSel ? OxPausedSel : OxPaused);
    } else if (isPlaying() || ((m_playState == OxPaused || m_playState == OxPausedSel) && stop)) {
        const bool wasPlaying = isPlaying();
        setDblScrollFrame(scrollFrame());
        m_playState = OxStopped;
        CheckCanSaveDirtyProject();
        emit playStateChanged(OxStopped);
        if (wasPlaying)
            emit isPlayingChanged(false);
    }
    if (m_pPlayThread) {
        // The order matters: ask the thread to end, wait until it has, then delete it, because
        // destroying a running QThread aborts the program. The null pointer afterwards is what
        // StartPlayThread and CanEditDocument test.
        m_pPlayThread->StopPlay();
        m_pPlayThread->wait();
        delete m_pPlayThread;
        m_pPlayThread = nullptr;
    }
}

// Returns true only when the new position was handed to a running thread. A negative frame counts
// as 0, and a frame at or past the end stops the play.
bool OxQmlController::ScrubPlayAudioPos(qint64 frame)
{
    const qint64 f = std::max<qint64>(0, frame);
    if (FragmentList() && f < TotalFrames()) {
        if (!m_pPlayThread)
            return false;
        if (m_playState == OxPlaying) {
            m_pPlayThread->ScrubPlayAudio(f, -1);
            return true;
        }
        if (m_playState == OxPlayingSel) {
            // The length left in the played range. With the end at 1000, frame 400 leaves 600;
            // frame 1200 lies past the end and is passed with -1, as in a play without a
            // selection.
            const qint64 n = m_nPlayRangeEnd - f;
            m_pPlayThread->ScrubPlayAudio(f, n > 0 ? n : -1);
            return true;
        }
        return false;
    }
    if (isPlaying()) {
        stopPlayback(true, false);
        m_nPlayRangeStart = -1;
        m_nPlayRangeEnd = -1;
    }
    return false;
}

bool OxQmlController::CanEditDocument() const
{
    // The thread object decides, not the play state. Pausing deletes it, so a paused document can
    // be edited.
    return !m_pPlayThread;
}

bool OxQmlController::actionPlay(bool bPlaySelection)
{
    OxDocumentLock lock(model());
    // The lock is held until StartPlayThread returns. Without it nothing starts and the answer is
    // false.
    return lock && StartPlayThread(bPlaySelection);
}

// The caller must hold the document lock; actionPlay and RestartLoop both do.
bool OxQmlController::StartPlayThread(bool bPlaySelection)
{
    if (m_pPlayThread || isPlaying() || !FragmentList())
        return false;
    qint64 s = -1;
    qint64 e = -1;
    if (bPlaySelection && !SelectionInDocument(s, e))
        return false;
    OxRepackInfoPtrListPtr edits = EditList();
    if (!edits || edits->GetStdList()->empty())
        return false;
    const qint64 p = qint64(scrollFrame());
    if (bPlaySelection) {
        // A paused selection play resumes from the pause.
        const qint64 start = m_playState == OxPausedSel && s <= p && p < e ? p : s;
        // With a selection from 100 to 500 and a pause at 300, play starts at 300 and lasts 200
        // frames. A pause at 500 is outside, as the end is exclusive, so play starts at 100 again.
        m_nPlayStartFrame = start;
        SetFramesScrollPosition(double(start));
        m_pPlayThread = new OxPlayThread(edits, start, e - start, m_volume, m_pitch, m_tempo);
    } else {
        m_nPlayStartFrame = p;
        m_pPlayThread = new OxPlayThread(edits, p, TotalFrames() - p, m_volume, m_pitch, m_tempo);
    }
    m_loopRestart = OxStopped;
    // A thread that was stopped may still have its finish and reports
    // queued; only the current thread's count.
    const quint64 serial = ++m_nPlaySerial;
    // The thread's last reports come through the thread object and one
    // more queued call; its finish goes round once more, so that they
    // arrive before it.
    connect(
        m_pPlayThread, &QThread::finished, this,
        [this, serial] {
            QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    if (serial == m_nPlaySerial)
                        play_thread_finished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    connect(
        m_pPlayThread, &OxPlayThread::PlayFrameQueued, this,
        [this, serial](double frame, short volLeft, short volRight) {
            if (serial == m_nPlaySerial)
                PlayPositionChanged_triggered(frame, volLeft, volRight);
        },
        Qt::QueuedConnection);
    // The state is set before the thread starts, because position reports are dropped unless
    // isPlaying() is true.
    setPlayState(bPlaySelection ? OxPlayingSel : OxPlaying);
    m_nPlayRangeStart = bPlaySelection ? m_nPlayStartFrame : -1;
    m_nPlayRangeEnd = bPlaySelection ? e : -1;
    // Started last, when both connections exist, so that not even an early report or finish is
    // missed.
    m_pPlayThread->start(QThread::HighPriority);
    return true;
}

void OxQmlController::startPlay()
{
    // actionPlay refuses while a play is running, so a second call lands in stop() and ends it.
    if (actionPlay(false))
        return;
    stop();
}

void OxQmlController::resumePlay()
{
    // A paused selection goes on as a selection play; any other state plays from the scroll
    // position to the end.
    if (actionPlay(m_playState == OxPausedSel))
        return;
    stop();
}

void OxQmlController::playSelection()
{
    if (actionPlay(true))
        return;
    stop();
}

void OxQmlController::stop()
{
    stopPlayback(true, false);
    // stopPlayback leaves the range alone, so that a pause keeps it; a full stop clears it here.
    m_nPlayRangeStart = -1;
    m_nPlayRangeEnd = -1;
}

void OxQmlController::actionPause()
{
    OxDocumentLock lock(model());
    if (lock)
        stopPlayback(false, true);
}

void OxQmlController::rewindBeginning()
{
    // Stopping comes first, so that position reports still queued are dropped and cannot move the
    // view away from the start.
    stop();
    SetFramesScrollPosition(0);
}

void OxQmlController::fowardEnd()
{
    stop();
    SetFramesScrollPosition(double(TotalFrames()));
}

void OxQmlController::play_thread_finished()
{
    // Kept now, because stopPlayback overwrites the state and also deletes the thread whose
    // results are read below.
    const OxPlayState old = m_playState;
    // Only a play that played loops: one that could not open the output
    // would restart at once, forever.
    bool played = false;
    if (m_pPlayThread) {
        m_pPlayThread->wait();
        played = m_pPlayThread->errorText().isEmpty() && m_pPlayThread->positionReported();
    }
    stopPlayback(false, false);
    if (!m_bLoopAudio || !played)
        return;
    if (old == OxPlaying || (old == OxPlayingSel && hasSelection())) {
        // Set after stopPlayback, which clears this member.
        m_loopRestart = old;
        RestartLoop();
    }
}

void OxQmlController::RestartLoop()
{
    if (m_loopRestart == OxStopped)
        return;
    // The finish may arrive inside a locked action's modal dialog, whose
    // mutex cannot be taken again: try again once it is free.
    OxDocumentLock lock(model());
    if (!lock) {
        QTimer::singleShot(s_loopRetryMs, this, &OxQmlController::RestartLoop);
        return;
    }
    const OxPlayState restart = m_loopRestart;
    // The request is used up before starting, so one finished play gives one restart.
    m_loopRestart = OxStopped;
    // A whole play loops from frame 0. A selection needs no move: the state is now stopped, not
    // paused, so StartPlayThread begins at the selection's start.
    if (restart == OxPlaying)
        setScrollFrame(0);
    StartPlayThread(restart == OxPlayingSel);
}

void OxQmlController::PlayPositionChanged_triggered(double frame, short volLeft, short volRight)
{
    // A report can still be queued when the play has ended or paused; it must not move the view
    // then.
    if (!isPlaying())
        return;
    SetFramesScrollPosition(frame);
    emit playPositionChangedViewUpdate(frame, volLeft, volRight);
}

// The value is kept in the controller as well, since the next thread is built with it. A running
// thread gets it at once through the member pointer.
void OxQmlController::PassPlayValue(double& value, double newValue, void (OxPlayThread::*pass)(double))
{
    value = newValue;
    if (m_pPlayThread)
        (m_pPlayThread->*pass)(newValue);
}

void OxQmlController::volumeChanged(double value)
{
    PassPlayValue(m_volume, value, &OxPlayThread::VolumeChanged);
}

void OxQmlController::pitchChanged(double value)
{
    PassPlayValue(m_pitch, value, &OxPlayThread::PitchChanged);
}

void OxQmlController::tempoChanged(double value)
{
    PassPlayValue(m_tempo, value, &OxPlayThread::TempoChanged);
}

void OxQmlController::actionRecord()
{
    OxRecord dialog(this, m_pParentWidget);
    dialog.exec();
}
