// Bit-level behaviour of the MP3 bit-stream code: readers and writers, the
// CRC, header and side-information decoding, frame lengths and slot sizes,
// and the input side of the frame step.
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3FramesItem.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "oxmp3_encode_header.h"
#include "oxmp3_framerepacker.h"
#include "oxmp3_get_main_data_size.h"
#include "oxmp3_getbits.h"
#include "oxs_tmp3dec_file.h"
#include "pvmp3_decode_header.h"
#include "pvmp3_get_side_info.h"
#include "pvmp3_tables.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The reader points into the vector without copying, so the vector must outlive it and must not be
// resized meanwhile.
tmp3Bits readerOver(std::vector<uint8_t>& bytes)
{
    return tmp3Bits{bytes.data(), 0, static_cast<int32_t>(bytes.size()), 0};
}

TEST(OxMP3Bits, ReadsFieldsMostSignificantBitFirst)
{
    std::vector<uint8_t> bytes = {0xa5, 0x3c, 0xff, 0x00, 0x81};
    struct Case
    {
        // The expected values follow from the bytes: start 4 with 8 bits takes the low half of a5
        // and the high half of 3c, giving 0x53. Start 15 with 25 bits ends exactly at the last bit
        // of the fifth byte.
        uint32_t startBit;
        int32_t n;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0},        {0, 1, 1},         {0, 8, 0xa5},      {4, 8, 0x53},
        {3, 9, 0x053},    {7, 17, 0x13cff},  {1, 25, 0x94f3fc}, {15, 25, 0xff0081},
    };
    for (const Case& c : cases) {
        tmp3Bits in = readerOver(bytes);
        in.usedBits = c.startBit;
        EXPECT_EQ(getNbits(&in, c.n), c.expected) << c.startBit << "+" << c.n;
        EXPECT_EQ(in.usedBits, c.startBit + uint32_t(c.n));
        // Each read moves usedBits, so it is set back before the narrower readers get the same
        // field. Their limits match whole bytes: from bit 7, 17 bits end at bit 24 and 9 bits end
        // at bit 16.
        if (c.n >= 1 && c.n <= 17) {
            in.usedBits = c.startBit;
            EXPECT_EQ(getUpTo17bits(&in, c.n), c.expected);
        }
        if (c.n >= 1 && c.n <= 9) {
            in.usedBits = c.startBit;
            EXPECT_EQ(getUpTo9bits(&in, c.n), c.expected);
        }
    }
}

TEST(OxMP3Bits, RingReadsAndWritesWrapAt16384Bytes)
{
    std::vector<uint8_t> ring(kMp3RingSize, 0);
    tmp3Bits r = readerOver(ring);
    // Starting two bytes before the end puts 0x12 and 0x34 in the last two places and 0x56 and
    // 0x78 at indexes 0 and 1. The offset itself is not wrapped and runs on to kMp3RingSize + 2;
    // the wrap happens on access.
    r.offset = kMp3RingSize - 2;
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78};
    fillMainDataBuf(&r, data, 3);
    fillMainDataBuf8bits(&r, data[3]);
    EXPECT_EQ(+r.offset, kMp3RingSize + 2);
    EXPECT_EQ(ring[kMp3RingSize - 2], 0x12);
    EXPECT_EQ(ring[1], 0x78);

    // The 24-bit read crosses the ring's end after 16 bits. usedBits also counts on without
    // wrapping, so after the fourth byte it equals the write offset in bits.
    r.usedBits = (kMp3RingSize - 2) * 8;
    EXPECT_EQ(getNbits(&r, 24), 0x123456u);
    EXPECT_EQ(getAligned8bits(&r), 0x78);
    EXPECT_EQ(r.usedBits, r.offset * 8);
}

TEST(OxMP3Bits, WriterKeepsEarlierBitsAndRoundTrips)
{
    // The 0xff filling reveals which bits the writer changes. The 30 bits start at byte 2: 000 and
    // five ones make 0x1f, two bytes are all ones, and byte 5 gets 1111, 10 and two cleared bits,
    // which is 0xf8.
    std::vector<uint8_t> buffer(16, 0xff);
    out3Bits out = {buffer.data(), 0, 2};
    putNbits(0, &out, 3); // 000
    putNbits(0x1ffffff, &out, 25);
    putNbits(0x2, &out, 2); // 10
    EXPECT_EQ(buffer[0], 0xff) << "bytes before the start offset are not touched";
    EXPECT_EQ(buffer[2], 0x1f);
    EXPECT_EQ(buffer[5], 0xf8) << "the last bits 1, 0, and zeros behind them";

    struct Field
    {
        uint32_t value;
        int32_t n;
    } fields[] = {{5, 3}, {0x7ff, 11}, {0, 1}, {0x1abcdef, 25}, {1, 1}, {0x155, 9}, {0x1ffff, 17}, {3, 2}};
    // The fields add up to 69 bits and mostly start inside a byte, so reading them back checks
    // that writer and reader agree on bit order across byte borders.
    std::vector<uint8_t> bytes(32, 0);
    out3Bits w = {bytes.data(), 0, 0};
    for (const Field& f : fields)
        putNbits(f.value, &w, f.n);
    tmp3Bits r = readerOver(bytes);
    for (const Field& f : fields)
        EXPECT_EQ(getNbits(&r, f.n), f.value);

    // A null stream is accepted and nothing is written; the checksum code below relies on the same
    // thing.
    putNbits(1, nullptr, 5);
    putAligned8bits(1, nullptr);
    // With 8 bits already written the aligned write lands in byte 1.
    out3Bits aligned = {bytes.data(), 8, 0};
    putAligned8bits(0x5a, &aligned);
    EXPECT_EQ(bytes[1], 0x5a);
}

TEST(OxMP3Crc, Crc16OfIso11172)
{
    // The polynomial 0x8005 from 0xFFFF without reflection gives 0xAEE7 for
    // "123456789".
    uint32_t crc = 0xffff;
    for (char c : std::string("123456789"))
        calculate_crc(uint8_t(c), 8, &crc);
    EXPECT_EQ(crc, 0xaee7u);

    // Bit-wise and byte-wise feeding agree; putbits_crc computes without a writer.
    uint32_t a = 0xffff;
    uint32_t b = 0xffff;
    calculate_crc(0x2d5, 10, &a);
    // The ten bits go in from the highest down, the order in which calculate_crc takes the whole
    // value. The last argument switches the checksum on; with 0 the value passed in stays as it
    // is.
    for (int i = 9; i >= 0; --i)
        putbits_crc((0x2d5 >> i) & 1, nullptr, 1, &b, 1);
    EXPECT_EQ(a, b);
    uint32_t untouched = 0x1234;
    putbits_crc(0x3ff, nullptr, 10, &untouched, 0);
    EXPECT_EQ(untouched, 0x1234u);
}

// One header with its expected result. A usedBits of 0 marks input in which no complete header is
// found, and the decoded fields are then not compared.
struct HeaderCase
{
    const char* what;
    std::vector<uint8_t> bytes;
    tmp3ErrorCode code;
    int32_t version;
    int32_t layer;
    int32_t bitrateIndex;
    uint32_t usedBits;
};

TEST(OxMP3Header, DecodeResults)
{
    // Bad field values are reported only after the whole header is read, so those rows still
    // expect 32 used bits and filled fields. With a free-format bitrate and a reserved version
    // together, the bitrate error wins. A sync word at the third byte costs 16 skipped bits, hence
    // 48; one with just three bytes left from its start counts as lost.
    const HeaderCase cases[] = {
        {"MPEG-1 Layer III", {0xff, 0xfb, 0x90, 0x64}, NO_DECODING_ERROR, 0, 3, 9, 32},
        {"MPEG-2", {0xff, 0xf3, 0x14, 0xc4}, NO_DECODING_ERROR, 1, 3, 1, 32},
        {"MPEG-2.5", {0xff, 0xe3, 0x18, 0xc4}, NO_DECODING_ERROR, 2, 3, 1, 32},
        {"Layer II passes", {0xff, 0xfd, 0x90, 0x64}, NO_DECODING_ERROR, 0, 2, 9, 32},
        {"reserved version", {0xff, 0xeb, 0x90, 0x64}, UNSUPPORTED_LAYER_VERSION, -1, 3, 9, 32},
        {"free format", {0xff, 0xfb, 0x00, 0x64}, UNSUPPORTED_BITRATE_RATE, 0, 3, 0, 32},
        {"free format with reserved version", {0xff, 0xeb, 0x00, 0x64}, UNSUPPORTED_BITRATE_RATE, -1, 3, 0, 32},
        {"bitrate_index 15", {0xff, 0xfb, 0xf0, 0x64}, UNSUPPORTED_BITRATE_RATE, 0, 3, 15, 32},
        {"reserved sample rate", {0xff, 0xfb, 0x9c, 0x64}, UNSUPPORTED_BITRATE_RATE, 0, 3, 9, 32},
        {"three bytes", {0xff, 0xfb, 0x90}, NO_ENOUGH_DATA, 0, 0, 0, 0},
        {"sync at the third byte", {0x00, 0x12, 0xff, 0xfb, 0x90, 0x64}, NO_DECODING_ERROR, 0, 3, 9, 48},
        {"sync too close to the end", {0x00, 0x12, 0x34, 0xff, 0xfb, 0x90}, SYNC_LOST, 0, 0, 0, 0},
        {"no sync", {0x12, 0x34, 0x56, 0x78, 0x9a}, SYNC_LOST, 0, 0, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        tmp3Bits in = readerOver(bytes);
        mp3Header h = {};
        uint32_t crc = 0;
        EXPECT_EQ(pvmp3_decode_header(&in, &h, &crc), c.code) << c.what;
        if (c.usedBits == 0)
            continue;
        EXPECT_EQ(h.version_x, c.version) << c.what;
        EXPECT_EQ(h.layer_description, c.layer) << c.what;
        EXPECT_EQ(h.bitrate_index, c.bitrateIndex) << c.what;
        EXPECT_EQ(in.usedBits, c.usedBits) << c.what;
    }
}

TEST(OxMP3Header, FieldsAndProtectedCrcStart)
{
    // FF FA: protected; D3 = bitrate 13, sampling 0, padding 1, private 1;
    // 6D = mode 1, mode_ext 2, copyright 1, original 1, emphasis 1.
    std::vector<uint8_t> bytes = {0xff, 0xfa, 0xd3, 0x6d};
    tmp3Bits in = readerOver(bytes);
    mp3Header h = {};
    uint32_t crc = 0;
    ASSERT_EQ(pvmp3_decode_header(&in, &h, &crc), NO_DECODING_ERROR);
    EXPECT_EQ(h.error_protection, 1);
    EXPECT_EQ(h.bitrate_index, 13);
    EXPECT_EQ(h.sampling_frequency, 0);
    EXPECT_EQ(h.padding, 1);
    EXPECT_EQ(h.extension, 1);
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(h.mode_ext, 2);
    EXPECT_EQ(h.copyright, 1);
    EXPECT_EQ(h.original, 1);
    EXPECT_EQ(h.emphasis, 1);
    // For a protected frame the checksum starts at 0xffff and takes in the last two header bytes,
    // d3 and 6d, but not the sync bytes. The side-information reader carries on from this value.
    uint32_t expected = 0xffff;
    calculate_crc(0xd36d, 16, &expected);
    EXPECT_EQ(crc, expected);
}

TEST(OxMP3Header, EncoderRoundTrips)
{
    const mp3Header headers[] = {
        {0, 3, 0, 9, 0, 1, 0, 1, 2, 0, 1, 0},
        {1, 3, 1, 1, 1, 0, 1, 3, 0, 1, 0, 2},
        {2, 3, 1, 14, 2, 1, 0, 2, 3, 0, 0, 3},
    };
    for (const mp3Header& h : headers) {
        std::vector<uint8_t> bytes(8, 0);
        out3Bits out = {bytes.data(), 0, 0};
        uint32_t written = 0;
        EXPECT_EQ(oxmp3_encode_header(&h, &out, &written), 0);
        EXPECT_EQ(out.writtenBits, 32u);
        tmp3Bits in = readerOver(bytes);
        mp3Header back = {};
        uint32_t read = 0;
        ASSERT_EQ(pvmp3_decode_header(&in, &back, &read), NO_DECODING_ERROR);
        // The whole structure is compared at once, so a field that the encoder drops or misplaces
        // is noticed without being named here.
        EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);
        // Encoder and decoder must leave the same checksum state, since either may be continued
        // over the side information.
        EXPECT_EQ(read, written);
    }
}

// Side information written field by field from the syntax; the reader must
// take exactly the table's size and give every field back.
std::vector<uint8_t> sideInfoBits(int version, int channels, bool windowSwitching, int blockType)
{
    // The largest side information is 32 bytes; the extra room lets a reader that takes too much
    // show up in usedBits.
    std::vector<uint8_t> bytes(40, 0);
    out3Bits w = {bytes.data(), 0, 0};
    // MPEG-1 has 9 bits for main_data_begin and the lower rates have 8. The value 300 does not fit
    // in 8 bits, so a reader using the wrong width fails.
    putNbits(version == 0 ? 300 : 200, &w, version == 0 ? 9 : 8);
    putNbits(1, &w, version == 0 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    if (version == 0)
        for (int ch = 0; ch < channels; ++ch)
            putNbits(ch == 0 ? 0xa : 0x5, &w, 4);
    // MPEG-1 has two granules and the lower rates one. For MPEG-1 a granule takes 59 bits per
    // channel, so stereo comes to 9 + 3 + 8 + 4 * 59 = 256 bits, or 32 bytes.
    for (int gr = 0; gr < (version == 0 ? 2 : 1); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            putNbits(1000 + 10 * gr + ch, &w, 12);
            putNbits(288, &w, 9);
            putNbits(gr == 0 ? 0 : 255, &w, 8); // global_gain
            putNbits(3, &w, version == 0 ? 4 : 9);
            putNbits(windowSwitching, &w, 1);
            // Both branches write 22 bits, 2 + 1 + 19 or 22 at once, so window switching does not
            // change the size.
            if (windowSwitching) {
                putNbits(blockType, &w, 2);
                putNbits(0, &w, 1);
                putNbits(0x1234, &w, 19);
            } else {
                putNbits(0x2abcde, &w, 22);
            }
            // In MPEG-1 the value 5 sets preflag and count1table_select and clears scalefac_scale.
            // The lower rates have no preflag bit, and 3 sets the two flags that remain.
            putNbits(version == 0 ? 5 : 3, &w, version == 0 ? 3 : 2);
        }
    }
    return bytes;
}

TEST(OxMP3SideInfo, SizesAndFields)
{
    struct Case
    {
        int version;
        int mode;
        uint32_t bytes;
    } cases[] = {{0, 1, 32}, {0, 3, 17}, {1, 0, 17}, {1, 3, 9}, {2, 2, 17}, {2, 3, 9}};
    for (const Case& c : cases) {
        const int channels = c.mode == 3 ? 1 : 2;
        std::vector<uint8_t> bytes = sideInfoBits(c.version, channels, false, 0);
        tmp3Bits in = readerOver(bytes);
        mp3Header h = {};
        h.version_x = c.version;
        h.mode = c.mode;
        mp3SideInfo si = {};
        // Set beforehand so that the lower-rate cases can show that the reader leaves an uncoded
        // flag alone.
        si.ch[0].gran[0].preflag = 1;
        uint32_t crc = 0;
        ASSERT_EQ(pvmp3_get_side_info(&in, &si, &h, &crc), NO_DECODING_ERROR);
        EXPECT_EQ(in.usedBits, c.bytes * 8) << c.version << "/" << c.mode;
        EXPECT_EQ(uint32_t(mp3_side_info_size[c.version][channels - 1]), c.bytes);
        EXPECT_EQ(si.main_data_begin, c.version == 0 ? 300 : 200);
        EXPECT_EQ(si.private_bits, 1);
        for (int ch = 0; ch < channels; ++ch) {
            const granuleInfo& g = si.ch[ch].gran[0];
            EXPECT_EQ(g.part2_3_length, 1000 + ch);
            EXPECT_EQ(g.big_values, 288);
            EXPECT_EQ(g.global_gain, -210) << "a coded 0 is held as -210";
            EXPECT_EQ(g.scalefac_compress, 3);
            // The 22 bits begin with a 5-bit table number, so shifting by 17 isolates it; the last
            // 3 bits are region1_count.
            EXPECT_EQ(g.table_select[0], 0x2abcde >> 17);
            EXPECT_EQ(g.region1_count, 0x2abcde & 7);
            EXPECT_EQ(g.block_type, 0);
        }
        if (c.version == 0) {
            // Channel 0 was written as 0xa, binary 1010, and the first bit belongs to scfsi[0].
            EXPECT_EQ(si.ch[0].scfsi[0], 1);
            EXPECT_EQ(si.ch[0].scfsi[1], 0);
            // The coded 255 of the second granule is held as 255 - 210 = 45.
            EXPECT_EQ(si.ch[0].gran[1].global_gain, 45);
            EXPECT_EQ(si.ch[0].gran[1].part2_3_length, 1010);
            EXPECT_EQ(si.ch[0].gran[0].preflag, 1);
            EXPECT_EQ(si.ch[0].gran[0].count1table_select, 1);
        } else {
            EXPECT_EQ(si.ch[0].gran[0].preflag, 1) << "not coded: keeps its value";
            EXPECT_EQ(si.ch[0].gran[0].scalefac_scale, 1);
        }
    }
}

TEST(OxMP3SideInfo, WindowSwitching)
{
    // With window switching the region counts are not in the stream and follow from the block
    // type. Block type 0 is not allowed together with window switching, so that row expects an
    // error and no regions.
    struct Case
    {
        int blockType;
        tmp3ErrorCode code;
        int region0;
        int region1;
    } cases[] = {{2, NO_DECODING_ERROR, 8, 12}, {1, NO_DECODING_ERROR, 7, 13}, {0, SIDE_INFO_ERROR, 0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = sideInfoBits(0, 2, true, c.blockType);
        tmp3Bits in = readerOver(bytes);
        mp3Header h = {};
        mp3SideInfo si = {};
        uint32_t crc = 0;
        ASSERT_EQ(pvmp3_get_side_info(&in, &si, &h, &crc), c.code);
        if (c.code != NO_DECODING_ERROR)
            continue;
        EXPECT_EQ(si.ch[0].gran[0].block_type, c.blockType);
        EXPECT_EQ(si.ch[0].gran[0].region0_count, c.region0);
        EXPECT_EQ(si.ch[0].gran[0].region1_count, c.region1);
    }
}

TEST(OxMP3SideInfo, ProtectedFrameCrcCoversHeaderAndSideInfo)
{
    QFile file(QStringLiteral(FRAMELACE_FIXTURES "/mp3/crc_joint.mp3"));
    QFile positions(QStringLiteral(FRAMELACE_FIXTURES "/mp3/crc_joint.pos"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly) && positions.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    const int start = positions.readAll().split('\n').value(20).toInt(); // a frame well inside the stream
    // A missing line in the positions file turns into 0, which stops the test before the frame is
    // cut out.
    ASSERT_GT(start, 0);
    // The 38 bytes are 4 of header, 2 of CRC and 32 of MPEG-1 stereo side information.
    std::vector<uint8_t> frame(all.begin() + start, all.begin() + start + 38);

    auto check = [](std::vector<uint8_t> bytes) {
        tmp3Bits in = {bytes.data(), 0, int32_t(bytes.size()), 0};
        mp3Header h = {};
        uint32_t crc = 0;
        EXPECT_EQ(pvmp3_decode_header(&in, &h, &crc), NO_DECODING_ERROR);
        // The stored checksum sits between header and side information. It is read with plain
        // getNbits so that it does not enter the running value.
        const uint32_t field = getNbits(&in, 16);
        mp3SideInfo si = {};
        // The result is not checked because a flipped bit may make the side information invalid;
        // the checksum has to differ in that case as well.
        pvmp3_get_side_info(&in, &si, &h, &crc);
        return crc == field;
    };
    EXPECT_TRUE(check(frame)) << "lame's CRC";
    // The loop starts at bit 48, after header and CRC field, and flips one bit at a time. A 16-bit
    // CRC detects each single-bit error, so no flip may pass.
    for (size_t bit = 6 * 8; bit < 38 * 8; ++bit) {
        std::vector<uint8_t> flipped = frame;
        flipped[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        EXPECT_FALSE(check(flipped)) << "side-information bit " << bit;
    }
    std::vector<uint8_t> padding = frame;
    // This flips the padding bit, which keeps the header decodable while changing a byte that the
    // checksum covers.
    padding[2] ^= 0x02;
    EXPECT_FALSE(check(padding)) << "the header's last 16 bits are covered";
}

TEST(OxMP3FrameLength, EveryTableEntryMatchesTheFormula)
{
    for (int version = 0; version < 3; ++version)
        for (int sfi = 0; sfi < 3; ++sfi)
            for (int index = 1; index < 15; ++index)
                for (int padding = 0; padding < 2; ++padding) {
                    // The division truncates before padding is added. At 128 kbit/s and 44100 Hz,
                    // 144 * 128000 / 44100 gives 417, or 418 with padding. Index 0 and 15 carry no
                    // bitrate and are left out.
                    const int exact = (version == 0 ? 144 : 72) * mp3_bitrate[version][index] * 1000
                                        / mp3_s_freq[version][sfi] + padding;
                    EXPECT_EQ(oxmp3_frame_length(version, sfi, index, padding), exact)
                        << version << " " << sfi << " " << index;
                }
}

TEST(OxMP3FrameLength, SourceSlotSizes)
{
    // The slot is the frame length less 4 header bytes, the side information and, if protected, 2
    // CRC bytes. The first row gives 417 - 4 - 32 = 381, the third 417 - 4 - 2 - 32 = 379, and the
    // mono row 417 - 4 - 17 = 396.
    struct Case
    {
        int version, sfi, bitrateIndex, padding, mode, protection;
        int frameLength, slot;
    } cases[] = {
        {0, 0, 9, 0, 1, 0, 417, 381},
        {0, 0, 9, 1, 1, 0, 418, 382},
        {0, 0, 9, 0, 0, 1, 417, 379},
        {0, 0, 9, 0, 3, 0, 417, 396},
        {1, 1, 1, 0, 3, 0, 24, 11},  // 8 kbit/s at 24 kHz: under 32 bytes
        {1, 1, 1, 0, 0, 1, 24, 1},
        {2, 2, 1, 0, 3, 0, 72, 59},
        {0, 2, 14, 1, 0, 0, 1441, 1405},
    };
    oxtmp3dec_file state;
    for (const Case& c : cases) {
        mp3Header h = {};
        h.version_x = c.version;
        h.sampling_frequency = c.sfi;
        h.bitrate_index = c.bitrateIndex;
        h.padding = c.padding;
        h.mode = c.mode;
        h.error_protection = c.protection;
        EXPECT_EQ(oxmp3_get_main_data_size(&h, &state), c.slot);
        EXPECT_EQ(state.frame_length, c.frameLength);
    }
}

TEST(OxMP3FrameLength, OutputCapacityIsNeverNegative)
{
    // The output side works out the same sum from the new bitrate and the frame's flags: row two
    // is 418 - 4 - 2 - 32 = 380. Bitrate index 0 gives no room at all, and the result must then be
    // 0 instead of falling below zero by the size of the headers.
    struct Case
    {
        int version, sfi, mode, bitrateIndex;
        uint16_t frameFlags;
        int capacity;
    } cases[] = {
        {0, 0, 1, 9, 0, 381},
        {0, 0, 1, 9, OxMP3GainFrameInfo::Padding | OxMP3GainFrameInfo::Protected, 380},
        {0, 1, 0, 1, OxMP3GainFrameInfo::Protected, 58},
        {1, 1, 0, 1, OxMP3GainFrameInfo::Protected, 1},
        {1, 0, 0, 1, 0, 5},
        {1, 0, 0, 0, OxMP3GainFrameInfo::Protected, 0},
        {0, 0, 3, 0, OxMP3GainFrameInfo::Padding, 0},
    };
    for (const Case& c : cases) {
        OxMP3FrameSizeInfo format(c.version, c.sfi, c.mode);
        OxMP3GainFrameInfo frame = {};
        frame.flags = c.frameFlags;
        OxMP3GainChangeInfo change = {};
        change.setBitrateIndex(c.bitrateIndex);
        OxMP3FramesItem item;
        // The item holds plain pointers to these locals, so it may be used only while they live,
        // which is within one pass of the loop.
        item.m_pFramesSizeInfo = &format;
        item.m_pGainFrameInfo = &frame;
        item.m_pGainChangeInfo = &change;
        EXPECT_EQ(oxmp3_get_main_data_size(&item), c.capacity) << c.version << " " << c.bitrateIndex;
    }
}

// A frame of the given header with zeroed side information except
// main_data_begin and part2_3_length, followed by its slot.
std::vector<uint8_t> makeFrame(const mp3Header& h, int mainDataBegin, int part23)
{
    oxtmp3dec_file state;
    // Called for its side effect: it fills state.frame_length, from which the buffer size is
    // taken.
    oxmp3_get_main_data_size(&h, &state);
    std::vector<uint8_t> bytes(size_t(state.frame_length) + 4, 0);
    out3Bits w = {bytes.data(), 0, 0};
    uint32_t crc = 0;
    oxmp3_encode_header(&h, &w, &crc);
    // The side information follows the header directly, with no room for a CRC, so the header
    // passed in must be unprotected. The value has to fit 9 bits for MPEG-1 and 8 otherwise.
    putNbits(uint32_t(mainDataBegin), &w, h.version_x == 0 ? 9 : 8);
    const int channels = h.mode == 3 ? 1 : 2;
    // Steps over the private bits and, in MPEG-1, the scfsi bits, which stay zero from the
    // buffer's start. MPEG-1 stereo skips 3 + 8 = 11 bits, so the next 12 bits are the first
    // granule's part2_3_length.
    w.writtenBits += h.version_x == 0 ? (channels == 1 ? 5 + 4 : 3 + 8) : (channels == 1 ? 1 : 2);
    putNbits(uint32_t(part23), &w, 12);
    bytes.resize(size_t(state.frame_length));
    return bytes;
}

// Holds the state for a run of frames. Read starts each input at its beginning but keeps the
// decoder state, so buffered main data carries over from one call to the next; a fresh object
// starts with an empty reservoir.
struct FrameStep
{
    FrameStep()
        : state(new oxtmp3dec_file)
    {
        oxtmp3dec_reset(state.get());
        ext.crcEnabled = 1;
    }
    int32_t Read(std::vector<uint8_t>& input, OxMP3FrameInput* frame)
    {
        ext.pInputBuffer = input.data();
        ext.inputBufferCurrentLength = int32_t(input.size());
        ext.inputBufferUsedLength = 0;
        return oxmp3_read_frame(&ext, state.get(), frame);
    }
    std::unique_ptr<oxtmp3dec_file> state;
    tPVMP3RepackerExternal ext = {};
};

TEST(OxMP3FrameStep, InputMustHoldTheWholeFrame)
{
    mp3Header h = {1, 3, 0, 1, 1, 0, 0, 3, 0, 0, 0, 0}; // MPEG-2 24 kHz 8 kbit/s mono: 24 bytes
    const std::vector<uint8_t> frame = makeFrame(h, 0, 80);
    ASSERT_EQ(frame.size(), 24u);
    struct Case
    {
        size_t bytes;
        int32_t code;
    } cases[] = {{3, OxMP3FrameBadHeader}, {4, OxMP3FrameInputShort}, {23, OxMP3FrameInputShort}, {24, OxMP3FrameDone}};
    // Below 4 bytes there is no header to decode, so the code is a bad header. From 4 to 23 bytes
    // the header is known but the frame is incomplete. With 24 the slot is 24 - 4 - 9 = 11 bytes,
    // enough for the 80 bits of main data.
    for (const Case& c : cases) {
        // Exactly that many bytes, so a read past them shows up under the
        // address sanitizer.
        std::vector<uint8_t> input(frame.begin(), frame.begin() + long(c.bytes));
        FrameStep step;
        OxMP3FrameInput out;
        EXPECT_EQ(step.Read(input, &out), c.code) << c.bytes;
        if (c.code == OxMP3FrameDone) {
            EXPECT_EQ(step.ext.inputBufferUsedLength, 24);
            EXPECT_EQ(+out.slotSize, 11);
            EXPECT_EQ(out.mainDataBits, 80);
        }
    }
}

TEST(OxMP3FrameStep, RefusesOtherLayersAndBadHeaders)
{
    const mp3Header good = {0, 3, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0};
    std::vector<uint8_t> frame = makeFrame(good, 0, 100);
    struct Case
    {
        const char* what;
        int byte;
        uint8_t value;
        int32_t code;
    } cases[] = {
        {"Layer II", 1, 0xfd, OxMP3FrameNotLayer3},
        {"bitrate_index 15", 2, 0xf0, OxMP3FrameBadHeader},
        {"free format", 2, 0x00, OxMP3FrameBadHeader},
        {"reserved version", 1, 0xeb, OxMP3FrameBadHeader},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> input = frame;
        // One changed byte turns the good frame into each bad one, so the code returned can be
        // traced to that byte alone.
        input[size_t(c.byte)] = c.value;
        FrameStep step;
        OxMP3FrameInput out;
        EXPECT_EQ(step.Read(input, &out), c.code) << c.what;
    }
}

TEST(OxMP3FrameStep, ReservoirPositionsSurviveTheRingWrap)
{
    // Each frame leaves the last byte of its slot to the next one, whose
    // main_data_begin is therefore 1. Far more bytes pass than the ring holds.
    const mp3Header h = {0, 3, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0};
    FrameStep step;
    for (int i = 0; i < 200; ++i) {
        // The first frame uses 380 of its 381 slot bytes. From then on the byte left over and a
        // new slot make 382 buffered bytes, of which 381 are used, so one byte is left again.
        std::vector<uint8_t> input = makeFrame(h, i == 0 ? 0 : 1, (i == 0 ? 380 : 381) * 8);
        OxMP3FrameInput out;
        ASSERT_EQ(step.Read(input, &out), OxMP3FrameDone);
        // No skip means that main_data_begin points exactly at the first unused byte.
        EXPECT_EQ(out.reservoirSkip, 0) << i;
        EXPECT_EQ(+out.bufferedBytes, i == 0 ? 381 : 382) << i;
        // The 200 slots hold 76200 bytes, more than four times round the ring, so the read
        // position has to be brought back along the way to stay below this bound.
        EXPECT_LE(step.state->mainDataStream.usedBits, 2 * kMp3RingSize * 8);
    }
}

} // namespace
