// The play position against what is heard: the real player plays through
// its play thread into the null sink of scripts/test.sh while the sink's
// monitor is recorded. The times the reports reach the UI thread are set
// against the times the recording holds the first sound and, after a scrub,
// the onset of a loud tone: the reports follow the audio as it is heard,
// often, and the caret reaches the end when the audio does. A report may
// come later than its bound by as long as the machine held the play up
// (StallWitness), never earlier than the sound.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "OxFrameSizeInfo.h"
#include "OxPlayThread.h"
#include "OxPulseConnection.h"
#include "OxRepackInfoPtrList.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The quiet tone peaks near 4900, the loud one near 22900.
const int kQuiet = 1500;
const int kLoud = 12000;

// The first stereo frame from `from` on whose left sample is louder than
// `level`; -1 when there is none.
qint64 onset(const std::vector<qint16>& pcm, qint64 from, int level)
{
    for (size_t i = size_t(from) * 2; i < pcm.size(); i += 2)
        if (std::abs(int(pcm[i])) > level)
            return qint64(i / 2);
    return -1;
}

// The last stereo frame whose left sample is louder than `level`.
qint64 lastLoud(const std::vector<qint16>& pcm, int level)
{
    for (size_t i = pcm.size() & ~size_t(1); i >= 2; i -= 2)
        if (std::abs(int(pcm[i - 2])) > level)
            return qint64(i / 2 - 1);
    return -1;
}

// The null sink's latency: how far ahead of its clock it has rendered.
pa_usec_t sinkLatencyUs()
{
    pa_usec_t latency = PA_USEC_INVALID;
    OxPulseConnection server;
    server.ForEachSink([&](const pa_sink_info& info) {
        if (QByteArray(info.name) == "nullsink")
            latency = info.latency;
    });
    return latency;
}

struct Report
{
    double ms;
    double position;
};

class PlayPosition : public RealPlayerTest, public ::testing::WithParamInterface<const char*>
{
};

// Plays the marker file from its start; 4 s after the first report it
// scrubs to two frames before the loud tone, which then plays to the end
// (about 10 s of play in all).
void followsWhatIsHeard(const char* fixture)
{
    ASSERT_TRUE(soundServerRunning());
    QTemporaryDir folder;
    const QString source = audioFixture(fixture);
    OxRepackInfoPtrListPtr list = openList(source);
    ASSERT_TRUE(list);
    const double spf = list->GetFirstFramesSizeInfo()->GetSamplesPerFrame();
    const double rate = list->GetFirstFramesSizeInfo()->GetSampleRate();
    ASSERT_EQ(rate, 44100.0) << "the recording's rate";
    const double frameMs = spf * 1000 / rate;
    const qint64 total = list->GetTotalFrames();

    // Where the sounds lie in the stream the player decodes (with the
    // encoder's delay, which is played too).
    const std::vector<qint16> reference = ffmpegDecode(ffmpegReferenceCopy(source, folder.path()));
    const qint64 quietAt = onset(reference, 0, kQuiet);
    const qint64 loudAt = onset(reference, 0, kLoud);
    ASSERT_GT(quietAt, 0);
    ASSERT_GT(loudAt, quietAt);
    const qint64 scrubTo = loudAt / qint64(spf) - 2;

    // A recorder that asks for little latency keeps the sink playing in
    // small steps, as a sound card does, once the sink has played what it
    // rendered ahead before: from then on the monitor hands over the audio
    // as it is heard.
    MonitorRecorder recorder(5);
    ASSERT_TRUE(pumpUntil([] { return sinkLatencyUs() < 20000; }, 5000));
    recorder.restartTiming();

    // The reports pass through the play thread and this one.
    StallWitness witness(recorder);
    std::vector<Report> reports;
    double scrubMs = -1;
    OxPlayThread thread(list, 0, total, 1.0, 0.0, 0.0);
    QEventLoop loop;
    QObject::connect(&thread, &QThread::started, &loop, [&] { witness.watchThisThread(); }, Qt::DirectConnection);
    QObject::connect(&thread, &OxPlayThread::PlayFrameQueued, &loop, [&](double frame, short, short) {
        reports.push_back({recorder.nowMs(), frame});
        witness.sample();
    });
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        witness.sample();
        if (scrubMs < 0 && !reports.empty() && recorder.nowMs() > reports.front().ms + 4000) {
            thread.ScrubPlayAudio(scrubTo, -1);
            scrubMs = recorder.nowMs();
        }
        if (recorder.nowMs() > 60000)
            loop.quit();
    });
    tick.start(10);
    thread.start(QThread::HighPriority);
    loop.exec();
    ASSERT_TRUE(thread.wait(5000));
    pump(300);
    const std::vector<qint16> recording = recorder.stop();

    EXPECT_EQ(thread.errorText().toStdString(), "");
    ASSERT_GT(scrubMs, 0);
    ASSERT_GE(reports.size(), 2u);
    const qint64 soundAt = onset(recording, 0, kQuiet);
    ASSERT_GE(soundAt, 0) << "nothing heard";
    const qint64 markerAt = onset(recording, soundAt, kLoud);
    ASSERT_GT(markerAt, soundAt) << "the loud tone was not heard";
    const double soundMs = recorder.frameTimeMs(soundAt);
    const double markerMs = recorder.frameTimeMs(markerAt);
    // The stream ends with what the encoder padded after the loud tone.
    const double endMs = recorder.frameTimeMs(lastLoud(recording, kLoud) + 1)
                       + double(total * qint64(spf) - lastLoud(reference, kLoud) - 1) * 1000 / rate;

    // The frame heard at a time: before the scrub counted from the first
    // sound, after it from the loud tone's onset.
    const auto heardBefore = [&](double ms) { return (double(quietAt) + (ms - soundMs) * rate / 1000) / spf; };
    const auto heardAfter = [&](double ms) { return (double(loudAt) + (ms - markerMs) * rate / 1000) / spf; };

    // How much later than `bound` a report came after a moment, less what
    // the machine held the play up meanwhile.
    const auto lateBy = [&](double fromMs, double reportMs, double bound) {
        return reportMs - fromMs - witness.heldUpMs(fromMs, reportMs) - bound;
    };

    // The first report comes with the first sound.
    const double firstDelay = reports.front().ms - soundMs;
    EXPECT_GE(firstDelay, -frameMs);
    EXPECT_LE(lateBy(soundMs, reports.front().ms, 60.0), 0.0) << firstDelay << " ms after the first sound";

    // Never more than a frame ahead of what is heard; at most 150 ms apart.
    double maxAhead = -1e9;
    double maxGap = 0;
    double maxHeldUp = 0;
    const Report* firstNew = nullptr;
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        if (i > 0 && r.ms - reports[i - 1].ms > maxGap) {
            maxGap = r.ms - reports[i - 1].ms;
            maxHeldUp = witness.heldUpMs(reports[i - 1].ms, r.ms);
        }
        if (i > 0)
            EXPECT_LE(lateBy(reports[i - 1].ms, r.ms, 150.0), 0.0)
                << "report " << i << " came " << r.ms - reports[i - 1].ms << " ms after the previous one";
        if (r.position >= double(total))
            continue;
        const bool newRange = r.position >= double(scrubTo);
        if (newRange && !firstNew)
            firstNew = &r;
        const double ahead = r.position - (newRange ? heardAfter(r.ms) : heardBefore(r.ms));
        EXPECT_LE(ahead, 1.0) << "report " << i << " at " << r.position << ", " << r.ms << " ms";
        maxAhead = std::max(maxAhead, ahead);
    }

    // After the scrub the new range is heard once the half second queued
    // has played (with a little more for the request's way and the device),
    // and its first position comes with it.
    ASSERT_TRUE(firstNew);
    const double newRangeMs = markerMs - double(loudAt - scrubTo * qint64(spf)) * 1000 / rate;
    EXPECT_LE(lateBy(scrubMs, newRangeMs, 600.0), 0.0) << newRangeMs - scrubMs << " ms after the scrub";
    EXPECT_LE(lateBy(newRangeMs, firstNew->ms, 60.0), 0.0) << firstNew->ms - newRangeMs << " ms after its sound";

    // The caret reaches the end when the audio does, not before.
    EXPECT_EQ(reports.back().position, double(total));
    EXPECT_GE(reports.back().ms, endMs - frameMs);

    std::printf("%s: first report %+.1f ms after the first sound; at most %.2f frames ahead; reports at most "
                "%.1f ms apart (the machine held the play up for %.1f ms of it); the new range heard %.1f ms after "
                "the scrub, its first position %+.1f ms after that; end reported %+.1f ms after the audio's end\n",
                fixture, firstDelay, maxAhead, maxGap, maxHeldUp, newRangeMs - scrubMs, firstNew->ms - newRangeMs,
                reports.back().ms - endMs);
}

TEST_P(PlayPosition, FollowsWhatIsHeard)
{
    runOnceMoreAfterUnderrun([&] { followsWhatIsHeard(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayPosition, ::testing::Values("audio/markers.mp3", "audio/markers.m4a"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testName(info.param); });

} // namespace
