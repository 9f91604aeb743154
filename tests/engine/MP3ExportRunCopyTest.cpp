// MP3 exports that copy unchanged runs of source frames: every export of
// every medium (the generated media and the damaged corpus), whole, cut,
// joined, with gain changes and silence, is byte for byte the export that
// repacks every frame; a whole clean file goes out as its own frames; a
// killed export leaves the old target as it was. Random edit lists over
// media of other encoders (no reservoir, shine, joined files) after silence
// and another file's frames come out the same both ways.
#include "EngineTestMedia.h"
#include "Mp3ExportScenarios.h"
#include "Mp3RandomEdits.h"
#include "Mp3TestTools.h"

#include "OxMP3CopyPlan.h"
#include "OxMP3Factory.h"
#include "OxMP3RepackInfoPtrList.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <random>

namespace {

// Per frame the stream visits (pre-frames included): whether the plan of
// the sized list lets it go out as it is.
std::vector<bool> verbatimFrames(OxRepackInfoPtrListPtr list)
{
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    OxMP3RepackInfoPtrList::CalcXingToc(list);
    auto* mp3 = static_cast<OxMP3RepackInfoPtrList*>(list.get());
    const OxMP3CopyPlan plan(*mp3, mp3->m_xing.m_bJointStereo);
    qint64 visits = 0;
    for (const OxRepackInfoPtr& f : *list->GetStdList())
        visits += f->GetPreFrames() + f->GetNumFrames();
    std::vector<bool> verbatim;
    for (qint64 v = 0; v < visits; ++v)
        verbatim.push_back(plan.At(v) & OxMP3CopyPlan::Verbatim);
    return verbatim;
}

// One test a folder of generated media, each MP3 medium of it in turn: the
// media are made when the tests run, after the tests are listed, and a
// folder without them fails.
class MP3ExportRunCopyTest : public testing::TestWithParam<const char*>
{
};

TEST_P(MP3ExportRunCopyTest, CopiedRunsGiveTheRepackedBytes)
{
    const QStringList paths = mp3ExportMedia(FRAMELACE_FIXTURES, GetParam());
    OxAudioFilePtr other = openMp3("cbr128_joint.mp3");
    ASSERT_TRUE(other && other->GetTotalFrames() > 0);
    int exported = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        bool heaac = false;
        QString error;
        OxAudioFilePtr source = OxOpenAudioFile_Factory(path, heaac, error);
        // Text, Layer II, free format and the like are refused when opened.
        if (!source || source->GetTotalFrames() <= 0)
            continue;
        ++exported;
        OxAudioFilePtr join = other;
        if (!mp3scenario::whole(source)->IsCompatibleFragment(other->GetFrameRepacker()->GetFramesSizeInfo()))
            join.reset();

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const Mp3ExportScenario& scenario : mp3ExportScenarios()) {
            SCOPED_TRACE(scenario.name);
            const QString copied = dir.filePath(QString(scenario.name) + "-copied.mp3");
            const QString repacked = dir.filePath(QString(scenario.name) + "-repacked.mp3");
            const QString copyError = mp3ExportList(scenario.build(source, join), copied, true);
            const QString repackError = mp3ExportList(scenario.build(source, join), repacked, false);
            EXPECT_EQ(copyError.toStdString(), repackError.toStdString());
            const QByteArray copiedBytes = readFile(copied);
            const QByteArray repackedBytes = readFile(repacked);
            ASSERT_EQ(copiedBytes.size(), repackedBytes.size());
            EXPECT_TRUE(copiedBytes == repackedBytes) << "the copied export differs from the repacked one";
        }
    }
    EXPECT_GE(exported, 10) << "media in " << GetParam() << ": " << paths.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Media, MP3ExportRunCopyTest, testing::Values("mp3", "damaged"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Per medium of the edit-media table: random edit lists of every kind from
// fixed seeds, joined with every other medium of the table whose format
// fits, exported with run copying and without: the same bytes and the same
// error text, and the repacked export succeeds. The last export of each
// kind is decoded: the copied file draws no decoder complaint that the
// repacked one does not.
class MP3RunCopyRandomEditsTest : public testing::TestWithParam<const char*>
{
};

TEST_P(MP3RunCopyRandomEditsTest, CopyingGivesTheRepackedBytes)
{
    const int kSeeds = 12;
    OxAudioFilePtr main = openMp3(GetParam());
    ASSERT_TRUE(main && main->GetTotalFrames() > 0) << GetParam();
    std::vector<OxAudioFilePtr> candidates;
    for (const char* name : mp3EditMedia()) {
        OxAudioFilePtr file = name == std::string(GetParam()) ? main : openMp3(name);
        ASSERT_TRUE(file && file->GetTotalFrames() > 0) << name;
        candidates.push_back(file);
    }
    const std::vector<OxAudioFilePtr> sources = mp3JoinSources(main, candidates);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copied = dir.filePath("copied.mp3");
    const QString repacked = dir.filePath("repacked.mp3");
    for (int k = 0; k < kMp3EditKinds; ++k) {
        const Mp3EditKind kind = Mp3EditKind(k);
        for (int seed = 1; seed <= kSeeds; ++seed) {
            auto build = [&] {
                std::mt19937 random(seed);
                return mp3RandomEdits(kind, sources, [&] { return unsigned(random()); });
            };
            SCOPED_TRACE(std::string(mp3EditKindName(kind)) + " seed " + std::to_string(seed) + ": "
                         + mp3EditsText(build()).toStdString());
            const QString repackError = mp3ExportList(build(), repacked, false);
            const QString copyError = mp3ExportList(build(), copied, true);
            EXPECT_EQ(repackError.toStdString(), "");
            EXPECT_EQ(copyError.toStdString(), repackError.toStdString());
            EXPECT_TRUE(readFile(copied) == readFile(repacked)) << "the copied export differs from the repacked one";
        }
        const QStringList complaints = decoderComplaints(copied);
        if (!complaints.isEmpty())
            EXPECT_FALSE(decoderComplaints(repacked).isEmpty())
                << mp3EditKindName(kind) << ": " << complaints.join("\n").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EditMedia, MP3RunCopyRandomEditsTest, testing::ValuesIn(mp3EditMedia()),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = QFileInfo(info.param).completeBaseName().toStdString();
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Over a whole file every frame the plan takes as it is comes out as the
// source's frame (read back with an independent frame walker), and the plan
// misses at most a few frames that come out unchanged by chance (stuffing
// that happens to be the repacker's). Gain changes and silence keep their
// frames from it.
TEST(MP3RunCopyPlanTest, VerbatimFramesAreTheSourceFrames)
{
    for (const char* name : {"cbr128_joint.mp3", "vbr_joint.mp3", "crc_joint.mp3", "mpeg2_22k.mp3", "reservoir.mp3",
                             "mono64.mp3", "cbr192_stereo48.mp3", "mpeg25_11k.mp3"}) {
        SCOPED_TRACE(name);
        OxAudioFilePtr source = openMp3(name);
        const std::vector<bool> verbatim = verbatimFrames(mp3scenario::whole(source));

        QTemporaryDir dir;
        const QString out = dir.filePath("whole.mp3");
        ASSERT_EQ(mp3ExportList(mp3scenario::whole(source), out, true).toStdString(), "");
        const std::vector<ParsedMp3Frame> written = mp3AudioFrames(out);
        const std::vector<ParsedMp3Frame> original = mp3AudioFrames(mp3Fixture(name));
        const QByteArray writtenBytes = readFile(out);
        const QByteArray sourceBytes = readFile(mp3Fixture(name));
        ASSERT_EQ(written.size(), original.size());
        ASSERT_EQ(verbatim.size(), written.size());
        size_t same = 0;
        size_t taken = 0;
        for (size_t i = 0; i < written.size(); ++i) {
            const bool equal = writtenBytes.mid(written[i].offset, written[i].length)
                            == sourceBytes.mid(original[i].offset, original[i].length);
            same += equal ? 1 : 0;
            taken += verbatim[i] ? 1 : 0;
            EXPECT_TRUE(equal || !verbatim[i]) << "frame " << i;
        }
        EXPECT_GE(taken + 3, same);
        EXPECT_GT(taken, written.size() / 2);
        EXPECT_TRUE(decoderComplaints(out).isEmpty()) << decoderComplaints(out).join("\n").toStdString();

        OxRepackInfoPtrListPtr edited = mp3scenario::whole(source);
        mp3scenario::walk(edited, 10, 5, [](OxFrameListIterator& it, qint64) { it.IncCurrentGainChange(2); });
        mp3scenario::walk(edited, 30, 5, [](OxFrameListIterator& it, qint64) { it.SetCurrentMakeSilentFlag(true); });
        const std::vector<bool> editedVerbatim = verbatimFrames(edited);
        for (size_t i : {10, 14, 30, 34})
            EXPECT_FALSE(editedVerbatim[i]) << "frame " << i;
    }
}

// An export killed after writing everything, just before it would replace
// the target, leaves the old target as it was.
TEST(MP3RunCopyKillTest, KilledExportKeepsTheOldTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.mp3");
    const QByteArray old = readFile(mp3Fixture("vbr_stereo.mp3"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    OxAudioFilePtr source = openMp3("cbr128_joint.mp3");
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            OxRepackInfoPtrListPtr list = mp3scenario::whole(source);
            OxRepackInfoPtrList::CalcNewFrameSizes2(list);
            OxWriteHeaderAndFrames_Factory(list, target, [](const QString&) {
                std::raise(SIGKILL);
                return true;
            });
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readFile(target), old);
}

} // namespace
