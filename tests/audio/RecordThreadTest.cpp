// The record thread on the PulseAudio server of scripts/test.sh: a tone
// played into the null sink is recorded from its monitor, and the encoded
// file is judged by ffprobe and ffmpeg. Also the input level of that source,
// read back with pactl.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "AudioInfo.h"
#include "OxInputLevel.h"
#include "OxRecordThread.h"
#include "audio_cmdlib.h"
#include "audio_dlllib.h"
#include "audio_lib.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

struct Report
{
    qlonglong usecs;
    short left;
    short right;
};

// One recording from the monitor, 44.1 kHz wanted: LAME MP3 at VBR 4 or
// AAC at 160 kbit/s, the device opened in the given format.
class Session
{
public:
    Session(const QString& type, int deviceRate, int channels, audio_lib::Ptr encoder = audio_lib::Ptr())
        : m_type(type)
    {
        if (!encoder)
            encoder = encoderOfType(type);
        EXPECT_TRUE(encoder);
        const bool mp3 = type == "mp3";
        m_thread.reset(new OxRecordThread(monitorDevice(), pcmFormat(deviceRate, channels), encoder,
                                          mp3 ? bitrate_mode_vbr : bitrate_mode_cbr, mp3 ? -1 : 160, mp3 ? 4 : -1,
                                          44100.0 / deviceRate, channels, 44100));
        QObject::connect(m_thread.get(), &OxRecordThread::processedAudio, [this](qlonglong usecs, short l, short r) {
            if (m_ended)
                finalUsecs = usecs;
            else
                reports.push_back({usecs, l, r});
        });
        QObject::connect(m_thread.get(), &OxRecordThread::signalStateChanged,
                         [this](QAudio::State state) { states.push_back(state); });
        m_thread->start(QThread::HighPriority);
        m_thread->waitForInitialisation();
        // An idle null sink hands its monitor's first data only after up to
        // two seconds: the recording counts from there.
        pumpUntil([this] { return !m_thread->m_errorText.isEmpty() || m_thread->getTotalBytesWritten() > 0; }, 5000);
        clock.start();
        reports.clear();
    }
    ~Session()
    {
        m_thread->exit(0);
        m_thread->wait();
    }

    OxRecordThread& thread() { return *m_thread; }

    // Stops, and puts the file into place at once, while the thread may
    // still be ending; then decodes it.
    void stopAndSave(const QString& folder)
    {
        m_thread->StopAudioRecording();
        boost::shared_ptr<QTemporaryFile> file = m_thread->getDestFile();
        ASSERT_TRUE(file);
        path = folder + (m_type == "mp3" ? "/recording.mp3" : "/recording.m4a");
        ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*file, path, m_type == "aac", 44100, 2), "");
        probed = probeAudio(path);
        decoded = ffmpegDecode(path, &channels);
        ASSERT_GT(channels, 0);
        span = toneSpan(decoded, channels, probed.sampleRate);
        // The input's stopped state, delivered here, ends the thread.
        waitForEnd();
        // The time of everything the sink took.
        m_ended = true;
        m_thread->notified();
    }

    // The length of the decoded file.
    double fileSeconds() const { return double(decoded.size()) / channels / 44100; }
    // The file holds the time recorded, and the encoder's delay and
    // padding besides.
    void expectFileHoldsTheRecordedTime() const
    {
        EXPECT_GE(fileSeconds(), finalUsecs / 1e6 - 0.01);
        EXPECT_LE(fileSeconds(), finalUsecs / 1e6 + 0.1);
    }

    // Runs this thread's events until the record thread has finished.
    bool waitForEnd()
    {
        return pumpUntil([this] { return m_thread->isFinished(); });
    }

    QElapsedTimer clock;
    std::vector<Report> reports;
    // The recorded time once stopped.
    qlonglong finalUsecs = -1;
    std::vector<QAudio::State> states;
    QString path;
    ProbedStream probed;
    std::vector<qint16> decoded;
    int channels = 0;
    ToneSpan span;

private:
    QString m_type;
    bool m_ended = false;
    std::unique_ptr<OxRecordThread> m_thread;
};

void pumpUntilElapsed(const QElapsedTimer& clock, qint64 ms)
{
    if (clock.elapsed() < ms)
        pump(int(ms - clock.elapsed()));
}

class RecordThreadTest : public HarnessTest
{
protected:
    void SetUp() override
    {
        HarnessTest::SetUp();
        ASSERT_TRUE(soundServerRunning());
        ASSERT_FALSE(monitorDevice().isNull());
    }
    QTemporaryDir folder;
};

// ---- A tone recorded --------------------------------------------------------

class RecordTone : public RecordThreadTest, public ::testing::WithParamInterface<std::tuple<const char*, int>>
{
};

TEST_P(RecordTone, ToneKeepsItsPitchAndLength)
{
    const QString type = std::get<0>(GetParam());
    const int deviceRate = std::get<1>(GetParam());
    Session session(type, deviceRate, 2);
    ASSERT_EQ(session.thread().m_errorText, "");
    pump(300);
    SinkPlayer player(toneWav(folder.path(), 3, 1000));
    pumpUntilElapsed(session.clock, 5000);
    session.stopAndSave(folder.path());

    EXPECT_EQ(session.probed.sampleRate, 44100);
    EXPECT_EQ(session.channels, 2);
    EXPECT_NEAR(session.span.frequency, 1000, 5);
    EXPECT_GE(session.span.length(), 3.0 - 0.25);
    EXPECT_LE(session.span.length(), 3.0 + 0.05);
    // The recorded time counts the device's samples.
    session.expectFileHoldsTheRecordedTime();
    EXPECT_NE(std::find(session.states.begin(), session.states.end(), QAudio::ActiveState), session.states.end());
    EXPECT_EQ(session.states.back(), QAudio::StoppedState);
}

std::string toneName(const ::testing::TestParamInfo<std::tuple<const char*, int>>& info)
{
    return std::string(std::get<0>(info.param)) + "_device" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EncodersAndDevices, RecordTone,
                         ::testing::Combine(::testing::Values("mp3", "aac"), ::testing::Values(44100, 48000)),
                         toneName);

TEST_F(RecordThreadTest, StopKeepsEverythingUpToIt)
{
    Session session("mp3", 44100, 2);
    pump(300);
    SinkPlayer player(toneWav(folder.path(), 6, 1000));
    QElapsedTimer playing;
    playing.start();
    pump(2000);
    const double stoppedAfter = playing.elapsed() / 1000.0;
    session.stopAndSave(folder.path());
    // The tone runs to the end of what was recorded, and all of it is in
    // the file, up to LAME's delay and padding. (No bound above: the null
    // sink may hand its monitor audio ahead of the clock.)
    EXPECT_GE(session.span.length(), stoppedAfter - 0.25);
    EXPECT_GE(session.span.end, session.fileSeconds() - 2880.0 / 44100);
    EXPECT_GE(session.fileSeconds(), session.reports.back().usecs / 1e6);
    session.expectFileHoldsTheRecordedTime();
}

TEST_F(RecordThreadTest, PauseStopsTheTimeAndTheLevel)
{
    Session session("mp3", 44100, 2);
    SinkPlayer player(toneWav(folder.path(), 4, 1000));
    pump(1500);
    session.thread().setSuspendAudio(true);
    const size_t pausedFrom = session.reports.size();
    pump(1000);
    const size_t pausedTo = session.reports.size();
    session.thread().setSuspendAudio(false);
    pump(1000);
    session.stopAndSave(folder.path());

    ASSERT_GE(pausedTo - pausedFrom, 8u);
    // A report in flight at the pause may still carry the old level.
    for (size_t i = pausedFrom + 1; i < pausedTo; ++i) {
        EXPECT_EQ(session.reports[i].usecs, session.reports[pausedFrom].usecs);
        EXPECT_EQ(session.reports[i].left, 0);
        EXPECT_EQ(session.reports[i].right, 0);
    }
    EXPECT_GT(session.reports.back().usecs, session.reports[pausedTo - 1].usecs + 700000);
    EXPECT_GT(session.reports.back().left, 10000);
    // What came while paused is neither counted nor kept.
    session.expectFileHoldsTheRecordedTime();
    EXPECT_NEAR(session.span.length(), 2.5, 0.3);
}

TEST_F(RecordThreadTest, MonoAndStereoReportEqualLevels)
{
    for (int channels : {1, 2}) {
        Session session("aac", 44100, channels);
        SinkPlayer player(toneWav(folder.path(), 1.5, 1000));
        pump(1200);
        session.stopAndSave(folder.path());
        EXPECT_EQ(session.channels, channels);
        short loudest = 0;
        for (const Report& r : session.reports) {
            EXPECT_EQ(r.left, r.right);
            loudest = std::max(loudest, r.left);
        }
        // A tone at half scale.
        EXPECT_NEAR(loudest, 16384, 800) << channels;
    }
}

// ---- Failures ---------------------------------------------------------------

TEST_F(RecordThreadTest, EncoderThatCannotStartEndsTheThread)
{
    QSettings().setValue("Settings/LameAppLocation", "/nonexistent/bin/lame");
    // The factory would not offer it: made directly.
    Session session("mp3", 44100, 2, audio_lib::Ptr(new audio_cmdlib(boost::shared_ptr<OxAudioFrameReader>())));
    EXPECT_EQ(session.thread().m_errorText,
              "Unable to initialize audio encoder - Error:\n"
              "The LAME encoder was not found at the specified location: '/nonexistent/bin/lame'.");
    EXPECT_TRUE(session.thread().wait(5000));
    EXPECT_FALSE(session.thread().getDestFile());
}

TEST_F(RecordThreadTest, DeviceThatCannotOpenEndsTheThread)
{
    OxRecordThread thread(QAudioDeviceInfo(), pcmFormat(44100, 2), encoderOfType("aac"), bitrate_mode_cbr, 160,
                          -1, 1.0, 2, 44100);
    thread.start();
    thread.waitForInitialisation();
    EXPECT_EQ(thread.m_errorText, "Error was encountered while opening the recording device.");
    EXPECT_TRUE(thread.wait(5000));
    // A stop after the end does not wait for anything.
    thread.StopAudioRecording();
}

TEST_F(RecordThreadTest, EncoderFailingWhileRecordingEndsTheThreadWithItsReason)
{
    // A lame stand-in that takes a second of audio and then goes away.
    QDir(folder.path()).mkpath("bin");
    const QString fake = folder.path() + "/bin/lame";
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nhead -c 176400 > /dev/null\nexit 1\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QSettings().setValue("Settings/LameAppLocation", fake);
    Session session("mp3", 44100, 2, encoderOfType("mp3"));
    ASSERT_EQ(session.thread().m_errorText, "");
    EXPECT_TRUE(session.waitForEnd());
    EXPECT_TRUE(session.thread().m_errorText.startsWith("Error: Unable to use audio encoder! result=-1, len="))
        << session.thread().m_errorText.toStdString();
    ASSERT_FALSE(session.states.empty());
    EXPECT_EQ(session.states.back(), QAudio::StoppedState);
}

// ---- MP3 files players can seek in ------------------------------------------

// Both LAME encoders write a Xing or Info frame with the LAME tag into a
// recording, so that players know its length and can seek. Every encoder,
// format and channel count records the same sweep at once.
TEST_F(RecordThreadTest, LameRecordingsArePlayableFilesPlayersCanSeekIn)
{
    struct Format
    {
        const char* name;
        bitrate_mode mode;
        int kbps, quality, rate;
    };
    const Format formats[] = {{"Vbr4_44100", bitrate_mode_vbr, -1, 4, 44100},
                              {"Vbr4_48000", bitrate_mode_vbr, -1, 4, 48000},
                              {"Cbr128", bitrate_mode_cbr, 128, -1, 44100}};
    struct Take
    {
        QString name;
        std::unique_ptr<OxRecordThread> thread;
    };
    QSettings().setValue("Settings/LameAppLocation", "");
    std::vector<Take> takes;
    const boost::shared_ptr<OxAudioFrameReader> none;
    for (const bool library : {true, false}) {
        for (const Format& f : formats) {
            for (const int channels : {1, 2}) {
                const audio_lib::Ptr encoder(library ? static_cast<audio_lib*>(new audio_dlllib(none))
                                                     : static_cast<audio_lib*>(new audio_cmdlib(none)));
                Take take{QString("%1_%2_%3").arg(library ? "Library" : "Program", f.name).arg(channels),
                          std::make_unique<OxRecordThread>(monitorDevice(), pcmFormat(f.rate, channels), encoder,
                                                           f.mode, f.kbps, f.quality, 1.0, channels, f.rate)};
                take.thread->start(QThread::HighPriority);
                takes.push_back(std::move(take));
            }
        }
    }
    // Nothing is taken until every take has started.
    for (Take& take : takes) {
        take.thread->waitForInitialisation();
        ASSERT_EQ(take.thread->m_errorText, "") << take.name.toStdString();
        take.thread->setSuspendAudio(true);
    }
    // Then about 2 s of the sweep, which goes on until the last take has
    // stopped.
    SinkPlayer player(sweepWav(folder.path(), 8, 200, 2000));
    pump(500);
    for (Take& take : takes)
        take.thread->setSuspendAudio(false);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return std::all_of(takes.begin(), takes.end(),
                               [](const Take& t) { return t.thread->getTotalBytesWritten() > 0; });
        },
        5000));
    pump(2000);
    for (Take& take : takes) {
        take.thread->StopAudioRecording();
        const boost::shared_ptr<QTemporaryFile> file = take.thread->getDestFile();
        ASSERT_TRUE(file);
        take.name = folder.path() + "/" + take.name + ".mp3";
        ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*file, take.name, false, 0, 0), "");
    }
    for (Take& take : takes) {
        expectSeekableMp3(take.name);
        EXPECT_TRUE(pumpUntil([&] { return take.thread->isFinished(); }));
    }
}

// ---- The input level --------------------------------------------------------

class InputLevelTest : public RecordThreadTest
{
protected:
    void TearDown() override
    {
        resetMonitorVolume();
        RecordThreadTest::TearDown();
    }
    static QString pactl(const QString& what)
    {
        return QString::fromUtf8(runTool("pactl", {what, "nullsink.monitor"})).simplified();
    }
};

TEST_F(InputLevelTest, DevicesOfTheServer)
{
    auto names = [](QAudio::Mode mode) {
        QStringList result;
        for (const QByteArray& handle : availableDevices(mode)) {
            QDataStream in(handle);
            int index = -1;
            int storedMode = -1;
            QString name;
            in >> index >> storedMode >> name;
            EXPECT_GE(index, 0);
            EXPECT_EQ(storedMode, int(mode));
            result << name;
        }
        return result;
    };
    EXPECT_TRUE(names(QAudio::AudioInput).contains("nullsink.monitor"));
    EXPECT_TRUE(names(QAudio::AudioOutput).contains("nullsink"));
    EXPECT_FALSE(names(QAudio::AudioOutput).contains("nullsink.monitor"));
}

TEST_F(InputLevelTest, SetAndReadBack)
{
    OxInputLevel level;
    level.SetDeviceName("nullsink.monitor");
    level.SetDeviceLevel(0.5f);
    EXPECT_TRUE(pactl("get-source-volume").contains("50%")) << pactl("get-source-volume").toStdString();
    EXPECT_EQ(pactl("get-source-mute"), "Mute: no");
    EXPECT_NEAR(level.GetDeviceLevel(), 0.5, 0.001);
    level.SetDeviceLevel(0.05f);
    EXPECT_EQ(pactl("get-source-mute"), "Mute: yes");
    EXPECT_EQ(level.GetDeviceLevel(), 0.0f);
    level.SetDeviceLevel(0.06f);
    EXPECT_EQ(pactl("get-source-mute"), "Mute: no");
    EXPECT_NEAR(level.GetDeviceLevel(), 0.06, 0.001);

    // A name the server does not know: nothing read, nothing set.
    OxInputLevel unknown;
    unknown.SetDeviceName("nullsink.monitor.other");
    EXPECT_EQ(unknown.GetDeviceLevel(), 0.0f);
    unknown.SetDeviceLevel(0.01f);
    EXPECT_EQ(pactl("get-source-mute"), "Mute: no");
}

TEST_F(InputLevelTest, MutedInputRecordsSilence)
{
    OxInputLevel level;
    level.SetDeviceName("nullsink.monitor");
    level.SetDeviceLevel(0.0f);
    Session session("mp3", 44100, 2);
    SinkPlayer player(toneWav(folder.path(), 1.5, 1000));
    pump(1500);
    session.stopAndSave(folder.path());
    ASSERT_FALSE(session.decoded.empty());
    int loudest = 0;
    for (qint16 s : session.decoded)
        loudest = std::max(loudest, std::abs(int(s)));
    EXPECT_LT(loudest, 50);
}

} // namespace
