// The play state, what moves or ends a running play thread, and recording.
#include "OxQmlController.h"

#include "OxPlayThread.h"
#include "OxRecord.h"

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
        setDblScrollFrame(scrollFrame());
        m_playState = state;
    }
    CheckCanSaveDirtyProject();
    emit playStateChanged(state);
    if (isPlaying() != wasPlaying)
        emit isPlayingChanged(isPlaying());
}

void OxQmlController::stopPlayback(bool stop, bool pause)
{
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
        m_pPlayThread->StopPlay();
        m_pPlayThread->wait();
        delete m_pPlayThread;
        m_pPlayThread = nullptr;
    }
}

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

void OxQmlController::actionRecord()
{
    OxRecord dialog(this, m_pParentWidget);
    dialog.exec();
}
