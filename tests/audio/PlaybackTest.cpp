// Playback on the PulseAudio server scripts/test.sh starts (a null sink as
// the default device): what plays is recorded from the sink's monitor and
// compared with ffmpeg's decode of the same frames.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "OxAudioPlay.h"
#include "OxPlayThread.h"
#include "OxRepackInfo.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

struct Report
{
    double ms;
    double position;
};

// Plays with the player until it reports the end (or a minute passes);
// `during` runs every 20 ms with the reports so far. With a recorder the
// reports are timed on its clock, and the witness tells how long the
// machine held the play up (the player runs on this thread).
struct PlaySession
{
    std::vector<Report> reports;
    bool finished = false;
    std::unique_ptr<StallWitness> witness;

    void run(OxAudioPlay& player, MonitorRecorder* recorder,
             const std::function<void(OxAudioPlay&, const std::vector<Report>&)>& during = {})
    {
        QElapsedTimer clock;
        clock.start();
        if (recorder)
            witness = std::make_unique<StallWitness>(*recorder);
        const auto now = [&] { return recorder ? recorder->nowMs() : double(clock.elapsed()); };
        QEventLoop loop;
        QObject::connect(&player, &OxAudioPlay::PlayPositionChanged, &loop, [&](double position, short, short) {
            reports.push_back({now(), position});
            if (witness)
                witness->sample();
        });
        QObject::connect(&player, &OxAudioPlay::PlayFinished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (witness)
                witness->sample();
            if (during)
                during(player, reports);
            if (clock.elapsed() > 60000)
                loop.quit();
        });
        tick.start(20);
        if (player.StartPlayList())
            loop.exec();
        player.StopAudioOutput();
    }
};

// Where the reference's samples from `from` appear in the recording
// (stereo frames), or -1.
qint64 findInRecording(const std::vector<qint16>& recording, const std::vector<qint16>& reference, size_t from)
{
    const size_t window = 512;
    if (from + window > reference.size())
        return -1;
    for (size_t at = 0; at + window <= recording.size(); at += 2) {
        size_t i = 0;
        while (i < window && std::abs(int(recording[at + i]) - int(reference[from + i])) <= 1)
            ++i;
        if (i == window)
            return qint64(at / 2);
    }
    return -1;
}

// The first sample of a recording louder than its noise floor.
size_t firstSound(const std::vector<qint16>& recording)
{
    size_t first = 0;
    while (first < recording.size() && std::abs(recording[first]) < 50)
        ++first;
    return first;
}

// The range as ffmpeg decodes the engine's export of it: the same frames
// decoded from scratch, as playback decodes them (AAC's noise substitution
// depends on every frame decoded before).
std::vector<qint16> rangeReference(OxRepackInfoPtrListPtr list, qint64 start, qint64 count, const QString& folder)
{
    const QString name = list->GetStdList()->front()->GetAudioFilename();
    const QString range = folder + "/range" + name.mid(name.lastIndexOf('.'));
    OxRepackInfoPtrListPtr selection = list->Select(start, count);
    OxRepackInfoPtrList::CalcNewFrameSizes2(selection);
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(selection, range).toStdString(), "");
    return ffmpegDecode(ffmpegReferenceCopy(range, folder));
}

// The recording holds the reference from its third frame on (the monitor may
// miss the very start) to its end, to within 1 LSB.
void expectRecorded(const std::vector<qint16>& recording, const std::vector<qint16>& reference, int samplesPerFrame)
{
    const size_t from = size_t(2) * samplesPerFrame * 2;
    const qint64 at = findInRecording(recording, reference, from);
    ASSERT_GE(at, 0) << "the range's audio is not in the recording";
    const size_t overlap = std::min(reference.size() - from, recording.size() - size_t(at) * 2);
    EXPECT_EQ(overlap, reference.size() - from) << "the end of the range is missing";
    EXPECT_LE(maxDifference(std::vector<qint16>(recording.begin() + at * 2, recording.begin() + at * 2 + overlap),
                            std::vector<qint16>(reference.begin() + from, reference.begin() + from + overlap)),
              1);
}

double rms(const std::vector<qint16>& s, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

struct RangeCase
{
    const char* fixture;
    qint64 start;
    qint64 count;
};

std::string caseName(const ::testing::TestParamInfo<RangeCase>& info)
{
    return testName(info.param.fixture);
}

class NeutralPlayback : public HarnessTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(NeutralPlayback, RecordingMatchesTheReferenceAndPositionsFollow)
{
    ASSERT_TRUE(soundServerRunning());
    const RangeCase c = GetParam();
    QTemporaryDir folder;
    const QString source = audioFixture(c.fixture);
    OxRepackInfoPtrListPtr list = openList(source);
    ASSERT_TRUE(list);
    const int spf = list->GetFirstFramesSizeInfo()->GetSamplesPerFrame();
    const std::vector<qint16> reference = rangeReference(list, c.start, c.count, folder.path());
    ASSERT_EQ(qint64(reference.size()), c.count * spf * 2);

    runOnceMoreAfterUnderrun([&] {
        MonitorRecorder recorder;
        OxAudioPlay player(list);
        ASSERT_TRUE(player.InitPlayList(c.start, c.count));
        EXPECT_EQ(player.rateFactor(), 1.0);
        PlaySession session;
        session.run(player, &recorder);
        QThread::msleep(300);
        const std::vector<qint16> recording = recorder.stop();

        EXPECT_TRUE(session.finished);
        EXPECT_EQ(player.errorText().toStdString(), "");

        expectRecorded(recording, reference, spf);

        // About one report a frame: at most 100 ms apart, unless the
        // machine held the play up for longer.
        ASSERT_GE(session.reports.size(), 10u);
        for (size_t i = 0; i < session.reports.size(); ++i) {
            const Report& r = session.reports[i];
            EXPECT_NE(r.position, -1);
            EXPECT_GE(r.position, double(c.start));
            EXPECT_LE(r.position, double(c.start + c.count));
            if (i > 0) {
                const Report& previous = session.reports[i - 1];
                EXPECT_LE(r.ms - previous.ms - session.witness->heldUpMs(previous.ms, r.ms), 100.0)
                    << "at " << r.position << ", " << r.ms - previous.ms << " ms after the previous report";
                EXPECT_GE(r.position, previous.position);
            }
        }
        EXPECT_EQ(session.reports.back().position, double(c.start + c.count));
    });
}

INSTANTIATE_TEST_SUITE_P(Sources, NeutralPlayback,
                         ::testing::Values(RangeCase{"mp3/cbr128_joint.mp3", 20, 90},
                                           RangeCase{"aac/lc_stereo_44100_64.m4a", 30, 150}),
                         caseName);

class Playback : public HarnessTest
{
};

TEST_F(Playback, HalfVolumeIsThirtyDecibelsDown)
{
    ASSERT_TRUE(soundServerRunning());
    QTemporaryDir folder;
    const QString source = audioFixture("audio/tone1k.mp3");
    OxRepackInfoPtrListPtr list = openList(source);
    ASSERT_TRUE(list);
    runOnceMoreAfterUnderrun([&] {
        MonitorRecorder recorder;
        OxAudioPlay player(list);
        ASSERT_TRUE(player.InitPlayList(10, 60));
        player.VolumeChanged(0.5);
        PlaySession session;
        session.run(player, &recorder);
        const std::vector<qint16> recording = recorder.stop();
        const size_t first = firstSound(recording);
        ASSERT_LT(first + 44100, recording.size());
        // The tone has an RMS of 0.5 / sqrt(2) of full scale.
        const double level = 20 * std::log10(rms(recording, first + 4410, 44100) / (16383.5 * std::sqrt(0.5)));
        EXPECT_NEAR(level, -30.0, 0.5);
    });
}

// A tempo change mid-play: positions advance twice as fast from where the
// audio already decoded at the old tempo ends (at most the half second
// queued, and what the decoder holds). (Recording keeps the null sink
// asking for data in small blocks, as a sound card does.)
TEST_F(Playback, TempoChangeSpeedsUpThePositions)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("aac/lc_stereo_44100_64.m4a"));
    ASSERT_TRUE(list);
    runOnceMoreAfterUnderrun([&] {
        MonitorRecorder recorder;
        OxAudioPlay player(list);
        ASSERT_TRUE(player.InitPlayList(0, -1));
        PlaySession session;
        double changedMs = -1;
        session.run(player, &recorder, [&](OxAudioPlay& p, const std::vector<Report>& reports) {
            if (changedMs < 0 && !reports.empty() && reports.back().position > 50) {
                p.TempoChanged(100);
                changedMs = reports.back().ms;
            }
        });
        recorder.stop();
        ASSERT_TRUE(session.finished);
        ASSERT_GE(changedMs, 0);
        // Frames a second between the reports nearest two moments.
        auto rate = [&](double fromMs, double toMs) {
            const Report* a = nullptr;
            const Report* b = nullptr;
            for (const Report& r : session.reports) {
                if (!a && r.ms >= fromMs)
                    a = &r;
                if (r.ms <= toMs)
                    b = &r;
            }
            return a && b && b->ms > a->ms ? (b->position - a->position) * 1000 / (b->ms - a->ms) : 0.0;
        };
        const double normal = 44100.0 / 1024;
        EXPECT_NEAR(rate(changedMs - 700, changedMs), normal, normal * 0.15);
        EXPECT_NEAR(rate(changedMs + 800, changedMs + 1800), 2 * normal, normal * 0.3);
        EXPECT_EQ(session.reports.back().position, double(list->GetTotalFrames()));
    });
}

TEST_F(Playback, StopRightAfterStartEnds)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    OxAudioPlay player(list);
    ASSERT_TRUE(player.InitPlayList(0, -1));
    bool finished = false;
    QObject::connect(&player, &OxAudioPlay::PlayFinished, [&] { finished = true; });
    ASSERT_TRUE(player.StartPlayList());
    player.StopAudioOutput();
    EXPECT_TRUE(finished);
    EXPECT_EQ(player.GetPlayPosition(), -1.0);
}

// Stop drops what is queued: the sound ends where the position was, not
// half a second later, where the queue would have played to.
TEST_F(Playback, StopSilencesAtOnce)
{
    ASSERT_TRUE(soundServerRunning());
    QTemporaryDir folder;
    const QString source = audioFixture("audio/tone1k.mp3");
    OxRepackInfoPtrListPtr list = openList(source);
    ASSERT_TRUE(list);
    const ToneSpan tone = toneSpan(ffmpegDecode(ffmpegReferenceCopy(source, folder.path())), 2, 44100);
    runOnceMoreAfterUnderrun([&] {
        MonitorRecorder recorder;
        OxAudioPlay player(list);
        ASSERT_TRUE(player.InitPlayList(0, -1));
        PlaySession session;
        double heardAtStop = -1;
        double stopFromMs = 0;
        double stopToMs = 0;
        session.run(player, &recorder, [&](OxAudioPlay& p, const std::vector<Report>& reports) {
            if (heardAtStop < 0 && !reports.empty() && reports.back().position > 40) {
                stopFromMs = recorder.nowMs();
                heardAtStop = p.GetPlayPosition();
                p.StopAudioOutput();
                stopToMs = recorder.nowMs();
            }
        });
        QThread::msleep(1000);
        const std::vector<qint16> recording = recorder.stop();
        ASSERT_GT(heardAtStop, 40);
        EXPECT_TRUE(session.finished);
        const ToneSpan heard = toneSpan(recording, 2, 44100);
        const double heardBeforeStopMs = heardAtStop * 1152 * 1000 / 44100 - tone.start * 1000;
        const double heardAfterStopMs = heard.length() * 1000 - heardBeforeStopMs;
        EXPECT_LE(heardAfterStopMs, 150.0 + session.witness->heldUpMs(stopFromMs, stopToMs));
        std::printf("heard %.1f ms after the stop\n", heardAfterStopMs);
    });
}

TEST_F(Playback, ScrubContinuesFromTheNewFrame)
{
    ASSERT_TRUE(soundServerRunning());
    QTemporaryDir folder;
    const QString source = audioFixture("mp3/cbr128_joint.mp3");
    OxRepackInfoPtrListPtr list = openList(source);
    ASSERT_TRUE(list);
    const qint64 total = list->GetTotalFrames();
    const std::vector<qint16> reference = ffmpegDecode(ffmpegReferenceCopy(source, folder.path()));

    runOnceMoreAfterUnderrun([&] {
        MonitorRecorder recorder;
        OxAudioPlay player(list);
        ASSERT_TRUE(player.InitPlayList(0, -1));
        PlaySession session;
        size_t scrubbedAt = 0;
        double heardAtScrub = 0;
        session.run(player, &recorder, [&](OxAudioPlay& p, const std::vector<Report>& reports) {
            if (!scrubbedAt && !reports.empty() && reports.back().position > 20) {
                heardAtScrub = p.GetPlayPosition();
                p.ScrubPlayAudio(150, -1);
                scrubbedAt = reports.size();
            }
        });
        const std::vector<qint16> recording = recorder.stop();
        ASSERT_GT(scrubbedAt, 0u);
        ASSERT_TRUE(session.finished);
        // Positions go on along the old range while its queued audio plays
        // (half a second, about 19 frames), then from frame 150 to the end.
        const double queuedFrames = 0.5 * 44100 / 1152;
        bool jumped = false;
        for (size_t i = scrubbedAt; i < session.reports.size(); ++i) {
            jumped = jumped || session.reports[i].position >= 150;
            if (!jumped)
                EXPECT_LT(session.reports[i].position, heardAtScrub + queuedFrames + 4);
        }
        EXPECT_TRUE(jumped);
        EXPECT_EQ(session.reports.back().position, double(total));
        // The new range's audio (once the decoder's memory of the old one has
        // played out), and nothing of the frames skipped.
        EXPECT_GE(findInRecording(recording, reference, size_t(153) * 1152 * 2), 0);
        EXPECT_EQ(findInRecording(recording, reference, size_t(100) * 1152 * 2), -1);
    });
}

// A device that takes only the formats a test gives it.
class SeamPlayer : public OxAudioPlay
{
public:
    SeamPlayer(OxRepackInfoPtrListPtr list, int rate, int channels)
        : OxAudioPlay(std::move(list))
        , m_rate(rate)
        , m_channels(channels)
    {
    }

protected:
    bool IsFormatSupported(const QAudioFormat& format) const override
    {
        return format.sampleRate() == m_rate && format.channelCount() == m_channels;
    }
    QAudioFormat NearestFormat(const QAudioFormat& format) const override
    {
        QAudioFormat nearest = format;
        nearest.setSampleRate(m_rate);
        nearest.setChannelCount(m_channels);
        return nearest;
    }

private:
    int m_rate;
    int m_channels;
};

TEST_F(Playback, DeviceOfAnotherRate)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    runOnceMoreAfterUnderrun([&] {
        MonitorRecorder recorder;
        SeamPlayer player(list, 48000, 2);
        ASSERT_TRUE(player.InitPlayList(10, 100));
        EXPECT_DOUBLE_EQ(player.rateFactor(), 48000.0 / 44100);
        EXPECT_EQ(player.playbackFormat().sampleRate(), 48000);
        PlaySession session;
        session.run(player, &recorder);
        const std::vector<qint16> recording = recorder.stop();
        ASSERT_TRUE(session.finished);

        // Positions count source frames: about 38.3 a second.
        ASSERT_GE(session.reports.size(), 20u);
        const Report& a = session.reports[session.reports.size() / 4];
        const Report& b = session.reports[session.reports.size() * 3 / 4];
        EXPECT_NEAR((b.position - a.position) * 1000 / double(b.ms - a.ms), 44100.0 / 1152, 4.0);
        EXPECT_EQ(session.reports.back().position, 110.0);
        // Still a 1 kHz tone.
        const size_t first = firstSound(recording);
        const std::vector<qint16> heard(recording.begin() + first,
                                        recording.begin() + std::min(recording.size(), first + 88200));
        EXPECT_NEAR(toneFrequency(heard, 2, 44100), 1000, 10);
    });
}

QStringList s_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        s_warnings << text;
}

// Refused, with the reason logged and shown in a warning on the UI thread.
TEST_F(Playback, DeviceWithFewerChannelsIsRefused)
{
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    SeamPlayer player(list, 44100, 1);
    s_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const bool initialised = player.InitPlayList(0, -1);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(initialised);
    const QString text = "Unable to open playback device with required format.\nChannels: requested=2/available=1";
    EXPECT_EQ(s_warnings, QStringList{text});
    EXPECT_EQ(player.errorText(), text);
    MessageBoxAnswerer answerer({QMessageBox::Ok});
    QElapsedTimer timer;
    timer.start();
    while (answerer.shown.empty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.shown[0].title.toStdString(), "Framelace");
    EXPECT_EQ(answerer.shown[0].text, text);
}

// Held off the CPU for longer than the half second queued, the player runs
// dry: it logs the underrun (on which alone the sound tests run once more)
// and plays on to the end.
TEST_F(Playback, AnUnderrunIsLoggedAndThePlayGoesOn)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    OxAudioPlay player(list);
    ASSERT_TRUE(player.InitPlayList(0, -1));
    s_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    PlaySession session;
    bool heldUp = false;
    session.run(player, nullptr, [&](OxAudioPlay&, const std::vector<Report>& reports) {
        if (!heldUp && !reports.empty() && reports.back().position > 20) {
            heldUp = true;
            QThread::msleep(1500);
        }
    });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(heldUp);
    EXPECT_TRUE(session.finished);
    EXPECT_EQ(player.errorText().toStdString(), "");
    EXPECT_GE(s_warnings.count("Playback underrun: the output ran out of audio while playing."), 1)
        << s_warnings.join('\n').toStdString();
    ASSERT_FALSE(session.reports.empty());
    EXPECT_EQ(session.reports.back().position, double(list->GetTotalFrames()));
}

TEST_F(Playback, StartFailureShowsTheBox)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    // The device claims a rate the server cannot open.
    SeamPlayer player(list, 1000000, 2);
    ASSERT_TRUE(player.InitPlayList(0, -1));
    MessageBoxAnswerer answerer({QMessageBox::Ok});
    EXPECT_FALSE(player.StartPlayList());
    EXPECT_EQ(player.errorText().toStdString(), "Unable to open the audio output device.");
    QElapsedTimer timer;
    timer.start();
    while (answerer.shown.empty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.shown[0].title.toStdString(), "Framelace");
    EXPECT_EQ(answerer.shown[0].text.toStdString(), "Unable to open the audio output device.");
    EXPECT_EQ(answerer.shown[0].parent, nullptr);
}

TEST_F(Playback, UndecodableRangeEndsWithItsReason)
{
    ASSERT_TRUE(soundServerRunning());
    OxAudioPlay player(undecodableList());
    ASSERT_TRUE(player.InitPlayList(0, -1));
    PlaySession session;
    session.run(player, nullptr);
    EXPECT_TRUE(session.finished);
    EXPECT_TRUE(session.reports.empty() || session.reports.back().position == 100.0);
    EXPECT_EQ(player.errorText().toStdString(),
              "AudioConverterNew: Audio Converter returned kAudioConverterErr_FormatNotSupported!");
}

// Ranges shorter than what the device buffers before it starts never make it
// report idle; they end when everything has played.
TEST_F(Playback, ShortRangesEnd)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    for (qint64 count : {1, 12}) {
        SCOPED_TRACE(count);
        OxAudioPlay player(list);
        ASSERT_TRUE(player.InitPlayList(10, count));
        PlaySession session;
        QElapsedTimer clock;
        clock.start();
        session.run(player, nullptr);
        EXPECT_TRUE(session.finished);
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_FALSE(session.reports.empty());
        EXPECT_EQ(session.reports.back().position, double(10 + count));
    }
}

// The same through the play thread the controller drives, with the real
// player behind it.
class PlayThread : public RealPlayerTest
{
protected:
    // Runs the thread until finished() (or a minute), recording the reports
    // as they reach the UI thread; `during` runs every 20 ms.
    void play(OxPlayThread& thread, const std::function<void(OxPlayThread&)>& during = {})
    {
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QObject::connect(&thread, &OxPlayThread::PlayFrameQueued, &loop, [&](double frame, short, short) {
            reports.push_back({double(clock.elapsed()), frame});
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        });
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (during)
                during(thread);
            if (clock.elapsed() > 60000)
                loop.quit();
        });
        tick.start(20);
        thread.start(QThread::HighPriority);
        loop.exec();
        ASSERT_TRUE(thread.wait(1000));
    }

    std::vector<Report> reports;
    bool onUiThread = true;
};

TEST_F(PlayThread, PlaysTheRangeAndReportsOnTheUiThread)
{
    ASSERT_TRUE(soundServerRunning());
    QTemporaryDir folder;
    OxRepackInfoPtrListPtr list = openList(audioFixture("mp3/vbr_stereo.mp3"));
    ASSERT_TRUE(list);
    const std::vector<qint16> reference = rangeReference(list, 15, 60, folder.path());

    runOnceMoreAfterUnderrun([&] {
        reports.clear();
        MonitorRecorder recorder;
        OxPlayThread thread(list, 15, 60, 1.0, 0.0, 0.0);
        play(thread);
        QThread::msleep(300);
        const std::vector<qint16> recording = recorder.stop();

        EXPECT_EQ(thread.errorText().toStdString(), "");
        EXPECT_TRUE(onUiThread);
        ASSERT_GE(reports.size(), 10u);
        EXPECT_EQ(reports.back().position, 75.0);
        for (const Report& r : reports)
            EXPECT_TRUE(r.position >= 15 && r.position <= 75) << r.position;
        expectRecorded(recording, reference, 1152);
    });
}

TEST_F(PlayThread, StopRightAfterStartEndsTheThread)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    // Before the player exists, while it sets up, and while it plays.
    const int delaysMs[] = {0, 2, 20, 300};
    for (int i = 0; i < 20; ++i) {
        OxPlayThread thread(list, 0, -1, 1.0, 0.0, 0.0);
        thread.start(QThread::HighPriority);
        QThread::msleep(delaysMs[i % 4]);
        thread.StopPlay();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(thread.wait(5000)) << i;
        EXPECT_LT(clock.elapsed(), 1000) << i;
        EXPECT_EQ(thread.errorText().toStdString(), "") << i;
    }
}

TEST_F(PlayThread, ScrubContinuesFromTheNewFrame)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("mp3/cbr128_joint.mp3"));
    ASSERT_TRUE(list);
    const qint64 total = list->GetTotalFrames();
    OxPlayThread thread(list, 0, -1, 1.0, 0.0, 0.0);
    size_t scrubbedAt = 0;
    play(thread, [&](OxPlayThread& t) {
        if (!scrubbedAt && !reports.empty() && reports.back().position > 20) {
            t.ScrubPlayAudio(150, -1);
            scrubbedAt = reports.size();
        }
    });
    ASSERT_GT(scrubbedAt, 0u);
    // The old range goes on for the half second queued, and while the
    // request travels to the play thread (a second at most, on a busy
    // machine): far short of the new range.
    const double oldRangeEnd = reports[scrubbedAt - 1].position + 1.5 * 44100 / 1152;
    bool jumped = false;
    for (size_t i = scrubbedAt; i < reports.size(); ++i) {
        jumped = jumped || reports[i].position >= 150;
        if (!jumped)
            EXPECT_LT(reports[i].position, oldRangeEnd);
    }
    EXPECT_TRUE(jumped);
    EXPECT_EQ(reports.back().position, double(total));
}

TEST_F(PlayThread, FailuresEndThePlayWithTheirReason)
{
    ASSERT_TRUE(soundServerRunning());
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    struct Case
    {
        const char* name;
        int rate, channels;
        const char* error;
        QMessageBox::Icon box;
    };
    for (const Case c : {Case{"start fails", 1000000, 2, "Unable to open the audio output device.", QMessageBox::Critical},
                         Case{"fewer channels", 44100, 1,
                              "Unable to open playback device with required format.\nChannels: requested=2/available=1",
                              QMessageBox::Warning}}) {
        SCOPED_TRACE(c.name);
        OxPlayThread::SetPlayerFactory([c](OxRepackInfoPtrListPtr l) {
            return std::unique_ptr<OxPlayer>(new SeamPlayer(l, c.rate, c.channels));
        });
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        reports.clear();
        OxPlayThread thread(list, 0, -1, 1.0, 0.0, 0.0);
        play(thread);
        EXPECT_EQ(thread.errorText().toStdString(), c.error);
        EXPECT_TRUE(reports.empty());
        QElapsedTimer clock;
        clock.start();
        while (answerer.shown.empty() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(answerer.shown.size(), 1u);
        EXPECT_EQ(answerer.shown[0].icon, c.box);
        EXPECT_EQ(answerer.shown[0].title.toStdString(), "Framelace");
        EXPECT_EQ(answerer.shown[0].text.toStdString(), c.error);
    }
}

} // namespace
