/*
 * Checks the queries of a track list against a small fixed layout: where a track may start, end,
 * be split or be deleted, where the neighbouring boundaries lie, and which track holds a frame.
 * Tracks are half-open frame ranges in rising order, and the list also has an empty entry that the
 * queries must step over. The fixture builds the layout afresh for each test; the last test clears
 * it and appends tracks of its own.
 */
#include "ControllerHarness.h"
#include "OxFileProperties.h"

#include <boost/make_shared.hpp>

namespace {

const qint64 MAX = OxTrackEndOfAudio;

OxTagPropertyPtr Track(qint64 start, qint64 end)
{
    auto track = boost::make_shared<OxTagProperty>();
    track->setStartFrame(start);
    track->setEndFrame(end);
    return track;
}

} // namespace

class OxFilePropertiesTest : public HarnessTest
{
protected:
    void SetUp() override
    {
        HarnessTest::SetUp();
        // [0, 100) [100, 200) (an empty entry) [250, 300) [300, end of audio)
        for (const OxTagPropertyPtr& t : {Track(0, 100), Track(100, 200), OxTagPropertyPtr(), Track(250, 300),
                                          Track(300, MAX)})
            tracks.AppendTrack(t);
    }

    OxFileProperties tracks{nullptr};
};

TEST_F(OxFilePropertiesTest, QueriesAcrossBoundariesGapsAndTheEnd)
{
    struct Case
    {
        qint64 f;
        bool canStart, canEnd, canSplit, canDelete;
        // In these three, -1 stands for no such boundary or no track at f.
        qint64 next, previous, trackStart;
        int number; // 0: no track holds f
    };
    // Frames 200 and 220 lie in the gap between the second and third track: no track holds them,
    // yet their neighbouring boundaries are found. Frame 300 belongs to track 4 although that is
    // the fifth entry, as the empty one is not counted.
    const std::vector<Case> cases = {
        {0, false, false, false, true, 100, -1, 0, 1},
        {50, true, true, true, true, 100, 0, 0, 1},
        {100, false, false, false, true, 200, 0, 100, 2},
        {199, true, true, true, true, 200, 100, 100, 2},
        {200, true, false, true, false, 250, 100, -1, 0},
        {220, true, true, true, false, 250, 200, -1, 0},
        {300, false, false, false, true, MAX, 250, 300, 4},
        {400, true, true, true, true, MAX, 300, 300, 4},
        {MAX, false, false, false, false, -1, 300, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tracks.CanSetTrackStart(c.f), c.canStart) << c.f;
        EXPECT_EQ(tracks.CanSetTrackEnd(c.f), c.canEnd) << c.f;
        EXPECT_EQ(tracks.CanSplitTrack(c.f), c.canSplit) << c.f;
        EXPECT_EQ(tracks.CanDeleteTrack(c.f), c.canDelete) << c.f;
        EXPECT_EQ(tracks.GetNextSection(c.f), c.next) << c.f;
        EXPECT_EQ(tracks.GetPrevSection(c.f), c.previous) << c.f;
        EXPECT_EQ(tracks.GetTrackStart(c.f), c.trackStart) << c.f;
        // Starting at -1 shows that the query itself writes the 0 when no track holds the frame.
        int number = -1;
        OxTagProperty* track = tracks.GetCurrentTrackProperty(c.f, number);
        EXPECT_EQ(number, c.number) << c.f;
        EXPECT_EQ(track != nullptr, c.number != 0) << c.f;
        if (track)
            EXPECT_EQ(track->startFrame(), c.trackStart) << c.f;
    }
    EXPECT_TRUE(tracks.HasTracks());
    EXPECT_EQ(tracks.GetNumTracks(), 4);
}

TEST_F(OxFilePropertiesTest, NeighboursSkipEmptyEntries)
{
    // These are plain pointers into the list; they stay valid because tracks keeps its entries for
    // the whole test.
    std::vector<OxTagProperty*> listed;
    for (const OxTagPropertyPtr& t : tracks.GetTrackList())
        if (t)
            listed.push_back(t.get());
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(tracks.GetNextTrackProperty(listed[0]), listed[1]);
    // This step crosses the empty entry between the second and third track, as does the step back
    // from listed[2] below.
    EXPECT_EQ(tracks.GetNextTrackProperty(listed[1]), listed[2]);
    EXPECT_EQ(tracks.GetNextTrackProperty(listed[3]), nullptr);
    EXPECT_EQ(tracks.GetPrevTrackProperty(listed[2]), listed[1]);
    EXPECT_EQ(tracks.GetPrevTrackProperty(listed[0]), nullptr);
    // A track that is not in the list has no neighbours, even though it is a valid object; null is
    // answered the same way.
    OxTagProperty stranger;
    EXPECT_EQ(tracks.GetNextTrackProperty(&stranger), nullptr);
    EXPECT_EQ(tracks.GetPrevTrackProperty(&stranger), nullptr);
    EXPECT_EQ(tracks.GetNextTrackProperty(nullptr), nullptr);
    EXPECT_EQ(tracks.GetPrevTrackProperty(nullptr), nullptr);
}

TEST_F(OxFilePropertiesTest, EmptyListsAndEmptyTracks)
{
    tracks.clear();
    EXPECT_FALSE(tracks.HasTracks());
    EXPECT_EQ(tracks.GetNumTracks(), 0);
    EXPECT_TRUE(tracks.CanSetTrackStart(5));
    // A track from the end of audio on, or one ending at frame 0, would hold no frames, so both
    // are refused even in an empty list.
    EXPECT_FALSE(tracks.CanSetTrackStart(MAX));
    EXPECT_FALSE(tracks.CanSetTrackEnd(0));
    EXPECT_TRUE(tracks.CanSetTrackEnd(5));
    EXPECT_TRUE(tracks.CanSplitTrack(0));
    EXPECT_TRUE(tracks.CanSplitTrack(MAX));
    EXPECT_FALSE(tracks.CanDeleteTrack(5));
    EXPECT_EQ(tracks.GetNextSection(5), -1);
    EXPECT_EQ(tracks.GetPrevSection(5), -1);

    // A track of no frames can be deleted from where it starts on, until the
    // next track's start.
    tracks.AppendTrack(Track(50, 50));
    // With [50, 50) and [80, 90) in the list, frame 70 lies in neither range but still deletes the
    // empty track; frame 49 lies before both.
    tracks.AppendTrack(Track(80, 90));
    EXPECT_FALSE(tracks.CanDeleteTrack(49));
    EXPECT_TRUE(tracks.CanDeleteTrack(50));
    EXPECT_TRUE(tracks.CanDeleteTrack(70));
    EXPECT_EQ(tracks.GetNextSection(50), 80);
}
