/*
 * Checks the per-frame records an MP3 fragment keeps beside its source's gain table: how they are
 * initialised, edited, joined, cloned and guarded. The records start with the pre-frames, go on
 * with the fragment's own frames and end with one cleared record, while the source table is
 * indexed from the start of the file. GetGainChange and its relatives count from the fragment's
 * first own frame, so the tests convert between these three numberings. Negative power levels
 * stand for silent or unusable frames.
 */
#include "BrokenPrecondition.h"
#include "EngineTestMedia.h"
#include "Mp3RandomEdits.h"

#include "OxMP3FrameRepacker.h"
#include "OxMP3RepackInfo.h"

namespace {

// The cast yields null for a fragment of another type, and the callers dereference the result
// without a check.
boost::shared_ptr<OxMP3RepackInfo> mp3(OxRepackInfoPtr fragment)
{
    return boost::dynamic_pointer_cast<OxMP3RepackInfo>(fragment);
}

TEST(MP3RepackInfoTest, PreFramesAndInitialRecords)
{
    OxAudioFilePtr x = openMp3("cbr128_joint.mp3");
    // Pairs of start frame and expected pre-frames. The frames available before the start set the
    // limit first, then ten for this file: 4 gives 4, 25 gives 10.
    const std::vector<std::pair<qint64, qint64>> cases = {{0, 0}, {4, 4}, {10, 10}, {25, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(x->GetAudioFragment(c.first, 5, OxFragmentNormal)->GetPreFrames(), c.second) << c.first;
    // Slots of one byte: the pre-frames hold the 255 bytes a frame's main
    // data may begin before it.
    OxAudioFilePtr deep = openMp3("deepest_reach.mp3", mp3LowRateFolder());
    for (const auto& c : std::vector<std::pair<qint64, qint64>>{{4, 4}, {25, 25}, {255, 255}, {256, 255}, {990, 255}})
        EXPECT_EQ(deep->GetAudioFragment(c.first, 5, OxFragmentNormal)->GetPreFrames(), c.second) << c.first;

    // Until sized, a fragment's output is the source's own layout.
    auto fragment = mp3(x->GetAudioFragment(25, 10, OxFragmentNormal));
    const OxMP3GainFrameInfo* source = fragment->GetMP3GainFrameInfo();
    const OxMP3GainChangeInfo* records = fragment->GetMP3GainChangeInfo();
    for (int i = 0; i < 20; ++i) {
        // Start 25 less ten pre-frames puts record 0 at source frame 15. The 20 records are the
        // ten pre-frames and the ten own frames.
        const OxMP3GainFrameInfo& f = source[15 + i];
        EXPECT_EQ(records[i].bitrateIndex(), f.bitrateIndex());
        EXPECT_EQ(+records[i].newMainDataBegin, +f.mainDataBegin);
        EXPECT_EQ(+records[i].newMainDataSize, +f.slotSize);
        EXPECT_EQ(records[i].flags & 7, 0);
    }
    // The extra record behind the last frame starts out cleared.
    EXPECT_EQ(records[20].flags, 0);
    EXPECT_EQ(+records[20].newMainDataSize, 0);
}

TEST(MP3RepackInfoTest, UnusableFramesStartSilentWithoutReservoir)
{
    // Entered mid-stream, the first frame's reservoir reaches before the file.
    OxAudioFilePtr file = openMp3("midstart.mp3");
    // A count of -1 takes the frames up to the end of the file, as the frame count below confirms.
    auto fragment = mp3(file->GetAudioFragment(0, -1, OxFragmentNormal));
    ASSERT_TRUE(fragment->GetMP3GainFrameInfo()[0].isUnusable());
    EXPECT_EQ(fragment->GetMP3GainChangeInfo()[0].flags & 7,
              OxMP3GainChangeInfo::NoReservoir | OxMP3GainChangeInfo::MakeSilent);
    // Unusable frames report -2, which wins over the -1 that MakeSilent gives a usable frame.
    EXPECT_EQ(fragment->GetPowerLevel(0), -2);
    EXPECT_EQ(fragment->GetNumFrames(), file->GetTotalFrames());
}

TEST(MP3RepackInfoTest, GainChangesAndLevels)
{
    const std::vector<const char*> files = {"cbr128_joint.mp3", "mono64.mp3"};
    for (const char* name : files) {
        OxAudioFilePtr file = openMp3(name);
        auto fragment = mp3(file->GetAudioFragment(30, 10, OxFragmentNormal));
        const OxMP3GainFrameInfo& f = fragment->GetMP3GainFrameInfo()[30];
        ASSERT_FALSE(f.hasNoMainData());
        EXPECT_EQ(fragment->GetPowerLevel(0), (f.maxGain[0] + f.maxGain[1]) / 2) << name;
        // One call changes both channels, so -3 lowers the sum by 6: maxima of 180 and 170 would
        // go from a level of 175 to 172.
        fragment->SetGainChange(0, -3);
        EXPECT_EQ(fragment->GetGainChange(0), -3);
        // Both channel changes count, also for a single-channel source.
        EXPECT_EQ(fragment->GetPowerLevel(0), (f.maxGain[0] + f.maxGain[1] - 6) / 2) << name;
        fragment->SetMakeSilent(0, true);
        // The flag replaces the level with -1 but leaves the stored gain change alone, so
        // silencing can be undone without losing it.
        EXPECT_EQ(fragment->GetPowerLevel(0), -1);
        EXPECT_EQ(fragment->GetGainChange(0), -3);
        fragment->SetMakeSilent(0, false);
        EXPECT_FALSE(fragment->GetMakeSilent(0));
    }
    OxAudioFilePtr mono = openMp3("mono64.mp3");
    EXPECT_EQ(mp3(mono->GetAudioFragment(0, 1, OxFragmentNormal))->GetMP3GainFrameInfo()[5].maxGain[1], 0);
}

TEST(MP3RepackInfoTest, SilentFragments)
{
    OxAudioFilePtr x = openMp3("cbr128_joint.mp3");
    OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(x->GetFrameRepacker()->GetFramesSizeInfo(), 0);
    // The silent source has no practical end. Its total is already the largest qint64, so adding
    // to it would overflow.
    EXPECT_EQ(silence->GetTotalFrames(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(silence->GetFrameRepacker()->fileName(), QString());
    OxRepackInfoPtr fragment = silence->GetSilentFragment(5);
    EXPECT_EQ(fragment->GetAudioFilename(), QString());
    EXPECT_EQ(fragment->GetNumFrames(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(fragment->GetMakeSilent(i));
        // Frames of the silent source report -3, distinct from the -1 of a source frame silenced
        // by its flag.
        EXPECT_EQ(fragment->GetPowerLevel(i), -3);
        EXPECT_EQ(mp3(fragment)->GetMP3GainChangeInfo()[i].bitrateIndex(), 1);
    }
}

TEST(MP3RepackInfoTest, JoinTakesTheFollowingRecords)
{
    OxAudioFilePtr x = openMp3("cbr128_joint.mp3");
    // The two adjoining fragments cover frames 100 to 179, which takes at least 180 frames.
    ASSERT_GE(x->GetTotalFrames(), 180);
    auto first = mp3(x->GetAudioFragment(100, 50, OxFragmentNormal));
    auto next = mp3(x->GetAudioFragment(150, 30, OxFragmentNormal));
    for (int i = 0; i < 50; ++i)
        first->SetGainChange(i, static_cast<qint16>(i));
    for (int i = 0; i < 30; ++i)
        next->SetGainChange(i, static_cast<qint16>(100 + i));
    first->GetMP3GainChangeInfo()[0].gainChange[0] = 77; // a pre-frame record

    // Growing from 50 to 80 frames takes the added records from `next`. Its own pre-frame records
    // have to be skipped, so index 50 reads 100, the change of its first own frame. The pre-frame
    // records of `first` stay, which the 77 shows.
    first->SetRange(100, 80, next.get());
    EXPECT_EQ(first->GetPreFrames(), 10);
    EXPECT_EQ(first->GetNumFrames(), 80);
    EXPECT_EQ(+first->GetMP3GainChangeInfo()[0].gainChange[0], 77);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(first->GetGainChange(i), i < 50 ? i : 100 + i - 50) << i;
    // Ten pre-frames and 80 frames put the end record at index 90; it must be cleared again after
    // the join.
    const OxMP3GainChangeInfo& end = first->GetMP3GainChangeInfo()[90];
    EXPECT_EQ(end.flags, 0);
    EXPECT_EQ(+end.gainChange[0], 0);
    EXPECT_EQ(+end.newMainDataBegin, 0);

    // The tail form: the start moves forward, records stay with their frames.
    first->SetRange(120, 60, nullptr);
    // Frame 120 had index 20 and keeps its change of 20. Index 59 is now frame 179, formerly index
    // 79, with 100 + 79 - 50 = 129.
    EXPECT_EQ(first->GetGainChange(0), 20);
    EXPECT_EQ(first->GetGainChange(59), 129);
}

TEST(MP3RepackInfoTest, CloneOwnsItsRecords)
{
    OxAudioFilePtr x = openMp3("cbr128_joint.mp3");
    OxRepackInfoPtr original = x->GetAudioFragment(20, 10, OxFragmentNormal);
    original->SetGainChange(3, 2);
    original->IncUsedGain(100);
    OxRepackInfoPtr clone = original->Clone();
    EXPECT_EQ(clone->GetGainChange(3), 2);
    // The clone copies gain changes and shares the repacker, but its 256 used-gain counters start
    // at zero.
    EXPECT_EQ(clone->GetUsedGainCount(100), 0);
    EXPECT_EQ(clone->GetUsedGainsSize(), 256);
    EXPECT_EQ(clone->GetFrameRepacker(), original->GetFrameRepacker());
    clone->SetGainChange(3, -8);
    EXPECT_EQ(original->GetGainChange(3), 2);
    original->ResetUsedGains();
    EXPECT_EQ(original->GetUsedGainCount(100), 0);
}

// Frames outside a fragment read as unchanged and are not written; a range
// outside the source is moved into it.
TEST(MP3RepackInfoDeathTest, FramesOutsideTheFragment)
{
    OxAudioFilePtr x = openMp3("cbr128_joint.mp3");
    OxRepackInfoPtr fragment = x->GetAudioFragment(20, 10, OxFragmentNormal);
    // Starts nonzero, so the first condition holds only if the call itself returned 0.
    qint16 change = 5;
    EXPECT_BROKEN_PRECONDITION(change = fragment->GetGainChange(10), change == 0);
    EXPECT_BROKEN_PRECONDITION(change = fragment->GetPowerLevel(-1), change == 0);
    EXPECT_BROKEN_PRECONDITION(fragment->SetGainChange(10, 4), fragment->GetGainChange(9) == 0);
    // A range running past the source is refused as a whole: start and length both keep their old
    // values.
    EXPECT_BROKEN_PRECONDITION(fragment->SetRange(20, 10000, nullptr),
                               fragment->GetStartFrame() == 20 && fragment->GetNumFrames() == 10);
    const qint64 total = x->GetTotalFrames();
    OxRepackInfoPtr past;
    // Frame numbers end at total - 1, so a start of `total` is pulled back by one and still yields
    // a one-frame fragment.
    EXPECT_BROKEN_PRECONDITION(past = x->GetAudioFragment(total, 1, OxFragmentNormal),
                               past && past->GetStartFrame() == total - 1 && past->GetNumFrames() == 1);
}

} // namespace
