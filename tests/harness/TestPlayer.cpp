/*
 * Simulates playback by moving a position on a timer and logging each request. The factory set by
 * Install makes the players; InitPlayList sets the range, StartPlayList starts the timer, and Tick
 * reports positions up to the end. Players and tests may be in different threads, so the shared
 * log is touched only under s_logMutex.
 */
#include "TestPlayer.h"

#include "OxPlayThread.h"
#include "OxRepackInfoPtrList.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex s_logMutex;
TestPlayer::Calls s_log;

template <typename Change> void Note(Change change)
{
    // The change runs with the lock held and must not call Note or Log, as the mutex is not
    // recursive.
    QMutexLocker lock(&s_logMutex);
    change(s_log);
}

} // namespace

void TestPlayer::Install(Options options)
{
    Note([](Calls& log) { log = Calls(); });
    OxPlayThread::SetPlayerFactory([options](OxRepackInfoPtrListPtr list) -> std::unique_ptr<OxPlayer> {
        QThread::msleep(options.factoryDelayMs);
        return std::unique_ptr<OxPlayer>(new TestPlayer(list, options));
    });
}

void TestPlayer::Uninstall()
{
    OxPlayThread::SetPlayerFactory(nullptr);
}

TestPlayer::Calls TestPlayer::Log()
{
    QMutexLocker lock(&s_logMutex);
    return s_log;
}

TestPlayer::TestPlayer(OxRepackInfoPtrListPtr list, Options options)
    : m_pList(list)
    , m_options(options)
{
    Note([](Calls& log) { ++log.made; });
    connect(&m_timer, &QTimer::timeout, this, &TestPlayer::Tick);
}

bool TestPlayer::InitPlayList(qint64 startFrame, qint64 numFrames)
{
    if (m_options.failInit)
        return false;
    // Goes through the scrub path so that the first range is logged too. A failed init logs no
    // range, though the player is counted in made.
    ScrubPlayAudio(startFrame, numFrames);
    return true;
}

bool TestPlayer::StartPlayList()
{
    m_timer.start(m_options.tickMs);
    return true;
}

void TestPlayer::ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames)
{
    // A negative count means up to the end of the list: with 100 frames, start 30 and count -1
    // give 70 frames.
    const qint64 count = numFrames < 0 ? m_pList->GetTotalFrames() - startFrame : numFrames;
    Note([=](Calls& log) { log.ranges.emplace_back(startFrame, count); });
    m_position = double(startFrame);
    m_end = double(startFrame + count);
}

void TestPlayer::StopAudioOutput()
{
    Note([](Calls& log) { ++log.stops; });
    m_timer.stop();
    emit PlayFinished();
}

void TestPlayer::VolumeChanged(double value)
{
    Note([=](Calls& log) { log.volume = value; });
}

void TestPlayer::PitchChanged(double value)
{
    Note([=](Calls& log) { log.pitch = value; });
}

void TestPlayer::TempoChanged(double value)
{
    Note([=](Calls& log) { log.tempo = value; });
}

void TestPlayer::Tick()
{
    // Clamped to the end: from 9 with an end of 10 and 4 frames per tick, it reports 10 and then
    // finishes.
    m_position = std::min(m_end, m_position + m_options.framesPerTick);
    Note([](Calls& log) { ++log.positionsReported; });
    emit PlayPositionChanged(m_position, 1000, 2000);
    if (m_position >= m_end) {
        m_timer.stop();
        emit PlayFinished();
    }
}
