/*
 * Runs one player in its own thread and carries requests to it and reports back. run() makes the
 * player, connects it, publishes it in m_pPlayer, starts it and stays in the event loop until the
 * play ends or is stopped. The request slots emit queued signals while m_pPlayer is set, and
 * m_playerMutex keeps that check and the emit together.
 */
#include "OxPlayThread.h"

#include "OxAudioPlay.h"

#include <QMutexLocker>

namespace {

QMutex s_factoryMutex;
OxPlayThread::PlayerFactory s_factory = OxPlayThread::DefaultPlayerFactory();

std::unique_ptr<OxPlayer> MakePlayer(OxRepackInfoPtrListPtr list)
{
    OxPlayThread::PlayerFactory factory;
    {
        // Only the copy is made under the lock; the factory itself runs outside it, so a slow one
        // does not hold up SetPlayerFactory.
        QMutexLocker lock(&s_factoryMutex);
        factory = s_factory;
    }
    return factory ? factory(list) : nullptr;
}

} // namespace

OxPlayThread::OxPlayThread(OxRepackInfoPtrListPtr list, qint64 startFrame, qint64 numFrames, double volume,
                           double pitch, double tempo)
    : m_pList(list)
    , m_nStartFrame(startFrame)
    , m_nNumFrames(numFrames)
    , m_volume(volume)
    , m_pitch(pitch)
    , m_tempo(tempo)
{
}

OxPlayThread::~OxPlayThread()
{
    // A QThread must not be destroyed while it is running, so the stop has to come before the
    // wait.
    StopPlay();
    wait();
}

OxPlayThread::PlayerFactory OxPlayThread::DefaultPlayerFactory()
{
    return [](OxRepackInfoPtrListPtr list) { return std::unique_ptr<OxPlayer>(new OxAudioPlay(list)); };
}

void OxPlayThread::SetPlayerFactory(PlayerFactory factory)
{
    QMutexLocker lock(&s_factoryMutex);
    s_factory = std::move(factory);
}

template <typename Emit> bool OxPlayThread::Forward(Emit emitRequest)
{
    // Held across the emit, so run() cannot withdraw the player between the check and the signal.
    QMutexLocker lock(&m_playerMutex);
    if (!m_pPlayer)
        return false;
    emitRequest();
    return true;
}

void OxPlayThread::ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames)
{
    Forward([&] { emit ScrubPlayAudioSignal(startFrame, numFrames); });
}

void OxPlayThread::StopPlay()
{
    QMutexLocker lock(&m_playerMutex);
    // Flag and pointer are handled under one lock: a stop either comes before run() publishes the
    // player and is seen there, or after it and is queued as a signal.
    m_bStopRequested = true;
    if (m_pPlayer)
        emit StopPlaySignal();
}

void OxPlayThread::VolumeChanged(double value)
{
    Forward([&] { emit VolumeChangedSignal(value); });
}

void OxPlayThread::PitchChanged(double value)
{
    Forward([&] { emit PitchChangedSignal(value); });
}

void OxPlayThread::TempoChanged(double value)
{
    Forward([&] { emit TempoChangedSignal(value); });
}

void OxPlayThread::PlayFinishedSlot()
{
    // The flag covers a player that finishes inside StartPlayList; run() then skips exec().
    m_bPlayFinished = true;
    exit(0);
}

void OxPlayThread::PlayFrameQueuedSlot(double frame, short volLeft, short volRight)
{
    emit PlayFrameQueued(frame, volLeft, volRight);
}

void OxPlayThread::run()
{
    std::unique_ptr<OxPlayer> player = MakePlayer(m_pList);
    if (!player)
        return;
    OxPlayer* p = player.get();
    connect(this, &OxPlayThread::ScrubPlayAudioSignal, p, &OxPlayer::ScrubPlayAudio, Qt::QueuedConnection);
    connect(this, &OxPlayThread::StopPlaySignal, p, &OxPlayer::StopAudioOutput, Qt::QueuedConnection);
    // The loop ends on a stop even when the player does not report its end.
    connect(this, &OxPlayThread::StopPlaySignal, p, [this] { PlayFinishedSlot(); }, Qt::QueuedConnection);
    connect(this, &OxPlayThread::VolumeChangedSignal, p, &OxPlayer::VolumeChanged, Qt::QueuedConnection);
    connect(this, &OxPlayThread::PitchChangedSignal, p, &OxPlayer::PitchChanged, Qt::QueuedConnection);
    connect(this, &OxPlayThread::TempoChangedSignal, p, &OxPlayer::TempoChanged, Qt::QueuedConnection);
    // The player emits in the play thread while this object belongs to the thread that made it, so
    // the report crosses over through that thread's event loop.
    connect(p, &OxPlayer::PlayPositionChanged, this, &OxPlayThread::PlayFrameQueuedSlot);
    // Noted here, in the play thread: the report itself reaches the owner
    // through the event loop, possibly after finished().
    connect(p, &OxPlayer::PlayPositionChanged, p, [this] { m_bPositionReported = true; }, Qt::DirectConnection);
    connect(p, &OxPlayer::PlayFinished, this, &OxPlayThread::PlayFinishedSlot, Qt::DirectConnection);

    {
        QMutexLocker lock(&m_playerMutex);
        if (m_bStopRequested)
            return;
        m_pPlayer = p;
    }
    if (player->InitPlayList(m_nStartFrame, m_nNumFrames)) {
        // Direct calls are fine here, because the player lives in the thread that executes run().
        player->VolumeChanged(m_volume);
        player->PitchChanged(m_pitch);
        player->TempoChanged(m_tempo);
        // A stop requested since the player was published is queued for
        // the loop and ends it at once.
        if (player->StartPlayList() && !m_bPlayFinished)
            exec();
    }
    m_errorText = player->errorText();
    // Declared after player, the lock is released before the player is deleted; by then the
    // pointer is cleared and later requests are dropped.
    QMutexLocker lock(&m_playerMutex);
    m_pPlayer = nullptr;
}
