// Exports of low-rate spoken-word MP3 files, whose frames are so small that
// a frame's main data begins dozens of frames before it (255 frames in a
// stream written for the purpose): whole, cut, joined, with gain changes,
// silenced frames, inserted silence and random edit lists, each exported
// with run copying and repacking every frame. Both succeed with the same
// bytes; the file decodes without a complaint to as many samples as the list
// has frames; every frame keeps its main data bit for bit and its side
// information but for main_data_begin and changed gains.
#include "EngineTestMedia.h"
#include "Mp3ExportScenarios.h"
#include "Mp3RandomEdits.h"
#include "Mp3TestTools.h"

#include "OxRepackInfoPtrList.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// The most frames any frame's main data begins before it.
int deepestReach(const std::vector<ParsedMp3Frame>& frames)
{
    int deepest = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        int bytes = 0;
        int back = 0;
        for (size_t j = k; j > 0 && bytes < frames[k].mainDataBegin; --j, ++back)
            bytes += frames[j - 1].slot.size();
        deepest = std::max(deepest, back);
    }
    return deepest;
}

// What a frame of a list is made of: a source frame (source -1: generated
// silence) and whether it goes out silent.
struct ListFrame
{
    int source = -1;
    qint64 frame = 0;
    bool silent = false;
};

std::vector<ListFrame> listFrames(OxRepackInfoPtrListPtr list, const std::vector<OxAudioFilePtr>& sources)
{
    std::vector<ListFrame> frames;
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    qint64 at = 0;
    while (it->MoveNext()) {
        at = it->NewFileInfo() ? 0 : at + 1;
        OxRepackInfo* fragment = it->GetRepackInfo();
        ListFrame f;
        for (size_t s = 0; s < sources.size(); ++s)
            if (!fragment->GetAudioFilename().isEmpty()
                && fragment->GetFrameRepacker() == sources[s]->GetFrameRepacker())
                f.source = int(s);
        f.frame = fragment->GetStartFrame() + at;
        f.silent = it->GetCurrentMakeSilentFlag();
        frames.push_back(f);
    }
    return frames;
}

struct Source
{
    OxAudioFilePtr file;
    std::vector<ParsedMp3Frame> frames;
    std::vector<QByteArray> mainData;
};

class MP3ExportLowRateTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The medium first, then every other one whose format it joins.
        std::vector<OxAudioFilePtr> all = {openMp3(GetParam(), mp3LowRateFolder())};
        ASSERT_TRUE(all[0] && all[0]->GetTotalFrames() > 0);
        std::vector<const char*> names = {GetParam()};
        for (const char* name : mp3LowRateMedia())
            if (name != std::string(GetParam())) {
                all.push_back(openMp3(name, mp3LowRateFolder()));
                ASSERT_TRUE(all.back() && all.back()->GetTotalFrames() > 0) << name;
                names.push_back(name);
            }
        const std::vector<OxAudioFilePtr> joinable = mp3JoinSources(all[0], all);
        for (const OxAudioFilePtr& file : joinable) {
            const size_t index = size_t(std::find(all.begin(), all.end(), file) - all.begin());
            Source s;
            s.file = file;
            s.frames = mp3AudioFrames(mp3Fixture(names[index], mp3LowRateFolder()));
            s.mainData = mp3MainData(s.frames);
            ASSERT_EQ(qint64(s.frames.size()), file->GetTotalFrames()) << names[index];
            m_sources.push_back(std::move(s));
        }
    }

    std::vector<OxAudioFilePtr> Files() const
    {
        std::vector<OxAudioFilePtr> files;
        for (const Source& s : m_sources)
            files.push_back(s.file);
        return files;
    }

    // Exports the list build() makes both ways and judges the result.
    void Check(const std::function<OxRepackInfoPtrListPtr()>& build);

    QTemporaryDir m_dir;
    std::vector<Source> m_sources;
};

void MP3ExportLowRateTest::Check(const std::function<OxRepackInfoPtrListPtr()>& build)
{
    const QString copied = m_dir.filePath("copied.mp3");
    const QString repacked = m_dir.filePath("repacked.mp3");
    const OxRepackInfoPtrListPtr list = build();
    const std::vector<ListFrame> asked = listFrames(list, Files());
    const QString repackError = mp3ExportList(list, repacked, false);
    const QString copyError = mp3ExportList(build(), copied, true);
    EXPECT_EQ(repackError.toStdString(), "") << "repacking every frame";
    EXPECT_EQ(copyError.toStdString(), "") << "with run copying";
    if (!repackError.isEmpty() || !copyError.isEmpty())
        return;
    const QByteArray bytes = readFile(repacked);
    ASSERT_TRUE(readFile(copied) == bytes) << "the copied export differs from the repacked one";
    // ffmpeg refuses any file of one frame behind the Info frame (it looks
    // for a second frame to sync on), LAME's own as well.
    const QStringList complaints = decoderComplaints(repacked);
    if (list->GetTotalFrames() > 1)
        EXPECT_TRUE(complaints.isEmpty()) << complaints.join("\n").toStdString();

    // The sized list tells which frames go out silent: those asked for, and
    // those whose data the sizing had to drop.
    const std::vector<ListFrame> expect = listFrames(list, Files());
    const std::vector<ParsedMp3Frame> frames = mp3AudioFrames(repacked);
    ASSERT_EQ(frames.size(), expect.size());
    const int channels = frames.front().mode == 3 ? 1 : 2;
    EXPECT_EQ(decodeMpg123(repacked).size(), expect.size() * 576 * channels);

    const std::vector<QByteArray> data = mp3MainData(frames);
    int dropped = 0;
    for (size_t k = 0; k < expect.size(); ++k) {
        const ListFrame& e = expect[k];
        if (e.silent || e.source < 0) {
            EXPECT_EQ(frames[k].dataBits, 0) << "frame " << k;
            dropped += e.silent && !asked[k].silent && e.source >= 0;
            continue;
        }
        const Source& s = m_sources[size_t(e.source)];
        ASSERT_LT(size_t(e.frame), s.frames.size());
        EXPECT_EQ(data[k], s.mainData[size_t(e.frame)]) << "frame " << k << ": source frame " << e.frame;
        EXPECT_EQ(frames[k].sideMasked, s.frames[size_t(e.frame)].sideMasked) << "frame " << k;
    }
    // The sizing drops the data of a frame only where the reservoir before
    // it changed and its data no longer fits: never while the source's frames
    // follow each other from its first one on.
    qint64 next = 0;
    bool uncut = true;
    for (const ListFrame& f : expect)
        if (f.source >= 0)
            uncut &= f.source == 0 && f.frame == next++;
    if (uncut)
        EXPECT_EQ(dropped, 0);
}

TEST_P(MP3ExportLowRateTest, EveryEditExportsOnBothPathsAndKeepsItsFrames)
{
    // The media are what the fault needs: main data that begins more frames
    // back than a short queue holds.
    EXPECT_GT(deepestReach(m_sources[0].frames), 16);

    const OxAudioFilePtr source = m_sources[0].file;
    const OxAudioFilePtr other = m_sources.size() > 1 ? m_sources[1].file : OxAudioFilePtr();
    const qint64 n = source->GetTotalFrames();
    for (const Mp3ExportScenario& scenario : mp3ExportScenarios()) {
        SCOPED_TRACE(scenario.name);
        Check([&] { return scenario.build(source, other); });
    }
    // Insert Silence at the start, inside and at the end.
    for (qint64 position : {qint64(0), qint64(1), qint64(2), n / 3, n - 1, n}) {
        SCOPED_TRACE("silence inserted at " + std::to_string(position));
        Check([&] {
            OxRepackInfoPtrListPtr list = mp3scenario::whole(source);
            OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(list->GetFirstFramesSizeInfo(), 0);
            list->Insert(position, silence->GetSilentFragment(21));
            return list;
        });
    }
    const std::vector<OxAudioFilePtr> sources = Files();
    for (int k = 0; k < kMp3EditKinds; ++k) {
        for (int seed = 1; seed <= 4; ++seed) {
            const auto build = [&] {
                std::mt19937 random(seed);
                return mp3RandomEdits(Mp3EditKind(k), sources, [&] { return unsigned(random()); });
            };
            SCOPED_TRACE(std::string(mp3EditKindName(Mp3EditKind(k))) + " seed " + std::to_string(seed) + ": "
                         + mp3EditsText(build()).toStdString());
            Check(build);
        }
    }
}

// Playback reads a list through a stream that sizes it 100 frames at a
// time: from the start and from a cut in the pause (where the reservoir
// reaches back furthest), every frame comes out with its main data.
TEST_P(MP3ExportLowRateTest, PlaybackStreamCarriesEveryFrame)
{
    const Source& s = m_sources[0];
    const qint64 n = s.file->GetTotalFrames();
    for (qint64 start : {qint64(0), n / 2}) {
        SCOPED_TRACE("from frame " + std::to_string(start));
        OxRepackInfoPtrListPtr list = mp3scenario::emptyList(s.file);
        mp3scenario::append(list, s.file, start, n - start);
        const std::vector<ParsedMp3Frame> frames = parseMp3Frames(readStream(list, 100));
        ASSERT_EQ(qint64(frames.size()), n - start);
        const std::vector<QByteArray> data = mp3MainData(frames);
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(data[k], s.mainData[size_t(start) + k]) << "frame " << k;
            EXPECT_EQ(frames[k].sideMasked, s.frames[size_t(start) + k].sideMasked) << "frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LowRate, MP3ExportLowRateTest, testing::ValuesIn(mp3LowRateMedia()),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return QFileInfo(info.param).completeBaseName().toStdString();
                         });

} // namespace
