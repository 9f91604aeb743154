// One chain of edits through the undo commands on a real file, then an
// export of the document, judged by outside tools: the decoders find no
// fault, ffprobe counts the frames, each MP3 frame's global_gain in the
// written bytes is its source frame's plus the expected change, and the PCM
// of frames away from joins and gain changes is the source's.
#include "Mp3TestTools.h"
#include "OxAacTestTools.h"
#include "UndoTestTools.h"

#include "OxFileTypeFactory.h"
#include "OxFrameRepacker.h"
#include "OxInsertSilence.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxUndoCrop.h"
#include "OxUndoDelete.h"
#include "OxUndoPaste.h"
#include "OxVolumeFade.h"
#include "OxVolumeSilence.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <cstdlib>

using Expect = ExpectedFrame;

// Applies one chain of edits to an MP3 and an AAC file. The chain is mirrored in a plain vector
// that holds, for each position, the source frame, the gain change and a silence mark, so the
// export can be judged without asking the document.
class UndoScenarioTest : public UndoTest
{
protected:
    // Runs the chain on the whole file and returns what the document must
    // hold; each step is compared with the document as it goes.
    std::vector<Expect> RunChain(const QString& path)
    {
        // The file needs at least 150 frames, since the paste below takes source frames 120 to
        // 149.
        OxAudioFilePtr file = openSource(path);
        const qint64 total = file->GetTotalFrames();
        OxRepackInfoPtrListPtr doc = Install(listOf(file, {{0, total}}));
        std::vector<Expect> e;
        for (qint64 i = 0; i < total; ++i)
            e.push_back({i, 0, false});
        // Captures the vector by reference, so it compares the document with the state at the
        // moment of the call.
        auto check = [&](const char* step) { EXPECT_EQ(frameMap(doc), e) << "after " << step; };
        // Gains add up on what earlier steps left, in the way that overlapping volume changes do.
        auto ramp = [&](qint64 start, std::vector<int> gains) {
            for (size_t i = 0; i < gains.size(); ++i)
                e[start + i].gain += gains[i];
        };

        // Select takes a start and a count, so 20, 20 means frames 20 to 39. Undo must restore the
        // full document before redo removes them again.
        Push(new OxUndoDelete(Tracks(), doc->Select(20, 20), doc, 20, controller, nullptr));
        Stack()->undo();
        check("delete undone");
        Stack()->redo();
        e.erase(e.begin() + 20, e.begin() + 40);
        check("delete");

        // Thirty frames replace the ten selected at 50. With the twenty deleted before, the
        // document is back at its first length.
        Push(new OxUndoPaste(Tracks(), listOf(file, {{120, 30}}), doc->Select(50, 10), doc, 50, controller,
                             nullptr));
        e.erase(e.begin() + 50, e.begin() + 60);
        for (qint64 i = 0; i < 30; ++i)
            e.insert(e.begin() + 50 + i, Expect{120 + i, 0, false});
        check("paste");

        auto* fadeIn = new OxVolumeFade(doc, 0, 70, -4, 80, 0, controller, 1, nullptr);
        fadeIn->setText("Fade in");
        Push(fadeIn);
        // Built with the same values as the fade already pushed. Equality is how a repeat of the
        // same fade is recognised, and the copy then goes in with the next repeat count.
        std::unique_ptr<OxVolumeFade> again(new OxVolumeFade(doc, 0, 70, -4, 80, 0, controller, 1, nullptr));
        EXPECT_TRUE(*again == *fadeIn);
        Push(new OxVolumeFade(*again, fadeIn->RepeatCount() + 1, nullptr));
        // The sums follow a line from -8 at frame 70 to 0 at frame 79, rounded down: frame 71 is
        // at -7.1 and becomes -8. Rounding one fade and doubling it would give -8 at frame 72, not
        // -7.
        ramp(70, {-8, -8, -7, -6, -5, -4, -3, -2, -1, 0});
        check("fade in twice");

        // The two changes overlap: frames 90 to 99 end at +4, frames 100 to 109 cancel to 0, and
        // frames 110 to 119 end at -4.
        Push(new OxVolumeFade(doc, 0, 90, 4, 110, 4, controller, 1, nullptr));
        Push(new OxVolumeFade(doc, 0, 100, -4, 120, -4, controller, 1, nullptr));
        ramp(90, std::vector<int>(20, 4));
        ramp(100, std::vector<int>(20, -4));
        check("volume up and down");

        Push(new OxInsertSilence(Tracks(), silenceOf(file, 15), doc, 130, controller, nullptr));
        // Source frame -1 marks inserted silence, which has no frame in the source.
        e.insert(e.begin() + 130, 15, Expect{-1, 0, false});
        check("insert silence");

        Push(new OxVolumeSilence(doc->Select(150, 10), doc, 0, 150, controller, false, nullptr));
        // Never pushed, as it only shows that silencing the same ten frames again is recognised as
        // having no effect.
        std::unique_ptr<OxVolumeSilence> twice(
            new OxVolumeSilence(doc->Select(150, 10), doc, 0, 150, controller, false, nullptr));
        EXPECT_TRUE(twice->HasNoEffect());
        // Silenced frames keep their source frame number, unlike inserted ones, and are told apart
        // by the mark.
        for (qint64 i = 150; i < 160; ++i)
            e[i].silent = true;
        check("silence");

        const qint64 length = qint64(e.size());
        Push(new OxUndoCrop(Tracks(), doc, 5, length - 5, controller, nullptr));
        e = std::vector<Expect>(e.begin() + 5, e.end() - 5);
        check("crop");
        // The repeated fade counts as its own step and is not merged into the first, which makes
        // nine.
        EXPECT_EQ(Stack()->count(), 9);
        return e;
    }

    QString Export(const char* name)
    {
        const QString out = m_dir.filePath(name);
        // The frame sizes are worked out for the edited document before the writer uses it.
        OxRepackInfoPtrList::CalcNewFrameSizes2(Document());
        EXPECT_EQ(OxWriteHeaderAndFrames_Factory(Document(), out), QString());
        return out;
    }

    // Removes itself and the exported file when the test object is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(UndoScenarioTest, MP3ChainExportsAsEdited)
{
    const QString source = fixturePath("mp3", "cbr128_joint.mp3");
    const std::vector<Expect> e = RunChain(source);
    // RunChain returns a value and so can only use checks that do not stop. This line ends the
    // test if one of them failed.
    ASSERT_FALSE(HasFailure());
    const QString out = Export("chain.mp3");

    EXPECT_EQ(decoderComplaints(out), QStringList());
    EXPECT_EQ(OxAacTestTools::ProbePackets(out.toStdString()).size(), e.size());

    const std::vector<ParsedMp3Frame> sourceFrames = mp3AudioFrames(source);
    const std::vector<ParsedMp3Frame> frames = mp3AudioFrames(out);
    ASSERT_EQ(frames.size(), e.size());
    for (size_t k = 0; k < e.size(); ++k) {
        if (e[k].frame < 0 || e[k].silent) {
            EXPECT_EQ(frames[k].dataBits, 0) << "silent frame " << k;
            continue;
        }
        const ParsedMp3Frame& src = sourceFrames[e[k].frame];
        ASSERT_EQ(frames[k].globalGains.size(), src.globalGains.size());
        // The field has eight bits, so the sum is held within 0 to 255: 210 with -8 gives 202,
        // while 3 with -8 gives 0. A source frame without data is expected to stay at 0.
        for (size_t g = 0; g < src.globalGains.size(); ++g)
            EXPECT_EQ(frames[k].globalGains[g],
                      src.dataBits == 0 ? 0 : std::clamp(src.globalGains[g] + e[k].gain, 0, 255))
                << "frame " << k << " (source frame " << e[k].frame << ") granule/channel " << g;
    }

    const std::vector<qint16> sourcePcm = decodeMpg123(source);
    const std::vector<qint16> pcm = decodeMpg123(out);
    // An MPEG-1 Layer III frame decodes to 1152 samples for each of the two channels, interleaved.
    const size_t spf = 1152 * 2;
    ASSERT_EQ(pcm.size(), e.size() * spf);
    int compared = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        // An MP3 frame overlaps with the one before it when decoded, so samples after a join
        // differ even if the frame itself is untouched. Those frames and the ones with a changed
        // gain are left out.
        if (!continuesSource(e, k) || e[k].gain != 0)
            continue;
        ++compared;
        // Synthesis rounds by a frame's place in the stream: one step at most.
        for (size_t i = 0; i < spf; ++i)
            ASSERT_LE(std::abs(pcm[k * spf + i] - sourcePcm[e[k].frame * spf + i]), 1)
                << "frame " << k << " against source frame " << e[k].frame;
    }
    // Keeps the loop above from passing just because it skipped nearly everything.
    EXPECT_GT(compared, int(e.size()) / 2);
}

TEST_F(UndoScenarioTest, AACChainExportsAsEdited)
{
    const std::vector<Expect> e = RunChain(fixturePath("aac", "lc_stereo_44100_64.m4a"));
    ASSERT_FALSE(HasFailure());
    const QString out = Export("chain.m4a");

    int channels = 0;
    std::string errors;
    const std::vector<float> pcm = OxAacTestTools::Decode(out.toStdString(), &channels, &errors);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(channels, 2);
    // Sample values are not compared for AAC. This test relies on a decode without errors, the
    // channel count and one packet for each expected frame.
    EXPECT_FALSE(pcm.empty());
    EXPECT_EQ(OxAacTestTools::ProbePackets(out.toStdString()).size(), e.size());
}
