// The library's inner parts: the codebook tables, the configuration parser,
// and the bitstream walker and gain step over every frame of the fixtures.
#include "OxAacHuffman.h"
#include "OxAacRawFrameParser.h"
#include "OxAacTables.h"
#include "OxAacTestTools.h"
#include "OxAacVolChange.h"
#include "OxAudioSpecificConfig.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <functional>

using T = OxAacTestTools;

namespace {

const char* const kUsable[] = {
    "lc_stereo_44100_128.aac", "lc_stereo_44100_64.m4a", "lc_stereo_48000_192.m4a", "lc_stereo_32000_96.aac",
    "lc_stereo_96000_256.aac", "lc_stereo_64000_160.m4a", "lc_stereo_16000_32.aac",  "lc_stereo_22050_24.m4a",
    "lc_mono_22050_48.aac",    "lc_mono_24000_40.m4a",    "lc_mono_11025_16.aac",    "lc_mono_8000_16.m4a",
    "long_stereo_44100.aac",   "cover.m4a",               "chapters.m4a",            "id3.aac",
};

// Calls frame(packet, samplingIndex) for every raw AAC frame of the file.
void ForEachFrame(const std::string& path, const std::function<void(AVPacket*, int)>& frame)
{
    AVFormatContext* input = nullptr;
    // ASSERT macros return from the function they stand in, which must be void. One that fails
    // inside the callback therefore leaves only the callback, and the loop goes on with the next
    // packet.
    ASSERT_GE(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0) << path;
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    const AVCodecParameters* par = input->streams[index]->codecpar;
    OxMPEG4AudioConfig config{};
    // With a usable configuration in the stream's extradata, config is filled once here and the
    // packets are taken as raw frames. Otherwise each packet has to start with its own ADTS
    // header, which fills config anew.
    const bool asc = par->extradata_size > 0 &&
                     OxAudioSpecificConfig::ParseAudioSpecificConfig(par->extradata, par->extradata_size, &config);
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(input, pkt) >= 0) {
        if (pkt->stream_index == index) {
            if (!asc) {
                // ADTS: 7 header bytes, 9 with a CRC.
                ASSERT_TRUE(OxAudioSpecificConfig::ParseAdtsHeader(pkt->data, pkt->size, &config));
                const int header = (pkt->data[1] & 1) ? 7 : 9;
                // Pointer and size move together, so the callback sees just the raw frame.
                // av_packet_unref releases the packet through its buffer reference, not through
                // data, so the shifted pointer does no harm.
                pkt->data += header;
                pkt->size -= header;
            }
            // The callback may rewrite the bytes in place, but the packet is released right after
            // it returns, so it must copy what it wants to keep.
            frame(pkt, config.sampling_index);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&input);
}

} // namespace

// Works from the code lengths: a code of length n takes 2^-n of the code space, and a complete
// prefix code takes exactly all of it. A sum below 1 would leave bit patterns that decode to
// nothing, a sum above 1 would force codes to overlap.
TEST(AacTables, CodebooksArePrefixCodesThatFillTheCodeSpace)
{
    std::vector<OxAacCodebook> books(OxAacTables::kSpectralBooks, OxAacTables::kSpectralBooks + 11);
    books.push_back(OxAacTables::kScalefactorBook);
    // In the order of books: the eleven spectral books, then the scalefactor book, which was
    // pushed last and so shows up as book 12 in a failure message.
    const size_t expectedCounts[] = {81, 81, 81, 81, 81, 81, 64, 64, 169, 169, 289, 121};
    for (size_t b = 0; b < books.size(); ++b) {
        EXPECT_EQ(books[b].count, expectedCounts[b]) << "book " << b + 1;
        uint64_t kraft = 0; // in units of 2^-19
        for (size_t i = 0; i < books[b].count; ++i) {
            // Has to be an ASSERT, because a longer code would make the shift below negative,
            // which is undefined.
            ASSERT_LE(books[b].codes[i].length, 19);
            // A code of length 1 adds 2^18 units, one of length 19 adds a single unit, so the sum
            // stays in whole numbers.
            kraft += uint64_t(1) << (19 - books[b].codes[i].length);
        }
        EXPECT_EQ(kraft, uint64_t(1) << 19) << "book " << b + 1;
    }
}

TEST(AacTables, BandLayoutsEndAtTheWindowLength)
{
    const size_t longBands[13] = {41, 41, 47, 49, 49, 51, 47, 47, 43, 43, 43, 40, 40};
    const size_t shortBands[13] = {12, 12, 12, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15};
    // One layout for each sampling index 0 to 12. The offsets hold one entry more than there are
    // bands, since the entry at index bands is the end of the last one; it has to be 1024 for a
    // long window and 128 for a short one.
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(OxAacTables::kLongBands[i].bands, longBands[i]) << i;
        EXPECT_EQ(OxAacTables::kShortBands[i].bands, shortBands[i]) << i;
        EXPECT_EQ(OxAacTables::kLongBands[i].offsets[longBands[i]], 1024) << i;
        EXPECT_EQ(OxAacTables::kShortBands[i].offsets[shortBands[i]], 128) << i;
    }
}

TEST(AacConfig, AudioSpecificConfigKeepsTheCoreObjectType)
{
    // The bytes are read as bit fields: 0x12 0x10 is 00010 0100 0010 000, giving object type 2,
    // sampling index 4 (44100) and channel configuration 2. With SBR signalled, 0x2b 0x11 0x88
    // starts 00101 0110 0010 0011 00010: type 5, core index 6, two channels, output index 3, and
    // then the core's type 2, which is the one expected in the first word.
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        OxMPEG4AudioConfig expected; // words 0..10
    } cases[] = {
        {{0x12, 0x10}, true, {2, 4, 44100, 2, -1, 0, 0, 0, 0, 2, -1, 1024, 0}},
        // explicit SBR: object type 5, core 24 kHz stereo, output 48 kHz
        {{0x2b, 0x11, 0x88, 0x00}, true, {2, 6, 24000, 2, 1, 5, 3, 48000, 0, 2, -1, 1024, 0}},
        // explicit PS (object type 29) over a mono core
        {{0xeb, 0x09, 0x88, 0x00}, true, {2, 6, 24000, 1, 1, 5, 3, 48000, 0, 1, 1, 1024, 0}},
        // backward-compatible signalling through the sync extension, with PS
        {{0x13, 0x10, 0x56, 0xe5, 0x9d, 0x48, 0x80}, true, {2, 6, 24000, 2, 1, 5, 3, 48000, 0, 2, 1, 1024, 0}},
        // a rate given explicitly cannot be written back: refused
        {{0x17, 0x80, 0x56, 0x22, 0x08}, false, {}},
        {{0x12}, false, {}},
        {{0x17, 0x80}, false, {}},
        {{0x12, 0x78}, false, {}}, // channel configuration 15
    };
    // In the refused 0x17 0x80 cases the sampling index is 15, which announces a 24-bit rate. The
    // longer one does carry it, 0x00ac44 or 44100, and is still refused; the shorter one ends
    // before it.
    for (const Case& c : cases) {
        OxMPEG4AudioConfig parsed{};
        ASSERT_EQ(OxAudioSpecificConfig::ParseAudioSpecificConfig(c.bytes.data(), c.bytes.size(), &parsed), c.ok)
            << int(c.bytes[0]);
        // Compares the record as a whole, so the 1024 and the final 0 count too. What a refused
        // parse leaves in parsed is not looked at.
        if (c.ok)
            EXPECT_EQ(std::memcmp(&parsed, &c.expected, sizeof(parsed)), 0) << int(c.bytes[0]) << " " << int(c.bytes[1]);
    }
}

TEST(AacConfig, AdtsHeader)
{
    const auto bytes = T::ReadFile(T::Fixture("lc_mono_22050_48.aac"));
    OxMPEG4AudioConfig parsed{};
    ASSERT_TRUE(OxAudioSpecificConfig::ParseAdtsHeader(bytes.data(), bytes.size(), &parsed));
    const OxMPEG4AudioConfig expected{2, 7, 22050, 1, -1, 0, 0, 0, 0, 1, -1, 1024, 0};
    EXPECT_EQ(std::memcmp(&parsed, &expected, sizeof(parsed)), 0);
    // The second byte, 0xe0, lacks the last bit of the twelve-bit sync word.
    const uint8_t notAdts[7] = {0xff, 0xe0, 0, 0, 0, 0, 0};
    // The sync word is right here, but the four rate bits of 0x3c (00 1111 00) give index 15,
    // which stands for no rate in an ADTS header.
    const uint8_t badRate[7] = {0xff, 0xf1, 0x3c, 0x40, 0, 0, 0};
    EXPECT_FALSE(OxAudioSpecificConfig::ParseAdtsHeader(notAdts, 7, &parsed));
    EXPECT_FALSE(OxAudioSpecificConfig::ParseAdtsHeader(badRate, 7, &parsed));
    // Good bytes, one short of the 7 that the smallest header takes.
    EXPECT_FALSE(OxAudioSpecificConfig::ParseAdtsHeader(bytes.data(), 6, &parsed));
}

// Two bytes hold five bits of object type, four of sampling index and four of channels, then three
// zero bits. For index 11 and one channel that is 00010 1011 0001 000, or 0x15 0x88. The type
// written is 2 even where the record says 5, and channels is used only where the channel
// configuration is 0.
TEST(AacConfig, WrittenConfigIsPlainAacLc)
{
    struct Case {
        OxMPEG4AudioConfig config;
        uint8_t bytes[2];
    } cases[] = {
        {{2, 4, 44100, 2, -1, 0, 0, 0, 0, 2, -1, 1024, 0}, {0x12, 0x10}},
        {{2, 11, 8000, 1, -1, 0, 0, 0, 0, 1, -1, 1024, 0}, {0x15, 0x88}},
        // the encoder's record: no channel configuration, only channels
        {{2, 3, 48000, 0, 0, 0, 0, 0, 0, 2, 0, 1024, 0}, {0x11, 0x90}},
        // SBR signalled: still the core's LC configuration
        {{2, 6, 24000, 2, 1, 5, 3, 48000, 0, 2, -1, 1024, 0}, {0x13, 0x10}},
        {{5, 6, 24000, 2, 1, 5, 3, 48000, 0, 2, -1, 1024, 0}, {0x13, 0x10}},
        // PS: one core channel although two play
        {{2, 6, 24000, 1, 1, 5, 3, 48000, 0, 2, 1, 1024, 0}, {0x13, 0x08}},
    };
    for (const Case& c : cases) {
        uint8_t out[2];
        OxAudioSpecificConfig::ox_put_audio_specific_config(c.config, out);
        EXPECT_EQ(out[0], c.bytes[0]) << c.config.sample_rate;
        EXPECT_EQ(out[1], c.bytes[1]) << c.config.sample_rate;
    }
}

TEST(AacWalker, EveryFrameOfEveryFixtureEndsExactly)
{
    // Gathered over all files, so a tool has to turn up somewhere in the set, not in each file.
    unsigned tools = 0;
    for (const char* file : kUsable) {
        long frames = 0;
        ForEachFrame(T::Fixture(file), [&](AVPacket* pkt, int samplingIndex) {
            OxAacRawFrameParser parser(samplingIndex);
            ASSERT_TRUE(parser.Parse(pkt->data, pkt->size)) << file << " frame " << frames;
            // The strongest check on the walk: the frame has no index of its parts, so one code
            // read with a wrong length shifts all that follows, and the end would hardly fall on
            // the last byte.
            ASSERT_EQ(parser.EndByte(), static_cast<size_t>(pkt->size)) << file << " frame " << frames;
            ASSERT_GE(parser.ChannelCount(), 1);
            tools |= parser.Tools();
            ++frames;
        });
        EXPECT_GT(frames, 0) << file;
    }
    // The fixtures exercise the parts of the syntax the walker must step over.
    for (unsigned tool : {OxAacRawFrameParser::MidSide, OxAacRawFrameParser::Intensity, OxAacRawFrameParser::Noise,
                          OxAacRawFrameParser::Tns, OxAacRawFrameParser::ShortWindows})
        EXPECT_TRUE(tools & tool) << "tool " << tool << " never seen";
}

TEST(AacWalker, BrokenFramesAreRejected)
{
    const uint8_t silentStereo[] = {0x21, 0x19, 0x93, 0x40, 0x7C, 0xE1, 0xA0, 0x3E, 0x71, 0xC0};
    OxAacRawFrameParser parser(4);
    ASSERT_TRUE(parser.Parse(silentStereo, sizeof(silentStereo)));
    EXPECT_EQ(parser.EndByte(), sizeof(silentStereo));
    EXPECT_EQ(parser.ChannelCount(), 2);
    // The same parser is used again after a good frame, so Parse must not lean on results of the
    // call before.
    EXPECT_FALSE(parser.Parse(silentStereo, 5)) << "cut short";
    EXPECT_FALSE(OxAacRawFrameParser(13).Parse(silentStereo, sizeof(silentStereo))) << "no band tables";
    const uint8_t longSection[] = {0x00, 0x00, 0x5f, 0xff, 0xff, 0xff}; // SCE, sections never end
    EXPECT_FALSE(parser.Parse(longSection, sizeof(longSection)));
}

// Parses each frame before and after the gain step and compares the two. The step has a single
// delta for all channels of a frame, so the channel nearest to a limit decides for the others:
// with a highest value of 180, a wanted 300 can become at most 255 - 180 = 75.
TEST(AacVolChange, DeltaIsBoundedSoEveryDerivedValueStaysInRange)
{
    for (const char* file : {"lc_stereo_44100_64.m4a", "lc_stereo_16000_32.aac", "lc_mono_8000_16.m4a",
                             "lc_stereo_96000_256.aac"}) {
        for (int wanted : {300, -300, 60, -60}) {
            long frames = 0;
            long cut = 0;
            ForEachFrame(T::Fixture(file), [&](AVPacket* pkt, int samplingIndex) {
                // Has to run before Filter, which rewrites the packet's bytes in place.
                OxAacRawFrameParser before(samplingIndex);
                ASSERT_TRUE(before.Parse(pkt->data, pkt->size));
                const int delta = OxAacVolChange::BoundedDelta(before, wanted);

                OxAacVolChange step;
                OxMPEG4AudioConfig config{};
                config.sampling_index = samplingIndex;
                step.Bind(nullptr, config);
                set_volchange_delta(static_cast<int16_t>(wanted), &step);
                // Mode 2 makes Filter apply the delta; mode 1, tested below, only reads the level.
                // Both settings have to be made before Filter is called.
                set_vol_initial(2, &step);
                ASSERT_EQ(step.Filter(pkt), 0);

                OxAacRawFrameParser after(samplingIndex);
                ASSERT_TRUE(after.Parse(pkt->data, pkt->size)) << file << " frame " << frames;
                // The gain changes within its own bits, so the frame keeps its length and still
                // ends on the last byte.
                ASSERT_EQ(after.EndByte(), static_cast<size_t>(pkt->size));
                bool atLimit = false;
                for (int i = 0; i < after.ChannelCount(); ++i) {
                    const OxAacChannelGain& a = after.Channel(i);
                    const OxAacChannelGain& b = before.Channel(i);
                    ASSERT_EQ(a.globalGain, b.globalGain + delta);
                    ASSERT_GE(std::min(a.globalGain, a.minScalefactor), 0);
                    ASSERT_LE(std::max(a.globalGain, a.maxScalefactor), 255);
                    // A minimum above the maximum is an empty range, with nothing to bound.
                    if (a.minNoise <= a.maxNoise) {
                        ASSERT_GE(a.minNoise, -100);
                        ASSERT_LE(a.maxNoise, 155);
                    }
                    atLimit = atLimit || std::min(a.globalGain, a.minScalefactor) == 0 ||
                              std::max(a.globalGain, a.maxScalefactor) == 255 ||
                              (a.minNoise <= a.maxNoise && (a.minNoise == -100 || a.maxNoise == 155));
                }
                // Cut back only as far as a limit demands.
                if (delta != wanted) {
                    ASSERT_TRUE(atLimit) << file << " frame " << frames;
                    ++cut;
                }
                ++frames;
            });
            EXPECT_GT(frames, 0);
            // Gains span 0 to 255, so a change of 300 fits no frame and each one must be cut. For
            // 60 it depends on the frame, and no count is expected.
            if (wanted == 300 || wanted == -300)
                EXPECT_EQ(cut, frames) << file;
        }
    }
}

TEST(AacVolChange, ModeOneReportsTheLoudestChannel)
{
    for (const auto& [file, channels] : {std::pair<const char*, int>{"lc_stereo_44100_128.aac", 2},
                                         {"lc_stereo_44100_64.m4a", 2}, {"lc_mono_22050_48.aac", 1}}) {
        long frames = 0;
        // A lambda cannot capture a structured binding by name before C++20, so channels is
        // captured through an initialiser.
        ForEachFrame(T::Fixture(file), [&, channels = channels](AVPacket* pkt, int samplingIndex) {
            OxAacRawFrameParser parser(samplingIndex);
            ASSERT_TRUE(parser.Parse(pkt->data, pkt->size));
            int loudest = 0;
            for (int i = 0; i < parser.ChannelCount(); ++i)
                loudest = std::max(loudest, parser.Channel(i).globalGain);
            // Copied before Filter runs, to show below that reading the level leaves every byte
            // alone.
            const std::vector<uint8_t> original(pkt->data, pkt->data + pkt->size);

            // Bound as the scan binds it, so the walk stops after the last gain.
            OxAacVolChange step;
            OxMPEG4AudioConfig config{};
            config.sampling_index = samplingIndex;
            config.chan_config = config.channels = channels;
            step.Bind(nullptr, config);
            set_vol_initial(1, &step);
            ASSERT_EQ(step.Filter(pkt), 0);
            // No gain is negative, so a getter that wrote nothing would fail the comparison.
            int16_t level = -1;
            ASSERT_EQ(get_vol_initial(&level, &step), 0);
            EXPECT_EQ(level, loudest);
            EXPECT_EQ(std::vector<uint8_t>(pkt->data, pkt->data + pkt->size), original);
            ++frames;
        });
        // The checks sit in the callback, so a file that yields few or no frames would otherwise
        // pass unnoticed.
        EXPECT_GT(frames, 100) << file;
    }
}
