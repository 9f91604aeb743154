// The track list's edits and frame-edit children, run as undo commands on
// the document's stack: each is pushed, undone (bounds and tags back,
// covers by identity) and redone.
#include "UndoTestTools.h"

#include "OxFileInfoUndo.h"
#include "OxFileProperties.h"
#include "OxInsertSilence.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxUndoDelete.h"
#include "OxUndoPaste.h"

#include <QUndoStack>

#include <functional>

namespace {

// End value of an open track, one that runs to the end of the audio whatever its length.
// Insertions and deletions leave it as it is instead of adding or subtracting frames.
const qint64 MAX = OxTrackEndOfAudio;

// Equal bytes give the same object while an earlier cover with them is alive, so tests that need
// two different covers pass different texts.
OxByteArrayPtr Cover(const char* bytes)
{
    return OxTagInfo::FindExistingArtwork(new OxByteArray(bytes));
}

} // namespace

// Runs the commands against a document of 500 frames. Bounds are pairs of start and end, where the
// end is the first frame after the track: with {0, 100} and {100, 200}, frame 100 belongs to the
// second.
class TrackUndoTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        source = openSource(fixturePath("archive", "long.mp3"));
        // The pair is a start frame and a frame count in the source, unlike the start and end
        // pairs of the track bounds.
        doc = Install(listOf(source, {{0, 500}}));
    }

    // Tracks titled A, B, C... in order.
    void SetTitledTracks(const Bounds& bounds)
    {
        // Replaces the list directly, without a command, so the undo stack knows nothing of it.
        // Commands from an earlier list have to be cleared by the caller.
        Tracks()->clear();
        char title = 'A';
        for (const auto& b : bounds)
            AddTrack(b.first, b.second, QString(title++));
    }

    OxAudioFilePtr source;
    OxRepackInfoPtrListPtr doc;
};

TEST_F(TrackUndoTest, UserEditsAndTheirUndo)
{
    using Edit = std::function<OxTrackInfoUndo*(OxFileProperties&)>;
    struct Case
    {
        const char* what;
        Bounds before;
        // Builds the command without running it and returns null when there is nothing to change;
        // the caller owns the result until it is pushed.
        Edit edit;
        Bounds after; // empty with null: no command
        bool null;
        const char* text;
    };
    // Two tracks that touch at 100, for edits at a shared boundary, inside a track and after the
    // last one.
    const Bounds two = {{0, 100}, {100, 200}};
    // Leaves 200 to 300 without a track, for edits in a gap and for a deletion that has no
    // touching neighbour.
    const Bounds gaps = {{100, 200}, {300, 400}};
    // The flag decides what happens to the frames cut off. Moving the start of {0, 100} to 50
    // without it gives {50, 100}; with it the front stays as {0, 50} and a new track starts at 50.
    // In a gap, the start without the flag pulls the next track back from 300 to 250, and with it
    // adds {250, 300}. Deleting with the flag extends the track before, provided that one ends
    // exactly where the deleted track starts; otherwise the track just goes.
    const std::vector<Case> cases = {
        {"start on an empty list", {}, [](auto& t) { return t.SetTrackStart(100, false, nullptr); },
         {{100, MAX}}, false, "Set track start"},
        {"end on an empty list", {}, [](auto& t) { return t.SetTrackEnd(100, false); }, {{0, 100}}, false,
         "Set track end"},
        {"end at 0 on an empty list", {}, [](auto& t) { return t.SetTrackEnd(0, false); }, {}, true, ""},
        {"split an empty list", {}, [](auto& t) { return t.SplitTrack(100, 500); }, {{0, 100}, {100, MAX}}, false,
         "Split track"},
        {"split an empty list at 0", {}, [](auto& t) { return t.SplitTrack(0, 500); }, {{0, MAX}}, false,
         "Split track"},
        {"split an empty list at the end", {}, [](auto& t) { return t.SplitTrack(500, 500); }, {{0, MAX}}, false,
         "Split track"},
        {"split at a boundary", two, [](auto& t) { return t.SplitTrack(100, 500); }, {}, true, ""},
        {"end at a boundary", two, [](auto& t) { return t.SetTrackEnd(100, true); }, {}, true, ""},
        {"start at a boundary", two, [](auto& t) { return t.SetTrackStart(100, true, nullptr); }, {}, true, ""},
        {"start inside", two, [](auto& t) { return t.SetTrackStart(50, false, nullptr); }, {{50, 100}, {100, 200}},
         false, "Set track start"},
        {"start inside with shift", two, [](auto& t) { return t.SetTrackStart(50, true, nullptr); },
         {{0, 50}, {50, 100}, {100, 200}}, false, "Set track start"},
        {"end inside", two, [](auto& t) { return t.SetTrackEnd(150, false); }, {{0, 100}, {100, 150}}, false,
         "Set track end"},
        {"end inside with shift", two, [](auto& t) { return t.SetTrackEnd(150, true); },
         {{0, 100}, {100, 150}, {150, 200}}, false, "Set track end"},
        {"end after the last", two, [](auto& t) { return t.SetTrackEnd(300, false); }, {{0, 100}, {100, 300}},
         false, "Set track end"},
        {"end after the last with shift", two, [](auto& t) { return t.SetTrackEnd(300, true); },
         {{0, 100}, {100, 200}, {200, 300}}, false, "Set track end"},
        {"split inside", two, [](auto& t) { return t.SplitTrack(150, 500); }, {{0, 100}, {100, 150}, {150, 200}},
         false, "Split track"},
        {"split the gap after the last", two, [](auto& t) { return t.SplitTrack(300, 500); },
         {{0, 100}, {100, 200}, {200, 300}, {300, MAX}}, false, "Split track"},
        {"split at the last end", two, [](auto& t) { return t.SplitTrack(200, 500); },
         {{0, 100}, {100, 200}, {200, MAX}}, false, "Split track"},
        {"delete with shift", two, [](auto& t) { return t.DeleteTrack(150, true); }, {{0, 200}}, false,
         "Delete track"},
        {"delete", two, [](auto& t) { return t.DeleteTrack(150, false); }, {{0, 100}}, false, "Delete track"},
        {"end of the whole audio", {{0, MAX}}, [](auto& t) { return t.SetTrackEnd(50, false); }, {{0, 50}}, false,
         "Set track end"},
        {"end of the whole audio with shift", {{0, MAX}}, [](auto& t) { return t.SetTrackEnd(50, true); },
         {{0, 50}, {50, MAX}}, false, "Set track end"},
        {"start in a gap", gaps, [](auto& t) { return t.SetTrackStart(250, false, nullptr); },
         {{100, 200}, {250, 400}}, false, "Set track start"},
        {"start in a gap with shift", gaps, [](auto& t) { return t.SetTrackStart(250, true, nullptr); },
         {{100, 200}, {250, 300}, {300, 400}}, false, "Set track start"},
        {"start before all", gaps, [](auto& t) { return t.SetTrackStart(50, false, nullptr); },
         {{50, 200}, {300, 400}}, false, "Set track start"},
        {"start after all", gaps, [](auto& t) { return t.SetTrackStart(450, true, nullptr); },
         {{100, 200}, {300, 400}, {450, MAX}}, false, "Set track start"},
        {"split a gap", gaps, [](auto& t) { return t.SplitTrack(250, 500); },
         {{100, 200}, {200, 250}, {250, 300}, {300, 400}}, false, "Split track"},
        {"delete in a gap", gaps, [](auto& t) { return t.DeleteTrack(250, true); }, {}, true, ""},
        {"delete without a neighbour to merge", gaps, [](auto& t) { return t.DeleteTrack(350, true); },
         {{100, 200}}, false, "Delete track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Commands of the former case refer to tracks that the next line clears, so they have to
        // go first.
        Stack()->clear();
        SetTitledTracks(c.before);
        const QStringList titles = TrackTitles();
        // Set before the command is built and changed to 7 before the push. The two values tell a
        // position stored at building time from one read when the command runs.
        controller->setScrollFrame(42);
        OxTrackInfoUndo* command = c.edit(*Tracks());
        ASSERT_EQ(command == nullptr, c.null);
        if (!command)
            continue;
        EXPECT_EQ(command->text(), c.text);
        EXPECT_EQ(TrackBounds(), c.before) << "building changes nothing";
        controller->setScrollFrame(7);
        // Created after the scroll changes above, so the counts cover the push alone. They are
        // read before the undo, which could add signals of its own.
        SignalRecorder recorded(controller);
        Push(command);
        EXPECT_EQ(TrackBounds(), c.after);
        EXPECT_EQ(controller->scrollFrame(), 42) << "the position when the command was made";
        EXPECT_EQ(recorded.Count("TrackInfoUpdated"), 1);
        EXPECT_EQ(recorded.Count("updateWidget"), 1);
        Stack()->undo();
        EXPECT_EQ(TrackBounds(), c.before);
        // Undo has to bring back the tags as well as the bounds: an edit that removed a track must
        // restore its title in the right place.
        EXPECT_EQ(TrackTitles(), titles);
        Stack()->redo();
        EXPECT_EQ(TrackBounds(), c.after);
    }
}

TEST_F(TrackUndoTest, TagsComeBackWithTheirCoverObject)
{
    SetTitledTracks({{0, 100}, {100, 200}});
    int number = 0;
    // The pointer leads to the track's own tags, so the cover is set in place and without a
    // command. The number argument is just an output the call requires.
    OxTagInfo* second = Tracks()->GetCurrentTrackProperty(150, number)->trackInfo();
    second->artwork = Cover("first cover");
    // This copy also shares ownership of the first cover. It keeps the object alive while another
    // cover replaces it, so the address in original cannot be reused and the identity checks stay
    // meaningful.
    const OxTagInfo tags = *second;
    const OxByteArray* original = second->artwork.get();

    OxTagInfo changed = tags;
    EXPECT_EQ(Tracks()->ModifyTrack(100, changed), nullptr) << "equal tags change nothing";
    changed.title = "New";
    changed.artwork = Cover("second cover");
    Push(Tracks()->ModifyTrack(100, changed));
    EXPECT_EQ(Stack()->undoText(), "Modify track information");
    EXPECT_EQ(*Tracks()->GetCurrentTrackProperty(150, number)->trackInfo(), changed);
    Stack()->undo();
    // Equal bytes would not be enough here: records compare covers by object, so undo has to put
    // back the pointer it replaced.
    EXPECT_EQ(Tracks()->GetCurrentTrackProperty(150, number)->trackInfo()->artwork.get(), original);
    EXPECT_EQ(*Tracks()->GetCurrentTrackProperty(150, number)->trackInfo(), tags);

    // A deleted track comes back with its tags, and the track it was
    // merged into with its old end.
    Push(Tracks()->DeleteTrack(150, true));
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 200}}));
    Stack()->undo();
    // One undo reverses both halves of the deletion: the second track returns, and the first
    // shrinks from 200 back to 100.
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 100}, {100, 200}}));
    EXPECT_EQ(*Tracks()->GetCurrentTrackProperty(150, number)->trackInfo(), tags);

    // A split track keeps its tags; the new one has none.
    Push(Tracks()->SplitTrack(150, 500));
    EXPECT_EQ(TrackTitles(), (QStringList{"A", "B", ""}));
    // Frame 120 lies in the half that kept the track, {100, 150}, and frame 170 in the new one,
    // {150, 200}.
    EXPECT_EQ(Tracks()->GetCurrentTrackProperty(120, number)->trackInfo()->artwork.get(), original);
    EXPECT_FALSE(Tracks()->GetCurrentTrackProperty(170, number)->trackInfo()->artwork);
    Stack()->undo();
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 100}, {100, 200}}));
    EXPECT_EQ(*Tracks()->GetCurrentTrackProperty(150, number)->trackInfo(), tags);

    // A track created with tags gets them.
    OxTagInfo added;
    added.title = "Added";
    Push(Tracks()->SetTrackStart(300, true, &added));
    // With tags passed in, the same call that otherwise reads "Set track start" gets a text of its
    // own.
    EXPECT_EQ(Stack()->undoText(), "Add track information");
    EXPECT_EQ(TrackTitles(), (QStringList{"A", "B", "Added"}));
}

TEST_F(TrackUndoTest, FileInformationEdit)
{
    OxTagPropertyPtr file = model->GetFileTrackProperties();
    file->trackInfo()->title = "Old";
    file->trackInfo()->artwork = Cover("old cover");
    // Shares ownership of the old cover, so the comparison after the undo is against an object
    // that is still alive.
    const OxTagInfo old = *file->trackInfo();
    OxTagInfo tags;
    tags.title = "New";
    tags.year = 2001;
    tags.artwork = Cover("new cover");
    controller->setScrollFrame(30);
    // Starts recording after the scroll position is set, so that this change is not counted. The
    // zero counts below then cover the push and the undo: unlike a track edit, this command emits
    // none of these signals.
    SignalRecorder recorded(controller);
    Push(new OxFileInfoUndo("Edit File Information", &tags, file.get(), controller, nullptr));
    EXPECT_EQ(Stack()->undoText(), "Edit File Information");
    EXPECT_EQ(*file->trackInfo(), tags);
    Stack()->undo();
    EXPECT_EQ(*file->trackInfo(), old);
    EXPECT_EQ(file->trackInfo()->artwork, old.artwork);
    for (const char* signal : {"scrollFrameChanged", "TrackInfoUpdated", "updateWidget"})
        EXPECT_EQ(recorded.Count(signal), 0) << signal;

    Push(new OxFileInfoUndo("Edit File Information", nullptr, file.get(), controller, nullptr));
    EXPECT_EQ(*file->trackInfo(), OxTagInfo()) << "no tags given: empty tags";
}

TEST_F(TrackUndoTest, DeletionsClipRemoveAndMoveTracks)
{
    struct Case
    {
        const char* what;
        Bounds before;
        qint64 position, count;
        Bounds after;
        // Expected value of the flag the worker hands back. In these cases it is true when a track
        // end lies after position and no later than position + count, with an open end counting as
        // 500. A track that ends exactly at position does not set it.
        bool edge;
        // Number of tracks that change, whether clipped, moved or removed; a track that keeps its
        // bounds adds no step.
        size_t steps;
    };
    // In the first case frames 150 to 250 go. The second track is clipped to end at 150, the third
    // loses its first 50 frames and moves to {150, 200}, and the open one starts at 200 instead of
    // 300: three steps. An open track that starts at or before the range keeps its bounds, which
    // gives zero steps.
    const std::vector<Case> cases = {
        {"across four tracks", {{0, 100}, {100, 200}, {200, 300}, {300, MAX}}, 150, 100,
         {{0, 100}, {100, 150}, {150, 200}, {200, MAX}}, true, 3},
        {"exactly one track", {{0, 100}, {100, 200}, {200, MAX}}, 100, 100, {{0, 100}, {100, MAX}}, true, 2},
        {"one removed, three moved", {{100, 150}, {200, 250}, {300, 350}, {400, 450}}, 90, 70,
         {{130, 180}, {230, 280}, {330, 380}}, true, 4},
        {"to the end with the open track starting there", {{0, 400}, {400, MAX}}, 400, 100, {{0, 400}}, true, 1},
        {"to the end inside the open track", {{0, 300}, {300, MAX}}, 400, 100, {{0, 300}, {300, MAX}}, true, 0},
        // A track ending where the range starts lies before it, whatever follows.
        {"after a track end, open track", {{0, 100}, {100, MAX}}, 100, 50, {{0, 100}, {100, MAX}}, false, 0},
        {"after a track end, longer track", {{0, 100}, {100, 200}}, 100, 50, {{0, 100}, {100, 150}}, false, 1},
        {"after a track end, track gone", {{0, 100}, {100, 150}}, 100, 50, {{0, 100}}, true, 1},
        {"after a track end, shorter track", {{50, 100}, {100, 120}}, 100, 50, {{50, 100}}, true, 1},
        {"after a track end, gap", {{0, 100}, {120, 300}}, 100, 50, {{0, 100}, {100, 250}}, false, 1},
        {"after the only track", {{0, 100}}, 100, 50, {{0, 100}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stack()->clear();
        // The former case ended with a redo, so its document is still short of the deleted frames.
        // A new one restores the 500 frames that the positions and the worker's total rely on.
        doc = Install(listOf(source, {{0, 500}}));
        SetTitledTracks(c.before);
        const QStringList titles = TrackTitles();
        // Starts as the opposite of the expected value, so the check fails if the worker leaves
        // the flag unwritten.
        bool edge = !c.edge;
        EXPECT_EQ(Tracks()->DeleteFramesWorker(c.position, c.count, 500, edge).size(), c.steps);
        EXPECT_EQ(edge, c.edge);
        EXPECT_EQ(TrackBounds(), c.before) << "the worker only works out the steps";

        // Twenty frames past the deletion point, so that the position after the delete and the one
        // after the undo can be told apart.
        controller->setScrollFrame(c.position + 20);
        Push(new OxUndoDelete(Tracks(), doc->Select(c.position, c.count), doc, c.position, controller, nullptr));
        EXPECT_EQ(TrackBounds(), c.after);
        EXPECT_EQ(controller->scrollFrame(), c.position) << "the delete moves the view, its track steps do not";
        Stack()->undo();
        EXPECT_EQ(TrackBounds(), c.before);
        EXPECT_EQ(TrackTitles(), titles);
        EXPECT_EQ(controller->scrollFrame(), c.position + 20) << "undo brings back the view of before the delete";
        Stack()->redo();
        EXPECT_EQ(TrackBounds(), c.after);
    }
}

TEST_F(TrackUndoTest, InsertionsMoveTracksAfterThePosition)
{
    struct Case
    {
        const char* what;
        Bounds before;
        qint64 position;
        // Chooses the owner of frames inserted exactly at a boundary: when set, the track ending
        // there grows to {0, 110} and the next one moves; otherwise the track starting there grows
        // to {100, 210}. Inside a track it makes no such choice.
        bool edge;
        Bounds after;
    };
    const std::vector<Case> cases = {
        {"at a boundary", {{0, 100}, {100, 200}}, 100, false, {{0, 100}, {100, 210}}},
        {"at a boundary, edge set", {{0, 100}, {100, 200}}, 100, true, {{0, 110}, {110, 210}}},
        {"inside, open end", {{0, 100}, {100, MAX}}, 50, false, {{0, 110}, {110, MAX}}},
        {"at an open track's start, edge set", {{0, 100}, {100, MAX}}, 100, true, {{0, 110}, {110, MAX}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTracks(c.before);
        bool edge = c.edge;
        // Collects the track step as a child, the way a frame edit does, and is run directly
        // instead of through the stack.
        QUndoCommand parent;
        ASSERT_TRUE(Tracks()->InsertFrames(c.position, 10, edge, &parent));
        // Inserting zero frames reports false and adds no child, which the count of one below
        // confirms.
        EXPECT_FALSE(Tracks()->InsertFrames(c.position, 0, edge, &parent));
        ASSERT_EQ(parent.childCount(), 1);
        parent.redo();
        EXPECT_EQ(TrackBounds(), c.after);
        edge = !edge; // undo moves back what redo moved, whatever the flag is now
        parent.undo();
        EXPECT_EQ(TrackBounds(), c.before);
    }
}

TEST_F(TrackUndoTest, PastesAndSilenceCarryTheTracksAlong)
{
    // A paste over a range that ended at a track's end extends that track
    // over the pasted frames.
    SetTitledTracks({{0, 100}, {100, 200}});
    Push(new OxUndoPaste(Tracks(), listOf(source, {{300, 30}}), doc->Select(90, 10), doc, 90, controller, nullptr));
    // Ten frames go and thirty come in at 90, a net gain of twenty: the first track ends at 100 -
    // 10 + 30 = 120, and the second moves from 100 to 120 with its length kept.
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 120}, {120, 220}}));
    Stack()->undo();
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 100}, {100, 200}}));
    Stack()->redo();
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 120}, {120, 220}}));

    // Inserted silence at a boundary belongs to the track starting there.
    Stack()->clear();
    SetTitledTracks({{0, 100}, {100, 200}});
    Push(new OxInsertSilence(Tracks(), silenceOf(source, 40), doc, 100, controller, nullptr));
    // The first track keeps its end at 100, while the second takes in the 40 frames and ends at
    // 240.
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 100}, {100, 240}}));
    // Takes the silence out again, so the paste below starts from the same frames and bounds.
    Stack()->undo();
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 100}, {100, 200}}));

    // A paste replacing nothing at a boundary likewise.
    Push(new OxUndoPaste(Tracks(), listOf(source, {{300, 30}}), doc->Select(0, 0), doc, 100, controller, nullptr));
    // The selection is empty, so no deleted range reaches a track end and the 30 frames go to the
    // track starting at 100. The paste above gave its frames to the track before because its range
    // ended at that track's end.
    EXPECT_EQ(TrackBounds(), (Bounds{{0, 100}, {100, 230}}));
}
