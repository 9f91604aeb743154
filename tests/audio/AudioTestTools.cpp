/*
 * Gives audio tests their inputs and their independent judges. Outside tools started through
 * runTool make, probe and decode files, and the decoded 16-bit samples go to the measuring
 * functions for level, frequency and position. Live playback is captured from the null sink's
 * monitor on a reader thread, whose clock also stamps the scheduling samples that tell a stalled
 * machine from a faulty player. The rest stands in for the lame program, repeats a test body after
 * an underrun and runs tests on the default player. The underrun counter is one static shared by
 * the process, so the repeating calls must not be nested.
 */
#include "AudioTestTools.h"

#include "ArchiveTestTools.h"

#include "AudioInfo.h"
#include "OxAudioFile.h"
#include "OxDecodeThread.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxPlayThread.h"
#include "OxRepackInfoPtrList.h"
#include "audio_lib.h"
#include "oxmp3_get_main_data_size.h"

#include <QAudioDeviceInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

QString audioFixture(const QString& relative)
{
    return QString(FRAMELACE_FIXTURES) + "/" + relative;
}

// Turns a fixture path into a name GoogleTest accepts, so mp3/a-b.mp3 becomes mp3_a_b_mp3. Paths
// that differ only in punctuation end up with the same name and can't serve in one suite. The cast
// is needed because isalnum is undefined for negative char values.
std::string testName(const char* fixture)
{
    std::string name(fixture);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode, QByteArray* errors)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // Waits without a time limit. Qt keeps reading both pipes meanwhile, so a tool that writes a
    // lot doesn't block on a full one.
    process.waitForFinished(-1);
    // A tool that crashed has no exit code of its own and is reported as -1.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

QAudioFormat pcmFormat(int rate, int channels, int bits, QAudioFormat::SampleType type)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleSize(bits);
    format.setSampleType(type);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec("audio/pcm");
    return format;
}

audio_lib::Ptr encoderOfType(const QString& type)
{
    for (const audio_lib::Ptr& codec : audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "wav"))
        if (codec->GetFileType() == type)
            return codec;
    return audio_lib::Ptr();
}

// Null both for a file that can't be opened and for one without frames; the file parameter is
// written only on success.
OxRepackInfoPtrListPtr openList(const QString& path, OxAudioFilePtr* file)
{
    OxAudioFilePtr source = openSource(path);
    if (!source || source->GetTotalFrames() == 0)
        return OxRepackInfoPtrListPtr();
    if (file)
        *file = source;
    return listOf(source, {{0, -1}});
}

OxRepackInfoPtrListPtr undecodableList()
{
    OxMPEG4AudioConfig config{};
    // In MPEG-4 object type 6 is AAC scalable, not the common AAC LC (2). The other fields agree
    // with each other: sampling index 4 is the code for 44100 Hz.
    config.object_type = 6;
    config.sampling_index = 4;
    config.sample_rate = 44100;
    config.chan_config = 2;
    config.channels = 2;
    config.frame_length = 1024;
    OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(OxFrameSizeInfo_Factory(16, 44100, 2, config), 100);
    OxRepackInfoPtr fragment = silence->GetSilentFragment(100);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(fragment);
    list->Append(fragment);
    return list;
}

namespace {
// ffmpeg's probe takes an ADTS stream of a few frames for MPEG-TS.
QStringList demuxerFor(const QString& path)
{
    // The option has to stand before the input, where ffmpeg and ffprobe take it as the input's
    // format.
    return path.endsWith(".aac", Qt::CaseInsensitive) ? QStringList{"-f", "aac"} : QStringList();
}
} // namespace

QString ffmpegReferenceCopy(const QString& source, const QString& folder)
{
    const bool mp3 = source.endsWith(".mp3", Qt::CaseInsensitive);
    const QString target = folder + "/" + QFileInfo(source).completeBaseName() + (mp3 ? ".ref.mp3" : ".ref.aac");
    QStringList args{"-nostdin", "-v", "error", "-y", "-i", source, "-map", "0:a:0", "-c", "copy"};
    // The packets are copied, not encoded again. Without -write_xing 0 ffmpeg would put an info
    // frame of its own in front of the MP3 ones. A source not named .mp3 is written as ADTS.
    args << (mp3 ? QStringList{"-write_xing", "0", "-f", "mp3"} : QStringList{"-f", "adts"}) << target;
    int status = 0;
    runTool("ffmpeg", args, &status);
    EXPECT_EQ(status, 0) << source.toStdString();
    return target;
}

std::vector<qint16> ffmpegDecode(const QString& path, int* channels)
{
    const QByteArray pcm = runTool("ffmpeg", QStringList{"-nostdin", "-v", "error"} + demuxerFor(path)
                                                 + QStringList{"-i", path, "-map", "0:a:0", "-f", "s16le", "-c:a",
                                                               "pcm_s16le", "-"});
    // Raw PCM doesn't carry its channel count, so a second tool run asks for it.
    if (channels)
        *channels = probeAudio(path).channels;
    // The samples are interleaved and at the file's own rate. If ffmpeg gave nothing, the vector
    // is empty, and that is what a caller can check.
    std::vector<qint16> samples(size_t(pcm.size()) / 2);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

ProbedStream probeAudio(const QString& path)
{
    ProbedStream stream;
    const QString text = QString::fromUtf8(
        runTool("ffprobe", QStringList{"-v", "error"} + demuxerFor(path)
                               + QStringList{"-select_streams", "a:0", "-show_entries",
                                             "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                                             "default=noprint_wrappers=1", path}));
    // The lines are matched by key, so their order doesn't matter, and a key that ffprobe leaves
    // out keeps the field's default. duration_ts counts units of the stream's time base; it is a
    // number of samples where that base is one sample, as in WAV.
    for (const QString& line : text.split('\n')) {
        const QString key = line.section('=', 0, 0);
        const QString value = line.section('=', 1);
        if (key == "codec_name")
            stream.codec = value;
        else if (key == "sample_rate")
            stream.sampleRate = value.toInt();
        else if (key == "channels")
            stream.channels = value.toInt();
        else if (key == "duration_ts")
            stream.samples = value.toLongLong();
    }
    return stream;
}

QString convertToWav(OxRepackInfoPtrListPtr list, const QString& wavPath, double tempo, double pitch)
{
    const OxFrameSizeInfoPtr format = list->GetFirstFramesSizeInfo();
    OxDecodeThread thread(list, pcmFormat(format->GetSampleRate(), format->GetChannels()), encoderOfType("wav"),
                          bitrate_mode_cbr, 0, 0, 1.0, format->GetChannels(), format->GetSampleRate(), true, tempo,
                          pitch, nullptr);
    thread.start();
    // The conversion runs in its own thread but the call is synchronous. The error text and the
    // destination file are read only after the thread has ended, and the copy is made while the
    // thread object still exists.
    thread.wait();
    if (!thread.m_errorText.isEmpty())
        return thread.m_errorText;
    return AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(), wavPath, false, format->GetSampleRate(),
                                                  format->GetChannels());
}

std::vector<qint16> wavSamples(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Counts on the plain 44-byte WAV header: further chunks in front of the data would be read as
    // samples. A missing or shorter file gives an empty vector.
    if (bytes.size() < 44)
        return {};
    std::vector<qint16> samples(size_t(bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.constData() + 44, samples.size() * 2);
    return samples;
}

// Compares a[i] with b[i + offsetB] as far as both reach. Without any overlap the result is 0, so
// lengths need a check of their own. The difference is taken as int because it can reach 65535,
// too much for 16 bits.
int maxDifference(const std::vector<qint16>& a, const std::vector<qint16>& b, size_t offsetB)
{
    int worst = 0;
    for (size_t i = 0; i < a.size() && i + offsetB < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i + offsetB])));
    return worst;
}

// Counts rising zero crossings in the first channel: n crossings enclose n - 1 periods. Crossings
// at frames 100, 200 and 300 at 44100 Hz give 2 * 44100 / 200 = 441 Hz. With fewer than two there
// is no period to measure and the result is 0.
double toneFrequency(const std::vector<qint16>& samples, int channels, int sampleRate)
{
    const size_t frames = samples.size() / size_t(channels);
    size_t first = 0;
    size_t last = 0;
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        if (samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? double(crossings - 1) * sampleRate / double(last - first) : 0.0;
}

MonitorRecorder::MonitorRecorder(int latencyMs)
    : m_firstFrameMs(std::numeric_limits<double>::max())
{
    // Started before the reader thread, which stamps each arrival with it.
    m_clock.start();
    const QStringList arguments{"-d", "nullsink.monitor", "--format=s16le", "--rate=44100", "--channels=2", "--raw",
                                QString("--latency-msec=%1").arg(latencyMs)};
    // The audio is taken as it comes, whatever the test's own thread does.
    m_reader = std::thread([this, arguments] {
        // A QProcess belongs to the thread that creates it, so it is made here and not as a
        // member.
        QProcess process;
        process.start("parec", arguments);
        m_started = process.waitForStarted();
        // The wait of at most 50 ms bounds how long finish() is held up when no audio comes.
        while (!m_stopping && process.state() != QProcess::NotRunning)
            if (process.waitForReadyRead(50))
                take(process.readAllStandardOutput());
        process.terminate();
        process.waitForFinished();
        take(process.readAllStandardOutput());
    });
    QElapsedTimer timer;
    timer.start();
    // Returns once the first bytes are in, so that a sound started afterwards is recorded from its
    // beginning; gives up after 5 s.
    while (!received() && timer.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_TRUE(m_started);
}

MonitorRecorder::~MonitorRecorder()
{
    finish();
}

// Both stop() and the destructor come through here; the joinable check makes the second call
// harmless.
void MonitorRecorder::finish()
{
    m_stopping = true;
    if (m_reader.joinable())
        m_reader.join();
}

bool MonitorRecorder::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_data.isEmpty();
}

void MonitorRecorder::take(const QByteArray& more)
{
    if (more.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each arrival gives an estimate of when frame 0 was recorded: now less the length of all data
    // so far, at 4 bytes a frame. Delivery can only be late, so the smallest estimate is the best.
    // 176400 bytes at 1250 ms give 250 ms; 352800 bytes at 2240 ms give 240 ms, which replaces it.
    const double now = nowMs();
    m_arrivalsMs.push_back(now);
    m_data += more;
    // The newest frame was recorded before now.
    m_firstFrameMs = std::min(m_firstFrameMs, now - double(m_data.size() / 4) * 1000.0 / 44100);
}

std::vector<qint16> MonitorRecorder::stop()
{
    finish();
    // The reader has been joined, so no lock is needed. Only whole stereo frames are kept: 10
    // bytes give 4 samples.
    std::vector<qint16> samples(size_t(m_data.size()) / 4 * 2);
    std::memcpy(samples.data(), m_data.constData(), samples.size() * 2);
    return samples;
}

double MonitorRecorder::nowMs() const
{
    return double(m_clock.nsecsElapsed()) / 1e6;
}

// Forgets the estimate but not the data, so frame numbers still count from the start of the
// recording. Until the next arrival frameTimeMs() has no usable base.
void MonitorRecorder::restartTiming()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firstFrameMs = std::numeric_limits<double>::max();
}

double MonitorRecorder::frameTimeMs(qint64 frame) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstFrameMs + double(frame) * 1000.0 / 44100;
}

// The longest time without an arrival, with both ends of the span counting as arrivals. For
// arrivals at 10, 40 and 100 ms and a span of 20 to 90, the gaps are 20 and 50, so the result is
// 50. The binary search relies on the list being in time order, which holds because one thread
// appends to it from a monotonic clock.
double MonitorRecorder::longestSilenceMs(double fromMs, double toMs) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    double longest = 0;
    double last = fromMs;
    for (auto at = std::upper_bound(m_arrivalsMs.begin(), m_arrivalsMs.end(), fromMs);
         at != m_arrivalsMs.end() && *at < toMs; ++at) {
        longest = std::max(longest, *at - last);
        last = *at;
    }
    return std::max(longest, toMs - last);
}

namespace {

// The kernel's count of the time a thread of this process waited for a
// CPU, in milliseconds; -1 once the thread has ended.
double runDelayMs(qint64 thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    double onCpuNs = 0;
    double waitedNs = -1;
    // The second number is the time spent waiting on the run queue, in nanoseconds. The file
    // disappears with its thread, and the failed read then gives -1.
    stat >> onCpuNs >> waitedNs;
    return stat ? waitedNs / 1e6 : -1;
}

} // namespace

StallWitness::StallWitness(const MonitorRecorder& recorder)
    : m_recorder(recorder)
{
    watchThisThread();
    sample();
}

// Has to be called on the thread to be watched, since it asks the kernel for the caller's own id.
// The present delay becomes the baseline, so earlier waits don't count.
void StallWitness::watchThisThread()
{
    const qint64 id = qint64(syscall(SYS_gettid));
    const double delay = std::max(0.0, runDelayMs(id));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.push_back({id, delay, delay});
}

void StallWitness::sample()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    double waited = 0;
    for (Thread& thread : m_threads) {
        const double delay = runDelayMs(thread.id);
        // An ended thread keeps its last reading, so the sum over the threads doesn't drop when
        // one finishes.
        if (delay >= 0)
            thread.lastMs = delay;
        waited += thread.lastMs - thread.sinceMs;
    }
    // Stamped with the recorder's clock under the lock, which keeps the samples in time order for
    // the searches in heldUpMs().
    m_samples.push_back({m_recorder.nowMs(), waited});
}

double StallWitness::heldUpMs(double fromMs, double toMs) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    double waited = 0;
    if (!m_samples.empty()) {
        // The last sample at or before the start and the first at or after
        // the end.
        auto from = std::upper_bound(m_samples.begin(), m_samples.end(), fromMs,
                                     [](double ms, const Sample& s) { return ms < s.ms; });
        if (from != m_samples.begin())
            --from;
        auto to = std::lower_bound(m_samples.begin(), m_samples.end(), toMs,
                                   [](const Sample& s, double ms) { return s.ms < ms; });
        if (to == m_samples.end())
            --to;
        // The sums are cumulative, so the difference between the enclosing samples is the wait.
        // With sums of 0, 4 and 9 at 0, 100 and 200 ms, the span 120 to 180 gives 9 - 4 = 5. That
        // includes waits just outside the span.
        waited = std::max(0.0, to->waitedMs - from->waitedMs);
    }
    return std::max(waited, m_recorder.longestSilenceMs(fromMs, toMs));
}

bool soundServerRunning()
{
    int status = -1;
    runTool("pactl", {"info"}, &status);
    return status == 0;
}

QAudioDeviceInfo monitorDevice()
{
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
        if (device.deviceName() == "nullsink.monitor")
            return device;
    return QAudioDeviceInfo();
}

namespace {

// A 16-bit stereo WAV at 44.1 kHz of sox's sine of that frequency text.
QString sineWav(const QString& folder, double seconds, const QString& frequency)
{
    const QString path = QString("%1/tone_%2_%3.wav").arg(folder).arg(seconds).arg(frequency);
    int status = -1;
    // A volume of 0.5 puts the peaks near 16384, well short of clipping. The -R option makes sox
    // repeat its random numbers, so the same tone gives the same file.
    runTool("sox", {"-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", QString::number(seconds),
                    "sine", frequency, "vol", "0.5"},
            &status);
    EXPECT_EQ(status, 0);
    return path;
}

} // namespace

QString toneWav(const QString& folder, double seconds, double frequency)
{
    return sineWav(folder, seconds, QString::number(frequency));
}

// The dash asks sox for an exponential sweep, a fixed number of semitones per second: from 200 to
// 800 Hz it is at 400 Hz, not 500, halfway through.
QString sweepWav(const QString& folder, double seconds, double from, double to)
{
    return sineWav(folder, seconds, QString("%1-%2").arg(from).arg(to));
}

SinkPlayer::SinkPlayer(const QString& file)
{
    m_process.start("paplay", {"--device=nullsink", file});
    EXPECT_TRUE(m_process.waitForStarted());
}

// A player dropped early is killed, so its sound doesn't run into the next recording. The wait
// lets the process end before its QProcess is destroyed.
SinkPlayer::~SinkPlayer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void SinkPlayer::wait()
{
    m_process.waitForFinished(-1);
}

void pump(int ms)
{
    // Sleeping would stop the thread's timers and queued signals; a nested event loop keeps them
    // running.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < timeoutMs)
        pump(10);
    // Asked once more, so a condition that came true during the last pump still counts after the
    // time is up.
    return condition();
}

// Volume and mute are kept by the sound server, so a change made by one test outlives it.
void resetMonitorVolume()
{
    runTool("pactl", {"set-source-volume", "nullsink.monitor", "100%"});
    runTool("pactl", {"set-source-mute", "nullsink.monitor", "0"});
}

ToneSpan toneSpan(const std::vector<qint16>& samples, int channels, int sampleRate, int threshold)
{
    ToneSpan span;
    const size_t frames = samples.size() / size_t(channels);
    size_t first = frames;
    size_t last = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (std::abs(int(samples[i * channels])) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    // True when nothing exceeds the threshold (first is still the frame count) and for a single
    // loud frame; both give the default span.
    if (first >= last)
        return span;
    span.start = double(first) / sampleRate;
    span.end = double(last + 1) / sampleRate;
    // The frequency away from both ends, where codecs smear the edges.
    const size_t margin = std::min<size_t>(sampleRate / 10, (last - first) / 4);
    // The margin is a tenth of a second but at most a quarter of the tone, so at least half is
    // left. One second at 44100 Hz loses 4410 frames at each end; 0.2 s loses about 2200.
    const std::vector<qint16> middle(samples.begin() + (first + margin) * channels,
                                     samples.begin() + (last - margin) * channels);
    span.frequency = toneFrequency(middle, channels, sampleRate);
    return span;
}

QString systemLameLibraryName()
{
    void* library = dlopen("libmp3lame.so.0", RTLD_LAZY | RTLD_LOCAL);
    EXPECT_TRUE(library) << "no libmp3lame.so.0";
    if (!library)
        return QString();
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(dlsym(library, "get_lame_version"));
    const QString name =
        QString("LAME MP3 Library: libmp3lame.so.0 (%1)").arg(version ? QString::fromLatin1(version()) : QString());
    // Only now, because the version string lies inside the library; the name holds a copy.
    dlclose(library);
    return name;
}

namespace {

// The first MPEG frame of an MP3 file, behind an ID3v2 tag; empty when
// there is none.
QByteArray firstMp3Frame(const QByteArray& file)
{
    qint64 at = 0;
    if (file.startsWith("ID3") && file.size() >= 10) {
        const auto* b = reinterpret_cast<const uchar*>(file.constData());
        // The ID3v2 size holds 7 bits in each of 4 bytes and leaves out the 10-byte header: 0, 0,
        // 2, 1 means 257, so the audio starts at 267. Flag 0x10 announces a footer of 10 more
        // bytes.
        at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f))
           + ((b[5] & 0x10) ? 10 : 0);
    }
    if (at + 4 > file.size())
        return QByteArray();
    const int length = oxmp3_header_frame_length(reinterpret_cast<const uint8_t*>(file.constData() + at));
    return length > 0 ? file.mid(int(at), length) : QByteArray();
}

// ffmpeg's decode as one channel, from the start or from -ss at, for at
// most `seconds` (0: to the end); errors receives what it reports.
std::vector<double> monoDecode(const QString& path, QByteArray* errors, double at = -1, double seconds = 0)
{
    QStringList arguments{"-nostdin", "-v", "error"};
    // Before the input, -ss makes ffmpeg seek in the file instead of decoding and discarding, and
    // that seek is what the caller tests.
    if (at >= 0)
        arguments << "-ss" << QString::number(at, 'f', 6);
    arguments << "-i" << path;
    if (seconds > 0)
        arguments << "-t" << QString::number(seconds, 'f', 6);
    arguments << "-ac" << "1" << "-f" << "s16le" << "-c:a" << "pcm_s16le" << "-";
    int status = -1;
    const QByteArray pcm = runTool("ffmpeg", arguments, &status, errors);
    EXPECT_EQ(status, 0);
    std::vector<double> samples(size_t(pcm.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return samples;
}

// Normalised correlation of the excerpt with the signal at offset.
double correlation(const std::vector<double>& signal, size_t offset, const std::vector<double>& excerpt,
                   size_t step = 1)
{
    // The excerpt must fit into the signal at the offset; nothing is checked here. Level doesn't
    // matter: a louder copy still gives 1, an inverted one -1. Silence on either side gives 0
    // instead of a division by zero.
    double product = 0, signalEnergy = 0, excerptEnergy = 0;
    for (size_t i = 0; i < excerpt.size(); i += step) {
        const double s = signal[offset + i];
        product += s * excerpt[i];
        signalEnergy += s * s;
        excerptEnergy += excerpt[i] * excerpt[i];
    }
    return signalEnergy > 0 && excerptEnergy > 0 ? product / std::sqrt(signalEnergy * excerptEnergy) : 0;
}

// Where the excerpt lies in the signal (in samples), with how well it
// matches there (1 is a perfect match); -1 when it is longer.
std::pair<qint64, double> locate(const std::vector<double>& signal, const std::vector<double>& excerpt)
{
    if (excerpt.empty() || excerpt.size() > signal.size())
        return {-1, 0};
    // Every fourth sample first, then every sample near the best.
    const size_t last = signal.size() - excerpt.size();
    size_t best = 0;
    double bestMatch = -2;
    // Every fourth offset with every fourth sample costs about a sixteenth of the full search. The
    // starting value of -2 lies below any correlation, so the first offset is always taken.
    for (size_t at = 0; at <= last; at += 4) {
        const double match = correlation(signal, at, excerpt, 4);
        if (match > bestMatch) {
            bestMatch = match;
            best = at;
        }
    }
    // The offsets are unsigned, so the lower end is held at 0 before subtracting; the upper end is
    // held at the last offset where the excerpt fits.
    const size_t from = best >= 8 ? best - 8 : 0;
    const size_t to = std::min(last, best + 8);
    bestMatch = -2;
    for (size_t at = from; at <= to; ++at) {
        const double match = correlation(signal, at, excerpt);
        if (match > bestMatch) {
            bestMatch = match;
            best = at;
        }
    }
    return {qint64(best), bestMatch};
}

} // namespace

void expectSeekableMp3(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = firstMp3Frame(file.readAll());
    // LAME's convention is Xing for variable and Info for constant bit rate.
    EXPECT_TRUE(first.contains("Xing") || first.contains("Info")) << "no Xing or Info frame first";
    EXPECT_TRUE(first.contains("LAME")) << "no LAME tag in the first frame";

    // ffprobe's duration runs from time 0, where LAME's delay starts; its
    // start time is where the audio does. (A LAME tag with replay gain adds
    // fields behind these.)
    QByteArray warnings;
    const QList<QByteArray> stream =
        runTool("ffprobe", {"-v", "warning", "-select_streams", "a:0", "-show_entries",
                            "stream=sample_rate,start_time,duration", "-of", "csv=p=0", path},
                nullptr, &warnings)
            .trimmed()
            .split(',');
    // ffprobe says this when it found no length in the file and guessed, which is why it runs at
    // warning level.
    EXPECT_FALSE(warnings.contains("Estimating duration from bitrate")) << warnings.toStdString();
    ASSERT_GE(stream.size(), 3);
    const int rate = stream[0].toInt();
    ASSERT_GT(rate, 0);
    const double probed = stream[2].toDouble() - stream[1].toDouble();

    QByteArray errors;
    const std::vector<double> whole = monoDecode(path, &errors);
    EXPECT_EQ(errors, "");
    const double decoded = double(whole.size()) / rate;
    EXPECT_NEAR(probed, decoded, 0.05);

    // The audio from a little behind the seek point is looked for in the
    // whole decode: after a seek the decoder gives silence until its bit
    // reservoir has filled again (about 0.1 s).
    const double target = decoded / 2;
    const double settle = 0.2;
    std::vector<double> excerpt = monoDecode(path, nullptr, target, settle + 0.1);
    ASSERT_GT(excerpt.size(), size_t(settle * rate));
    // Drops the silent start. At 44100 Hz that is 8820 samples, leaving about 4410 to look for.
    // With a target of 5 s the rest should be found at 5.2 s, and taking settle off again gives
    // the landing point.
    excerpt.erase(excerpt.begin(), excerpt.begin() + qint64(settle * rate));
    const std::pair<qint64, double> found = locate(whole, excerpt);
    EXPECT_GT(found.second, 0.8) << "the audio after the seek is nowhere in the file";
    const double landed = double(found.first) / rate - settle;
    EXPECT_NEAR(landed, target, 0.1);
    std::printf("%s: ffprobe %.3f s, decoded %.3f s; a seek to %.2f s lands %+.3f s from it\n",
                qPrintable(QFileInfo(path).fileName()), probed, decoded, target, landed - target);
}

FakeLame::FakeLame(const QByteArray& body)
{
    QDir(m_folder.path()).mkpath("bin");
    m_path = m_folder.path() + "/bin/lame";
    QFile script(m_path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho $$ > '" + m_folder.path().toUtf8() + "/pid'\n" + body + "\n");
    // Linux refuses to execute a file that is still open for writing, so the script is closed
    // before anything can run it.
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QSettings().setValue("Settings/LameAppLocation", m_path);
}

// -1 before the script has started. The shell creates the file before it writes the number, so 0
// is possible for a moment.
qint64 FakeLame::pid() const
{
    QFile file(m_folder.path() + "/pid");
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
}

bool FakeLame::gone() const
{
    QElapsedTimer clock;
    clock.start();
    while (!goneNow() && clock.elapsed() < 2000)
        QThread::msleep(20);
    return goneNow();
}

bool FakeLame::goneNow() const
{
    const qint64 leader = pid();
    // A script that hasn't written its pid yet doesn't count as gone.
    if (leader <= 0)
        return false;
    // Looks for the script and for members of the group it leads, so children left behind are
    // noticed. A zombie has ended and only awaits its parent, so it counts as gone.
    for (const ProcessStat& process : processes())
        if ((process.pid == leader || process.group == leader) && process.state != 'Z')
            return false;
    return true;
}

std::vector<ProcessStat> processes()
{
    std::vector<ProcessStat> list;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        // Entries that aren't numbers are no processes, and a process may end between the listing
        // and the opening.
        if (!entry.toInt() || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...
        const QByteArray text = stat.readAll();
        // The name may itself hold spaces and brackets, so the split starts behind the last
        // bracket: 42 (my (x) sh) S 7 42 gives S, 7 and 42.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && !fields[0].isEmpty())
            list.push_back({entry.toLongLong(), fields[0][0], fields[1].toLongLong(), fields[2].toLongLong()});
    }
    return list;
}

namespace {

// The player's underrun warnings while counting, passed on as they come.
std::atomic<int> s_underruns{0};
QtMessageHandler s_nextHandler = nullptr;

// Qt calls the handler on whichever thread logs, hence the atomic counter.
void countUnderruns(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Playback underrun")))
        ++s_underruns;
    if (s_nextHandler)
        s_nextHandler(type, context, text);
}

} // namespace

// Runs the body with its failures held back. If it failed and the output ran dry, the failures are
// only printed and a second run, reported normally, decides. Otherwise they are reported at their
// own file and line, though as non-fatal ones. The body must therefore be able to run twice.
void runOnceMoreAfterUnderrun(const std::function<void()>& body)
{
    ::testing::TestPartResultArray results;
    s_underruns = 0;
    s_nextHandler = qInstallMessageHandler(countUnderruns);
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    qInstallMessageHandler(s_nextHandler);
    const int underruns = s_underruns;

    std::vector<const ::testing::TestPartResult*> failures;
    for (int i = 0; i < results.size(); ++i)
        if (results.GetTestPartResult(i).failed())
            failures.push_back(&results.GetTestPartResult(i));
    if (!failures.empty() && underruns > 0) {
        std::printf("Note: the output ran dry %d time(s) while this ran; its failures were:\n", underruns);
        for (const ::testing::TestPartResult* failure : failures)
            std::printf("  %s:%d: %s\n", failure->file_name() ? failure->file_name() : "?", failure->line_number(),
                        failure->message());
        std::printf("Running once more.\n");
        body();
        return;
    }
    for (const ::testing::TestPartResult* failure : failures)
        ADD_FAILURE_AT(failure->file_name() ? failure->file_name() : "?", failure->line_number())
            << failure->message();
}

void RealPlayerTest::SetUp()
{
    HarnessTest::SetUp();
    // Set after the harness's own set-up, so that it replaces whatever factory was in place by
    // then.
    OxPlayThread::SetPlayerFactory(OxPlayThread::DefaultPlayerFactory());
}

void RealPlayerTest::TearDown()
{
    TestPlayer::Uninstall();
    HarnessTest::TearDown();
}
