// The PCM pipeline of the codec base, driven through a codec whose workers
// only move bytes, and the codec factory.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "CAAudioConverter.h"
#include "audio_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// A codec whose pull worker hands out PCM from a buffer, whose push worker
// copies its input and whose encode worker collects what it is given.
class PcmCodec : public TestCodec
{
public:
    // An empty source suits the push and encode tests; chunkBytes limits what one pull of the
    // worker returns.
    explicit PcmCodec(std::vector<qint16> source = {}, int chunkBytes = 4096)
        : m_source(std::move(source))
        , m_chunkBytes(chunkBytes)
    {
    }

    // Everything the encode worker received, joined over all calls, so it shows what the pipeline
    // in front of it produced.
    std::vector<qint16> encoded;
    // Encode calls with no input, which is how the end of the stream reaches the worker.
    int endCalls = 0;
    // Samples the pull worker has handed out.
    size_t delivered() const { return m_read; }

protected:
    // Copies without change, so any difference between input and output comes from the base class.
    int decodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override
    {
        *outLen = std::min(inLen, outCap);
        std::memcpy(out, in, *outLen);
        return 0;
    }
    // Reports no output bytes, since the tests look at the collected samples and not at an encoded
    // stream.
    int encodeMP3Worker(const uchar* in, int inLen, uchar*, int, int* outLen) override
    {
        *outLen = 0;
        endCalls += inLen == 0;
        const auto* samples = reinterpret_cast<const qint16*>(in);
        encoded.insert(encoded.end(), samples, samples + inLen / 2);
        return 0;
    }
    int readDecodedMP3Worker(char* out, int outCap) override
    {
        // The smallest of the caller's room, the chunk limit and what is left. Once the source is
        // used up this is 0, which tells the base class that the stream has ended.
        const size_t bytes = std::min<size_t>({size_t(outCap), size_t(m_chunkBytes), (m_source.size() - m_read) * 2});
        std::memcpy(out, reinterpret_cast<const char*>(m_source.data() + m_read), bytes);
        // The position counts samples, not bytes or frames: a block of 4608 bytes moves it by
        // 2304.
        m_read += bytes / 2;
        return int(bytes);
    }

private:
    std::vector<qint16> m_source;
    size_t m_read = 0;
    int m_chunkBytes;
};

// Interleaved sine with the same value in every channel, so mixing the channels down gives the
// mono tone again. The amplitude has to stay within 32767 to fit a sample.
std::vector<qint16> tone(double frequency, double seconds, int rate, int channels, double amplitude = 16000)
{
    std::vector<qint16> samples;
    const int frames = int(seconds * rate);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(qint16(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate))));
    return samples;
}

// Gaussian noise from a fixed seed, so each run sees the same samples. Unlike a tone it does not
// repeat, which makes a lost, doubled or shifted sample show up in a comparison.
std::vector<qint16> noise(int frames, int channels, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, 6000);
    std::vector<qint16> samples(size_t(frames) * channels);
    // Clamping comes before the cast, so a rare value beyond 16 bits stays at the limit and does
    // not wrap. The limits are long because std::clamp needs them in the type that lround returns.
    for (qint16& s : samples)
        s = qint16(std::clamp(std::lround(gauss(random)), -32768L, 32767L));
    return samples;
}

// Pulls everything through readDecodedMP3 with the given capacity per call.
std::vector<qint16> pullAll(audio_lib& codec, int capacity)
{
    std::vector<qint16> out;
    // The bytes beyond the capacity are a guard: the first of them must still hold its pattern
    // after each call.
    std::vector<char> buffer(size_t(capacity) + 16, char(0x5a));
    for (;;) {
        const int got = codec.readDecodedMP3(buffer.data(), capacity);
        EXPECT_LE(got, capacity);
        EXPECT_EQ(buffer[size_t(capacity)], char(0x5a)) << "wrote past the capacity";
        // Only 0 ends the loop. A negative result adds nothing and the next call follows.
        if (got == 0)
            break;
        if (got > 0)
            out.insert(out.end(), reinterpret_cast<qint16*>(buffer.data()), reinterpret_cast<qint16*>(buffer.data() + got));
    }
    return out;
}

// The defaults are the neutral settings. Volume 1 leaves the level alone, pitch is in semitones
// (12 doubles the frequency) and tempo is a ratio (2 halves the duration).
struct Effects
{
    double volume = 1.0;
    double pitch = 0.0;
    double tempo = 1.0;
};

// Decodes a whole buffer by pulling. The factor is the output rate divided by the input rate, and
// outChannels 0 keeps the channel count of the input. The effects are set after InitMP3 and before
// the first pull, so they apply from the first sample.
std::vector<qint16> decode(const std::vector<qint16>& in, int channels, int rate, double factor, int outChannels,
                           Effects effects = {}, int capacity = 8192)
{
    PcmCodec codec(in);
    EXPECT_TRUE(codec.InitMP3(channels, 16, rate, 1152, bitrate_mode_vbr, 0, 0, factor, outChannels, 0, false));
    codec.VolumeChanged(effects.volume);
    codec.PitchChanged(effects.pitch);
    codec.TempoChanged(effects.tempo);
    return pullAll(codec, capacity);
}

class Pipeline : public HarnessTest
{
};

TEST_F(Pipeline, NeutralSettingsPassSamplesUnchanged)
{
    // SoundTouch at unity would change a third of these samples by a few LSB.
    const std::vector<qint16> in = noise(44100, 2);
    PcmCodec codec(in);
    ASSERT_TRUE(codec.InitMP3(2, 16, 44100, 1152, bitrate_mode_vbr, 0, 0, 1.0, 0, 0, false));
    codec.VolumeChanged(1.0);
    codec.PitchChanged(0.0);
    codec.TempoChanged(1.0);
    // 6000 bytes do not divide the worker's chunks of 4096 evenly, so data has to be carried over
    // from one call to the next.
    EXPECT_EQ(pullAll(codec, 6000), in);
    // The counters are in frames: the 88200 samples of the input are 44100 stereo frames.
    EXPECT_EQ(codec.getTotalPutSamples(), 44100);
    EXPECT_EQ(codec.getTotalReceivedSamples(), 44100);
    EXPECT_EQ(codec.NumUnprocessedSamples(), 0u);
}

// Once a setting has left neutral, going back to neutral does not return to the direct copy.
TEST_F(Pipeline, EffectsEngageSoundTouchForGood)
{
    const std::vector<qint16> in = noise(44100, 2);
    PcmCodec codec(in);
    ASSERT_TRUE(codec.InitMP3(2, 16, 44100, 1152, bitrate_mode_vbr, 0, 0, 1.0, 0, 0, false));
    std::vector<char> buffer(8192);
    // Reads before touching the pitch, so the effect starts in the middle of a stream. A full
    // buffer of 8192 bytes is 4096 samples, the offset at which the comparison below begins.
    ASSERT_GT(codec.readDecodedMP3(buffer.data(), 8192), 0);
    codec.PitchChanged(2.0);
    codec.PitchChanged(0.0);
    const std::vector<qint16> rest = pullAll(codec, 8192);
    // Still through SoundTouch: its latency shows in the counters, and the
    // audio is no longer bit-identical.
    EXPECT_GT(codec.getTotalPutSamples(), 0);
    // The upper bound keeps the second range inside what was received.
    EXPECT_NE(std::vector<qint16>(in.begin() + 4096, in.begin() + 4096 + 20000),
              std::vector<qint16>(rest.begin(), rest.begin() + std::min<size_t>(20000, rest.size())));
}

TEST_F(Pipeline, ChannelMappingAndGain)
{
    const std::vector<qint16> mono = noise(10000, 1, 2);
    const std::vector<qint16> stereo = noise(10000, 2, 3);

    // Mono to stereo: the second channel repeats the first.
    const std::vector<qint16> widened = decode(mono, 1, 44100, 1.0, 2);
    // The size is asserted first because the loop indexes the output by the length of the input.
    ASSERT_EQ(widened.size(), 2 * mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_TRUE(widened[2 * i] == mono[i] && widened[2 * i + 1] == mono[i]) << i;

    // Stereo to mono: the mean of both, truncated.
    const std::vector<qint16> mixed = decode(stereo, 2, 44100, 1.0, 1);
    ASSERT_EQ(mixed.size(), stereo.size() / 2);
    // The sum is formed in int, as two samples can exceed 16 bits. A difference of 1 is allowed
    // for rounding.
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_NEAR(mixed[i], (int(stereo[2 * i]) + int(stereo[2 * i + 1])) / 2, 1) << i;

    // Volume 0 is silence; 0.5 is -30 dB.
    const std::vector<qint16> silent = decode(stereo, 2, 44100, 1.0, 0, Effects{0.0});
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](qint16 s) { return s == 0; }));
    const std::vector<qint16> quieter = decode(stereo, 2, 44100, 1.0, 0, Effects{0.5});
    // -30 dB is a factor of about 0.0316, so a sample of 10000 becomes about 316.
    const double gain = std::pow(10.0, -30.0 / 20.0);
    for (size_t i = 0; i < stereo.size(); ++i)
        ASSERT_NEAR(quieter[i], stereo[i] * gain, 1.0) << i;
}

// A stereo frame is 4 bytes. The pipeline has to hold back an incomplete frame and put it in front
// of the next piece, or the channels would swap or the bytes shift.
TEST_F(Pipeline, PartialFramesWaitForTheirRest)
{
    // Push decoding with pieces of odd sizes: every byte arrives, in order.
    const std::vector<qint16> in = noise(3000, 2, 4);
    PcmCodec codec;
    ASSERT_TRUE(codec.InitMP3(2, 16, 44100, 1152, bitrate_mode_vbr, 0, 0, 1.0, 0, 0, false));
    const auto* bytes = reinterpret_cast<const uchar*>(in.data());
    const int total = int(in.size() * 2);
    std::vector<qint16> out;
    std::vector<uchar> buffer(65536);
    // The steps run 3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 12 and start over, so pieces end at each
    // offset within a frame. The first piece, 3 bytes, holds no whole frame; with the next 5 there
    // are two.
    for (int offset = 0, step = 3; offset < total; offset += step, step = step % 11 + 2) {
        int outLen = 0;
        ASSERT_EQ(codec.decodeMP3(bytes + offset, std::min(step, total - offset), buffer.data(), int(buffer.size()), &outLen), 0);
        // Output comes in whole frames only, even though the input does not.
        ASSERT_EQ(outLen % 4, 0);
        out.insert(out.end(), reinterpret_cast<qint16*>(buffer.data()), reinterpret_cast<qint16*>(buffer.data() + outLen));
    }
    EXPECT_EQ(out, in);
}

TEST_F(Pipeline, PullNeverWritesPastItsCapacity)
{
    const std::vector<qint16> in = noise(20000, 2, 5);
    // One stereo frame, one and a half, less than a worker chunk, more than a chunk, and more than
    // the 80000 bytes of the whole source.
    for (int capacity : {4, 6, 1000, 4608, 100000}) {
        SCOPED_TRACE(capacity);
        // pullAll checks the guard byte and that 0 comes only at the end.
        EXPECT_EQ(decode(in, 2, 44100, 1.0, 0, {}, capacity), in);
        // The pitch change sends the audio through SoundTouch, which alters the samples, so only a
        // least amount of output is checked here.
        EXPECT_EQ(decode(in, 2, 44100, 1.0, 0, Effects{1.0, 3.0}, capacity).size() > 19000, true);
    }
}

// Playback asks for little at a time; what the decoder holds beyond that
// delays a new range or new effect settings, so it decodes only when what
// waits falls short: never more than one block of the worker ahead.
TEST_F(Pipeline, PullDecodesOnlyWhatIsAskedFor)
{
    const std::vector<qint16> in = noise(44100, 2, 6);
    const int block = 1152 * 4;
    PcmCodec codec(in, block);
    ASSERT_TRUE(codec.InitMP3(2, 16, 44100, 1152, bitrate_mode_vbr, 0, 0, 1.0, 0, 0, false));
    std::vector<qint16> out;
    // 882 frames, 20 ms at 44100 Hz, which is less than one block of 1152.
    std::vector<char> buffer(882 * 4);
    // 40 calls take 35280 of the 44100 frames, so the source does not run out and every call has
    // to fill the buffer.
    for (int call = 0; call < 40; ++call) {
        const int got = codec.readDecodedMP3(buffer.data(), int(buffer.size()));
        ASSERT_EQ(got, int(buffer.size()));
        const auto* samples = reinterpret_cast<const qint16*>(buffer.data());
        out.insert(out.end(), samples, samples + got / 2);
        // Both sides are in samples. After the first call the worker has handed out 2304 and the
        // caller has taken 1764, so 540 wait; decoding a second block that early would leave 2844
        // and fail.
        EXPECT_LE(codec.delivered() - out.size(), size_t(block / 2)) << call;
    }
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
}

// The levels cover the time since they were last read, while the maximum covers the whole stream.
TEST_F(Pipeline, PeaksAndLevels)
{
    std::vector<qint16> in(2000, 0);
    in[10] = -32768; // left
    in[21] = 1234;   // right
    PcmCodec codec(in);
    ASSERT_TRUE(codec.InitMP3(2, 16, 44100, 1152, bitrate_mode_vbr, 0, 0, 1.0, 0, 0, false));
    short left = 0;
    short right = 0;
    // With no audio since the last reading, both levels are -1, which tells nothing decoded apart
    // from silence.
    codec.getDecodedVolLevels(left, right);
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(short(-1), short(-1)));
    pullAll(codec, 8192);
    codec.getDecodedVolLevels(left, right);
    // The peak is an absolute value. That of -32768 does not fit a short, so it is reported as
    // 32767.
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(short(32767), short(1234)));
    // The previous call reset the levels, but the maximum read below still holds the same peaks.
    codec.getDecodedVolLevels(left, right);
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(short(-1), short(-1)));
    codec.getDecodedMaxVol(left, right);
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(short(32767), short(1234)));
}

TEST_F(Pipeline, FullScaleAfterSoundTouchIsClippedNotWrapped)
{
    // A full-scale square wave rings past full scale once it is pitched.
    std::vector<qint16> in;
    // The sign changes every 50 samples, which makes a square wave of 441 Hz.
    for (int i = 0; i < 44100; ++i)
        in.push_back((i / 50) % 2 ? 32767 : -32767);
    const std::vector<qint16> out = decode(in, 1, 44100, 1.0, 0, Effects{1.0, 1.0});
    // A wrapped overshoot would jump to the opposite sign. The clipping is symmetric, so the
    // lowest value is -32767 and not -32768.
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32767);
}

TEST_F(Pipeline, ChannelCombinations)
{
    struct Case
    {
        int in, out;
        bool encoding, accepted;
    };
    // Widening mono to stereo is accepted for decoding and refused for encoding, mixing down works
    // both ways, and an input without channels is refused.
    for (const Case c : {Case{1, 2, true, false}, Case{1, 2, false, true}, Case{2, 1, true, true},
                         Case{2, 1, false, true}, Case{2, 2, true, true}, Case{0, 2, false, false}}) {
        PcmCodec codec;
        EXPECT_EQ(codec.InitMP3(c.in, 16, 44100, 1152, bitrate_mode_vbr, 0, 0, 1.0, c.out, 0, c.encoding), c.accepted)
            << c.in << " -> " << c.out << (c.encoding ? " encoding" : " decoding");
    }
}

// Pitch, tempo and rate, measured on a 1 kHz tone.
TEST_F(Pipeline, PitchTempoAndRate)
{
    const std::vector<qint16> in = tone(1000, 2.0, 44100, 2);
    struct Case
    {
        const char* name;
        double factor;
        Effects effects;
        double frequency; // at the output rate
        double seconds;
    };
    // Pitch moves the frequency and keeps the duration, tempo does the reverse, and a rate change
    // keeps both as long as they are measured at the new rate.
    for (const Case c : {Case{"neutral", 1.0, {}, 1000, 2.0}, Case{"pitch +12", 1.0, Effects{1.0, 12.0}, 2000, 2.0},
                         Case{"tempo +100 %", 1.0, Effects{1.0, 0.0, 2.0}, 1000, 1.0},
                         Case{"rate 48000/44100", 48000.0 / 44100, {}, 1000, 2.0}}) {
        SCOPED_TRACE(c.name);
        const std::vector<qint16> out = decode(in, 2, 44100, c.factor, 0, c.effects);
        const int outRate = int(std::lround(44100 * c.factor));
        // Samples by channels by rate gives seconds: at double tempo about 44100 frames remain,
        // which is 1 s. The tolerance leaves room for what the processing adds or loses at the
        // ends.
        EXPECT_NEAR(double(out.size()) / 2 / outRate, c.seconds, 0.05);
        EXPECT_NEAR(toneFrequency(out, 2, outRate), c.frequency, c.frequency * 0.01);
    }
}

// Encoding: the base pipeline in front of an encode worker.
TEST_F(Pipeline, EncodingDirection)
{
    const std::vector<qint16> stereo = tone(1000, 2.0, 44100, 2);
    // Encodes the stereo tone with the given settings and returns what reached the worker, after
    // the pipeline has converted it.
    auto encode = [&](double factor, int outChannels, double volume) {
        PcmCodec codec;
        EXPECT_TRUE(codec.InitMP3(2, 16, 44100, 0, bitrate_mode_cbr, 128, 0, factor, outChannels, 0, true));
        codec.VolumeChanged(volume);
        std::vector<uchar> out(1 << 20);
        int outLen = 0;
        const auto* bytes = reinterpret_cast<const uchar*>(stereo.data());
        // Pieces of 9216 stereo frames: the 352800 bytes take nine full pieces and a last one of
        // 21024.
        for (size_t offset = 0; offset < stereo.size() * 2; offset += 36864)
            EXPECT_EQ(codec.encodeMP3(bytes + offset, int(std::min<size_t>(36864, stereo.size() * 2 - offset)),
                                      out.data(), int(out.size()), &outLen), 0);
        // Empty input marks the end and lets the pipeline pass on what it still holds. At least
        // one of these calls has to reach the worker.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(codec.encodeMP3(bytes, 0, out.data(), int(out.size()), &outLen), 0);
        EXPECT_GE(codec.endCalls, 1);
        return codec.encoded;
    };
    // Factor 1, same channels: byte for byte, whatever the volume.
    EXPECT_EQ(encode(1.0, 0, 0.3), stereo);
    // Stereo to mono at factor 1: mixed.
    const std::vector<qint16> mono = encode(1.0, 1, 1.0);
    ASSERT_EQ(mono.size(), stereo.size() / 2);
    // Both channels carry the same tone, so their mean is the mono tone except for rounding.
    EXPECT_LE(maxDifference(mono, std::vector<qint16>(tone(1000, 2.0, 44100, 1))), 1);
    // Stereo to mono with a rate change: a clean 1 kHz tone at the new rate,
    // as long as the input.
    const std::vector<qint16> resampled = encode(48000.0 / 44100, 1, 1.0);
    EXPECT_NEAR(double(resampled.size()) / 48000, 2.0, 0.05);
    EXPECT_NEAR(toneFrequency(resampled, 1, 48000), 1000, 10);
    double peak = 0;
    // Leaves out 0.1 s at each end, where the resampler starts and runs out. The bound is written
    // as a sum because size() - 4800 would wrap around for a shorter result.
    for (size_t i = 4800; i + 4800 < resampled.size(); ++i)
        peak = std::max(peak, std::abs(double(resampled[i])));
    // Within 5 % of the tone's amplitude, so neither the mixing nor the resampling may change the
    // level noticeably.
    EXPECT_NEAR(peak, 16000, 800);
}

class CodecFactory : public HarnessTest
{
};

TEST_F(CodecFactory, ChoosesByTypeAndDirection)
{
    // The codecs are only asked for their names, so an empty reader is enough.
    const boost::shared_ptr<OxAudioFrameReader> none;
    // Joins the names in list order, so the checks cover the order of the codecs as well as the
    // choice.
    auto names = [](const QList<audio_lib::Ptr>& list) {
        QStringList result;
        for (const audio_lib::Ptr& codec : list)
            result << codec->GetCodecName();
        return result.join(", ").toStdString();
    };
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, false, "mp3")), "Core Audio MP3 Decoder");
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, false, "aac")), "Core Audio AAC Decoder");
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, false, "m4a")), "Core Audio AAC Decoder");
    // The type is compared with its case: "MP3" is not "mp3" and gets the AAC decoder. In the same
    // way "WAV" below does not add the WAV format when encoding.
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, false, "MP3")), "Core Audio AAC Decoder");
    // LAME is found first (the system's library here).
    const std::string lame = systemLameLibraryName().toStdString() + ", ";
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, true, "wav")), lame + "Core Audio AAC Encoder, WAV Format");
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, true, "")), lame + "Core Audio AAC Encoder");
    EXPECT_EQ(names(audio_lib::AudioLibFactory(none, true, "WAV")), lame + "Core Audio AAC Encoder");
}

// A decoder fed packets directly: a packet it rejects is one packet of
// silence, so everything after it keeps its place.
class PacketFeeder : public CAAudioConverter
{
public:
    PacketFeeder(const OxAudioStreamBasicDescription& in, const OxAudioStreamBasicDescription& out,
                 std::vector<QByteArray> packets, const QByteArray& config)
        : CAAudioConverter(in, out, config)
        , m_packets(std::move(packets))
    {
    }

protected:
    // Called by the converter whenever it needs input. It hands out one packet at a time, whatever
    // number was asked for, and reports 0 packets with a success status at the end.
    OxStatus ProvideInput(quint32& packets, OxAudioBuffer& data, OxAudioStreamPacketDescription**) override
    {
        packets = m_next < m_packets.size() ? 1 : 0;
        if (packets) {
            // The converter gets a pointer into the stored packet and no copy. The vector is not
            // changed after construction, so the pointer stays valid while the feeder exists.
            data.mData = m_packets[m_next].data();
            data.mDataByteSize = quint32(m_packets[m_next].size());
            ++m_next;
        }
        return 0;
    }

private:
    std::vector<QByteArray> m_packets;
    size_t m_next = 0;
};

class Converter : public HarnessTest
{
};

TEST_F(Converter, RejectedPacketBecomesSilence)
{
    // Raw AAC frames of a real stream (ADTS headers of 7 bytes dropped).
    const QByteArray adts = runTool("ffmpeg", {"-nostdin", "-v", "error", "-i", audioFixture("aac/lc_stereo_44100_128.aac"),
                                               "-c", "copy", "-f", "adts", "-"});
    std::vector<QByteArray> packets;
    // Stops after 40 packets or when fewer than the 7 bytes of a header are left.
    for (int pos = 0; pos + 7 <= adts.size() && packets.size() < 40;) {
        const auto* h = reinterpret_cast<const uchar*>(adts.constData() + pos);
        // The frame length is a 13-bit number spread over three header bytes, and it includes the
        // header. Bytes with the parts 0, 46 and 3 give 46 * 8 + 3 = 371, so the packet is 364
        // bytes long and the next header starts 371 bytes on.
        const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        packets.push_back(adts.mid(pos + 7, length - 7));
        pos += length;
    }
    // Packet 20 is replaced below and the sizes further down count on 40 packets, so a shorter
    // stream has to end the test here.
    ASSERT_EQ(packets.size(), 40u);
    std::vector<QByteArray> damaged = packets;
    damaged[20] = QByteArray(200, '\xff');

    OxAudioStreamBasicDescription in;
    in.mSampleRate = 44100;
    in.mFormatID = kAudioFormatMPEG4AAC;
    in.mFramesPerPacket = 1024;
    in.mChannelsPerFrame = 2;
    OxAudioStreamBasicDescription out;
    out.mSampleRate = 44100;
    out.mFormatID = kAudioFormatLinearPCM;
    // Two channels of 16 bits are 4 bytes; in PCM a packet is a single frame, so both sizes are
    // the same.
    out.mBytesPerFrame = out.mBytesPerPacket = 4;
    out.mFramesPerPacket = 1;
    out.mChannelsPerFrame = 2;
    out.mBitsPerChannel = 16;
    // With the ADTS headers gone, the packets no longer carry the stream's parameters, so the
    // decoder has to get them here.
    const QByteArray config("\x12\x10", 2); // AAC LC, 44100 Hz, stereo
    auto decodeAll = [&](std::vector<QByteArray> input) {
        PacketFeeder feeder(in, out, std::move(input), config);
        // Room for the 40 packets of 1024 stereo frames and 4096 samples more, so decoding ends
        // because the input runs out and not the buffer.
        std::vector<qint16> pcm(40 * 1024 * 2 + 4096);
        OxAudioBuffer buffer;
        buffer.mDataByteSize = quint32(pcm.size() * 2);
        buffer.mData = pcm.data();
        // Goes in as the room in frames, 43008, and comes back as the number of frames decoded, to
        // which the buffer is then cut.
        quint32 frames = quint32(pcm.size() / 2);
        EXPECT_EQ(feeder.FillComplexBuffer(frames, buffer, nullptr), 0);
        pcm.resize(size_t(frames) * 2);
        return pcm;
    };
    const std::vector<qint16> clean = decodeAll(packets);
    const std::vector<qint16> patched = decodeAll(damaged);
    ASSERT_EQ(clean.size(), 40u * 1024 * 2);
    // Equal length shows that the rejected packet still takes up its 1024 frames, so later audio
    // is not moved forward.
    ASSERT_EQ(patched.size(), clean.size());
    // One packet is 1024 * 2 = 2048 samples, so packet 20 covers samples 40960 to 43007.
    EXPECT_TRUE(std::all_of(patched.begin() + 20 * 2048, patched.begin() + 21 * 2048, [](qint16 s) { return s == 0; }));
    // Only the audio before the damage is compared sample by sample. AAC frames overlap, so the
    // one after a lost packet cannot be expected to match.
    EXPECT_TRUE(std::equal(clean.begin(), clean.begin() + 20 * 2048, patched.begin()));
}

} // namespace
