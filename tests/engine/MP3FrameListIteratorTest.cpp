/*
 * Walks lists of MP3 fragments with the frame iterator and checks which source frames come out, in
 * what order and with which flags. The fixture builds an empty list, tests append fragments as
 * needed, and a source frame is identified by its pointer offset in the repacker's gain table.
 * Edits made through an iterator land in the fragments the list holds, so they are read back from
 * there.
 */
#include "EngineTestMedia.h"

#include "OxMP3FrameListIterator.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3RepackInfo.h"

namespace {

// Subtracts pointers, so the iterator must stand on a frame of `file`; a pointer into another
// file's table would make the result undefined.
qint64 sourceFrame(OxMP3FrameListIterator& it, OxAudioFilePtr file)
{
    auto* table = static_cast<OxMP3FrameRepacker*>(file->GetFrameRepacker().get());
    return it.Current.m_pGainFrameInfo - table->m_pGainFrameInfo.get();
}

class MP3FrameListIteratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x = openMp3("cbr128_joint.mp3");
        // The one-frame fragment does not become an entry: EmptyList finds nothing to visit.
        list = OxRepackInfoPtrListPtr_Factory(x->GetAudioFragment(0, 1, OxFragmentNormal));
    }
    OxAudioFilePtr x;
    OxRepackInfoPtrListPtr list;
};

TEST_F(MP3FrameListIteratorTest, EmptyList)
{
    OxMP3FrameListIterator it(list, false);
    EXPECT_FALSE(it.MoveNext());
}

TEST_F(MP3FrameListIteratorTest, PreFramesAreVisitedOnlyWhenAsked)
{
    list->Append(x->GetAudioFragment(12, 5, OxFragmentNormal));
    list->Append(x->GetAudioFragment(40, 3, OxFragmentNormal));

    OxMP3FrameListIterator with(list, true);
    std::vector<qint64> frames;
    std::vector<qint64> starts;
    while (with.MoveNext()) {
        frames.push_back(sourceFrame(with, x));
        if (with.NewFileInfo())
            starts.push_back(frames.back());
        EXPECT_EQ(with.Current.m_bPreFrame, frames.back() < with.Current.m_frameNumberBase);
    }
    // Ten pre-frames precede each fragment: start 12 gives 2 to 16, start 40 gives 30 to 42.
    std::vector<qint64> expected;
    for (qint64 f = 2; f < 17; ++f)
        expected.push_back(f);
    for (qint64 f = 30; f < 43; ++f)
        expected.push_back(f);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(starts, (std::vector<qint64>{2, 30}));

    OxMP3FrameListIterator without(list, false);
    frames.clear();
    while (without.MoveNext()) {
        // The index runs on across fragments, so frame 40 has index 5.
        EXPECT_EQ(without.GetListIndex(), static_cast<qint64>(frames.size()));
        frames.push_back(sourceFrame(without, x));
    }
    EXPECT_EQ(frames, (std::vector<qint64>{12, 13, 14, 15, 16, 40, 41, 42}));
}

TEST_F(MP3FrameListIteratorTest, StepsBackAcrossFragments)
{
    list->Append(x->GetAudioFragment(12, 5, OxFragmentNormal));
    OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(x->GetFrameRepacker()->GetFramesSizeInfo(), 0);
    list->Append(silence->GetSilentFragment(5));
    list->Append(x->GetAudioFragment(40, 3, OxFragmentNormal));

    OxMP3FrameListIterator it(list, false);
    ASSERT_TRUE(it.MoveNext());
    EXPECT_FALSE(it.MovePreviousOrFirst());

    // The failed step back left the iterator on index 0, so ten moves reach index 10: past five
    // frames of x and five silent ones, to frame 40.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(it.MoveNext());
    ASSERT_EQ(sourceFrame(it, x), 40);
    ASSERT_TRUE(it.MovePreviousOrFirst());
    EXPECT_TRUE(it.NewFileInfo());
    EXPECT_TRUE(it.Current.m_bSilent);
    EXPECT_TRUE(it.Current.m_bLastFrame);
    EXPECT_EQ(it.GetListIndex(), 9);
    EXPECT_EQ(it.Current.m_pGainFrameInfo->bitrateIndex(), 1);
    EXPECT_GT(+it.Current.m_pGainFrameInfo->slotSize, 0);
    EXPECT_FALSE(it.GetCurrentCanMakeSilent());

    // Four steps from index 9 lead to 5, the first silent frame; the next one enters the earlier
    // fragment at its last frame, 16.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(it.MovePreviousOrFirst());
    EXPECT_TRUE(it.Current.m_bFirstFrame);
    ASSERT_TRUE(it.MovePreviousOrFirst());
    EXPECT_TRUE(it.NewFileInfo());
    EXPECT_EQ(sourceFrame(it, x), 16);
    EXPECT_EQ(it.GetListIndex(), 4);
    ASSERT_TRUE(it.MoveNext());
    EXPECT_TRUE(it.NewFileInfo());
    EXPECT_TRUE(it.Current.m_bSilent);
}

TEST_F(MP3FrameListIteratorTest, ChangesActOnTheList)
{
    list->Append(x->GetAudioFragment(12, 5, OxFragmentNormal));
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    while (it->MoveNext()) {
        it->IncCurrentGainChange(-4);
        it->IncCurrentGainChange(1);
        EXPECT_TRUE(it->GetCurrentCanMakeSilent());
        it->SetCurrentMakeSilentFlag(true);
        EXPECT_TRUE(it->GetCurrentMakeSilentFlag());
        // Increments add up, -4 + 1 = -3, and silencing a frame keeps its gain change.
        EXPECT_EQ(it->GetCurrentGainChange(), -3);
        EXPECT_EQ(it->GetRepackInfo(), list->GetStdList()->front().get());
    }
    OxRepackInfoPtr fragment = list->GetStdList()->front();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fragment->GetGainChange(i), -3);
        EXPECT_TRUE(fragment->GetMakeSilent(i));
    }
}

} // namespace
