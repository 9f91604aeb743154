// Helpers of the audio engine's tests: sources and edit lists, conversion
// through the decode thread into WAV, and the outside tools (ffmpeg,
// ffprobe) the results are judged by.
#pragma once

#include "ControllerHarness.h"
#include "OxEngineTypes.h"
#include "audio_lib.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

QString audioFixture(const QString& relative);
// A fixture's path as a test name: letters, digits and underscores.
std::string testName(const char* fixture);

// Runs a program; its standard output. exitCode receives its exit status,
// errors its standard error.
QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                   QByteArray* errors = nullptr);

// Interleaved little-endian PCM of the given rate, channels and sample size.
QAudioFormat pcmFormat(int rate, int channels, int bits = 16, QAudioFormat::SampleType type = QAudioFormat::SignedInt);
// The encoder of that output type ("mp3", "aac", "wav") the factory offers
// now; empty when there is none.
audio_lib::Ptr encoderOfType(const QString& type);

// Opens a source and returns an edit list over all of it; fails the test
// (and returns no list) when it does not open.
OxRepackInfoPtrListPtr openList(const QString& path, OxAudioFilePtr* file = nullptr);

// A codec of the tests: the base class pipeline runs as for the real
// codecs, around workers the test gives (by default they have nothing).
class TestCodec : public audio_lib
{
public:
    TestCodec()
        : audio_lib(boost::shared_ptr<OxAudioFrameReader>())
    {
    }
    bool IsValid() override { return true; }
    QString GetCodecName() override { return "Test"; }
    bool InitMP3(int channels, int bits, int rate, int framesPerPacket, bitrate_mode mode, int kbps, int quality,
                 double rateFactor, int outChannels, int resampleRate, bool encoding) override
    {
        SetBlockSizes(9216, 9216);
        return audio_lib::InitMP3(channels, bits, rate, framesPerPacket, mode, kbps, quality, rateFactor, outChannels,
                                  resampleRate, encoding);
    }
    void ExitMP3() override {}
    bool IsPullDecoder() override { return true; }
    supported_format* getSupportedFormat(int) override { return nullptr; }
    QString GetFileType() override { return "test"; }

protected:
    int decodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int encodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int readDecodedMP3Worker(char*, int) override { return 0; }
};

// An AAC list of silent frames whose object type (scalable) no decoder takes.
OxRepackInfoPtrListPtr undecodableList();

// The same frames as a stream ffmpeg decodes without gapless trimming: MP3
// without its Info frame, AAC as ADTS.
QString ffmpegReferenceCopy(const QString& source, const QString& folder);
// Interleaved 16-bit PCM as ffmpeg decodes the file.
std::vector<qint16> ffmpegDecode(const QString& path, int* channels = nullptr);

struct ProbedStream
{
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    qint64 samples = 0; // duration in samples per channel, when the container says
};
ProbedStream probeAudio(const QString& path);

// Converts the list with the WAV encoder through OxDecodeThread and
// AudioInfo::CopyTempFileHeaderAndFrames; "" or the error text.
QString convertToWav(OxRepackInfoPtrListPtr list, const QString& wavPath, double tempo = 1.0, double pitch = 0.0);
// The PCM behind a 44-byte WAV header.
std::vector<qint16> wavSamples(const QString& path);

// The name the LAME library encoder takes with the system's libmp3lame,
// "LAME MP3 Library: libmp3lame.so.0 (<version>)" with the version that
// library gives: whatever LAME the machine has.
QString systemLameLibraryName();

// What players need of an MP3 file, judged with ffprobe and ffmpeg: its
// first frame (behind an ID3v2 tag) is a Xing or Info frame with a LAME
// tag; ffprobe gives its duration without estimating it from the bit rate,
// within 0.05 s of the length ffmpeg decodes, which it decodes without an
// error; and ffmpeg's -ss to half that length lands within 0.1 s of it,
// found by matching the audio decoded from there against the whole
// decode. The middle of the audio must be like no other part (a sweep).
void expectSeekableMp3(const QString& path);

// A process as /proc lists it.
struct ProcessStat
{
    qint64 pid;
    char state; // 'Z' for one ended and not yet reaped
    qint64 parent;
    qint64 group;
};
// Every process of the machine.
std::vector<ProcessStat> processes();

// A stand-in for the lame program: a shell script in a bin folder of its
// own that notes its process id and then runs the body (with the program's
// arguments). "Settings/LameAppLocation" names it, so that the program
// encoder is the one offered.
class FakeLame
{
public:
    explicit FakeLame(const QByteArray& body);
    QString path() const { return m_path; }
    // Its process id; -1 before it has started.
    qint64 pid() const;
    // It has started, and neither it nor anything left in its process
    // group runs any more (a killed one not yet reaped counts as gone).
    bool goneNow() const;
    // goneNow() within two seconds: a process killed a moment ago may take
    // a while to die on a busy machine.
    bool gone() const;

private:

    QTemporaryDir m_folder;
    QString m_path;
};

// The largest difference between two sample sequences over their common
// length.
int maxDifference(const std::vector<qint16>& a, const std::vector<qint16>& b, size_t offsetB = 0);
// The dominant frequency of one channel, by counting rising zero crossings.
double toneFrequency(const std::vector<qint16>& samples, int channels, int sampleRate);

// ---- The sound server of scripts/test.sh: a null sink and its monitor ----

// The server answers; without it the sound tests fail.
bool soundServerRunning();
// Records the null sink's monitor as 16-bit stereo at 44100 Hz, from
// construction (once the first bytes arrive) to stop(), noting when the
// audio arrives: the server hands it over latencyMs after recording it at
// most. A thread of its own takes the audio as it comes.
class MonitorRecorder
{
public:
    explicit MonitorRecorder(int latencyMs = 20);
    ~MonitorRecorder();
    std::vector<qint16> stop();
    // Milliseconds since the recorder was made.
    double nowMs() const;
    // When the recording's stereo frame `frame` was recorded, on the clock
    // of nowMs(): from the arrival that came soonest after the audio it
    // completed (arrivals since construction or the last restartTiming()).
    double frameTimeMs(qint64 frame) const;
    // Forgets the arrivals so far: what the sink rendered ahead of time
    // (before the recording asked for little latency) arrives early.
    void restartTiming();
    // The longest stretch between two moments (on the clock of nowMs())
    // in which no new audio came: the sound server or the recorder was held
    // up (the sink plays silence when its streams run dry).
    double longestSilenceMs(double fromMs, double toMs) const;

private:
    void take(const QByteArray& more);
    bool received() const;
    // Ends the recording and its thread.
    void finish();

    QElapsedTimer m_clock;
    std::thread m_reader;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    QByteArray m_data;
    double m_firstFrameMs;
    // When new audio came, on the clock of nowMs().
    std::vector<double> m_arrivalsMs;
};

// How long the machine held up a play that a test times: the time the
// watched threads waited for a CPU (their run delay, which the kernel
// counts), or the longest time the monitor brought no audio, whichever is
// longer. A report later than its bound by no more than that is the
// machine's doing; a player that does not report while it gets the CPU and
// the audio plays on is not excused.
class StallWitness
{
public:
    // Watches the calling thread; moments are on the recorder's clock.
    explicit StallWitness(const MonitorRecorder& recorder);
    // Watches the calling thread too (any thread may call it).
    void watchThisThread();
    // Notes the waits so far; call it often (on every tick and report).
    void sample();
    // How long the play was held up between two moments of the recorder's
    // clock, by the samples around them.
    double heldUpMs(double fromMs, double toMs) const;

private:
    struct Sample
    {
        double ms;
        double waitedMs;
    };

    struct Thread
    {
        qint64 id;
        // Its run delay when watching began, and when last read (a thread
        // that has ended keeps its last value).
        double sinceMs;
        double lastMs;
    };

    const MonitorRecorder& m_recorder;
    mutable std::mutex m_mutex;
    std::vector<Thread> m_threads;
    std::vector<Sample> m_samples;
};

// Runs a sound test's body; when it fails and the player logged an
// underrun meanwhile (the output ran dry because the machine held the
// play up, which the user hears as a gap too), the failures are printed as
// a note and the body runs once more, judged as it stands. Failures
// without an underrun stand.
void runOnceMoreAfterUnderrun(const std::function<void()>& body);

// The null sink's monitor as an input device (null when there is none).
QAudioDeviceInfo monitorDevice();
// A 16-bit stereo WAV at 44.1 kHz of a sine tone at half scale.
QString toneWav(const QString& folder, double seconds, double frequency);
// The same of a sine sweeping from one frequency to another.
QString sweepWav(const QString& folder, double seconds, double from, double to);

// Plays a file into the null sink while it lives (paplay).
class SinkPlayer
{
public:
    explicit SinkPlayer(const QString& file);
    ~SinkPlayer();
    // Waits for the end of the file.
    void wait();

private:
    QProcess m_process;
};

// Runs the event loop of this thread for a while.
void pump(int ms);
// Runs it until the condition holds, at most timeoutMs; the condition.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// The null sink's monitor back at full volume, not muted.
void resetMonitorVolume();

// Where a tone lies in decoded audio: the first and the last sample
// louder than the threshold, in seconds, and its frequency between them.
struct ToneSpan
{
    double start = 0;
    double end = 0;
    double frequency = 0;
    double length() const { return end - start; }
};
ToneSpan toneSpan(const std::vector<qint16>& samples, int channels, int sampleRate, int threshold = 4000);

// A harness test whose play threads play through the real player, on the
// sound server; the harness's own player comes back afterwards.
class RealPlayerTest : public HarnessTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};
