/*
 * Exercises a view over a fragment list: edit points, the cursor that steps through power levels,
 * and the lookup of the fragment holding a list frame. The fixture lays 40 frames of x before 60
 * frames of y, so list frame f from 40 on is offset f - 40 in the second fragment. Both the cursor
 * and the lookup remember where they were, and the tests change the list under them to show that
 * the answers follow the list's present state.
 */
#include "BrokenPrecondition.h"
#include "EngineTestMedia.h"

#include "OxAudioFragmentList.h"

namespace {

class FragmentListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x = openMp3("cbr128_joint.mp3");
        y = openMp3("vbr_joint.mp3");
        ASSERT_TRUE(x && y);
        view = OxAudioFragmentList_Factory(QString("mp3"));
        OxRepackInfoPtrListPtr list = view->GetRepackInfoPtrList();
        list->Append(x->GetAudioFragment(0, 40, OxFragmentNormal));
        list->Append(y->GetAudioFragment(0, 60, OxFragmentNormal));
    }
    OxAudioFilePtr x, y;
    OxAudioFragmentListPtr view;
};

TEST_F(FragmentListViewTest, EditPoints)
{
    ASSERT_EQ(view->GetTotalNumFrames(), 100);
    // The next edit point lies strictly after the given frame. The total, 100, counts as one, and
    // -1 means there is none left.
    const std::vector<std::pair<qint64, qint64>> next = {{0, 40}, {39, 40}, {40, 100}, {99, 100}, {100, -1}};
    for (const auto& c : next)
        EXPECT_EQ(view->GetNextEditPoint(c.first), c.second) << "next of " << c.first;
    // The previous point lies strictly before the frame, so 40 leads to 0 and 41 to 40.
    const std::vector<std::pair<qint64, qint64>> prev = {{0, -1}, {1, 0}, {40, 0}, {41, 40}, {100, 40}};
    for (const auto& c : prev)
        EXPECT_EQ(view->GetPrevEditPoint(c.first), c.second) << "previous of " << c.first;
}

TEST_F(FragmentListViewTest, LevelCursorWalksTheFragments)
{
    OxRepackInfoPtr second = view->GetRepackInfoPtrList()->GetStdList()->back();
    bool isStart = false;
    // GetFirstPowerLevel places the cursor, and GetNextPowerLevel then moves it one frame per
    // call. The flag tells whether the frame reached is the first of its fragment.
    EXPECT_EQ(view->GetFirstPowerLevel(40, &isStart), second->GetPowerLevel(0));
    EXPECT_TRUE(isStart);
    for (qint64 frame = 41; frame < 100; ++frame) {
        EXPECT_EQ(view->GetNextPowerLevel(&isStart), second->GetPowerLevel(frame - 40));
        EXPECT_FALSE(isStart);
    }
    // Set to true so that the call has to clear it.
    isStart = true;
    // One step past the last frame is allowed and gives level 0. It is the step after that which
    // breaks the precondition.
    EXPECT_EQ(view->GetNextPowerLevel(&isStart), 0);
    EXPECT_FALSE(isStart);
    // A value other than 0, so that a level of 0 cannot be a leftover.
    qint16 level = 5;
    EXPECT_BROKEN_PRECONDITION(level = view->GetNextPowerLevel(&isStart), level == 0 && !isStart);

    EXPECT_EQ(view->GetFirstPowerLevel(38, &isStart), view->GetPowerLevel(38));
    EXPECT_FALSE(isStart);
    // From 38 the two steps reach 39 and then 40, where the second fragment starts.
    view->GetNextPowerLevel(&isStart);
    view->GetNextPowerLevel(&isStart);
    EXPECT_TRUE(isStart);
    isStart = true;
    EXPECT_BROKEN_PRECONDITION(level = view->GetFirstPowerLevel(100, &isStart), level == 0 && !isStart);
    EXPECT_BROKEN_PRECONDITION(level = view->GetPowerLevel(-1), level == 0);
}

// A cursor or a cached fragment filled before an edit never shows a freed or
// stale fragment afterwards, however the edit is announced.
TEST_F(FragmentListViewTest, CursorAndCacheFollowEdits)
{
    OxRepackInfoPtrListPtr list = view->GetRepackInfoPtrList();
    bool isStart = false;
    // The cursor on the first fragment's last frame; that fragment goes.
    view->GetFirstPowerLevel(39, &isStart);
    // The remaining fragment now starts at list frame 0. The cursor keeps its list position, 39,
    // so the next step reads offset 40.
    list->Delete(0, 40);
    view->AudioFragmentListUpdated();
    OxRepackInfoPtr only = list->GetStdList()->front();
    EXPECT_EQ(view->GetNextPowerLevel(&isStart), only->GetPowerLevel(40));
    EXPECT_EQ(view->GetNextPowerLevel(&isStart), only->GetPowerLevel(41));

    // Without the announcement too, and for a second view over the same list.
    OxAudioFragmentListPtr second = OxAudioFragmentList_Factory(QString("mp3"));
    second->SetRepackInfoPtrList(list);
    qint64 offset = -1, number = -1;
    // Fills the second view's cache with offset 10 in fragment 1, which the insert below makes out
    // of date.
    EXPECT_EQ(second->GetCurrentRepackInfo(10, offset, number), only);
    view->GetFirstPowerLevel(10, &isStart);
    // Five frames in front move list frame 10 to offset 5 of fragment 2. Neither view is told, and
    // the first view's cursor steps from 10 to 11, which is offset 6.
    list->Insert(0, x->GetAudioFragment(0, 5, OxFragmentNormal));
    OxRepackInfoPtr inserted = list->GetStdList()->front();
    EXPECT_EQ(second->GetCurrentRepackInfo(10, offset, number), only);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(view->GetNextPowerLevel(&isStart), only->GetPowerLevel(6));

    // Replacing the list drops what was filled from the old one.
    OxRepackInfoPtrListPtr other = OxRepackInfoPtrListPtr_Factory(list.get());
    // The factory gives an empty list of the same kind, so this fragment is number 1.
    other->Append(y->GetAudioFragment(0, 20, OxFragmentNormal));
    second->SetRepackInfoPtrList(other);
    EXPECT_EQ(second->GetCurrentRepackInfo(3, offset, number), other->GetStdList()->front());
    EXPECT_EQ(number, 1);
    EXPECT_NE(inserted, other->GetStdList()->front());
}

TEST_F(FragmentListViewTest, FragmentLookupIsCachedUntilUpdated)
{
    OxRepackInfoPtrListPtr list = view->GetRepackInfoPtrList();
    OxRepackInfoPtr second = list->GetStdList()->back();
    qint64 offset = -1, number = -1;
    // Frame 45 is 5 frames into the second fragment. Fragment numbers count from 1.
    EXPECT_EQ(view->GetCurrentRepackInfo(45, offset, number), second);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(number, 2);

    // Answered from the cache while the list is unchanged.
    EXPECT_EQ(view->GetCurrentRepackInfo(50, offset, number), second);
    EXPECT_EQ(offset, 10);
    EXPECT_EQ(number, 2);

    // A changed list is walked again, announced or not.
    list->Delete(0, 40);
    // With the first 40 frames gone, frame 45 is at offset 45 of what is now fragment 1. A stale
    // cache would still say offset 5, number 2.
    EXPECT_EQ(view->GetCurrentRepackInfo(45, offset, number), second);
    EXPECT_EQ(offset, 45);
    EXPECT_EQ(number, 1);

    // Frame 60 equals the new total: the lookup gives null and number 0 but leaves the offset
    // untouched, which the 77 makes visible.
    offset = 77;
    EXPECT_EQ(view->GetCurrentRepackInfo(60, offset, number), OxRepackInfoPtr());
    EXPECT_EQ(number, 0);
    EXPECT_EQ(offset, 77);
    // Starts non-null so that the null has to come from the call. Unlike 60, frame 61 lies beyond
    // the total and breaks the precondition.
    OxRepackInfoPtr past = second;
    EXPECT_BROKEN_PRECONDITION(past = view->GetCurrentRepackInfo(61, offset, number), !past && number == 0);
}

TEST_F(FragmentListViewTest, ViewWithoutList)
{
    // Constructed directly, the view has no list at all, and still reports 0 frames and a null
    // format.
    OxAudioFragmentList empty;
    EXPECT_EQ(empty.GetTotalNumFrames(), 0);
    EXPECT_EQ(empty.GetFirstFramesSizeInfo(), OxFrameSizeInfoPtr());
    // The first fragment came from x, so the view reports the format of x.
    EXPECT_EQ(view->GetFirstFramesSizeInfo(), x->GetFrameRepacker()->GetFramesSizeInfo());
}

} // namespace
