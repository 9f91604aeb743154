// The AAC encoder, judged by ffmpeg decoding its ADTS output.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "OxLibavLoad.h"
#include "audio_lib.h"
#include "audio_macrlib.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Synthetic PCM goes through the codec that reports itself as "aac", and the result is judged from
// outside: the bytes are written to a file, then probed and decoded by ffmpeg's tools. The
// parameterised test sweeps lengths, channel counts and rates; the others check the bit rate
// table, the format list and the failure without the helper library. Each encode() looks up the
// codec, initialises it, feeds it, drains it and closes it last.
audio_lib::Ptr aacEncoder()
{
    for (const audio_lib::Ptr& codec : audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, ""))
        if (codec->GetFileType() == "aac")
            return codec;
    return audio_lib::Ptr();
}

// Quiet noise with a loud burst (a square wave) in its last 20 ms.
std::vector<qint16> material(int frames, int channels, int rate)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> quiet(-300, 300);
    std::vector<qint16> pcm(size_t(frames) * channels);
    // At 44100 Hz the burst is 882 frames, so a clip of 1500 starts it at 618. Clips of 882 frames
    // or fewer are burst from the first sample.
    const int burst = std::max(0, frames - rate / 50);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[size_t(i) * channels + c] =
                qint16(i >= burst ? ((i / 8) % 2 ? 20000 : -20000) : quiet(random));
    return pcm;
}

// Encodes the PCM in one call, then ends the stream; the ADTS bytes.
QByteArray encode(const std::vector<qint16>& pcm, int channels, int rate, int kbps)
{
    audio_lib::Ptr encoder = aacEncoder();
    EXPECT_TRUE(encoder);
    if (!encoder)
        return QByteArray();
    EXPECT_TRUE(encoder->InitMP3(channels, 16, rate, 0, bitrate_mode_cbr, kbps, 0, 1.0, channels, rate, true))
        << encoder->errorText().toStdString();
    std::vector<uchar> out(size_t(channels) * 24 * 1024 * 1024);
    int outLen = 0;
    EXPECT_EQ(encoder->encodeMP3(reinterpret_cast<const uchar*>(pcm.data()), int(pcm.size() * 2), out.data(),
                                 int(out.size()), &outLen), 0);
    QByteArray adts(reinterpret_cast<const char*>(out.data()), outLen);
    // Input of length 0 asks for what the encoder still holds. One call need not empty it, so the
    // loop goes on until a call yields nothing.
    for (;;) {
        EXPECT_EQ(encoder->encodeMP3(out.data(), 0, out.data(), int(out.size()), &outLen), 0);
        if (outLen < 1)
            break;
        adts.append(reinterpret_cast<const char*>(out.data()), outLen);
    }
    encoder->ExitMP3();
    return adts;
}

struct EncodeCase
{
    int frames;
    int channels;
    int rate;
};

// GoogleTest takes only letters, digits and underscores here, and wants each name once: {1500, 1,
// 44100} becomes 1500_frames_mono_44100.
std::string caseName(const ::testing::TestParamInfo<EncodeCase>& info)
{
    const EncodeCase& c = info.param;
    return std::to_string(c.frames) + "_frames_" + (c.channels == 1 ? "mono_" : "stereo_") + std::to_string(c.rate);
}

class AacEncode : public HarnessTest, public ::testing::WithParamInterface<EncodeCase>
{
};

TEST_P(AacEncode, KeepsEverySampleAndTheTail)
{
    const EncodeCase c = GetParam();
    const std::vector<qint16> pcm = material(c.frames, c.channels, c.rate);
    // The table may move the requested 64 kbps: for 8000 Hz mono it gives 24. A result of 0 means
    // that no rate is listed.
    const int kbps = audio_macrlib::ListedBitRate(c.rate, c.channels, 64);
    ASSERT_GT(kbps, 0);
    const QByteArray adts = encode(pcm, c.channels, c.rate, kbps);
    QTemporaryDir folder;
    const QString path = folder.path() + "/out.aac";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(adts);
    file.close();

    const ProbedStream probed = probeAudio(path);
    EXPECT_EQ(probed.codec, "aac");
    EXPECT_EQ(probed.sampleRate, c.rate);
    EXPECT_EQ(probed.channels, c.channels);
    int channels = 0;
    const std::vector<qint16> decoded = ffmpegDecode(path, &channels);
    ASSERT_EQ(channels, c.channels);
    const qint64 decodedFrames = qint64(decoded.size()) / c.channels;
    // ADTS has no field for the encoder's delay, so the 1024 priming samples stay in the decode
    // ahead of the audio. A clip of 1500 frames must thus yield at least 2524, which takes three
    // AAC frames of 1024; losing the last one fails here.
    EXPECT_GE(decodedFrames, c.frames + 1024);

    // The burst (behind the encoder's 1024 samples of priming) is there.
    const int burst = std::max(0, c.frames - c.rate / 50);
    double peak = 0;
    for (qint64 i = 1024 + burst; i < 1024 + c.frames && i < decodedFrames; ++i)
        peak = std::max(peak, std::abs(double(decoded[size_t(i) * c.channels])));
    // Clips shorter than one AAC frame get the lower bar. Both bars lie far above the noise's 300,
    // so the burst itself has to be there.
    EXPECT_GT(peak, c.frames >= 1024 ? 10000 : 2000);
}

// Lengths just under, at and over one AAC frame of 1024, then five seconds and 7 frames at the
// various rates, which leaves the last AAC frame partly filled.
INSTANTIATE_TEST_SUITE_P(Lengths, AacEncode,
                         ::testing::Values(EncodeCase{1, 2, 44100}, EncodeCase{1023, 2, 44100},
                                           EncodeCase{1024, 2, 44100}, EncodeCase{1500, 2, 44100},
                                           EncodeCase{5 * 44100 + 7, 2, 44100}, EncodeCase{1500, 1, 44100},
                                           EncodeCase{5 * 48000 + 7, 1, 48000}, EncodeCase{5 * 32000 + 7, 2, 32000},
                                           EncodeCase{5 * 22050 + 7, 1, 22050}, EncodeCase{5 * 16000 + 7, 2, 16000},
                                           EncodeCase{5 * 11025 + 7, 1, 11025}, EncodeCase{5 * 8000 + 7, 2, 8000},
                                           EncodeCase{5 * 8000 + 7, 1, 8000}),
                         caseName);

class AacEncoder : public HarnessTest
{
};

TEST_F(AacEncoder, BitRatesAsListed)
{
    EXPECT_EQ(audio_macrlib::ListedBitRate(44100, 2, 100), 128);
    EXPECT_EQ(audio_macrlib::ListedBitRate(44100, 1, 100), 128);
    EXPECT_EQ(audio_macrlib::ListedBitRate(44100, 1, 320), 256);   // mono stops at 256
    EXPECT_EQ(audio_macrlib::ListedBitRate(44100, 2, 16), 64);     // stereo starts at 64
    EXPECT_EQ(audio_macrlib::ListedBitRate(8000, 1, 64), 24);
    EXPECT_EQ(audio_macrlib::ListedBitRate(96000, 2, 128), 0);
    // A request of 100 kbps is encoded exactly as one of 128.
    const std::vector<qint16> pcm = material(3 * 44100, 2, 44100);
    EXPECT_EQ(encode(pcm, 2, 44100, 100), encode(pcm, 2, 44100, 128));
    // Shows that the bit rate reaches the encoder at all; the equality above would also hold for
    // one that ignored it.
    EXPECT_NE(encode(pcm, 2, 44100, 96), encode(pcm, 2, 44100, 128));
}

TEST_F(AacEncoder, FormatList)
{
    audio_lib::Ptr encoder = aacEncoder();
    ASSERT_TRUE(encoder);
    struct Expected
    {
        int index, channels, rate, kbps;
    };
    for (const Expected e : {Expected{0, 2, 48000, 320}, Expected{19, 0, 44100, 160}, Expected{92, 0, 8000, 16}}) {
        std::unique_ptr<supported_format> format(encoder->getSupportedFormat(e.index));
        ASSERT_TRUE(format) << e.index;
        EXPECT_EQ(format->index, e.index);
        EXPECT_EQ(format->channels, e.channels);
        EXPECT_EQ(format->sampleRate, e.rate);
        EXPECT_EQ(format->bitrate, e.kbps);
        EXPECT_EQ(format->mode, bitrate_mode_cbr);
        EXPECT_EQ(format->vbrQuality, -1);
        EXPECT_FALSE(format->accepts24Bit);
        // QString::arg fills the lowest marker first, so the kbps goes to %1 although it stands
        // second in the text: entry 0 reads 48000Hz, 320 kbps.
        EXPECT_EQ(format->description.toStdString(),
                  QString("Core Audio AAC encoder: %2Hz, %1 kbps (CBR)").arg(e.kbps).arg(e.rate).toStdString());
    }
    // The valid indices are 0 to 92; a step outside either end gives null.
    EXPECT_EQ(encoder->getSupportedFormat(93), nullptr);
    EXPECT_EQ(encoder->getSupportedFormat(-1), nullptr);
}

TEST_F(AacEncoder, WithoutTheHelperLibraryInitFailsWithAReason)
{
    OxLibavLoad* loaded = gp_OxLibavLoad;
    OxLibavLoad missing(QString(FRAMELACE_FIXTURES) + "/no/such/liboxlibavlib.so");
    // The global is swapped only around the look-up and the init. It goes back before the checks,
    // because the local object dies with this function and later tests would follow a dangling
    // pointer.
    gp_OxLibavLoad = &missing;
    audio_lib::Ptr encoder = aacEncoder();
    const bool initialised = encoder->InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, 0, 1.0, 2, 44100, true);
    gp_OxLibavLoad = loaded;
    EXPECT_FALSE(initialised);
    EXPECT_EQ(encoder->errorText().toStdString(), "The AAC library is not available.");
}

} // namespace
