// Files as they come from the field: cut by tools that ignore the bit
// reservoir, damaged in transfer, joined from different sources (made by
// tests/fixtures/make_damaged.sh). Each is opened and exported whole and
// judged with ffprobe, mpg123 and ffmpeg: the frames taken against the
// packets (or the documented cut with its notice), no decoder complaint the
// source does not already cause, no more silent frames out than the source
// decodes to plus the frames whose data is really missing, and unchanged
// frames that keep their data.
#include "EngineTestMedia.h"

#include "Mp3TestTools.h"
#include "OxAACFrameRepacker.h"
#include "OxAacTestTools.h"
#include "OxFrameSizeInfo.h"
#include "OxLibavLoad.h"
#include "OxMP3GainFrameInfo.h"
#include "OxMP3RepackInfo.h"

#include <QDir>
#include <QtEndian>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using T = OxAacTestTools;

// What the user is told: nothing, the cut at a change of format, or one
// damaged place skipped.
enum class Notice { None, Cut, Place };

struct DamagedCase
{
    const char* file;
    Notice notice;
    // Packets ffprobe reports beyond the frames taken: a frame mpg123
    // passed over as damaged, a false frame in junk; for a cut file, every
    // packet after the cut.
    int extraPackets;
    // Frames taken up to the cut (0: no cut).
    int cutFrames;
    // AAC: frames taken, but for a cut file (the source has 1,035).
    int aacFrames;
    // Whether the damage shows in the stream's structure, so that the
    // export decodes without a complaint. Damage that looks like audio
    // (side information garbled into valid values, a frame cut out of a
    // stream whose reservoir had slack) decodes as the source does.
    bool clean;
};

const DamagedCase kCases[] = {
    {"cbr_frame_removed.mp3", Notice::None, 0, 0, 0, false},
    {"vbr_frame_removed.mp3", Notice::None, 0, 0, 0, true},
    {"cbr_header_damaged.mp3", Notice::Place, 1, 0, 0, true},
    {"vbr_header_damaged.mp3", Notice::Place, 0, 0, 0, true},
    {"cbr_side_damaged.mp3", Notice::None, 0, 0, 0, false},
    {"vbr_side_damaged.mp3", Notice::None, 0, 0, 0, false},
    {"cbr_junk.mp3", Notice::Place, 0, 0, 0, true},
    {"vbr_false_sync.mp3", Notice::Place, 1, 0, 0, true},
    {"cbr_reservoir_start.mp3", Notice::None, 0, 0, 0, true},
    {"vbr_reservoir_start.mp3", Notice::None, 0, 0, 0, true},
    {"joined_rates.mp3", Notice::Cut, -1, 300, 0, true},
    {"joined_layouts.mp3", Notice::Cut, -1, 300, 0, true},
    {"joined_layer2.mp3", Notice::Cut, -1, 300, 0, true},
    {"adts_header_damaged.aac", Notice::Place, -1, 0, 1034, true},
    {"adts_zero_length.aac", Notice::Place, -1, 0, 1034, true},
    {"adts_rate_change.aac", Notice::Cut, -1, 200, 0, true},
    {"adts_channel_change.aac", Notice::Cut, -1, 200, 0, true},
    {"m4a_sample_damaged.m4a", Notice::None, 0, 0, 1035, false},
};

QString damaged(const char* name)
{
    return QString(FRAMELACE_FIXTURES) + "/damaged/" + name;
}

bool isMp3(const QString& path)
{
    return path.endsWith(".mp3");
}

// Frames of decoded audio that are all zero, in blocks of a frame's samples.
template <typename Sample>
int silentFrames(const std::vector<Sample>& pcm, int channels, int samplesPerFrame)
{
    const size_t block = size_t(std::max(channels, 1)) * size_t(samplesPerFrame);
    int silent = 0;
    for (size_t at = 0; at + block <= pcm.size(); at += block)
        silent += std::all_of(pcm.begin() + long(at), pcm.begin() + long(at + block), [](Sample s) { return s == 0; });
    return silent;
}

int silentFramesOf(const QString& path, int channels)
{
    if (isMp3(path))
        return silentFrames(decodeMpg123(path), channels, 1152);
    int decodedChannels = 0;
    const std::vector<float> pcm = T::Decode(path.toStdString(), &decodedChannels, nullptr, true);
    return silentFrames(pcm, decodedChannels ? decodedChannels : channels, 1024);
}

std::vector<T::AdtsFrame> adtsFrames(const QByteArray& bytes)
{
    return T::AdtsFrames(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// A frame's raw AAC data, its ADTS header left out.
QByteArray payload(const QByteArray& bytes, const T::AdtsFrame& frame)
{
    return bytes.mid(int(frame.offset + frame.header), int(frame.length - frame.header));
}

int complaintsOf(const QString& path)
{
    if (isMp3(path))
        return decoderComplaints(path).size();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-err_detect", "crccheck+bitstream+buffer", "-i", path, "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    return ffmpeg.readAllStandardError().split('\n').count() - 1;
}

// The "damaged between A and B, skipped" places of a notice, in ms.
std::vector<std::pair<qint64, qint64>> damagedPlaces(const QString& notice)
{
    static const QRegularExpression place(
        "damaged between (\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d) and (\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d), skipped");
    std::vector<std::pair<qint64, qint64>> places;
    for (auto it = place.globalMatch(notice); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto ms = [&](int first) {
            return ((m.captured(first).toLongLong() * 60 + m.captured(first + 1).toLongLong()) * 60
                    + m.captured(first + 2).toLongLong())
                * 1000
                + m.captured(first + 3).toLongLong() * 10;
        };
        places.emplace_back(ms(1), ms(5));
    }
    return places;
}

class DamagedMediaTest : public testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedMediaTest, OpensAndExportsWithoutLosingAudio)
{
    const DamagedCase& c = GetParam();
    ASSERT_TRUE(gp_OxLibavLoad->IsAvailable());
    const QString source = damaged(c.file);
    bool heaac = false;
    QString notice;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, notice);
    ASSERT_TRUE(file);
    const qint64 frames = file->GetTotalFrames();
    ASSERT_GT(frames, 0) << notice.toStdString();

    // What was taken, and what the user is told.
    const qint64 packets = qint64(T::ProbePackets(source.toStdString()).size());
    if (c.notice == Notice::Cut) {
        EXPECT_TRUE(notice.contains("could be opened only up to ") && notice.endsWith("change there.")
                    || notice.endsWith("changes there."))
            << notice.toStdString();
        EXPECT_EQ(frames, c.cutFrames);
        EXPECT_GT(packets, frames);
    } else {
        if (c.notice == Notice::Place)
            EXPECT_EQ(damagedPlaces(notice).size(), 1u) << notice.toStdString();
        else
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        if (isMp3(source))
            EXPECT_EQ(packets - frames, c.extraPackets);
        else
            EXPECT_EQ(frames, c.aacFrames);
    }

    // The whole file exported.
    OxRepackInfoPtr whole = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(whole);
    list->Append(whole);
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    int missing = 0;
    for (qint64 i = 0; i < frames; ++i)
        missing += whole->GetPowerLevel(i) == -2;
    QTemporaryDir dir;
    const QString target = dir.filePath(QString("export.") + QFileInfo(source).suffix());
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, target), QString());

    // Decoders take the export at least as well as the source.
    const int complaints = complaintsOf(target);
    EXPECT_LE(complaints, complaintsOf(source));
    if (c.clean)
        EXPECT_EQ(complaints, 0);

    // No more silence out than in, beyond the frames whose data is missing.
    const int channels = file->GetFrameRepacker()->GetFramesSizeInfo()->GetChannels();
    const int silentIn = silentFramesOf(source, channels);
    const int silentOut = silentFramesOf(target, channels);
    EXPECT_LE(silentOut, silentIn + (isMp3(source) ? missing : 0)) << "without data: " << missing;
    EXPECT_LE(missing, 4);

    // A gain change on every frame exports too: a frame whose gain cannot be
    // read keeps its bytes, and its gain cannot be changed nor the frame
    // made silent.
    OxRepackInfoPtrListPtr louder = list->Select(0, -1);
    OxRepackInfoPtr fragment = louder->GetStdList()->front();
    for (qint64 i = 0; i < frames; ++i) {
        const qint16 level = fragment->GetPowerLevel(i);
        fragment->SetGainChange(i, 3);
        if (!isMp3(source) && level == -2) {
            fragment->SetMakeSilent(i, true);
            EXPECT_EQ(fragment->GetGainChange(i), 0);
            EXPECT_FALSE(fragment->GetMakeSilent(i));
        }
    }
    OxRepackInfoPtrList::CalcNewFrameSizes2(louder);
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(louder, dir.filePath(QString("louder.") + QFileInfo(source).suffix())),
              QString());

    // Unchanged frames keep their data.
    if (isMp3(source)) {
        const std::vector<ParsedMp3Frame> out = mp3AudioFrames(target);
        ASSERT_EQ(qint64(out.size()), frames);
        const OxMP3GainFrameInfo* records = static_cast<OxMP3RepackInfo*>(whole.get())->GetMP3GainFrameInfo();
        for (qint64 i = 0; i < frames; ++i) {
            if (records[i].isUnusable())
                continue;
            EXPECT_EQ((out[i].dataBits + 7) / 8, +records[i].dataLength) << "frame " << i;
            EXPECT_EQ(*std::max_element(out[i].globalGains.begin(), out[i].globalGains.end()),
                      std::max(records[i].maxGain[0], records[i].maxGain[1]))
                << "frame " << i;
        }
    } else {
        // Every raw frame out is a frame of the source, byte for byte (the
        // export taken back to ADTS by ffmpeg, its frames walked here).
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-i", target, "-c", "copy", "-f", "adts", "-"});
        ffmpeg.waitForFinished(-1);
        const QByteArray adts = ffmpeg.readAllStandardOutput();
        const QByteArray in = readFile(source);
        const std::vector<T::AdtsFrame> out = adtsFrames(adts);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().offset + out.back().length, size_t(adts.size()));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_GE(in.indexOf(payload(adts, out[i])), 0) << "frame " << i;
        EXPECT_EQ(qint64(out.size()), frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedMediaTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return QFileInfo(info.param.file).completeBaseName().toStdString()
                                 + (QString(info.param.file).endsWith(".mp3") ? "_mp3" : "_aac");
                         });

} // namespace

namespace {

// Junk over the middle of a 128 kbit/s file, as a bad sector or a broken
// download leaves it: random bytes (which hold false syncs and headers
// mpg123 accepts) or fake frames of another sample rate, 2 KB to 200 KB at
// 10 %, 50 % and 90 % of the file. The scan goes on behind the junk and the
// notice names each place; only a file that really changes its format ends
// where it does. The frames are judged against the source's own frames
// outside the junk, walked by the test's frame walker: outside the junk
// the damaged file holds the same bytes.
enum class Junk { Random, FakeHeaders, RealChange };

struct JunkCase
{
    const char* name;
    Junk junk;
    int bytes;
    std::vector<int> percents; // where each area of junk begins
};

const JunkCase kJunkCases[] = {
    {"random_2k_at_10", Junk::Random, 2048, {10}},
    {"random_2k_at_50", Junk::Random, 2048, {50}},
    {"random_2k_at_90", Junk::Random, 2048, {90}},
    {"random_20k_at_10", Junk::Random, 20480, {10}},
    {"random_20k_at_50", Junk::Random, 20480, {50}},
    {"random_20k_at_90", Junk::Random, 20480, {90}},
    {"random_200k_at_10", Junk::Random, 204800, {10}},
    {"random_200k_at_50", Junk::Random, 204800, {50}},
    {"random_200k_at_90", Junk::Random, 204800, {90}},
    {"random_20k_at_10_50_and_90", Junk::Random, 20480, {10, 50, 90}},
    {"fake_48k_headers_20k_at_50", Junk::FakeHeaders, 20480, {50}},
    {"fake_48k_headers_200k_at_10", Junk::FakeHeaders, 204800, {10}},
    {"real_change_to_48k_at_50", Junk::RealChange, 0, {50}},
};

constexpr double kFrameMs = 1152 * 1000.0 / 44100;

QByteArray randomBytes(std::mt19937& random, int size)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random() & 0xff);
    return bytes;
}

// The bytes put over the file at one place. Fake frames: headers of 384-byte
// frames at 48 kHz (MPEG-1 Layer III at 128 kbit/s, or the header given),
// one every 384 bytes, with random bytes between them.
QByteArray junkBytes(const JunkCase& c, int percent, const QByteArray& fakeHeader = QByteArray("\xff\xfb\x94\x44", 4))
{
    std::mt19937 random(uint32_t(c.bytes + percent));
    QByteArray junk = randomBytes(random, c.bytes);
    if (c.junk == Junk::FakeHeaders)
        for (int at = 0; at + fakeHeader.size() <= junk.size(); at += 384)
            junk.replace(at, fakeHeader.size(), fakeHeader);
    return junk;
}

// Silent frames of stereo files as ffmpeg decodes them, decoded side by
// side into raw files beside them.
std::vector<int> silentFramesDecoded(const QStringList& paths)
{
    std::vector<std::unique_ptr<QProcess>> decoders;
    for (const QString& path : paths) {
        decoders.emplace_back(new QProcess);
        decoders.back()->start("ffmpeg", {"-v", "error", "-y", "-threads", "1", "-flags2", "+skip_manual", "-i", path,
                                          "-f", "s16le", path + ".raw"});
    }
    std::vector<int> silent;
    for (size_t i = 0; i < decoders.size(); ++i) {
        decoders[i]->waitForFinished(-1);
        const QByteArray pcm = readFile(paths[int(i)] + ".raw");
        std::vector<qint16> samples(size_t(pcm.size()) / 2);
        std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
        silent.push_back(silentFrames(samples, 2, 1152));
    }
    return silent;
}

// Areas of junk over a clean file, and how its frames stand to them.
struct JunkAreas
{
    std::vector<std::pair<qint64, qint64>> areas; // [begin, end) in bytes

    // Whether the junk leaves the frame whole.
    template <class Frame> bool outside(const Frame& f) const
    {
        return std::none_of(areas.begin(), areas.end(), [&](const auto& area) {
            return qint64(f.offset) < area.second && qint64(f.offset + f.length) > area.first;
        });
    }
    // Per area, the frames left whole in front of it.
    template <class Frame> std::vector<qint64> framesBefore(const std::vector<Frame>& frames) const
    {
        std::vector<qint64> before;
        for (const auto& area : areas)
            before.push_back(std::count_if(frames.begin(), frames.end(),
                                           [&](const Frame& f) { return outside(f) && qint64(f.offset) < area.first; }));
        return before;
    }
};

// Writes the bytes as a file; false when that fails.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class JunkInTheMiddleTest : public testing::TestWithParam<JunkCase>
{
};

TEST_P(JunkInTheMiddleTest, IsSkippedAndNamedUnlessTheFormatReallyChanges)
{
    const JunkCase& c = GetParam();
    const QString basePath = damaged("junk_base.mp3");
    static const QByteArray base = readFile(basePath);
    static const std::vector<ParsedMp3Frame> clean = mp3AudioFrames(basePath);
    ASSERT_GT(clean.size(), 5000u);

    // The damaged file and its areas of junk; the real change joins the
    // other file at the first frame from that point on.
    QByteArray bytes = base;
    JunkAreas junk;
    for (int percent : c.percents) {
        const qint64 at = qint64(base.size()) * percent / 100;
        if (c.junk == Junk::RealChange) {
            const qint64 join =
                std::find_if(clean.begin(), clean.end(), [&](const ParsedMp3Frame& f) { return f.offset >= at; })->offset;
            bytes = base.left(int(join)) + readFile(damaged("junk_rate48.mp3"));
            junk.areas.emplace_back(join, bytes.size());
        } else {
            ASSERT_LT(at + c.bytes, base.size());
            bytes.replace(int(at), c.bytes, junkBytes(c, percent));
            junk.areas.emplace_back(at, at + c.bytes);
        }
    }
    // The source's frames outside the junk, and those in front of each area.
    const qint64 kept =
        std::count_if(clean.begin(), clean.end(), [&](const ParsedMp3Frame& f) { return junk.outside(f); });
    const std::vector<qint64> before = junk.framesBefore(clean);
    QTemporaryDir dir;
    const QString source = dir.filePath("damaged.mp3");
    ASSERT_TRUE(writeFile(source, bytes));

    bool heaac = false;
    QString notice;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, notice);
    ASSERT_TRUE(file);
    const qint64 frames = file->GetTotalFrames();
    const std::vector<std::pair<qint64, qint64>> places = damagedPlaces(notice);
    if (c.junk == Junk::RealChange) {
        // Today's cut, with its notice.
        EXPECT_EQ(frames, before[0]);
        EXPECT_EQ(notice, QString("The file could be opened only up to 0:%1: the audio format changes there.")
                              .arg(QTime(0, 0).addMSecs(int(before[0] * 1152 * 1000 / 44100)).toString("mm:ss.zzz")));
    } else {
        EXPECT_NEAR(frames, kept, 2) << notice.toStdString();
        // Each place, where its junk begins in the table, as long as the
        // junk plays at the stream's rate (within a frame or two either
        // way: frames the junk covers only in part, rounding).
        EXPECT_FALSE(notice.contains("opened only up to")) << notice.toStdString();
        ASSERT_EQ(places.size(), junk.areas.size()) << notice.toStdString();
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_NEAR(places[i].first, before[i] * kFrameMs, 2 * kFrameMs + 10) << notice.toStdString();
            EXPECT_NEAR(places[i].second - places[i].first, c.bytes * 8 / 128.0, 2 * kFrameMs + 20)
                << notice.toStdString();
        }
    }

    // The whole file exported is no more silent than the source decodes,
    // beyond the frames whose reservoir data the junk took.
    OxRepackInfoPtr whole = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(whole);
    list->Append(whole);
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    int missing = 0;
    for (qint64 i = 0; i < frames; ++i)
        missing += whole->GetPowerLevel(i) == -2;
    EXPECT_LE(missing, 2 * int(places.size()));
    const QString target = dir.filePath("export.mp3");
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, target), QString());
    EXPECT_EQ(qint64(mp3AudioFrames(target).size()), frames);
    const std::vector<int> silent = silentFramesDecoded({source, target});
    EXPECT_LE(silent[1], silent[0] + missing) << "frames without data: " << missing;
    std::cout << c.name << ": " << frames << " frames (" << kept << " outside the junk), silent " << silent[1]
              << " out, " << silent[0] << " in, " << missing << " without data; " << notice.toStdString() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Table, JunkInTheMiddleTest, testing::ValuesIn(kJunkCases),
                         [](const testing::TestParamInfo<JunkCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Writes the frame length into an ADTS header.
void setAdtsLength(QByteArray& header, qint64 length)
{
    header[3] = char((uchar(header[3]) & 0xfc) | ((length >> 11) & 3));
    header[4] = char((length >> 3) & 0xff);
    header[5] = char((uchar(header[5]) & 0x1f) | ((length & 7) << 5));
}

// Damaged ADTS files, each built from the clean frames of a base piece by
// piece: frames of the base put in whole, damaged bytes, tags. The pieces
// are the independent walk the scan is judged by: every frame put in whole
// is kept, nothing else is exported (byte for byte), and every run of
// damaged bytes between two kept frames, or behind the last, is named as
// one place, where its frames are missing from the table and as long as
// its bytes play at the stream's rate. The junk of the table above is laid
// over the middle of stereo and mono bases (fake frames with ADTS headers
// of 48 kHz stereo); the other cases damage the edges a real stream has:
// tags, the first and last frames, false headers of the stream's own
// format, junk between a few frames, CRC-protected headers.
class DamagedAdts
{
public:
    struct Place
    {
        qint64 keptBefore;
        qint64 bytes;
    };

    DamagedAdts(const QByteArray& base, const std::vector<T::AdtsFrame>& frames)
        : m_base(base)
        , m_frames(frames)
    {
    }

    const QByteArray& base() const { return m_base; }
    const std::vector<T::AdtsFrame>& baseFrames() const { return m_frames; }
    size_t frameCount() const { return m_frames.size(); }
    // The base's frame i, whole.
    void frame(size_t i)
    {
        bytes += frameBytes(i);
        kept.push_back(payload(m_base, m_frames[i]));
        keptSizes.push_back(qint64(m_frames[i].length));
    }
    void frames(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            frame(i);
    }
    QByteArray frameBytes(size_t i) const { return m_base.mid(int(m_frames[i].offset), int(m_frames[i].length)); }
    // A header of the stream's format (frame i's) that claims span bytes
    // behind it.
    QByteArray falseHeader(size_t i, qint64 span) const
    {
        QByteArray h = frameBytes(i).left(int(m_frames[i].header));
        setAdtsLength(h, h.size() + span);
        return h;
    }
    qint64 length(size_t from, size_t to) const
    {
        qint64 n = 0;
        for (size_t i = from; i < to; ++i)
            n += qint64(m_frames[i].length);
        return n;
    }
    void damage(const QByteArray& junk)
    {
        if (junk.isEmpty())
            return;
        bytes += junk;
        if (places.empty() || places.back().keptBefore != qint64(kept.size()))
            places.push_back({qint64(kept.size()), 0});
        places.back().bytes += junk.size();
    }
    void tag(const QByteArray& tag) { bytes += tag; }

    QByteArray bytes;
    std::vector<QByteArray> kept;
    std::vector<qint64> keptSizes;
    std::vector<Place> places;

private:
    const QByteArray& m_base;
    const std::vector<T::AdtsFrame>& m_frames;
};

// An ID3v2.4 tag of size bytes after its header.
QByteArray id3Tag(int size)
{
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7f);
    return tag + QByteArray(size, '\0');
}

// The base with every header protected by a CRC (9 bytes). The field holds a
// CRC-16 of the header; neither the library nor ffmpeg checks it.
QByteArray withCrc(const QByteArray& base)
{
    QByteArray out;
    for (const T::AdtsFrame& f : adtsFrames(base)) {
        QByteArray header = base.mid(int(f.offset), 7);
        header[1] = char(uchar(header[1]) & 0xfe);
        setAdtsLength(header, qint64(f.length) + 2);
        quint16 crc = 0xffff;
        for (char byte : header) {
            crc ^= quint16(uchar(byte) << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = quint16(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        out += header + char(crc >> 8) + char(crc & 0xff) + payload(base, f);
    }
    return out;
}

enum class AdtsBase { Stereo, Mono, StereoCrc };

struct AdtsJunkCase
{
    std::string name;
    AdtsBase base;
    std::function<void(DamagedAdts&)> build;
};

// Junk of the table above laid over the base's bytes: the frames it leaves
// whole stay, those it touches are damaged bytes.
void overlay(DamagedAdts& d, const JunkCase& c)
{
    const QByteArray& base = d.base();
    const std::vector<T::AdtsFrame>& frames = d.baseFrames();
    QByteArray bytes = base;
    JunkAreas junk;
    for (int percent : c.percents) {
        const qint64 at = qint64(base.size()) * percent / 100;
        ASSERT_LT(at + c.bytes, base.size());
        bytes.replace(int(at), c.bytes, junkBytes(c, percent, QByteArray("\xff\xf1\x4c\x80\x30\x1f\xfc", 7)));
        junk.areas.emplace_back(at, at + c.bytes);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (junk.outside(frames[i]))
            d.frame(i);
        else
            d.damage(bytes.mid(int(frames[i].offset), int(frames[i].length)));
    }
}

// Junk of 16 to 200 random bytes behind every k frames.
void junkEvery(DamagedAdts& d, size_t k)
{
    std::mt19937 random{uint32_t(k)};
    for (size_t i = 0; i < d.frameCount(); ++i) {
        d.frame(i);
        if ((i + 1) % k == 0)
            d.damage(randomBytes(random, 16 + int(random() % 185)));
    }
}

// Frame i's header damaged: the frame is lost, the others stay.
void headerDamaged(DamagedAdts& d, size_t i)
{
    d.frames(0, i);
    d.damage(QByteArray(7, '\0') + d.frameBytes(i).mid(7));
    d.frames(i + 1, d.frameCount());
}

// A false header in front of frame i whose length spans the next 7 real
// frames; tagBehind puts a tag where it ends.
void falseHeaderOverFrames(DamagedAdts& d, size_t i, bool tagBehind)
{
    d.frames(0, i);
    d.damage(d.falseHeader(i, d.length(i, i + 7)));
    d.frames(i, i + 7);
    if (tagBehind)
        d.tag(id3Tag(300));
    d.frames(i + 7, d.frameCount());
}

std::vector<AdtsJunkCase> adtsJunkCases()
{
    std::vector<AdtsJunkCase> cases;
    for (const JunkCase& c : kJunkCases) {
        if (c.junk == Junk::RealChange)
            continue;
        for (AdtsBase base : {AdtsBase::Stereo, AdtsBase::Mono})
            cases.push_back({std::string(c.name) + (base == AdtsBase::Mono ? "_mono" : "_stereo"), base,
                             [c](DamagedAdts& d) { overlay(d, c); }});
    }
    const auto middle = [](DamagedAdts& d, const QByteArray& bytes) {
        d.frames(0, d.frameCount() / 2);
        d.damage(bytes);
        d.frames(d.frameCount() / 2, d.frameCount());
    };
    cases.push_back({"damaged_id3_header_mid_stream", AdtsBase::Stereo, [middle](DamagedAdts& d) {
                         middle(d, QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10));
                     }});
    cases.push_back({"id3_header_of_98k_mid_stream", AdtsBase::Stereo, [middle](DamagedAdts& d) {
                         middle(d, QByteArray("ID3\x04\x00\x00\x00\x06\x00\x00", 10));
                     }});
    cases.push_back({"id3_tag_mid_stream", AdtsBase::Stereo, [](DamagedAdts& d) {
                         d.frames(0, d.frameCount() / 2);
                         d.tag(id3Tag(1000));
                         d.frames(d.frameCount() / 2, d.frameCount());
                     }});
    for (size_t i : {0, 1, 2, 3})
        cases.push_back({"header_of_frame_" + std::to_string(i) + "_damaged", AdtsBase::Stereo,
                         [i](DamagedAdts& d) { headerDamaged(d, i); }});
    cases.push_back({"header_of_the_last_frame_damaged", AdtsBase::Stereo,
                     [](DamagedAdts& d) { headerDamaged(d, d.frameCount() - 1); }});
    cases.push_back({"ten_zero_bytes_after_frame_2", AdtsBase::Stereo, [](DamagedAdts& d) {
                         d.frames(0, 3);
                         d.damage(QByteArray(10, '\0'));
                         d.frames(3, d.frameCount());
                     }});
    cases.push_back({"false_header_lands_on_a_real_header", AdtsBase::Stereo,
                     [](DamagedAdts& d) { falseHeaderOverFrames(d, d.frameCount() / 2, false); }});
    cases.push_back({"false_header_lands_on_a_tag", AdtsBase::Stereo,
                     [](DamagedAdts& d) { falseHeaderOverFrames(d, d.frameCount() / 2, true); }});
    cases.push_back({"false_header_reaches_the_end", AdtsBase::Stereo,
                     [](DamagedAdts& d) { falseHeaderOverFrames(d, d.frameCount() - 7, false); }});
    cases.push_back({"false_header_over_junk_at_the_end", AdtsBase::Stereo, [](DamagedAdts& d) {
                         std::mt19937 random{1500};
                         d.frames(0, d.frameCount());
                         d.damage(d.falseHeader(0, 1493) + randomBytes(random, 1493));
                     }});
    cases.push_back({"junk_after_the_last_frame", AdtsBase::Stereo, [](DamagedAdts& d) {
                         std::mt19937 random{1000};
                         d.frames(0, d.frameCount());
                         d.damage(randomBytes(random, 1000));
                     }});
    for (size_t k : {1, 2, 3})
        cases.push_back({"junk_every_" + std::to_string(k) + "_frames", AdtsBase::Stereo,
                         [k](DamagedAdts& d) { junkEvery(d, k); }});
    cases.push_back({"crc_junk_every_2_frames", AdtsBase::StereoCrc, [](DamagedAdts& d) { junkEvery(d, 2); }});
    cases.push_back({"crc_header_of_frame_2_damaged", AdtsBase::StereoCrc, [](DamagedAdts& d) { headerDamaged(d, 2); }});
    cases.push_back({"crc_false_header_lands_on_a_real_header", AdtsBase::StereoCrc,
                     [](DamagedAdts& d) { falseHeaderOverFrames(d, d.frameCount() / 2, false); }});
    return cases;
}

void PrintTo(const AdtsJunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdtsJunkTest : public testing::TestWithParam<AdtsJunkCase>
{
};

TEST_P(AdtsJunkTest, KeepsEveryFrameOutsideTheJunkAndNamesEachPlace)
{
    const AdtsJunkCase& c = GetParam();
    static const QByteArray stereo = readFile(damaged("junk_base.aac"));
    static const QByteArray mono = readFile(damaged("junk_base_mono.aac"));
    static const QByteArray crc = withCrc(stereo);
    const QByteArray& base = c.base == AdtsBase::Mono ? mono : c.base == AdtsBase::StereoCrc ? crc : stereo;
    const std::vector<T::AdtsFrame> clean = adtsFrames(base);
    ASSERT_GT(clean.size(), 5000u);
    ASSERT_EQ(clean.back().offset + clean.back().length, size_t(base.size()));
    ASSERT_EQ(clean.front().header, c.base == AdtsBase::StereoCrc ? 9u : 7u);

    DamagedAdts d(base, clean);
    c.build(d);
    ASSERT_FALSE(HasFatalFailure());
    std::set<QByteArray> real;
    for (const T::AdtsFrame& f : clean)
        real.insert(payload(base, f));
    QTemporaryDir dir;
    const QString source = dir.filePath("damaged.aac");
    ASSERT_TRUE(writeFile(source, d.bytes));

    bool heaac = false;
    QString notice;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, notice);
    ASSERT_TRUE(file);
    const qint64 frames = file->GetTotalFrames();
    ASSERT_GT(frames, 0) << notice.toStdString();

    // The table: the sizes of the frames put in whole, in order.
    const OxAACGainFrameInfo* table =
        dynamic_cast<OxAACFrameRepacker&>(*file->GetFrameRepacker()).GetSizeFrameInfo();
    std::vector<qint64> sizes;
    for (qint64 i = 0; i < frames; ++i)
        sizes.push_back(table[i].size);

    // The whole file exported: those frames, byte for byte.
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(file->GetAudioFragment(0, -1, OxFragmentNormal));
    list->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
    const QString target = dir.filePath("export.aac");
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, target), QString());
    const QByteArray exported = readFile(target);
    std::vector<QByteArray> out;
    for (const T::AdtsFrame& f : adtsFrames(exported))
        out.push_back(payload(exported, f));
    const qint64 junkOut = std::count_if(out.begin(), out.end(), [&](const QByteArray& f) { return !real.count(f); });
    // Frames put in whole that the export lacks, matched in order.
    qint64 lost = 0;
    for (size_t k = 0, o = 0; k < d.kept.size(); ++k) {
        const auto found = std::find(out.begin() + long(o), out.end(), d.kept[k]);
        if (found == out.end())
            ++lost;
        else
            o = size_t(found - out.begin()) + 1;
    }

    // The places named: those listed, and how many more.
    const std::vector<std::pair<qint64, qint64>> places = damagedPlaces(notice);
    static const QRegularExpression more("and (\\d+) more");
    const QRegularExpressionMatch counted = more.match(notice);
    const qint64 named = qint64(places.size()) + (counted.hasMatch() ? counted.captured(1).toLongLong() : 0);
    std::cout << c.name << ": " << frames << " frames, " << d.kept.size() << " put in whole, " << lost
              << " of them lost, " << junkOut << " junk frames exported, " << named << " places named of "
              << d.places.size() << "; " << notice.left(300).toStdString() << "\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(junkOut, 0);
    EXPECT_EQ(sizes, d.keptSizes);
    EXPECT_TRUE(out == d.kept);

    // Each place where its frames are missing from the table, as long as
    // its bytes play at the stream's rate (within a frame or two either
    // way: rounding, and a rate from the frames kept), and no place ends
    // after the damaged file would play at that rate.
    const double frameMs = 1024 * 1000.0 / 44100;
    const double bytesPerFrame = double(base.size()) / double(clean.size());
    EXPECT_FALSE(notice.contains("opened only up to")) << notice.toStdString();
    EXPECT_FALSE(notice.contains("left out")) << notice.toStdString();
    ASSERT_EQ(named, qint64(d.places.size())) << notice.toStdString();
    double damagedBytes = 0;
    for (const DamagedAdts::Place& place : d.places)
        damagedBytes += double(place.bytes);
    const double fileMs = (double(d.kept.size()) + damagedBytes / bytesPerFrame) * frameMs;
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_NEAR(places[i].first, d.places[i].keptBefore * frameMs, frameMs + 10) << notice.toStdString();
        const double lostMs = double(d.places[i].bytes) / bytesPerFrame * frameMs;
        EXPECT_NEAR(places[i].second - places[i].first, lostMs, 2 * frameMs + 20 + lostMs / 50) << notice.toStdString();
        EXPECT_LE(places[i].second, fileMs + 2 * frameMs + 10) << notice.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AdtsJunkTest, testing::ValuesIn(adtsJunkCases()),
                         [](const testing::TestParamInfo<AdtsJunkCase>& info) { return info.param.name; });

} // namespace

namespace {

// Files cut off inside their last frames, as a broken download leaves them:
// ADTS, and m4a with its moov box in front (as most downloads are) or at the
// end (the media data box cut and the moov box put back behind it, so that
// the last frames reach into the moov box or past the end of the file). The
// frames kept are exactly those the cut leaves whole (the frame walker's and
// ffprobe's frames of the whole file), the notice names the place, and the
// export decodes without a word from ffmpeg.
enum class CutSource { Adts, M4aMoovInFront, M4aMoovAtTheEnd };

struct CutCase
{
    const char* name;
    CutSource source;
    size_t fromEnd; // the frame cut: 1 the last
    int into;       // bytes of it left: 0 half, -1 all but one
};

const CutCase kCutCases[] = {
    {"adts_3_bytes_into_the_last_frame", CutSource::Adts, 1, 3},
    {"adts_half_the_last_frame", CutSource::Adts, 1, 0},
    {"adts_the_last_byte_missing", CutSource::Adts, 1, -1},
    {"adts_half_the_third_last_frame", CutSource::Adts, 3, 0},
    {"m4a_moov_in_front_3_bytes_into_the_last_frame", CutSource::M4aMoovInFront, 1, 3},
    {"m4a_moov_in_front_half_the_last_frame", CutSource::M4aMoovInFront, 1, 0},
    {"m4a_moov_in_front_the_last_byte_missing", CutSource::M4aMoovInFront, 1, -1},
    {"m4a_moov_in_front_half_the_third_last_frame", CutSource::M4aMoovInFront, 3, 0},
    {"m4a_moov_at_the_end_3_bytes_into_the_last_frame", CutSource::M4aMoovAtTheEnd, 1, 3},
    {"m4a_moov_at_the_end_half_the_last_frame", CutSource::M4aMoovAtTheEnd, 1, 0},
    {"m4a_moov_at_the_end_the_last_byte_missing", CutSource::M4aMoovAtTheEnd, 1, -1},
    {"m4a_moov_at_the_end_half_the_third_last_frame", CutSource::M4aMoovAtTheEnd, 3, 0},
};

// The top-level box of the type: its offset and size; size 0 when there is none.
std::pair<qint64, qint64> topLevelBox(const QByteArray& bytes, const char* type)
{
    for (qint64 at = 0; at + 8 <= bytes.size();) {
        const qint64 size = qint64(qFromBigEndian<quint32>(bytes.constData() + at));
        if (bytes.mid(int(at + 4), 4) == type)
            return {at, size};
        if (size < 8)
            break;
        at += size;
    }
    return {0, 0};
}

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutOffTest : public testing::TestWithParam<CutCase>
{
};

TEST_P(CutOffTest, KeepsTheWholeFramesAndNamesTheCut)
{
    const CutCase& c = GetParam();
    QTemporaryDir dir;
    const QString m4a = QString::fromStdString(T::Fixture("lc_stereo_44100_64.m4a"));
    QString whole = c.source == CutSource::Adts ? QString::fromStdString(T::Fixture("lc_stereo_44100_128.aac")) : m4a;
    if (c.source == CutSource::M4aMoovInFront) {
        whole = dir.filePath("in_front.m4a");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", m4a, "-c", "copy", "-movflags", "+faststart", whole});
        ASSERT_TRUE(ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0);
    }
    const QByteArray bytes = readFile(whole);
    ASSERT_FALSE(bytes.isEmpty()) << whole.toStdString();
    const std::pair<qint64, qint64> moov = topLevelBox(bytes, "moov");
    const std::pair<qint64, qint64> mdat = topLevelBox(bytes, "mdat");
    if (c.source != CutSource::Adts)
        ASSERT_EQ(moov.first < mdat.first, c.source == CutSource::M4aMoovInFront);

    // The frames of the whole file, where they lie.
    std::vector<std::pair<qint64, qint64>> frames;
    if (c.source == CutSource::Adts) {
        for (const T::AdtsFrame& f : adtsFrames(bytes))
            frames.emplace_back(qint64(f.offset), qint64(f.length));
    } else {
        for (const T::Packet& p : T::ProbePackets(whole.toStdString()))
            frames.emplace_back(p.pos, p.size);
    }
    ASSERT_GT(frames.size(), 10u);
    const std::pair<qint64, qint64> cutFrame = frames[frames.size() - c.fromEnd];
    const qint64 cut = cutFrame.first + (c.into > 0 ? c.into : c.into < 0 ? cutFrame.second - 1 : cutFrame.second / 2);
    const qint64 kept = std::count_if(frames.begin(), frames.end(),
                                      [&](const std::pair<qint64, qint64>& f) { return f.first + f.second <= cut; });
    ASSERT_EQ(kept, qint64(frames.size() - c.fromEnd));

    QByteArray cutBytes = bytes.left(int(cut));
    if (c.source == CutSource::M4aMoovAtTheEnd) {
        ASSERT_GT(cut, mdat.first);
        qToBigEndian(quint32(cut - mdat.first), cutBytes.data() + mdat.first);
        cutBytes += bytes.mid(int(mdat.first + mdat.second));
    }
    const QString source = dir.filePath(QString("cut.") + QFileInfo(whole).suffix());
    ASSERT_TRUE(writeFile(source, cutBytes));

    bool heaac = false;
    QString notice;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, notice);
    ASSERT_TRUE(file) << notice.toStdString();
    std::cout << c.name << ": " << file->GetTotalFrames() << " frames of " << frames.size() << ", " << kept
              << " whole; " << notice.toStdString() << "\n";
    EXPECT_EQ(file->GetTotalFrames(), kept) << notice.toStdString();
    const std::vector<std::pair<qint64, qint64>> places = damagedPlaces(notice);
    ASSERT_EQ(places.size(), 1u) << notice.toStdString();
    const double frameMs = 1024 * 1000.0 / file->GetFrameRepacker()->GetFramesSizeInfo()->GetSampleRate();
    EXPECT_NEAR(places[0].first, kept * frameMs, 10) << notice.toStdString();
    EXPECT_FALSE(notice.contains("left out")) << notice.toStdString();

    // The export: the whole frames, decoded without a complaint.
    OxRepackInfoPtr fragment = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(fragment);
    list->Append(fragment);
    const QString target = dir.filePath(QString("export.") + QFileInfo(whole).suffix());
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, target), QString());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", target, "-f", "null", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(-1));
    EXPECT_EQ(ffmpeg.readAllStandardError(), QByteArray());
    const std::vector<std::string> hashes = T::FrameHashes(whole.toStdString());
    EXPECT_EQ(T::FrameHashes(target.toStdString()), std::vector<std::string>(hashes.begin(), hashes.begin() + kept));
}

INSTANTIATE_TEST_SUITE_P(Table, CutOffTest, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

} // namespace
