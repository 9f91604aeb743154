/*
 * Edits small lists built from two MP3 files and generated silence, then compares the result as
 * (tag, start, count) triples. The fixture's helpers turn such triples into fragments and lists,
 * and describe() turns an edited list back, so a test states its input and its outcome in the same
 * notation. Positions in the edits are list frames, while the start in a triple is a frame of the
 * source file. Further tests follow gain and silence records through edits, open streams on empty
 * lists and make calls with bad arguments.
 */
#include "BrokenPrecondition.h"
#include "EngineTestMedia.h"

#include "OxMP3FrameSizeInfo.h"

#include <functional>

namespace {

class EditListTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        x = openMp3("cbr128_joint.mp3");
        y = openMp3("vbr_joint.mp3");
        ASSERT_TRUE(x && y);
        // The specs below reach up to frame 99 of x and frame 19 of y, so shorter media would make
        // fragments that do not exist.
        ASSERT_GE(x->GetTotalFrames(), 100);
        ASSERT_GE(y->GetTotalFrames(), 20);
        // Silence takes its format from x. Its own total of 0 does not limit the fragments drawn
        // from it, which are 5 and 7 frames long below.
        silence = OxSetTotalSilentFrames_Factory(x->GetFrameRepacker()->GetFramesSizeInfo(), 0);
    }

    OxRepackInfoPtr frag(const std::string& tag, qint64 start, qint64 count)
    {
        // Silence has no position in a source, so start is ignored here.
        if (tag.empty())
            return silence->GetSilentFragment(count);
        return (tag == "X" ? x : y)->GetAudioFragment(start, count, OxFragmentNormal);
    }

    // A list holding exactly these fragments, not normalised.
    OxRepackInfoPtrListPtr listOf(const std::vector<FragmentSpec>& specs)
    {
        // The fragment handed to the factory only selects the kind of list. It does not become an
        // entry: listOf({}) has a total of 0 frames.
        OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(frag("X", 0, 1));
        for (const FragmentSpec& s : specs)
            list->Append(frag(std::get<0>(s), std::get<1>(s), std::get<2>(s)));
        return list;
    }

    std::vector<FragmentSpec> of(OxRepackInfoPtrListPtr list) { return describe(list, {{"X", x}, {"Y", y}}); }

    OxAudioFilePtr x, y, silence;
};

TEST_F(EditListTest, WorkedExamples)
{
    OxRepackInfoPtrListPtr list = listOf({{"X", 0, 100}});
    OxRepackInfoPtr a = list->GetStdList()->front();

    // Position 40 falls inside the fragment, which splits into frames 0-39 and 40-99 with the ten
    // Y frames between them.
    list->Insert(40, listOf({{"Y", 10, 10}}));
    EXPECT_EQ(of(list), (std::vector<FragmentSpec>{{"X", 0, 40}, {"Y", 10, 10}, {"X", 40, 60}}));
    // The fragment that was in the list becomes the tail of the split.
    EXPECT_EQ(list->GetStdList()->back(), a);
    OxRepackInfoPtr head = list->GetStdList()->front();

    // Removing the Y frames leaves X 0-39 next to X 40-99. As 0 + 40 equals the second start, the
    // two join again, and the head is the object that survives, not the original fragment a.
    list->Delete(40, 10);
    EXPECT_EQ(of(list), (std::vector<FragmentSpec>{{"X", 0, 100}}));
    EXPECT_EQ(list->GetStdList()->front(), head);

    OxRepackInfoPtrListPtr other = listOf({{"X", 0, 100}});
    // Here the pieces end before frame 30 and start at frame 50, so they are not contiguous and
    // stay apart.
    other->Delete(30, 20);
    EXPECT_EQ(of(other), (std::vector<FragmentSpec>{{"X", 0, 30}, {"X", 50, 50}}));
}

struct EditCase
{
    const char* name;
    std::vector<FragmentSpec> initial;
    // The fixture is passed in because the lambdas capture nothing but need frag() and listOf()
    // for their material.
    std::function<void(EditListTest*, OxRepackInfoPtrListPtr)> edit;
    std::vector<FragmentSpec> expected;
};

TEST_F(EditListTest, Edits)
{
    using L = OxRepackInfoPtrListPtr;
    // Each row gives a start list, one edit and the outcome. In "delete across fragments" list
    // frames 20-49 go: the last 10 of the first X, all 10 of Y and the first 10 of the second X,
    // which therefore starts at 60. A count that runs past the end is cut to what is there.
    const std::vector<EditCase> cases = {
        {"insert into an empty list", {}, [](EditListTest* t, L l) { l->Insert(0, t->frag("Y", 10, 10)); },
         {{"Y", 10, 10}}},
        {"insert at the total continuing the last fragment", {{"X", 0, 60}},
         [](EditListTest* t, L l) { l->Insert(60, t->frag("X", 60, 40)); }, {{"X", 0, 100}}},
        {"insert an empty list in the middle", {{"X", 0, 100}},
         [](EditListTest* t, L l) { l->Insert(50, t->listOf({})); }, {{"X", 0, 100}}},
        {"insert at a fragment boundary", {{"X", 0, 30}, {"Y", 0, 10}},
         [](EditListTest* t, L l) { l->Insert(30, t->frag("X", 80, 5)); }, {{"X", 0, 30}, {"X", 80, 5}, {"Y", 0, 10}}},
        {"delete past the end", {{"X", 0, 100}}, [](EditListTest*, L l) { l->Delete(10, 1000); }, {{"X", 0, 10}}},
        {"delete one whole fragment between contiguous pieces", {{"X", 0, 30}, {"Y", 0, 10}, {"X", 30, 70}},
         [](EditListTest*, L l) { l->Delete(30, 10); }, {{"X", 0, 100}}},
        {"delete across fragments", {{"X", 0, 30}, {"Y", 0, 10}, {"X", 50, 50}},
         [](EditListTest*, L l) { l->Delete(20, 30); }, {{"X", 0, 20}, {"X", 60, 40}}},
        {"delete the first frames", {{"X", 0, 30}, {"Y", 0, 10}}, [](EditListTest*, L l) { l->Delete(0, 35); },
         {{"Y", 5, 5}}},
        {"neighbouring silent fragments join", {{"", 0, 5}, {"", 0, 7}},
         [](EditListTest*, L l) { EXPECT_TRUE(l->NormaliseList()); }, {{"", 0, 12}}},
        {"normalise without joins", {{"X", 0, 30}, {"X", 31, 10}},
         [](EditListTest*, L l) { EXPECT_FALSE(l->NormaliseList()); }, {{"X", 0, 30}, {"X", 31, 10}}},
    };
    for (const EditCase& c : cases) {
        // The edits change a list in place, so each case gets its own.
        OxRepackInfoPtrListPtr list = listOf(c.initial);
        c.edit(this, list);
        EXPECT_EQ(of(list), c.expected) << c.name;
    }
}

TEST_F(EditListTest, Select)
{
    OxRepackInfoPtrListPtr list = listOf({{"X", 0, 30}, {"Y", 0, 10}});
    // A count of -1 selects up to the end, and a larger count than remains is clipped: from 20
    // with 100 gives the last 20 of the 40 frames. Starting at 40, the total, is allowed and gives
    // an empty list. From 29 with 2 takes one frame on each side of the boundary.
    const std::vector<std::tuple<qint64, qint64, std::vector<FragmentSpec>>> cases = {
        {35, -1, {{"Y", 5, 5}}},
        {0, -1, {{"X", 0, 30}, {"Y", 0, 10}}},
        {40, -1, {}},
        {20, 100, {{"X", 20, 10}, {"Y", 0, 10}}},
        {10, 5, {{"X", 10, 5}}},
        {29, 2, {{"X", 29, 1}, {"Y", 0, 1}}},
        {5, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(of(list->Select(std::get<0>(c), std::get<1>(c))), std::get<2>(c))
            << "Select(" << std::get<0>(c) << ", " << std::get<1>(c) << ")";
    // Selecting leaves the source list as it was.
    EXPECT_EQ(list->GetTotalFrames(), 40);
    EXPECT_EQ(listOf({})->Select(0, -1)->GetTotalFrames(), 0);
}

TEST_F(EditListTest, ChangeRecordsFollowTheFrames)
{
    OxRepackInfoPtrListPtr list = listOf({{"X", 0, 100}});
    OxRepackInfoPtr a = list->GetStdList()->front();
    // Records are addressed by the frame's offset within its fragment, not by its place in the
    // list.
    a->SetGainChange(10, -3);
    a->SetGainChange(70, 5);
    a->SetMakeSilent(71, true);

    // The split at 40 puts the records of frames 70 and 71 into the tail, at offsets 30 and 31.
    // The join after the delete has to shift them back by 40, while the record at 10 stays with
    // the head.
    list->Insert(40, listOf({{"Y", 0, 10}}));
    list->Delete(40, 10);
    ASSERT_EQ(of(list), (std::vector<FragmentSpec>{{"X", 0, 100}}));
    OxRepackInfoPtr joined = list->GetStdList()->front();
    EXPECT_EQ(joined->GetGainChange(10), -3);
    EXPECT_EQ(joined->GetGainChange(70), 5);
    EXPECT_TRUE(joined->GetMakeSilent(71));
    EXPECT_FALSE(joined->GetMakeSilent(70));

    // Selections and appended copies are clones with their own records.
    OxRepackInfoPtrListPtr copy = list->Select(60, 20);
    // The selection starts at frame 60, so the gain of frame 70 is found at offset 10.
    EXPECT_EQ(copy->GetStdList()->front()->GetGainChange(10), 5);
    copy->GetStdList()->front()->SetGainChange(10, 9);
    EXPECT_EQ(joined->GetGainChange(70), 5);

    OxRepackInfoPtr passed = frag("Y", 0, 10);
    OxRepackInfoPtrListPtr appended = listOf({});
    appended->Append(passed);
    // Changed after the append, so a list that shared the fragment would show 4 instead of 0.
    passed->SetGainChange(0, 4);
    EXPECT_EQ(appended->GetStdList()->front()->GetGainChange(0), 0);
}

TEST_F(EditListTest, Streams)
{
    EXPECT_EQ(OxRepackInfoPtrList::fopen("rb", listOf({}), 0), nullptr);
    // A null stream counts as ended, so a read loop over a failed open stops at once.
    EXPECT_EQ(OxRepackInfoPtrList::oxfeof(nullptr), 1);
    EXPECT_EQ(listOf({})->GetFirstFramesSizeInfo(), OxFrameSizeInfoPtr());
}

using EditListDeathTest = EditListTest;

// Refused calls leave the list as it was; an insert outside it goes to its
// nearer end.
TEST_F(EditListDeathTest, BrokenPreconditions)
{
    OxRepackInfoPtrListPtr list = listOf({{"X", 0, 30}});
    const std::vector<FragmentSpec> before = of(list);
    // Three ways to name nothing deletable: a negative start, a count of zero and a start at the
    // total of 30.
    EXPECT_BROKEN_PRECONDITION(list->Delete(-1, 1), of(list) == before);
    EXPECT_BROKEN_PRECONDITION(list->Delete(0, 0), of(list) == before);
    EXPECT_BROKEN_PRECONDITION(list->Delete(30, 1), of(list) == before);
    // A list must not be inserted into or appended to itself.
    EXPECT_BROKEN_PRECONDITION(list->Insert(0, list), of(list) == before);
    EXPECT_BROKEN_PRECONDITION(list->Append(list), of(list) == before);
    QIODevice* stream = nullptr;
    EXPECT_BROKEN_PRECONDITION(stream = OxRepackInfoPtrList::fopen("w", list, 0), stream == nullptr);
    // The last valid position is 30, so 31 lands at the end. The next check still expects this Y
    // frame there, which makes the order of the two matter.
    EXPECT_BROKEN_PRECONDITION(list->Insert(31, frag("Y", 0, 1)),
                               of(list) == (std::vector<FragmentSpec>{{"X", 0, 30}, {"Y", 0, 1}}));
    EXPECT_BROKEN_PRECONDITION(list->Insert(-1, frag("Y", 5, 1)),
                               of(list) == (std::vector<FragmentSpec>{{"Y", 5, 1}, {"X", 0, 30}, {"Y", 0, 1}}));
}

} // namespace
