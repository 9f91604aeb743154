// The two LAME encoders: their formats and program arguments, encoding
// judged by ffprobe and ffmpeg, where each looks for LAME, and the program
// encoder's handling of programs that fail or never end.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "AudioInfo.h"
#include "OxDecodeThread.h"
#include "audio_cmdlib.h"
#include "audio_dlllib.h"
#include "audio_lib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <unistd.h>
#include <memory>

namespace {

const char kSetting[] = "Settings/LameAppLocation";
const QString kSystemLibrary = "/usr/lib/" FRAMELACE_MULTIARCH "/libmp3lame.so.0";

void setLocation(const QString& location)
{
    QSettings().setValue(kSetting, location);
}

QStringList encoderNames()
{
    QStringList names;
    for (const audio_lib::Ptr& codec : audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, ""))
        names << codec->GetCodecName();
    return names;
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A copy of Debian's lame program in folder/bin, where no library lies near.
QString programCopy(const QString& folder)
{
    QDir(folder).mkpath("bin");
    const QString program = folder + "/bin/lame";
    QFile::copy("/usr/bin/lame", program);
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// Interleaved PCM of a sine tone, 16 or 24-bit little-endian.
QByteArray tone(int frames, int channels, int bits, int rate, double frequency)
{
    const int bytes = bits / 8;
    QByteArray pcm(frames * channels * bytes, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * frequency * i / rate);
        const qint32 sample = qint32(std::lround(value * ((1 << (bits - 1)) - 1)));
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < bytes; ++b)
                pcm[(i * channels + c) * bytes + b] = char((sample >> (8 * b)) & 0xff);
    }
    return pcm;
}

struct Encoded
{
    QByteArray mp3;
    bool initialised = false;
    int secondFlushBytes = -1;
};

// Encodes in blocks as the sink does, then drains until nothing comes out,
// and asks once more.
Encoded encode(audio_lib& codec, const QByteArray& pcm, int channels, int bits, int rate, bitrate_mode mode, int kbps,
               int quality, double factor, int resample)
{
    Encoded result;
    result.initialised = codec.InitMP3(channels, bits, rate, 0, mode, kbps, quality, factor, channels, resample, true);
    if (!result.initialised)
        return result;
    std::vector<uchar> out(size_t(channels) * 24 * 1024 * 1024);
    const int block = 4096 * channels * bits / 8;
    int outLen = 0;
    for (int at = 0; at < pcm.size(); at += block) {
        const int len = std::min(block, int(pcm.size()) - at);
        EXPECT_EQ(codec.encodeMP3(reinterpret_cast<const uchar*>(pcm.constData()) + at, len, out.data(),
                                  int(out.size()), &outLen), 0);
        result.mp3.append(reinterpret_cast<const char*>(out.data()), outLen);
    }
    do {
        EXPECT_EQ(codec.encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), 0);
        result.mp3.append(reinterpret_cast<const char*>(out.data()), outLen);
    } while (outLen > 0);
    EXPECT_EQ(codec.encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), 0);
    result.secondFlushBytes = outLen;
    codec.ExitMP3();
    return result;
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The processes this one has started and not yet reaped.
int childProcesses()
{
    int children = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!entry.toInt() || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == ::getpid())
            ++children;
    }
    return children;
}

class LameEncoderTest : public HarnessTest
{
};

// ---- Formats and arguments ---------------------------------------------

TEST_F(LameEncoderTest, FormatTable)
{
    struct Row
    {
        int index;
        bitrate_mode mode;
        int rate, kbps, quality;
        const char* text;
    };
    const Row rows[] = {
        {0, bitrate_mode_cbr, 48000, 320, -1, "LAME encoder: 48000Hz, 320 kbps (CBR)"},
        {13, bitrate_mode_cbr, 48000, 32, -1, "LAME encoder: 48000Hz, 32 kbps (CBR)"},
        {14, bitrate_mode_cbr, 44100, 320, -1, "LAME encoder: 44100Hz, 320 kbps (CBR)"},
        {41, bitrate_mode_cbr, 32000, 32, -1, "LAME encoder: 32000Hz, 32 kbps (CBR)"},
        {42, bitrate_mode_cbr, 24000, 160, -1, "LAME encoder: 24000Hz, 160 kbps (CBR)"},
        {83, bitrate_mode_cbr, 16000, 8, -1, "LAME encoder: 16000Hz, 8 kbps (CBR)"},
        {84, bitrate_mode_cbr, 12000, 64, -1, "LAME encoder: 12000Hz, 64 kbps (CBR)"},
        {107, bitrate_mode_cbr, 8000, 8, -1, "LAME encoder: 8000Hz, 8 kbps (CBR)"},
        {108, bitrate_mode_abr, 0, 8, -1, "LAME encoder: 8 kbps (ABR)"},
        {124, bitrate_mode_abr, 0, 128, -1, "LAME encoder: 128 kbps (ABR)"},
        {125, bitrate_mode_vbr, 0, -1, 0, "LAME encoder: VBR quality 0 (best)"},
        {129, bitrate_mode_vbr, 0, -1, 4, "LAME encoder: VBR quality 4 (default)"},
        {134, bitrate_mode_vbr, 0, -1, 9, "LAME encoder: VBR quality 9 (smallest)"},
    };
    audio_dlllib library{boost::shared_ptr<OxAudioFrameReader>()};
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    for (audio_lamelib* codec : {static_cast<audio_lamelib*>(&library), static_cast<audio_lamelib*>(&program)}) {
        SCOPED_TRACE(codec->GetCodecName().toStdString());
        for (const Row& row : rows) {
            std::unique_ptr<supported_format> format(codec->getSupportedFormat(row.index));
            ASSERT_TRUE(format) << row.index;
            EXPECT_EQ(format->index, row.index);
            EXPECT_EQ(format->mode, row.mode) << row.index;
            EXPECT_EQ(format->sampleRate, row.rate) << row.index;
            EXPECT_EQ(format->bitrate, row.kbps) << row.index;
            EXPECT_EQ(format->vbrQuality, row.quality) << row.index;
            EXPECT_EQ(format->channels, 0);
            EXPECT_TRUE(format->accepts24Bit);
            EXPECT_EQ(format->description, row.text);
        }
        EXPECT_EQ(codec->getSupportedFormat(135), nullptr);
        EXPECT_EQ(codec->getSupportedFormat(-1), nullptr);
    }
    std::unique_ptr<supported_format> recommended(library.getSupportedFormat(127));
    EXPECT_EQ(recommended->description, "LAME encoder: VBR quality 2 (recommended)");
    std::unique_ptr<supported_format> plain(library.getSupportedFormat(126));
    EXPECT_EQ(plain->description, "LAME encoder: VBR quality 1");
}

TEST_F(LameEncoderTest, ProgramArguments)
{
    struct Row
    {
        int channels, bits, rate;
        bitrate_mode mode;
        int kbps, quality;
        double factor;
        int resample;
        const char* arguments;
    };
    const Row rows[] = {
        {2, 16, 44100, bitrate_mode_cbr, 128, -1, 1.0, 0, "-r -b 128 --cbr -s 44100 - -"},
        {2, 16, 44100, bitrate_mode_abr, 96, -1, 1.0, 0, "-r --abr 96 -s 44100 - -"},
        {1, 16, 22050, bitrate_mode_vbr, -1, 2, 1.0, 0, "-r -m m -V 2 -s 22050 - -"},
        {2, 24, 44100, bitrate_mode_cbr, 192, -1, 1.0, 44100, "-r --bitwidth 24 -b 192 --cbr --resample 44100 -s 44100 - -"},
        {2, 16, 44100, bitrate_mode_cbr, 128, -1, 0.9, 0, "-r -b 128 --cbr -s 49000 - -"},
        // A 48 kHz input recorded as 44.1 kHz: the sink's rate and factor.
        {2, 16, 44100, bitrate_mode_vbr, -1, 4, 44100.0 / 48000, 44100, "-r -V 4 --resample 44100 -s 48000 - -"},
        {1, 8, 8000, bitrate_mode_cbr, 0, -1, 1.0, 0, "-r --bitwidth 8 -m m -s 8000 - -"},
        {2, 16, 32000, bitrate_mode_abr, 0, -1, 1.0, 0, "-r -s 32000 - -"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(audio_cmdlib::Arguments(r.channels, r.bits, r.rate, r.mode, r.kbps, r.quality, r.factor, r.resample)
                      .join(' '),
                  r.arguments);
}

// ---- Encoding with both codecs -----------------------------------------

struct EncodeCase
{
    const char* name;
    int channels, bits, rate;
    bitrate_mode mode;
    int kbps, quality;
    double factor;
    int resample;
    int outRate;      // what ffprobe must see
    int outBitRate;   // 0: not checked (variable)
    double frequency; // of the tone, in and out
};

const EncodeCase kEncodeCases[] = {
    {"Cbr128", 2, 16, 44100, bitrate_mode_cbr, 128, -1, 1.0, 0, 44100, 128000, 1000},
    {"Abr96", 2, 16, 44100, bitrate_mode_abr, 96, -1, 1.0, 44100, 44100, 0, 1000},
    {"Vbr2Mono22050", 1, 16, 22050, bitrate_mode_vbr, -1, 2, 1.0, 0, 22050, 0, 440},
    {"Input24Bit", 2, 24, 44100, bitrate_mode_cbr, 192, -1, 1.0, 0, 44100, 192000, 1000},
    // The input's true rate is 49000 Hz, which LAME resamples to 48000 Hz.
    {"Factor09", 2, 16, 44100, bitrate_mode_cbr, 128, -1, 0.9, 48000, 48000, 128000, 1000},
};

class LameEncode : public LameEncoderTest, public ::testing::WithParamInterface<std::tuple<bool, EncodeCase>>
{
};

TEST_P(LameEncode, OutputAsAskedFor)
{
    const bool useLibrary = std::get<0>(GetParam());
    const EncodeCase c = std::get<1>(GetParam());
    QTemporaryDir folder;
    if (!useLibrary)
        setLocation(programCopy(folder.path()));
    const QList<audio_lib::Ptr> encoders =
        audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "");
    ASSERT_FALSE(encoders.isEmpty());
    audio_lib::Ptr codec = encoders.first();
    ASSERT_EQ(codec->GetCodecName(),
              useLibrary ? "LAME MP3 Library: libmp3lame.so.0 (3.100)" : "LAME MP3 External Encoder");

    // The samples arrive at the true input rate: the sink's rate before
    // the factor.
    const int inputRate = int(std::lround(c.rate / c.factor));
    const int frames = 3 * inputRate + 333;
    const Encoded encoded = encode(*codec, tone(frames, c.channels, c.bits, inputRate, c.frequency), c.channels, c.bits,
                                   c.rate, c.mode, c.kbps, c.quality, c.factor, c.resample);
    ASSERT_TRUE(encoded.initialised) << codec->errorText().toStdString();
    EXPECT_EQ(encoded.secondFlushBytes, 0);
    const QString path = folder.path() + "/out.mp3";
    writeFile(path, encoded.mp3);

    const ProbedStream probed = probeAudio(path);
    EXPECT_EQ(probed.codec, "mp3");
    EXPECT_EQ(probed.sampleRate, c.outRate);
    EXPECT_EQ(probed.channels, c.channels);
    if (c.outBitRate > 0)
        EXPECT_EQ(runTool("ffprobe", {"-v", "error", "-show_entries", "stream=bit_rate", "-of", "csv=p=0", path})
                      .trimmed()
                      .toInt(),
                  c.outBitRate);

    // Every input sample comes out, behind LAME's 576 samples of delay and
    // before at least one and less than two frames of padding.
    int channels = 0;
    const std::vector<qint16> decoded = ffmpegDecode(path, &channels);
    ASSERT_EQ(channels, c.channels);
    const qint64 decodedFrames = qint64(decoded.size()) / channels;
    const int frameLength = c.outRate >= 32000 ? 1152 : 576;
    const qint64 expected = qint64(std::llround(double(frames) * c.outRate / inputRate));
    const qint64 padding = decodedFrames - expected - 576;
    EXPECT_GE(padding, frameLength - (c.factor != 1.0 ? 64 : 0));
    EXPECT_LT(padding, 2 * frameLength);
    // The tone, away from the quiet delay and padding.
    const size_t margin = size_t(c.outRate / 4) * channels;
    const std::vector<qint16> middle(decoded.begin() + margin, decoded.end() - margin);
    EXPECT_NEAR(toneFrequency(middle, channels, c.outRate), c.frequency, c.frequency * 0.002);
}

std::string encodeCaseName(const ::testing::TestParamInfo<std::tuple<bool, EncodeCase>>& info)
{
    return std::string(std::get<0>(info.param) ? "Library_" : "Program_") + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(BothCodecs, LameEncode,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kEncodeCases)), encodeCaseName);

// A whole conversion as the program runs it: decode thread, sink, copy;
// afterwards no encoder program is left.
TEST_F(LameEncoderTest, ConversionThroughTheSink)
{
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    const QAudioFormat pcm = pcmFormat(44100, 2);
    QTemporaryDir folder;
    for (const QString& location : {QString(), programCopy(folder.path())}) {
        setLocation(location);
        audio_lib::Ptr codec =
            audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "").first();
        SCOPED_TRACE(codec->GetCodecName().toStdString());
        const int childrenBefore = childProcesses();
        OxDecodeThread thread(list, pcm, codec, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true, 1.0, 0.0, nullptr);
        thread.start();
        thread.wait();
        ASSERT_EQ(thread.m_errorText, "");
        EXPECT_EQ(childProcesses(), childrenBefore);
        const QString path = folder.path() + "/converted.mp3";
        ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(), path, false, 44100, 2), "");
        const ProbedStream probed = probeAudio(path);
        EXPECT_EQ(probed.sampleRate, 44100);
        EXPECT_EQ(probed.channels, 2);
        int channels = 0;
        const std::vector<qint16> decoded = ffmpegDecode(path, &channels);
        // The fixture's 4 s of tone.
        EXPECT_NEAR(double(decoded.size()) / channels / 44100, 4.0, 0.1);
        const std::vector<qint16> middle(decoded.begin() + 44100, decoded.end() - 44100);
        EXPECT_NEAR(toneFrequency(middle, channels, 44100), 1000.0, 2.0);
    }
}

TEST_F(LameEncoderTest, LibraryOutputStartsWithAudio)
{
    // Without a tag frame the first frame already carries the tone: its
    // main data is not all zeros, and no "Xing" or "Info" tag is anywhere.
    audio_dlllib library{boost::shared_ptr<OxAudioFrameReader>()};
    const Encoded encoded =
        encode(library, tone(44100, 2, 16, 44100, 1000), 2, 16, 44100, bitrate_mode_cbr, 128, -1, 1.0, 0);
    ASSERT_TRUE(encoded.initialised);
    ASSERT_GT(encoded.mp3.size(), 417 * 2);
    EXPECT_FALSE(encoded.mp3.contains("Xing"));
    EXPECT_FALSE(encoded.mp3.contains("Info"));
    // 128 kbit/s at 44.1 kHz: frames of 417 or 418 bytes, 32 bytes of side
    // information behind the 4-byte header.
    const QByteArray firstFrame = encoded.mp3.mid(36, 417 - 36);
    EXPECT_NE(firstFrame.count('\0'), firstFrame.size());
    // The program's output has as many frames.
    QTemporaryDir folder;
    setLocation(programCopy(folder.path()));
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    const Encoded byProgram =
        encode(program, tone(44100, 2, 16, 44100, 1000), 2, 16, 44100, bitrate_mode_cbr, 128, -1, 1.0, 0);
    EXPECT_EQ(byProgram.mp3.size(), encoded.mp3.size());
}

// ---- Where LAME is looked for ------------------------------------------

TEST_F(LameEncoderTest, SearchAndValidity)
{
    QTemporaryDir folder;
    const QString root = folder.path();
    const QString program = programCopy(root + "/alone");
    // A program in a bin folder with the library in ../lib/<multiarch>.
    const QString multiarchProgram = programCopy(root + "/prefix");
    QDir(root).mkpath("prefix/lib/" FRAMELACE_MULTIARCH);
    QFile::copy(kSystemLibrary, root + "/prefix/lib/" FRAMELACE_MULTIARCH "/libmp3lame.so.0");
    // The library beside a program outside any bin folder, and a library in
    // ../lib of one, which is only tried for a bin folder.
    QDir(root).mkpath("tools");
    QDir(root).mkpath("lib");
    QFile::copy("/usr/bin/lame", root + "/tools/lame");
    QFile::copy(kSystemLibrary, root + "/tools/libmp3lame.so.0");
    QDir(root).mkpath("other/tools");
    QFile::copy("/usr/bin/lame", root + "/other/tools/lame");
    QFile::copy(kSystemLibrary, root + "/other/lib/libmp3lame.so.0");

    const QString libraryName = "LAME MP3 Library: libmp3lame.so.0 (3.100)";
    const QString programName = "LAME MP3 External Encoder";
    const QString aacName = "Core Audio AAC Encoder";
    struct Row
    {
        QString setting;
        QStringList offered;
    };
    const Row rows[] = {
        {"", {libraryName, aacName}},
        {kSystemLibrary, {libraryName, aacName}},
        {root + "/missing/libmp3lame.so.0", {aacName}},
        {root, {aacName}},
        {program, {programName, aacName}},
        {"/usr/bin/lame", {libraryName, aacName}},
        {multiarchProgram, {libraryName, aacName}},
        {root + "/tools/lame", {libraryName, aacName}},
        {root + "/other/tools/lame", {programName, aacName}},
        // A library lacking functions: the program encoder takes the
        // setting, a file that exists.
        {FRAMELACE_LAME_STUB, {programName, aacName}},
    };
    for (const Row& row : rows) {
        setLocation(row.setting);
        EXPECT_EQ(encoderNames(), row.offered) << row.setting.toStdString();
    }

    setLocation("");
    EXPECT_EQ(audio_dlllib::DefaultLameCheckLocation(), kSystemLibrary);
    EXPECT_EQ(audio_cmdlib::DefaultLameCheckLocation(), "/usr/bin/lame");
    setLocation(FRAMELACE_LAME_STUB);
    audio_dlllib stub{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(stub.IsValid());
    EXPECT_TRUE(stub.LoadLAME(FRAMELACE_LAME_STUB));
    EXPECT_FALSE(stub.IsValid());
    EXPECT_FALSE(stub.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    setLocation(root + "/missing/libmp3lame.so.0");
    audio_dlllib missing{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(missing.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    EXPECT_TRUE(missing.errorText().contains("libmp3lame.so.0")) << missing.errorText().toStdString();
}

TEST_F(LameEncoderTest, RefusesWhatLameCannotEncode)
{
    audio_dlllib library{boost::shared_ptr<OxAudioFrameReader>()};
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    for (audio_lib* codec : {static_cast<audio_lib*>(&library), static_cast<audio_lib*>(&program)}) {
        EXPECT_FALSE(codec->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 1, 0, true));
        EXPECT_FALSE(codec->InitMP3(1, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
        EXPECT_FALSE(codec->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, false));
        EXPECT_FALSE(codec->InitMP3(0, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 0, 0, true));
        EXPECT_EQ(codec->errorText(), "");
        EXPECT_EQ(codec->GetFileType(), "mp3");
    }
}

// ---- Program failures ----------------------------------------------------

// A stand-in for the lame program: a shell script that first notes its
// process id, then runs the body.
struct FakeProgram
{
    QTemporaryDir folder;
    QString path;

    explicit FakeProgram(const QByteArray& body)
    {
        QDir(folder.path()).mkpath("bin");
        path = folder.path() + "/bin/lame";
        writeFile(path, "#!/bin/sh\necho $$ > '" + pidFile().toUtf8() + "'\n" + body + "\n", true);
        setLocation(path);
    }
    QString pidFile() const { return folder.path() + "/pid"; }
    qint64 pid() const
    {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
    }
};

TEST_F(LameEncoderTest, ProgramComplainingAtStartFails)
{
    FakeProgram fake("echo 'lame: unrecognized option --bogus' >&2\nexec sleep 1000");
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(program.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    EXPECT_EQ(program.errorText(), "lame: unrecognized option --bogus\n");
    EXPECT_TRUE(processGone(fake.pid()));
}

TEST_F(LameEncoderTest, MissingProgramFails)
{
    setLocation("/nonexistent/bin/lame");
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(program.IsValid());
    EXPECT_FALSE(program.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    EXPECT_EQ(program.errorText(), "The LAME encoder was not found at the specified location: '/nonexistent/bin/lame'.");
}

// How a stream with a program that never ends is ended.
enum class Ending { Cancel, Destroy, Overfill, Drain };

class NeverEndingProgram : public LameEncoderTest, public ::testing::WithParamInterface<Ending>
{
};

TEST_P(NeverEndingProgram, LeavesNoChild)
{
    FakeProgram fake("exec sleep 1000");
    auto program = std::make_unique<audio_cmdlib>(boost::shared_ptr<OxAudioFrameReader>());
    ASSERT_TRUE(program->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true))
        << program->errorText().toStdString();
    const qint64 pid = fake.pid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(processGone(pid));

    std::vector<uchar> out(1024 * 1024);
    int outLen = 0;
    const QByteArray block = tone(44100, 2, 16, 44100, 1000);
    // Below the bound the program need not take anything.
    EXPECT_EQ(program->encodeMP3(reinterpret_cast<const uchar*>(block.constData()), block.size(), out.data(),
                                 int(out.size()), &outLen), 0);
    QElapsedTimer clock;
    clock.start();
    switch (GetParam()) {
    case Ending::Cancel:
        program->ExitMP3();
        break;
    case Ending::Destroy:
        program.reset();
        break;
    case Ending::Overfill: {
        int result = 0;
        for (int i = 0; i < 20 && result == 0; ++i)
            result = program->encodeMP3(reinterpret_cast<const uchar*>(block.constData()), block.size(), out.data(),
                                        int(out.size()), &outLen);
        EXPECT_EQ(result, -1);
        EXPECT_GE(clock.elapsed(), 10000);
        break;
    }
    case Ending::Drain:
        EXPECT_EQ(program->encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), -1);
        EXPECT_EQ(outLen, 0);
        EXPECT_GE(clock.elapsed(), 10000);
        break;
    }
    EXPECT_TRUE(processGone(pid));
    EXPECT_LT(clock.elapsed(), 16000);
}

std::string endingName(const ::testing::TestParamInfo<Ending>& info)
{
    const char* names[] = {"Cancel", "Destroy", "Overfill", "Drain"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, NeverEndingProgram,
                         ::testing::Values(Ending::Cancel, Ending::Destroy, Ending::Overfill, Ending::Drain),
                         endingName);

TEST_F(LameEncoderTest, ProgramFailingAtTheEndIsAnError)
{
    // Takes everything, writes a little, then exits with a failure.
    FakeProgram fake("cat > /dev/null\nprintf 'partial'\nexit 3");
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    ASSERT_TRUE(program.InitMP3(1, 16, 8000, 0, bitrate_mode_cbr, 32, -1, 1.0, 1, 0, true));
    std::vector<uchar> out(1024 * 1024);
    int outLen = 0;
    const QByteArray block = tone(8000, 1, 16, 8000, 1000);
    EXPECT_EQ(program.encodeMP3(reinterpret_cast<const uchar*>(block.constData()), block.size(), out.data(),
                                int(out.size()), &outLen), 0);
    QByteArray got;
    int result = 0;
    do {
        result = program.encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen);
        got.append(reinterpret_cast<const char*>(out.data()), outLen);
    } while (result == 0 && outLen > 0);
    EXPECT_EQ(got, "partial");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(processGone(fake.pid()));
}

} // namespace
