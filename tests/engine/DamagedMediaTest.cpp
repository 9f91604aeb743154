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
#include "OxAacTestTools.h"
#include "OxFrameSizeInfo.h"
#include "OxLibavLoad.h"
#include "OxMP3GainFrameInfo.h"
#include "OxMP3RepackInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

class LibraryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { gp_OxLibavLoad = new OxLibavLoad(FRAMELACE_AAC_LIBRARY); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

using T = OxAacTestTools;

enum class Notice { None, Cut, Skipped };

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
    // AAC: frames at least taken (the source has 1,035; ffprobe stops at
    // some damage the scan passes over).
    int minFrames;
    // Whether the damage shows in the stream's structure, so that the
    // export decodes without a complaint. Damage that looks like audio
    // (side information garbled into valid values, a frame cut out of a
    // stream whose reservoir had slack) decodes as the source does.
    bool clean;
};

const DamagedCase kCases[] = {
    {"cbr_frame_removed.mp3", Notice::None, 0, 0, 0, false},
    {"vbr_frame_removed.mp3", Notice::None, 0, 0, 0, true},
    {"cbr_header_damaged.mp3", Notice::None, 1, 0, 0, true},
    {"vbr_header_damaged.mp3", Notice::None, 0, 0, 0, true},
    {"cbr_side_damaged.mp3", Notice::None, 0, 0, 0, false},
    {"vbr_side_damaged.mp3", Notice::None, 0, 0, 0, false},
    {"cbr_junk.mp3", Notice::None, 0, 0, 0, true},
    {"vbr_false_sync.mp3", Notice::None, 1, 0, 0, true},
    {"cbr_reservoir_start.mp3", Notice::None, 0, 0, 0, true},
    {"vbr_reservoir_start.mp3", Notice::None, 0, 0, 0, true},
    {"joined_rates.mp3", Notice::Cut, -1, 300, 0, true},
    {"joined_layouts.mp3", Notice::Cut, -1, 300, 0, true},
    {"joined_layer2.mp3", Notice::Cut, -1, 300, 0, true},
    {"adts_header_damaged.aac", Notice::Skipped, -1, 0, 1025, true},
    {"adts_zero_length.aac", Notice::Skipped, -1, 0, 1034, true},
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

int complaintsOf(const QString& path)
{
    if (isMp3(path))
        return decoderComplaints(path).size();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-err_detect", "crccheck+bitstream+buffer", "-i", path, "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    return ffmpeg.readAllStandardError().split('\n').count() - 1;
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
    } else if (c.notice == Notice::Skipped) {
        // AAC frames passed over as damaged are told; ffprobe may stop there.
        EXPECT_TRUE(notice.contains("damaged frame")) << notice.toStdString();
        EXPECT_GE(frames, c.minFrames);
        EXPECT_GE(frames, std::min(packets, qint64(c.minFrames)));
    } else {
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        if (isMp3(source))
            EXPECT_EQ(packets - frames, c.extraPackets);
        else
            EXPECT_EQ(frames, c.minFrames);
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
        qint64 count = 0;
        for (int at = 0; at + 7 <= adts.size(); ++count) {
            const auto byte = [&](int i) { return int(uint8_t(adts[at + i])); };
            ASSERT_EQ(byte(0), 0xff);
            const int length = ((byte(3) & 3) << 11) | (byte(4) << 3) | (byte(5) >> 5);
            const int header = (byte(1) & 1) ? 7 : 9;
            ASSERT_GT(length, header);
            EXPECT_GE(in.indexOf(adts.mid(at + header, length - header)), 0) << "frame " << count;
            at += length;
        }
        EXPECT_EQ(count, frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedMediaTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return QFileInfo(info.param.file).completeBaseName().toStdString()
                                 + (QString(info.param.file).endsWith(".mp3") ? "_mp3" : "_aac");
                         });

} // namespace
