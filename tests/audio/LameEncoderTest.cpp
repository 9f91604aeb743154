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

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <unistd.h>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Runs two LAME encoders, audio_dlllib on the shared library and audio_cmdlib on a lame program,
// through the same cases and judges their MP3 output with ffprobe and ffmpeg. The setting named
// here is shared state: it decides which encoder the factory offers first, so tests write it
// before they ask the factory or make a codec. tone makes the input, and encode drives a codec
// through set-up, blocks, draining, header and exit in that order. FakeLame scripts stand in for
// programs that complain, hang or fail, and those tests also check that no process outlives the
// codec.
const char kSetting[] = "Settings/LameAppLocation";
const QString kSystemLibrary = "/usr/lib/" FRAMELACE_MULTIARCH "/libmp3lame.so.0";

// The value goes into the application's default QSettings and stays there after the temporary
// object is gone, until the next call replaces it.
void setLocation(const QString& location)
{
    QSettings().setValue(kSetting, location);
}

// Asks the factory anew on each call, so the result follows the current setting. The order is
// kept, and the callers compare it too.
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
    // A failed ASSERT leaves just this function: the caller goes on, with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A copy of Debian's lame program in folder/bin, where no library lies near.
QString programCopy(const QString& folder)
{
    // The folder's name matters: for a program in a folder called bin, the library is also looked
    // for in ../lib.
    QDir(folder).mkpath("bin");
    const QString program = folder + "/bin/lame";
    QFile::copy("/usr/bin/lame", program);
    // Replaces the permissions rather than adding to them; the owner's execute bit is what lets
    // the copy be started.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// Interleaved PCM of a sine tone, 16 or 24-bit little-endian.
QByteArray tone(int frames, int channels, int bits, int rate, double frequency)
{
    // Also the distance between samples: 24-bit samples are packed in 3 bytes, not padded to 4.
    const int bytes = bits / 8;
    QByteArray pcm(frames * channels * bytes, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * frequency * i / rate);
        // Half scale, so a 16-bit tone peaks near 16383 of 32767.
        const qint32 sample = qint32(std::lround(value * ((1 << (bits - 1)) - 1)));
        // Every channel gets the same sample, low byte first: 0x1234 is stored as 34 12. The shift
        // keeps the sign bits, so -1 becomes ff ff.
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < bytes; ++b)
                pcm[(i * channels + c) * bytes + b] = char((sample >> (8 * b)) & 0xff);
    }
    return pcm;
}

struct Encoded
{
    QByteArray mp3;
    // When this stays false the set-up was refused, and the other fields keep their defaults.
    bool initialised = false;
    // Stays -1 until the extra flush has been made, so 0 can mean that it truly gave nothing.
    int secondFlushBytes = -1;
    QByteArray headerBeforeEnd; // EncodedStreamHeader before the end
    QByteArray header;          // and after it
};

// Encodes in blocks as the sink does, then drains until nothing comes out,
// and asks once more.
Encoded encode(audio_lib& codec, const QByteArray& pcm, int channels, int bits, int rate, bitrate_mode mode, int kbps,
               int quality, double factor, int resample)
{
    Encoded result;
    // Input and output channel counts are passed as the same number, because the LAME codecs
    // refuse to mix up or down.
    result.initialised = codec.InitMP3(channels, bits, rate, 0, mode, kbps, quality, factor, channels, resample, true);
    if (!result.initialised)
        return result;
    // 24 MiB per channel: 50331648 bytes for stereo, which still fits the int that encodeMP3 takes
    // as the size.
    std::vector<uchar> out(size_t(channels) * 24 * 1024 * 1024);
    // 4096 whole sample frames, 16384 bytes for 16-bit stereo, so no block boundary splits a
    // sample.
    const int block = 4096 * channels * bits / 8;
    int outLen = 0;
    // Taken after the set-up but before any input.
    result.headerBeforeEnd = codec.EncodedStreamHeader();
    for (int at = 0; at < pcm.size(); at += block) {
        // The last block may be shorter: 44100 frames make ten blocks of 4096 and one of 3140.
        const int len = std::min(block, int(pcm.size()) - at);
        EXPECT_EQ(codec.encodeMP3(reinterpret_cast<const uchar*>(pcm.constData()) + at, len, out.data(),
                                  int(out.size()), &outLen), 0);
        // outLen may be 0 while the encoder still gathers input; then nothing is appended.
        result.mp3.append(reinterpret_cast<const char*>(out.data()), outLen);
    }
    // An input length of 0 announces the end of the stream. One call need not deliver all that is
    // left, so the loop goes on until a call yields nothing.
    do {
        EXPECT_EQ(codec.encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), 0);
        result.mp3.append(reinterpret_cast<const char*>(out.data()), outLen);
    } while (outLen > 0);
    EXPECT_EQ(codec.encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), 0);
    result.secondFlushBytes = outLen;
    // The tag frame exists after the drain, and it is fetched before ExitMP3 ends the stream.
    result.header = codec.EncodedStreamHeader();
    codec.ExitMP3();
    return result;
}

// The processes this one has started and not yet reaped.
int childProcesses()
{
    // The list includes ended processes that were not reaped, so an encoder nobody waited for is
    // counted as well.
    const std::vector<ProcessStat> all = processes();
    return int(std::count_if(all.begin(), all.end(), [](const ProcessStat& p) { return p.parent == ::getpid(); }));
}

class LameEncoderTest : public HarnessTest
{
};

// ---- Formats and arguments ---------------------------------------------

TEST_F(LameEncoderTest, FormatTable)
{
    // The indexes run without gaps: 0 to 41 are CBR at 14 bit rates for each of three sample
    // rates, 42 to 83 the same for three lower ones, 84 to 107 CBR at 8 bit rates for three more,
    // 108 to 124 ABR, and 125 to 134 VBR.
    struct Row
    {
        int index;
        bitrate_mode mode;
        // Fields that do not apply have fixed values: rate 0 for ABR and VBR, kbps -1 for VBR, and
        // quality -1 for CBR and ABR.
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
    // Both codecs share the table through their common base, so one loop can hold them to the same
    // rows.
    for (audio_lamelib* codec : {static_cast<audio_lamelib*>(&library), static_cast<audio_lamelib*>(&program)}) {
        SCOPED_TRACE(codec->GetCodecName().toStdString());
        for (const Row& row : rows) {
            // The caller owns the returned format, hence the unique_ptr.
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
        // 134 is the last index; one past it and a negative one both give null, which tells a
        // caller that lists the formats where to stop.
        EXPECT_EQ(codec->getSupportedFormat(135), nullptr);
        EXPECT_EQ(codec->getSupportedFormat(-1), nullptr);
    }
    // For VBR the quality is the index minus 125, so 127 is quality 2. Some qualities carry a
    // remark in the text, while 126, quality 1, has none.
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
        // The recorded rate over the true input rate. The program is told the true one: 44100 /
        // 0.9 gives -s 49000.
        double factor;
        int resample;
        const char* arguments;
    };
    // The rows show which options are left out: 16 bits need no --bitwidth, stereo no -m, and a
    // resample rate of 0 no --resample. With kbps 0 the mode option goes as well, so neither --cbr
    // nor --abr appears.
    const Row rows[] = {
        {2, 16, 44100, bitrate_mode_cbr, 128, -1, 1.0, 0, "-r -b 128 --cbr -s 44100 - out.mp3"},
        {2, 16, 44100, bitrate_mode_abr, 96, -1, 1.0, 0, "-r --abr 96 -s 44100 - out.mp3"},
        {1, 16, 22050, bitrate_mode_vbr, -1, 2, 1.0, 0, "-r -m m -V 2 -s 22050 - out.mp3"},
        {2, 24, 44100, bitrate_mode_cbr, 192, -1, 1.0, 44100, "-r --bitwidth 24 -b 192 --cbr --resample 44100 -s 44100 - out.mp3"},
        {2, 16, 44100, bitrate_mode_cbr, 128, -1, 0.9, 0, "-r -b 128 --cbr -s 49000 - out.mp3"},
        // A 48 kHz input recorded as 44.1 kHz: the sink's rate and factor.
        {2, 16, 44100, bitrate_mode_vbr, -1, 4, 44100.0 / 48000, 44100, "-r -V 4 --resample 44100 -s 48000 - out.mp3"},
        {1, 8, 8000, bitrate_mode_cbr, 0, -1, 1.0, 0, "-r --bitwidth 8 -m m -s 8000 - out.mp3"},
        {2, 16, 32000, bitrate_mode_abr, 0, -1, 1.0, 0, "-r -s 32000 - out.mp3"},
    };
    // Arguments needs no codec object and starts no program, so the rows compare plain text.
    for (const Row& r : rows)
        EXPECT_EQ(audio_cmdlib::Arguments(r.channels, r.bits, r.rate, r.mode, r.kbps, r.quality, r.factor, r.resample,
                                          "out.mp3")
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
    // As for the arguments, the sink's rate over the true rate; 1.0 when both agree.
    double factor;
    // The rate asked of LAME for its output; 0 asks for none.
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

// The bool picks the codec, true for the library and false for the program, so each case runs once
// with both.
class LameEncode : public LameEncoderTest, public ::testing::WithParamInterface<std::tuple<bool, EncodeCase>>
{
};

TEST_P(LameEncode, OutputAsAskedFor)
{
    const bool useLibrary = std::get<0>(GetParam());
    const EncodeCase c = std::get<1>(GetParam());
    QTemporaryDir folder;
    // The copied program has no library near it, which makes the factory offer the program encoder
    // instead of the library one.
    if (!useLibrary)
        setLocation(programCopy(folder.path()));
    const QList<audio_lib::Ptr> encoders =
        audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "");
    ASSERT_FALSE(encoders.isEmpty());
    audio_lib::Ptr codec = encoders.first();
    // Makes sure that the intended codec is under test; otherwise a failed search could run the
    // same encoder twice and still pass.
    ASSERT_EQ(codec->GetCodecName(),
              useLibrary ? systemLameLibraryName() : "LAME MP3 External Encoder");

    // The samples arrive at the true input rate: the sink's rate before
    // the factor.
    const int inputRate = int(std::lround(c.rate / c.factor));
    // The odd 333 keeps the input from filling its last MP3 frame: 132633 samples at 44100 Hz are
    // about 115.1 frames of 1152. LAME has to pad, and the length check below sees whether the
    // padding is removed again.
    const int frames = 3 * inputRate + 333;
    // The tone is made at the true rate, while the codec gets the sink's rate and the factor. If
    // it ignored the factor, the 1000 Hz of Factor09 would come out at 900 Hz.
    const Encoded encoded = encode(*codec, tone(frames, c.channels, c.bits, inputRate, c.frequency), c.channels, c.bits,
                                   c.rate, c.mode, c.kbps, c.quality, c.factor, c.resample);
    ASSERT_TRUE(encoded.initialised) << codec->errorText().toStdString();
    // After the drain a further flush must yield nothing, or a caller that asks again would append
    // stray bytes.
    EXPECT_EQ(encoded.secondFlushBytes, 0);
    // The file as the sink leaves it: the tag frame over the reserved one.
    ASSERT_FALSE(encoded.header.isEmpty());
    const QString path = folder.path() + "/out.mp3";
    // Works on a copy and replaces as many bytes as it inserts, so the frames behind the tag stay
    // where they were.
    writeFile(path, QByteArray(encoded.mp3).replace(0, encoded.header.size(), encoded.header));

    const ProbedStream probed = probeAudio(path);
    EXPECT_EQ(probed.codec, "mp3");
    EXPECT_EQ(probed.sampleRate, c.outRate);
    EXPECT_EQ(probed.channels, c.channels);
    if (c.outBitRate > 0)
        // (The program's LAME tag carries replay gain, which ffprobe adds
        // as further fields.)
        EXPECT_EQ(runTool("ffprobe", {"-v", "error", "-show_entries", "stream=bit_rate", "-of", "csv=p=0", path})
                      .trimmed()
                      .split(',')
                      .first()
                      .toInt(),
                  c.outBitRate);

    // Every input sample comes out, and no more: the LAME tag tells the
    // decoder LAME's delay and padding (a resampled stream may differ by a
    // few samples).
    int channels = 0;
    const std::vector<qint16> decoded = ffmpegDecode(path, &channels);
    ASSERT_EQ(channels, c.channels);
    const qint64 decodedFrames = qint64(decoded.size()) / channels;
    // Scaled from input to output rate: Factor09 puts in 147333 frames at 49000 Hz and expects
    // 144326 at 48000 Hz.
    const qint64 expected = qint64(std::llround(double(frames) * c.outRate / inputRate));
    // Without a factor the tolerance is 0, so the length must match to the sample.
    EXPECT_NEAR(decodedFrames, expected, c.factor != 1.0 ? 64 : 0);
    // The tone, away from the quiet delay and padding.
    const size_t margin = size_t(c.outRate / 4) * channels;
    // A quarter of a second is cut from either end. The margin is a multiple of the channel count,
    // so the rest still begins with the first channel.
    const std::vector<qint16> middle(decoded.begin() + margin, decoded.end() - margin);
    EXPECT_NEAR(toneFrequency(middle, channels, c.outRate), c.frequency, c.frequency * 0.002);
}

// Gives names such as Library_Cbr128. The prefix keeps them unique, since every case occurs with
// both codecs.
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
    // An empty location finds the system's library; the copied program leads to the program
    // encoder. The conversion is otherwise the same.
    for (const QString& location : {QString(), programCopy(folder.path())}) {
        setLocation(location);
        audio_lib::Ptr codec =
            audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "").first();
        SCOPED_TRACE(codec->GetCodecName().toStdString());
        // Counted before the start, so that children the test process already has do not matter.
        const int childrenBefore = childProcesses();
        OxDecodeThread thread(list, pcm, codec, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true, 1.0, 0.0, nullptr);
        thread.start();
        // m_errorText and the destination file are read once the thread has ended, so nothing is
        // writing to them any more.
        thread.wait();
        ASSERT_EQ(thread.m_errorText, "");
        // Checked right after the thread's end: the encoder program must have been reaped by then,
        // not merely have finished.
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
        // 44100 interleaved values are half a second of stereo, cut from both ends to keep clear
        // of the edges of the tone.
        const std::vector<qint16> middle(decoded.begin() + 44100, decoded.end() - 44100);
        EXPECT_NEAR(toneFrequency(middle, channels, 44100), 1000.0, 2.0);
    }
}

// LAME reserves the first frame of the stream and gives its Xing or Info
// frame with the LAME tag only at the end; the sink writes it over the
// reserved one (the whole files are judged in the conversion and recording
// tests).
TEST_F(LameEncoderTest, TagFrameForTheReservedFirstFrame)
{
    QTemporaryDir folder;
    const QString program = programCopy(folder.path());
    struct Row
    {
        bitrate_mode mode;
        int kbps, quality;
        const char* tag;
    };
    for (const Row& row : {Row{bitrate_mode_cbr, 128, -1, "Info"}, Row{bitrate_mode_vbr, -1, 4, "Xing"}}) {
        SCOPED_TRACE(row.tag);
        // Starts at 0 for each mode: the library, which runs first, sets the length, and the
        // program is then compared with it.
        int firstFrameLength = 0;
        for (const bool useLibrary : {true, false}) {
            SCOPED_TRACE(useLibrary ? "library" : "program");
            // Set before the codec is made. Here the codecs are constructed directly, without the
            // factory choosing between them.
            setLocation(useLibrary ? QString() : program);
            std::unique_ptr<audio_lib> codec;
            if (useLibrary)
                codec.reset(new audio_dlllib(boost::shared_ptr<OxAudioFrameReader>()));
            else
                codec.reset(new audio_cmdlib(boost::shared_ptr<OxAudioFrameReader>()));
            const Encoded encoded = encode(*codec, tone(44100, 1, 16, 44100, 1000), 1, 16, 44100, row.mode, row.kbps,
                                           row.quality, 1.0, 0);
            ASSERT_TRUE(encoded.initialised) << codec->errorText().toStdString();
            // Before any input there is no header to give, so a caller can tell by its emptiness
            // that the tag is not ready.
            EXPECT_EQ(encoded.headerBeforeEnd, "");
            const QByteArray& header = encoded.header;
            // An MPEG frame header takes 4 bytes; a shorter result would make the comparison of
            // the first four meaningless.
            ASSERT_GT(header.size(), 4);
            // The reserved frame: as long, with the same frame header. The
            // library leaves it blank; the program's file may be read only
            // once the program has filled it.
            EXPECT_EQ(header.left(4), encoded.mp3.left(4));
            const QByteArray reserved = encoded.mp3.left(header.size());
            if (useLibrary) {
                EXPECT_FALSE(reserved.contains(row.tag));
                EXPECT_FALSE(reserved.contains("LAME"));
            }
            // LAME marks constant bit rate streams with Info and variable ones with Xing.
            EXPECT_TRUE(header.contains(row.tag));
            EXPECT_TRUE(header.contains("LAME"));
            // Both codecs reserve the same frame.
            if (firstFrameLength == 0)
                firstFrameLength = header.size();
            EXPECT_EQ(header.size(), firstFrameLength);
        }
    }
}

// ---- Where LAME is looked for ------------------------------------------

TEST_F(LameEncoderTest, SearchAndValidity)
{
    QTemporaryDir folder;
    const QString root = folder.path();
    // Has no library beside it or in a lib folder next to bin, so this path can lead to the
    // program encoder alone.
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

    const QString libraryName = systemLameLibraryName();
    const QString programName = "LAME MP3 External Encoder";
    const QString aacName = "Core Audio AAC Encoder";
    struct Row
    {
        QString setting;
        QStringList offered;
    };
    // In these rows at most one LAME encoder is offered, and it stands before the AAC one. A path
    // that does not exist, or a folder, gives no LAME encoder at all; there is no falling back to
    // the system's library. /usr/bin/lame gives the library because ../lib/<multiarch> from its
    // bin folder is where the system's library lies.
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
    // With an empty setting both encoders name the system's own files as their places to look.
    EXPECT_EQ(audio_dlllib::DefaultLameCheckLocation(), kSystemLibrary);
    EXPECT_EQ(audio_cmdlib::DefaultLameCheckLocation(), "/usr/bin/lame");
    setLocation(FRAMELACE_LAME_STUB);
    audio_dlllib stub{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(stub.IsValid());
    // Loading and being valid differ: the stub can be opened, so LoadLAME succeeds, but it lacks
    // functions, so IsValid stays false and InitMP3 refuses.
    EXPECT_TRUE(stub.LoadLAME(FRAMELACE_LAME_STUB));
    EXPECT_FALSE(stub.IsValid());
    EXPECT_FALSE(stub.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    setLocation(root + "/missing/libmp3lame.so.0");
    audio_dlllib missing{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(missing.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    // The text has to name the library, so that the user can see what was not found.
    EXPECT_TRUE(missing.errorText().contains("libmp3lame.so.0")) << missing.errorText().toStdString();
}

TEST_F(LameEncoderTest, RefusesWhatLameCannotEncode)
{
    audio_dlllib library{boost::shared_ptr<OxAudioFrameReader>()};
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    // Refused in turn: stereo to mono, mono to stereo, a set-up for decoding, and zero channels.
    for (audio_lib* codec : {static_cast<audio_lib*>(&library), static_cast<audio_lib*>(&program)}) {
        EXPECT_FALSE(codec->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 1, 0, true));
        EXPECT_FALSE(codec->InitMP3(1, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
        EXPECT_FALSE(codec->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, false));
        EXPECT_FALSE(codec->InitMP3(0, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 0, 0, true));
        // These refusals set no text, unlike a missing library or program, so a caller must go by
        // the return value.
        EXPECT_EQ(codec->errorText(), "");
        EXPECT_EQ(codec->GetFileType(), "mp3");
    }
}

// ---- Program failures ----------------------------------------------------

TEST_F(LameEncoderTest, ProgramComplainingAtStartFails)
{
    // exec replaces the shell, so the process id the script noted stays that of the running sleep.
    // The program would not end by itself; InitMP3 has to fail on the message and end it.
    FakeLame fake("echo 'lame: unrecognized option --bogus' >&2\nexec sleep 1000");
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    EXPECT_FALSE(program.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    // What the program wrote to its standard error is passed on as it came, line break included.
    EXPECT_EQ(program.errorText(), "lame: unrecognized option --bogus\n");
    EXPECT_TRUE(fake.gone());
}

TEST_F(LameEncoderTest, MissingProgramFails)
{
    setLocation("/nonexistent/bin/lame");
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    // The missing file shows in IsValid already; InitMP3 called all the same must fail and name
    // the path.
    EXPECT_FALSE(program.IsValid());
    EXPECT_FALSE(program.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true));
    EXPECT_EQ(program.errorText(), "The LAME encoder was not found at the specified location: '/nonexistent/bin/lame'.");
}

// How a stream with a program that never ends is ended: at once when the
// codec is ended, destroyed or cancelled (from another thread, while it
// waits for the program to take its input or to finish), after the idle
// limit when nobody gives up on it. The program is a script that starts
// another: both go.
enum class Ending { Exit, Destroy, CancelWhileFeeding, CancelWhileDraining, Overfill, Drain };

class NeverEndingProgram : public LameEncoderTest, public ::testing::WithParamInterface<Ending>
{
};

TEST_P(NeverEndingProgram, LeavesNoProcess)
{
    // Without exec the shell waits for a sleep of its own, so two processes share the group and
    // gone() is true when both have ended.
    FakeLame fake("sleep 1000");
    // Held by pointer so that the Destroy case can end the codec in the middle of the stream.
    auto program = std::make_unique<audio_cmdlib>(boost::shared_ptr<OxAudioFrameReader>());
    ASSERT_TRUE(program->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, -1, 1.0, 2, 0, true))
        << program->errorText().toStdString();
    const qint64 pid = fake.pid();
    // The script has noted its id by the time InitMP3 returns; -1 would mean that it had not
    // started.
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(fake.goneNow());

    std::vector<uchar> out(1024 * 1024);
    int outLen = 0;
    // One second of 16-bit stereo, 176400 bytes.
    const QByteArray block = tone(44100, 2, 16, 44100, 1000);
    // Below the bound the program need not take anything.
    EXPECT_EQ(program->encodeMP3(reinterpret_cast<const uchar*>(block.constData()), block.size(), out.data(),
                                 int(out.size()), &outLen), 0);
    // Offers up to 20 more blocks, 3528000 bytes, to a program that reads nothing. The limit makes
    // a codec without a bound fail the expectation instead of looping on.
    auto feedUntilFailure = [&] {
        int result = 0;
        for (int i = 0; i < 20 && result == 0; ++i)
            result = program->encodeMP3(reinterpret_cast<const uchar*>(block.constData()), block.size(), out.data(),
                                        int(out.size()), &outLen);
        return result;
    };
    std::thread canceller;
    // The 300 ms give this thread time to be waiting inside encodeMP3 when the cancel arrives. The
    // thread uses program by reference, so the codec has to outlive it.
    auto cancelSoon = [&] {
        canceller = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            program->CancelEncoding();
        });
    };
    QElapsedTimer clock;
    // Started after InitMP3, so the time to launch the program is not counted.
    clock.start();
    const Ending ending = GetParam();
    switch (ending) {
    case Ending::Exit:
        // No end of input is announced first: ExitMP3 by itself has to end the program.
        program->ExitMP3();
        break;
    case Ending::Destroy:
        program.reset();
        break;
    case Ending::CancelWhileFeeding:
        cancelSoon();
        // A cancelled stream returns -1 like a failed one; the error text tells the two apart.
        EXPECT_EQ(feedUntilFailure(), -1);
        EXPECT_EQ(program->errorText(), "The LAME encoder was stopped.");
        break;
    case Ending::CancelWhileDraining:
        cancelSoon();
        // Input length 0 makes the codec wait for the program to finish, which it does not do
        // before the cancel.
        EXPECT_EQ(program->encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), -1);
        EXPECT_EQ(program->errorText(), "The LAME encoder was stopped.");
        break;
    case Ending::Overfill:
        EXPECT_EQ(feedUntilFailure(), -1);
        // Guards the lower end of the idle limit: a program that is merely slow must get its ten
        // seconds before it is given up.
        EXPECT_GE(clock.elapsed(), 10000);
        break;
    case Ending::Drain:
        EXPECT_EQ(program->encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), -1);
        // A failed drain must report no bytes, or the caller would append what lies in the buffer.
        EXPECT_EQ(outLen, 0);
        EXPECT_GE(clock.elapsed(), 10000);
        break;
    }
    // Destroying a std::thread that is still joinable would terminate the whole test program.
    if (canceller.joinable())
        canceller.join();
    EXPECT_TRUE(fake.gone());
    // The endings by idle limit get 3 s on top of its 10 s, the others 3 s in all. Either leaves
    // room for the two seconds gone() may wait.
    EXPECT_LT(clock.elapsed(), ending == Ending::Overfill || ending == Ending::Drain ? 13000 : 3000);
}

std::string endingName(const ::testing::TestParamInfo<Ending>& info)
{
    // Indexed by the enum's value, so the names must keep the order in which Ending lists them.
    const char* names[] = {"Exit", "Destroy", "CancelWhileFeeding", "CancelWhileDraining", "Overfill", "Drain"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, NeverEndingProgram,
                         ::testing::Values(Ending::Exit, Ending::Destroy, Ending::CancelWhileFeeding,
                                           Ending::CancelWhileDraining, Ending::Overfill, Ending::Drain),
                         endingName);

// A non-zero exit status outweighs any output: the stream counts as failed even though the program
// left bytes in its file.
TEST_F(LameEncoderTest, ProgramFailingAtTheEndIsAnError)
{
    // Takes everything, writes a little into its output file (the last
    // argument), then exits with a failure.
    FakeLame fake("cat > /dev/null\nfor last; do :; done\nprintf 'partial' > \"$last\"\nexit 3");
    audio_cmdlib program{boost::shared_ptr<OxAudioFrameReader>()};
    ASSERT_TRUE(program.InitMP3(1, 16, 8000, 0, bitrate_mode_cbr, 32, -1, 1.0, 1, 0, true));
    std::vector<uchar> out(1024 * 1024);
    int outLen = 0;
    const QByteArray block = tone(8000, 1, 16, 8000, 1000);
    EXPECT_EQ(program.encodeMP3(reinterpret_cast<const uchar*>(block.constData()), block.size(), out.data(),
                                int(out.size()), &outLen), 0);
    QByteArray got;
    int result = 0;
    // Ends at the first error or when nothing more comes. Bytes may arrive in a successful call
    // before the one that reports the failure.
    do {
        result = program.encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen);
        got.append(reinterpret_cast<const char*>(out.data()), outLen);
    } while (result == 0 && outLen > 0);
    // Whether the written bytes are handed out before the failure is noticed is left open, but
    // nothing else may appear.
    EXPECT_TRUE(got == "partial" || got.isEmpty()) << got.toStdString();
    // The last call has to be the failing one; ending with 0 and no bytes would pass a broken
    // stream off as complete.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(program.errorText(), "The LAME encoder ended with an error.");
    EXPECT_TRUE(fake.gone());
}

} // namespace
