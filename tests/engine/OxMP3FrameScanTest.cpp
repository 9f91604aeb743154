// The MP3 frame scan against the test media: frame offsets against ffprobe's
// packet positions, and every record against a reading of the same bytes
// made here, field by field, with a bit-at-a-time reader.
#include "EngineTestMedia.h"
#include "OxFile.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3GainFrameInfo.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(FRAMELACE_FIXTURES "/mp3/") + QString::fromLatin1(name);
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// ffprobe's packet positions, written beside each medium by make_mp3.sh.
std::vector<qint64> ffprobePositions(const char* name)
{
    QString pos = fixture(name);
    pos.replace(QStringLiteral(".mp3"), QStringLiteral(".pos"));
    QFile f(pos);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pos.toStdString();
    std::vector<qint64> result;
    QTextStream in(&f);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine())
        result.push_back(line.toLongLong());
    return result;
}

// Bits most significant first, one at a time.
class BitCursor
{
public:
    BitCursor(const QByteArray& bytes, qint64 byteOffset)
        : m_bytes(bytes)
        , m_bit(byteOffset * 8)
    {
    }
    uint32_t Take(int n)
    {
        uint32_t v = 0;
        for (; n > 0; --n, ++m_bit)
            v = (v << 1) | ((static_cast<uint8_t>(m_bytes[int(m_bit >> 3)]) >> (7 - (m_bit & 7))) & 1u);
        return v;
    }
    qint64 Bit() const { return m_bit; }

private:
    const QByteArray& m_bytes;
    qint64 m_bit;
};

// One frame as read here, straight from the layout of ISO/IEC 11172-3 and
// 13818-3.
struct ReadFrame
{
    bool valid = false;
    int version = -1; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer = 0;
    bool isProtected = false;
    int bitrateIndex = 0;
    int samplingIndex = 0;
    int padding = 0;
    int mode = 0;
    int length = 0;
    int sideInfoBytes = 0;
    int mainDataBegin = 0;
    int maxGain[2] = {0, 0};
    int mainDataBits = 0;
    bool crcMatches = true;
};

int kbps(int version, int index)
{
    static const int mpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int mpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    return version == 0 ? mpeg1[index] : mpeg2[index];
}

int sampleRate(int version, int index)
{
    static const int base[3] = {44100, 48000, 32000};
    return base[index] >> version;
}

uint16_t crc16(const QByteArray& bytes, qint64 from, qint64 to, uint16_t crc)
{
    for (qint64 i = from; i < to; ++i) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(bytes[int(i)]) << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

ReadFrame readFrame(const QByteArray& file, qint64 pos)
{
    ReadFrame f;
    if (pos < 0 || pos + 4 > file.size())
        return f;
    BitCursor c(file, pos);
    if (c.Take(11) != 0x7ff)
        return f;
    const int versionBits = c.Take(2);
    f.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : versionBits == 0 ? 2 : -1;
    f.layer = 4 - int(c.Take(2));
    f.isProtected = c.Take(1) == 0;
    f.bitrateIndex = c.Take(4);
    f.samplingIndex = c.Take(2);
    f.padding = c.Take(1);
    c.Take(1);
    f.mode = c.Take(2);
    c.Take(6);
    if (f.version < 0 || f.layer != 3 || f.bitrateIndex == 0 || f.bitrateIndex == 15 || f.samplingIndex == 3)
        return f;
    f.length = (f.version == 0 ? 144000 : 72000) * kbps(f.version, f.bitrateIndex)
                 / sampleRate(f.version, f.samplingIndex) + f.padding;
    if (pos + f.length > file.size())
        return f; // cut short: only the header was read

    if (f.isProtected)
        c.Take(16);
    const qint64 sideStart = c.Bit();
    const int channels = f.mode == 3 ? 1 : 2;
    const int granules = f.version == 0 ? 2 : 1;
    f.mainDataBegin = c.Take(f.version == 0 ? 9 : 8);
    c.Take(f.version == 0 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    if (f.version == 0)
        c.Take(4 * channels);
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            f.mainDataBits += c.Take(12);
            c.Take(9);
            f.maxGain[ch] = std::max<int>(f.maxGain[ch], c.Take(8));
            c.Take(f.version == 0 ? 4 : 9);
            c.Take(c.Take(1) ? 2 + 1 + 10 + 9 : 15 + 4 + 3);
            c.Take(f.version == 0 ? 3 : 2);
        }
    }
    f.sideInfoBytes = int((c.Bit() - sideStart) / 8);
    if (f.isProtected) {
        const uint16_t crc = crc16(file, pos + 6, pos + 6 + f.sideInfoBytes, crc16(file, pos + 2, pos + 4, 0xffff));
        const uint16_t field = uint16_t((uint8_t(file[int(pos + 4)]) << 8) | uint8_t(file[int(pos + 5)]));
        f.crcMatches = crc == field;
    }
    f.valid = true;
    return f;
}

// The records the scan must produce for frames at these offsets: each
// frame's main data begins main_data_begin bytes before the end of the main
// data supplied by the frames before it, and must not begin before the
// previous frame's data ends (a byte-aligned position). A frame that breaks
// that has lost bytes in front of its slot: it is unusable, and so is every
// later frame whose data begins before that slot. A frame failing its CRC is
// unusable and moves nothing; the first frame of a stream may not reach back
// at all.
std::vector<OxMP3GainFrameInfo> expectedRecords(const QByteArray& file, const std::vector<qint64>& offsets)
{
    std::vector<OxMP3GainFrameInfo> records;
    qint64 supplied = 0; // slot bytes of the frames so far
    qint64 readBit = 0;  // where the previous frame's main data ended
    qint64 validFrom = 0; // data before this byte no longer lines up
    for (size_t i = 0; i < offsets.size(); ++i) {
        const ReadFrame f = readFrame(file, offsets[i]);
        EXPECT_TRUE(f.valid) << "frame " << i;
        OxMP3GainFrameInfo r = {};
        r.offset = int32_t(offsets[i]);
        const int channels = f.mode == 3 ? 1 : 2;
        for (int ch = 0; ch < channels; ++ch)
            r.maxGain[ch] = int16_t(f.maxGain[ch]);
        const int slot = f.length - 4 - (f.isProtected ? 2 : 0) - f.sideInfoBytes;
        r.slotSize = int16_t(slot);
        r.bufferedBytes = int16_t(supplied + slot - readBit / 8);
        r.mainDataBegin = int16_t(f.mainDataBegin);
        r.flags = uint16_t(f.bitrateIndex << 4) | (f.padding ? 4 : 0) | (f.isProtected ? 8 : 0) | (f.mode == 1 ? 0x100 : 0);
        r.dataLength = int16_t((f.mainDataBits + 7) / 8);
        if (f.mainDataBits == 0)
            r.flags |= 1;

        const qint64 alignedRead = (readBit + 7) / 8 * 8;
        const qint64 dataStart = (supplied - f.mainDataBegin) * 8;
        if (!f.crcMatches) {
            r.flags |= 2;
            readBit = alignedRead;
        } else {
            if (dataStart < alignedRead)
                validFrom = supplied;
            if (dataStart < validFrom * 8) {
                r.flags |= 2;
                if (i == 0)
                    r.mainDataBegin = 0;
            }
            readBit = dataStart + f.mainDataBits;
        }
        supplied += slot;
        records.push_back(r);
    }
    return records;
}

struct Scan
{
    qint64 result = 0;
    QString error;
    boost::shared_ptr<OxMP3FrameRepacker> table;

    std::vector<qint64> offsets() const
    {
        std::vector<qint64> v;
        for (qint64 i = 0; i < result; ++i)
            v.push_back(table->m_pGainFrameInfo[i].offset);
        return v;
    }
    std::vector<OxMP3GainFrameInfo> records() const
    {
        return std::vector<OxMP3GainFrameInfo>(table->m_pGainFrameInfo.get(), table->m_pGainFrameInfo.get() + result);
    }
    const OxMP3GainFrameInfo& endRecord() const { return table->m_pGainFrameInfo[result]; }
};

Scan scan(const QString& path)
{
    Scan s;
    s.table.reset(new OxMP3FrameRepacker);
    s.result = s.table->FindGainsOffsets(path, s.error);
    return s;
}

void expectSameRecords(const std::vector<OxMP3GainFrameInfo>& actual, const std::vector<OxMP3GainFrameInfo>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const OxMP3GainFrameInfo& a = actual[i];
        const OxMP3GainFrameInfo& e = expected[i];
        SCOPED_TRACE(testing::Message() << "frame " << i << " at " << int(e.offset));
        EXPECT_EQ(int(+a.offset), int(+e.offset));
        EXPECT_EQ(int(+a.maxGain[0]), int(+e.maxGain[0]));
        EXPECT_EQ(int(+a.maxGain[1]), int(+e.maxGain[1]));
        EXPECT_EQ(int(+a.dataLength), int(+e.dataLength));
        EXPECT_EQ(int(+a.bufferedBytes), int(+e.bufferedBytes));
        EXPECT_EQ(int(+a.slotSize), int(+e.slotSize));
        EXPECT_EQ(int(a.flags), int(e.flags));
        EXPECT_EQ(int(+a.mainDataBegin), int(+e.mainDataBegin));
    }
}

// How ffprobe's packet positions relate to the frames the scan takes.
enum class Reference {
    // The same positions (both leave out a leading Xing/Info frame).
    Same,
    // ffprobe also reports the incomplete frame at the end of a cut file,
    // which mpg123 does not index.
    PartialLastPacket,
    // Bytes that are no frame (a tag, junk) lie between two frames: ffprobe
    // gives the next packet the position where its read resumed, the start
    // of those bytes; the scan gives the frame header's position.
    GapAttributedToNextPacket,
    // The stream changes its sample rate and channels: the table ends before
    // the first frame of the new format, ffprobe goes on.
    EndsAtFormatChange,
    // Junk holding a false frame header of another format between two
    // frames: ffprobe takes packets in the junk, the scan goes on past it
    // with the stream's next frame.
    FalseSyncInJunk,
};

struct Mp3Case
{
    const char* file;
    Reference reference;
    int version;
    int samplingIndex;
    int mode;
    // Junk lies between two frames: the notice names the place.
    bool junk = false;
};

const Mp3Case kMp3Cases[] = {
    {"cbr128_joint.mp3", Reference::Same, 0, 0, 1},
    {"cbr192_stereo48.mp3", Reference::Same, 0, 1, 0},
    {"cbr96_dual32.mp3", Reference::Same, 0, 2, 2},
    {"vbr_joint.mp3", Reference::Same, 0, 0, 1},
    {"vbr_stereo.mp3", Reference::Same, 0, 0, 0},
    {"mono64.mp3", Reference::Same, 0, 0, 3},
    {"mpeg2_22k.mp3", Reference::Same, 1, 0, 1},
    {"mpeg2_mono24k_8k.mp3", Reference::Same, 1, 1, 3},
    {"mpeg2_vbr16k.mp3", Reference::Same, 1, 2, 3},
    {"mpeg25_8k.mp3", Reference::Same, 2, 2, 3},
    {"mpeg25_11k.mp3", Reference::Same, 2, 0, 1},
    {"crc_joint.mp3", Reference::Same, 0, 0, 1},
    {"crc_mpeg2_mono.mp3", Reference::Same, 1, 0, 3},
    {"reservoir.mp3", Reference::Same, 0, 0, 1},
    {"tags.mp3", Reference::Same, 0, 0, 1},
    {"midstart.mp3", Reference::Same, 0, 0, 1},
    {"midtag.mp3", Reference::GapAttributedToNextPacket, 0, 0, 1},
    {"garbage_gap.mp3", Reference::GapAttributedToNextPacket, 0, 0, 1, true},
    {"truncated.mp3", Reference::PartialLastPacket, 0, 0, 1},
    {"formatchange.mp3", Reference::EndsAtFormatChange, 0, 0, 1},
    {"modechange.mp3", Reference::EndsAtFormatChange, 0, 0, 1},
    {"garbage_sync.mp3", Reference::FalseSyncInJunk, 0, 0, 1, true},
};

class Mp3FixtureTest : public testing::TestWithParam<Mp3Case>
{
};

TEST_P(Mp3FixtureTest, OffsetsMatchFfprobe)
{
    const Mp3Case& c = GetParam();
    const QByteArray bytes = mp3FixtureBytes(c.file);
    const Scan s = scan(fixture(c.file));
    ASSERT_GT(s.result, 0) << s.error.toStdString();
    // Only a table that ends before the file does, a last frame the end of
    // the file cuts off, or junk passed over, comes with a notice; a tag
    // between frames is no damage.
    if (c.reference == Reference::EndsAtFormatChange)
        EXPECT_TRUE(s.error.endsWith("the audio format changes there.")) << s.error.toStdString();
    else if (c.reference == Reference::PartialLastPacket)
        EXPECT_EQ(s.error.count("damaged between "), 1) << s.error.toStdString();
    else if (c.junk)
        EXPECT_EQ(s.error.count("damaged between 0:00:01.2"), 1) << s.error.toStdString();
    else
        EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    const std::vector<qint64> scanned = s.offsets();
    const std::vector<qint64> probed = ffprobePositions(c.file);
    const size_t n = scanned.size();

    switch (c.reference) {
    case Reference::Same:
        EXPECT_EQ(scanned, probed);
        EXPECT_EQ(+s.endRecord().offset, 0);
        break;
    case Reference::PartialLastPacket: {
        ASSERT_EQ(probed.size(), n + 1);
        EXPECT_EQ(scanned, std::vector<qint64>(probed.begin(), probed.end() - 1));
        const qint64 last = probed.back();
        const ReadFrame partial = readFrame(bytes, last);
        EXPECT_FALSE(partial.valid);
        EXPECT_EQ(partial.version, c.version);
        EXPECT_GT(last + partial.length, bytes.size());
        break;
    }
    case Reference::GapAttributedToNextPacket: {
        ASSERT_EQ(probed.size(), n);
        int gaps = 0;
        for (size_t i = 0; i < n; ++i) {
            if (scanned[i] == probed[i])
                continue;
            ++gaps;
            ASSERT_GT(i, 0u);
            const qint64 previousEnd = scanned[i - 1] + readFrame(bytes, scanned[i - 1]).length;
            EXPECT_EQ(probed[i], previousEnd) << "frame " << i;
            EXPECT_GT(scanned[i], probed[i]);
            EXPECT_FALSE(readFrame(bytes, probed[i]).valid);
            EXPECT_TRUE(readFrame(bytes, scanned[i]).valid);
        }
        EXPECT_EQ(gaps, 1);
        break;
    }
    case Reference::FalseSyncInJunk: {
        // ffprobe reports packets in the junk and passes over the frame
        // behind it; the scan takes every frame of the stream and nothing
        // else.
        for (qint64 offset : scanned) {
            const ReadFrame f = readFrame(bytes, offset);
            EXPECT_TRUE(f.valid && f.version == c.version && f.samplingIndex == c.samplingIndex) << offset;
        }
        std::vector<qint64> onlyProbed;
        std::set_difference(probed.begin(), probed.end(), scanned.begin(), scanned.end(),
                            std::back_inserter(onlyProbed));
        EXPECT_FALSE(onlyProbed.empty());
        for (qint64 offset : onlyProbed) {
            const ReadFrame f = readFrame(bytes, offset);
            EXPECT_FALSE(f.valid && f.version == c.version && f.samplingIndex == c.samplingIndex) << offset;
        }
        EXPECT_EQ(+s.endRecord().offset, 0);
        break;
    }
    case Reference::EndsAtFormatChange: {
        ASSERT_LT(n, probed.size());
        EXPECT_EQ(scanned, std::vector<qint64>(probed.begin(), probed.begin() + long(n)));
        const ReadFrame next = readFrame(bytes, probed[n]);
        ASSERT_TRUE(next.valid);
        EXPECT_TRUE(next.samplingIndex != c.samplingIndex || next.version != c.version || next.mode != c.mode);
        EXPECT_EQ(+s.endRecord().offset, probed[n]);
        break;
    }
    }
}

TEST_P(Mp3FixtureTest, RecordsMatchIndependentReading)
{
    const Mp3Case& c = GetParam();
    const QByteArray bytes = mp3FixtureBytes(c.file);
    const Scan s = scan(fixture(c.file));
    ASSERT_GT(s.result, 0);
    expectSameRecords(s.records(), expectedRecords(bytes, s.offsets()));
    const OxMP3GainFrameInfo& end = s.endRecord();
    EXPECT_EQ(+end.flags, 0);
    EXPECT_EQ(+end.dataLength, 0);
    EXPECT_EQ(+end.maxGain[0], 0);
}

TEST_P(Mp3FixtureTest, StreamFormatIsTheFirstFrames)
{
    const Mp3Case& c = GetParam();
    const QByteArray bytes = mp3FixtureBytes(c.file);
    const Scan s = scan(fixture(c.file));
    ASSERT_GT(s.result, 0);
    EXPECT_EQ(s.table->GetTotalFileFrames(), s.result);
    OxMP3FrameSizeInfo* format = s.table->GetMP3FramesSizeInfo();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_version, c.version);
    EXPECT_EQ(format->m_samplingIndex, c.samplingIndex);
    EXPECT_EQ(format->m_mode, c.mode);
    EXPECT_EQ(format->GetSampleRate(), sampleRate(c.version, c.samplingIndex));
    EXPECT_EQ(format->GetSamplesPerFrame(), c.version == 0 ? 1152 : 576);
    EXPECT_EQ(format->GetChannels(), c.mode == 3 ? 1 : 2);

    const std::vector<qint64> offsets = s.offsets();
    bool variable = false;
    bool joint = false;
    qint64 sum = 0;
    const int firstIndex = readFrame(bytes, offsets[0]).bitrateIndex;
    for (qint64 offset : offsets) {
        const ReadFrame f = readFrame(bytes, offset);
        variable = variable || f.bitrateIndex != firstIndex;
        joint = joint || f.mode == 1;
        sum += kbps(f.version, f.bitrateIndex);
    }
    EXPECT_EQ(format->m_firstBitrateIndex, firstIndex);
    EXPECT_EQ(format->m_bVariableBitrate, variable);
    EXPECT_EQ(format->m_bJointStereo, joint);
    EXPECT_EQ(format->m_bitrateSum, sum);
    EXPECT_EQ(format->m_header.bitrate_index, firstIndex);
}

INSTANTIATE_TEST_SUITE_P(Media, Mp3FixtureTest, testing::ValuesIn(kMp3Cases),
                         [](const testing::TestParamInfo<Mp3Case>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

// What the media show beyond matching the reference.
TEST(OxMP3FrameScan, MediaCoverTheirCases)
{
    // lame's CRCs all check out.
    for (const char* name : {"crc_joint.mp3", "crc_mpeg2_mono.mp3"}) {
        const Scan s = scan(fixture(name));
        for (const OxMP3GainFrameInfo& r : s.records()) {
            EXPECT_TRUE(r.flags & OxMP3GainFrameInfo::Protected) << name;
            EXPECT_FALSE(r.isUnusable()) << name;
        }
    }
    // A single channel leaves channel 1's gain at 0.
    for (const char* name : {"mono64.mp3", "mpeg25_8k.mp3", "crc_mpeg2_mono.mp3"})
        for (const OxMP3GainFrameInfo& r : scan(fixture(name)).records())
            EXPECT_EQ(+r.maxGain[1], 0) << name;
    // 8 kbit/s MPEG-2 frames at 24 kHz are 24 bytes: shorter than a header
    // decoder that asks for 32 bytes would take.
    const Scan small = scan(fixture("mpeg2_mono24k_8k.mp3"));
    ASSERT_GT(small.result, 100);
    EXPECT_EQ(small.records()[50].offset - small.records()[49].offset, 24);
    EXPECT_EQ(small.records()[50].bitrateIndex(), 1);
    const Scan mpeg25 = scan(fixture("mpeg25_8k.mp3"));
    EXPECT_EQ(mpeg25.records()[20].bitrateIndex(), 1);
    // A stream entered in its middle: its first frame reaches back into data
    // that is not there.
    const OxMP3GainFrameInfo first = scan(fixture("midstart.mp3")).records()[0];
    EXPECT_TRUE(first.isUnusable());
    EXPECT_EQ(+first.mainDataBegin, 0);
    EXPECT_GT(readFrame(mp3FixtureBytes("midstart.mp3"), 0).mainDataBegin, 0);
    // The mid-stream tag is larger than the scan's input buffer.
    const std::vector<qint64> probed = ffprobePositions("midtag.mp3");
    const std::vector<qint64> taken = scan(fixture("midtag.mp3")).offsets();
    qint64 widest = 0;
    for (size_t i = 1; i < taken.size(); ++i)
        widest = std::max(widest, taken[i] - taken[i - 1]);
    EXPECT_GT(widest, 131072);
    EXPECT_EQ(taken.size(), probed.size());
    // The reservoir is in use.
    int reaching = 0;
    for (const OxMP3GainFrameInfo& r : scan(fixture("reservoir.mp3")).records())
        reaching += r.mainDataBegin > 0;
    EXPECT_GT(reaching, 50);
}

class ScratchDir : public testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

using OxMP3DamagedFrames = ScratchDir;

TEST_F(OxMP3DamagedFrames, WrongCrcMarksOnlyThatFrame)
{
    QByteArray bytes = mp3FixtureBytes("crc_joint.mp3");
    const std::vector<qint64> offsets = scan(fixture("crc_joint.mp3")).offsets();
    const qint64 damaged = offsets[30];
    bytes[int(damaged + 5)] = char(bytes[int(damaged + 5)] ^ 0x10); // the CRC field
    writeAll(path("crc.mp3"), bytes);

    const Scan s = scan(path("crc.mp3"));
    ASSERT_EQ(s.offsets(), offsets);
    const std::vector<OxMP3GainFrameInfo> records = s.records();
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].isUnusable(), i == 30) << i;
    expectSameRecords(records, expectedRecords(bytes, offsets));
}

// Frames whose CRC fails stay unusable (they go out silent) and the notice
// counts them and says where they are: a run of neighbours as one place,
// and no more than ten places named.
TEST_F(OxMP3DamagedFrames, WrongCrcsAreCountedAndPlacedInTheNotice)
{
    const QByteArray clean = mp3FixtureBytes("crc_joint.mp3");
    const std::vector<qint64> offsets = scan(fixture("crc_joint.mp3")).offsets();
    ASSERT_EQ(offsets.size(), 198u);
    std::vector<size_t> everyOther;
    for (size_t i = 0; i < offsets.size(); i += 2)
        everyOther.push_back(i);
    struct Case
    {
        std::vector<size_t> wrong;
        QString notice;
    };
    const Case cases[] = {
        {{5, 30, 31, 32, 60, 61, 100, 150, 151, 190},
         "10 frame(s) failed their CRC check and will be silent: at 0:00:00.13; between 0:00:00.78 and "
         "0:00:00.86; between 0:00:01.56 and 0:00:01.61; at 0:00:02.61; between 0:00:03.91 and 0:00:03.97; at "
         "0:00:04.96."},
        {everyOther,
         "99 frame(s) failed their CRC check and will be silent: at 0:00:00.00; at 0:00:00.05; at 0:00:00.10; at "
         "0:00:00.15; at 0:00:00.20; at 0:00:00.26; at 0:00:00.31; at 0:00:00.36; at 0:00:00.41; at 0:00:00.47; "
         "and 89 more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong.size());
        QByteArray bytes = clean;
        for (size_t i : c.wrong)
            bytes[int(offsets[i] + 4)] = char(bytes[int(offsets[i] + 4)] ^ 0x01); // the CRC field
        writeAll(path("crc.mp3"), bytes);

        const Scan s = scan(path("crc.mp3"));
        ASSERT_EQ(s.offsets(), offsets);
        EXPECT_EQ(s.error, c.notice);
        const std::vector<OxMP3GainFrameInfo> records = s.records();
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].isUnusable(), std::count(c.wrong.begin(), c.wrong.end(), i) == 1) << i;
    }
}

TEST_F(OxMP3DamagedFrames, CutFramesTakeOnlyTheFramesWhoseDataIsGone)
{
    // Cutting frames out of a reservoir-heavy stream leaves the next frames
    // pointing back at data that is gone; the frames after them are whole.
    QByteArray bytes = mp3FixtureBytes("reservoir.mp3");
    const std::vector<qint64> offsets = scan(fixture("reservoir.mp3")).offsets();
    bytes.remove(int(offsets[20]), int(offsets[23] - offsets[20]));
    writeAll(path("cut.mp3"), bytes);

    const Scan s = scan(path("cut.mp3"));
    ASSERT_EQ(s.result, qint64(offsets.size()) - 3);
    const std::vector<OxMP3GainFrameInfo> records = s.records();
    const std::vector<OxMP3GainFrameInfo> expected = expectedRecords(bytes, s.offsets());
    expectSameRecords(records, expected);
    int unusable = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        unusable += records[i].isUnusable();
        if (i < 20 || i >= 23)
            EXPECT_FALSE(records[i].isUnusable()) << i;
    }
    EXPECT_GT(unusable, 0);
}

struct RejectCase
{
    const char* file;
    qint64 code;
};

const RejectCase kRejectCases[] = {
    {"empty.mp3", OxMP3FrameRepacker::ScanNoIndex},
    {"notaudio.mp3", OxMP3FrameRepacker::ScanNoIndex},
    {"layer2.mp3", OxMP3FrameRepacker::ScanFirstFrameBad},
    {"freeformat.mp3", OxMP3FrameRepacker::ScanFirstFrameBad},
};

TEST(OxMP3FrameScan, UnsupportedFilesGiveTheirCodeAndNoText)
{
    for (const RejectCase& c : kRejectCases) {
        const Scan s = scan(fixture(c.file));
        EXPECT_EQ(s.result, c.code) << c.file;
        EXPECT_TRUE(s.error.isEmpty()) << c.file;
        EXPECT_EQ(s.table->GetTotalFileFrames(), 0) << c.file;
    }
}

TEST_F(ScratchDir, UnreadableFilesGiveTheOpenText)
{
    const Scan missing = scan(path("missing.mp3"));
    EXPECT_EQ(missing.result, OxMP3FrameRepacker::ScanOpenFailed);
    EXPECT_EQ(missing.error, QStringLiteral("Failed to open MP3 audio file: No such file or directory"));

    // Another process writing the file holds an exclusive lock.
    writeAll(path("locked.mp3"), mp3FixtureBytes("cbr128_joint.mp3"));
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(path("locked.mp3").toUtf8().constData(), O_RDONLY);
        const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0;
        char c;
        _exit(write(ready[1], &ok, 1) == 1 && read(release[0], &c, 1) >= 0 ? 0 : 1);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_TRUE(ok);
    const Scan locked = scan(path("locked.mp3"));
    EXPECT_EQ(locked.result, OxMP3FrameRepacker::ScanOpenFailed);
    EXPECT_EQ(locked.error,
              QStringLiteral("Failed to open MP3 audio file: The file is already in use and cannot be read."));
    ASSERT_EQ(write(release[1], "x", 1), 1);
    waitpid(pid, nullptr, 0);
}

TEST_F(ScratchDir, SourcesOf2GiBAndMoreAreRefused)
{
    EXPECT_TRUE(OxMP3FrameRepacker::SourceSizeSupported((qint64(1) << 31) - 1));
    EXPECT_FALSE(OxMP3FrameRepacker::SourceSizeSupported(qint64(1) << 31));

    // A sparse file: the size is refused before a byte of it is read.
    QByteArray start = mp3FixtureBytes("cbr128_joint.mp3");
    writeAll(path("huge.mp3"), start);
    {
        QFile f(path("huge.mp3"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(1) << 31));
    }
    const Scan s = scan(path("huge.mp3"));
    EXPECT_EQ(s.result, OxMP3FrameRepacker::ScanTooLarge);
    EXPECT_EQ(s.error, QStringLiteral("The file is too large: MP3 files of 2 GB or more are not supported."));
}

TEST(OxMP3FrameScan, StopsWhenTheThreadIsAskedTo)
{
    class ScanThread : public QThread
    {
    public:
        qint64 result = 0;
        void run() override
        {
            requestInterruption();
            QString error;
            OxMP3FrameRepacker table;
            result = table.FindGainsOffsets(fixture("cbr128_joint.mp3"), error);
        }
    };
    ScanThread thread;
    thread.start();
    thread.wait();
    EXPECT_EQ(thread.result, OxMP3FrameRepacker::ScanInterrupted);
}

TEST(OxMP3FrameScan, SilentSourceHasNoFileAndTheLargestCount)
{
    boost::shared_ptr<OxFrameSizeInfo> format(new OxMP3FrameSizeInfo(1, 0, 3));
    OxMP3FrameRepacker silent(format, 10);
    EXPECT_EQ(silent.GetTotalFileFrames(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(silent.fileName(), QString());
    EXPECT_EQ(silent.GetFramesSizeInfo(), format);
    EXPECT_FALSE(silent.m_pGainFrameInfo);
    ASSERT_NE(silent.GetMP3FramesSizeInfo(), nullptr);
    EXPECT_EQ(silent.GetMP3FramesSizeInfo()->GetSampleRate(), 22050);
}

} // namespace

namespace {

// mpg123 may thin its index to every step-th frame; the frames between are
// found again by their lengths.
TEST(OxMP3FrameScan, ThinnedIndexIsFilledIn)
{
    for (const char* name : {"cbr128_joint.mp3", "vbr_joint.mp3", "crc_mpeg2_mono.mp3"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<int32_t[]> index(find_all_offsets(fixture(name)));
        ASSERT_TRUE(index);
        const std::vector<qint64> full(index.get() + 1, index.get() + 1 + index[0]);
        FILE* file = std::fopen(fixture(name).toUtf8().constData(), "rb");
        ASSERT_TRUE(file);
        for (qint64 step : {2, 3, 64}) {
            std::vector<qint64> thinned;
            for (size_t i = 0; i < full.size(); i += size_t(step))
                thinned.push_back(full[i]);
            EXPECT_EQ(expand_thinned_index(file, thinned, step, qint64(full.size())), full) << step;
        }
        std::fclose(file);
    }
}

// A VBRI tag frame in front of the audio is no audio frame.
TEST_F(OxMP3DamagedFrames, VbriFrameIsLeftOut)
{
    QByteArray bytes = mp3FixtureBytes("vbr_joint.mp3");
    const std::vector<qint64> offsets = scan(fixture("vbr_joint.mp3")).offsets();
    const ReadFrame first = readFrame(bytes, offsets[0]);
    // A copy of the first frame turned into a VBRI tag frame, put in front.
    QByteArray tag = bytes.mid(int(offsets[0]), first.length);
    tag.replace(4, tag.size() - 4, QByteArray(tag.size() - 4, '\0'));
    tag.replace(36, 4, "VBRI");
    bytes.insert(int(offsets[0]), tag);
    writeAll(path("vbri.mp3"), bytes);
    const Scan s = scan(path("vbri.mp3"));
    EXPECT_EQ(s.result, qint64(offsets.size()));
    EXPECT_EQ(s.offsets()[0], offsets[0] + first.length);
}

} // namespace
