/*
 * Drives the controller directly through its setters and commands, then compares its getters with
 * expected values and the signals it raised with an exact list in order. A test installs a list of
 * silent frames or pieces of an MP3 fixture, attaches a SignalRecorder to the controller and
 * clears it between steps, so an expectation covers the signals of its own step. Track tests write
 * to the model's file properties behind the controller's back and must therefore ask the
 * controller to recalculate before reading it. Several tests end by closing the project, where
 * positions and counts fall back to -1.
 */
#include "ControllerHarness.h"
#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"

#include <boost/make_shared.hpp>

using State = OxQmlController::OxPlayState;

class ControllerStateTest : public ControllerTest
{
protected:
    // Appends straight to the model's track list, so the controller's track flags, count and
    // navigation points may lag until a test calls CheckTrackCommandsEnabled, RaiseCalcViews or
    // indexChanged. Passing OxTrackEndOfAudio as the end makes an open-ended track.
    void AddTrack(qint64 start, qint64 end)
    {
        auto track = boost::make_shared<OxTagProperty>();
        track->setStartFrame(start);
        track->setEndFrame(end);
        model->GetFileProperties()->AppendTrack(track);
    }
};

TEST_F(ControllerStateTest, TheFirstSelectionCheckSignalsEvenWithoutASelection)
{
    // The document is made anew so that the check below is the first one for this controller. The
    // recorder has to come after that, since it attaches to the controller that exists at that
    // moment.
    DestroyDocument();
    MakeDocument(false);
    SignalRecorder recorded(controller);
    controller->CheckSelectionChanged();
    EXPECT_EQ(recorded.Names(), (QStringList{"selectionChanged", "hasSelectionChanged"}));
    EXPECT_EQ(recorded.Args("hasSelectionChanged")[0], QVariantList{false});
    recorded.Clear();
    // The first check has already reported "no selection", so an unchanged state stays silent from
    // here on.
    controller->CheckSelectionChanged();
    EXPECT_TRUE(recorded.Names().isEmpty());
}

TEST_F(ControllerStateTest, SelectionEndsAreStoredInsideTheDocument)
{
    struct Case
    {
        qint64 frames; // document length, 0: none
        double set;
        double stored;
    };
    // Fractions are cut toward zero, so 12.9 gives 12 and -0.5 gives 0. Values of -1 and below
    // become -1, which means no end is set. The upper limit is the total itself, so 300 is kept
    // and 301 becomes 300; without a document the total is 0 and 5 becomes 0.
    const std::vector<Case> cases = {
        {300, 12.9, 12}, {300, -5, -1}, {300, -1, -1}, {300, -0.5, 0}, {300, 300, 300},
        {300, 301, 300}, {300, 1e12, 300}, {0, 5, 0},   {0, -3, -1},
    };
    for (const Case& c : cases) {
        if (c.frames)
            InstallDocument(SilentList(c.frames));
        else
            controller->closeProject();
        controller->setSelectionStart(c.set);
        controller->setSelectionEnd(c.set);
        EXPECT_EQ(controller->selectionStart(), c.stored) << c.frames << " " << c.set;
        EXPECT_EQ(controller->selectionEnd(), c.stored) << c.frames << " " << c.set;
    }

    // A selection read from outside reaching past the end stays an
    // editable range of the document.
    InstallDocument(SilentList(300));
    controller->setSelectionStart(250);
    controller->setSelectionEnd(100000);
    // Must stop the test on failure, because the end goes into Delete as a length below. Clamped,
    // that is 300 - 250 = 50 frames, leaving 250; unclamped it would ask for 99750 frames from a
    // list of 300.
    ASSERT_EQ(controller->selectionEnd(), 300);
    OxRepackInfoPtrListPtr list = model->GetAudioFragmentList()->GetRepackInfoPtrList();
    const qint64 start = qint64(controller->selectionStart());
    list->Delete(start, qint64(controller->selectionEnd()) - start);
    EXPECT_EQ(list->GetTotalFrames(), 250);
}

TEST_F(ControllerStateTest, SelectionSettersAndChecksSignal)
{
    InstallDocument(SilentList(300));
    SignalRecorder recorded(controller);
    // The end is still -1, so a start alone makes no selection and hasSelectionChanged is not
    // raised.
    controller->setSelectionStart(100);
    EXPECT_EQ(recorded.Names(), (QStringList{"selectionStartChanged", "selectionChanged"}));
    EXPECT_FALSE(controller->hasSelection());
    recorded.Clear();
    controller->setSelectionEnd(100);
    EXPECT_FALSE(controller->hasSelection()) << "a caret is no selection";
    EXPECT_EQ(recorded.Args("selectionEndChanged"), std::vector<QVariantList>{{100}});
    EXPECT_EQ(recorded.Count("hasSelectionChanged"), 0);
    recorded.Clear();
    controller->setSelectionEnd(200);
    EXPECT_TRUE(controller->hasSelection());
    EXPECT_EQ(recorded.Args("hasSelectionChanged"), std::vector<QVariantList>{{true}});
    // 100 frames of 1152 samples at 44100 Hz last 2612.2 ms, shown as 02.61.
    EXPECT_EQ(controller->currentSelectionTime(), "02.61");
    recorded.Clear();
    controller->setSelectionEnd(200);
    EXPECT_TRUE(recorded.Names().isEmpty());

    controller->setMouseDragSelecting(OxQmlController::selectionRightEdge);
    // Setting the same edge twice must raise one signal.
    controller->setMouseDragSelecting(OxQmlController::selectionRightEdge);
    EXPECT_EQ(recorded.Names(), QStringList{"mouseDragSelectingChanged"});
    recorded.Clear();
    // Clears both ends and the drag mode together. The ends raise one signal each, the loss of the
    // selection is reported once, and the drag mode goes back to none without a signal of its own.
    controller->resetSelection();
    EXPECT_EQ(controller->selectionStart(), -1);
    EXPECT_EQ(controller->selectionEnd(), -1);
    EXPECT_EQ(controller->mouseDragSelecting(), OxQmlController::selectionNone);
    EXPECT_EQ(recorded.Count("selectionStartChanged"), 1);
    EXPECT_EQ(recorded.Count("selectionEndChanged"), 1);
    EXPECT_EQ(recorded.Count("mouseDragSelectingChanged"), 0);
    EXPECT_EQ(recorded.Args("hasSelectionChanged"), std::vector<QVariantList>{{false}});

    recorded.Clear();
    controller->setNavigateBlockSecs(0.25);
    controller->setNavigatePageSecs(5.0);
    EXPECT_EQ(recorded.Names(), QStringList{"navigateBlockSecsChanged"});
}

TEST_F(ControllerStateTest, PlayStateTransitionsAndTheirSignals)
{
    InstallDocument(SilentList(300));
    struct Step
    {
        State to;
        QStringList signalNames;
        bool playing;
    };
    // The rows form a chain: each starts in the state the row before left, the first from stopped.
    // A change that flips isPlaying raises three signals in this order, a change within the
    // playing or the non-playing states raises playStateChanged alone, and repeating a state
    // raises nothing.
    const std::vector<Step> steps = {
        {State::OxPlaying, {"canSaveDirtyProjectChanged", "playStateChanged", "isPlayingChanged"}, true},
        {State::OxPlaying, {}, true},
        {State::OxPlayingSel, {"playStateChanged"}, true},
        {State::OxPausedSel, {"canSaveDirtyProjectChanged", "playStateChanged", "isPlayingChanged"}, false},
        {State::OxPaused, {"playStateChanged"}, false},
        {State::OxStopped, {"playStateChanged"}, false},
    };
    for (const Step& step : steps) {
        SignalRecorder recorded(controller);
        controller->setPlayState(step.to);
        EXPECT_EQ(controller->playState(), step.to);
        EXPECT_EQ(controller->isPlaying(), step.playing);
        EXPECT_EQ(recorded.Names(), step.signalNames) << step.to;
    }
}

TEST_F(ControllerStateTest, StoppingAndPausingWithoutAThread)
{
    InstallDocument(SilentList(300));
    struct Case
    {
        State from;
        bool stop, pause;
        State to;
        int isPlayingSignals;
    };
    // A playing state always ends up elsewhere: pause leads to its matching paused state, and with
    // pause false it becomes stopped, even when stop is false too. A paused state moves to stopped
    // just when stop is set, and since it was not playing, isPlayingChanged stays at 0.
    const std::vector<Case> cases = {
        {State::OxStopped, false, true, State::OxStopped, 0},
        {State::OxPlaying, false, true, State::OxPaused, 1},
        {State::OxPlayingSel, false, true, State::OxPausedSel, 1},
        {State::OxPlaying, true, false, State::OxStopped, 1},
        {State::OxPlayingSel, false, false, State::OxStopped, 1},
        {State::OxPaused, true, false, State::OxStopped, 0},
        {State::OxPausedSel, true, false, State::OxStopped, 0},
        {State::OxPaused, false, false, State::OxPaused, 0},
        {State::OxPausedSel, false, true, State::OxPausedSel, 0},
    };
    for (const Case& c : cases) {
        controller->setPlayState(c.from);
        // Set after the state, because a stopped or paused controller cuts the fraction at once;
        // while OxPlaying the .6 survives until stopPlayback has to remove it.
        controller->setDblScrollFrame(150.6);
        // Created after the setup so that the signals of reaching the starting state are not
        // counted.
        SignalRecorder recorded(controller);
        controller->stopPlayback(c.stop, c.pause);
        EXPECT_EQ(controller->playState(), c.to) << c.from << c.stop << c.pause;
        EXPECT_EQ(recorded.Count("isPlayingChanged"), c.isPlayingSignals) << c.from << c.stop << c.pause;
        EXPECT_EQ(recorded.Count("playStateChanged"), c.from == c.to ? 0 : 1) << c.from << c.stop << c.pause;
        if (c.from != c.to)
            EXPECT_EQ(controller->dblScrollFrame(), 150) << "made whole";
    }

    // Scrubbing with no play thread leaves the move to the caller, and a
    // move to the end stops a play.
    controller->setPlayState(State::OxPlaying);
    EXPECT_FALSE(controller->ScrubPlayAudioPos(10));
    EXPECT_EQ(controller->playState(), State::OxPlaying);
    EXPECT_FALSE(controller->ScrubPlayAudioPos(300));
    EXPECT_EQ(controller->playState(), State::OxStopped);
    // A negative position while stopped is left to the caller as well.
    EXPECT_FALSE(controller->ScrubPlayAudioPos(-4));
}

TEST_F(ControllerStateTest, TrackCommandsFollowTheCanRulesAtThePosition)
{
    InstallDocument(SilentList(300));
    // The two tracks meet at frame 100 and leave 200 to 300 uncovered, which gives the table a
    // shared boundary and a gap.
    AddTrack(0, 100);
    AddTrack(100, 200);
    struct Case
    {
        const char* name;
        double position;
        bool canStart, canEnd, canSplit, canDelete;
    };
    // Starting, ending and splitting are refused where a boundary already lies, as at 0 and 100.
    // Deleting needs a track at the position, so it fails in the gap and at the total. At the
    // total a track may end but not start.
    const std::vector<Case> twoTracks = {
        {"at 0", 0, false, false, false, true},
        {"inside", 50, true, true, true, true},
        {"at a boundary", 100, false, false, false, true},
        {"in the gap", 250, true, true, true, false},
        {"at the total", 300, false, true, true, false},
    };
    const auto check = [this](const Case& c) {
        controller->setScrollFrame(c.position);
        // Called explicitly because setting the position it already has triggers no checks. That
        // happens at 0 in the first row, and again at 300 after the open-ended track is added.
        controller->CheckTrackCommandsEnabled();
        OxFilePropertiesPtr tracks = model->GetFileProperties();
        // The track list knows the end of the audio by its marker, not by the frame number, so the
        // total of 300 is translated before the same rules are asked of the list directly.
        const qint64 f = c.position == 300 ? OxTrackEndOfAudio : qint64(c.position);
        EXPECT_EQ(controller->canSetTrackStart(), c.canStart) << c.name;
        EXPECT_EQ(controller->canSetTrackEnd(), c.canEnd) << c.name;
        EXPECT_EQ(controller->canSplitTrack(), c.canSplit) << c.name;
        EXPECT_EQ(controller->canDeleteTrack(), c.canDelete) << c.name;
        EXPECT_EQ(tracks->CanSetTrackStart(f), c.canStart) << c.name;
        EXPECT_EQ(tracks->CanSetTrackEnd(f), c.canEnd) << c.name;
        EXPECT_EQ(tracks->CanSplitTrack(f), c.canSplit) << c.name;
        EXPECT_EQ(tracks->CanDeleteTrack(f), c.canDelete) << c.name;
    };
    for (const Case& c : twoTracks)
        check(c);
    EXPECT_TRUE(controller->hasTracks());
    controller->RaiseCalcViews();
    EXPECT_EQ(controller->numTracks(), 2);

    // An open-ended last track: the total is its end.
    AddTrack(200, OxTrackEndOfAudio);
    for (const Case& c : std::vector<Case>{{"open end, at the total", 300, false, false, false, false},
                                           {"open end, inside", 250, true, true, true, true}})
        check(c);

    // No frames: no track command, whatever the list holds.
    SignalRecorder recorded(controller);
    controller->closeProject();
    EXPECT_FALSE(controller->canDeleteTrack());
    EXPECT_FALSE(controller->canSetTrackStart());
    EXPECT_FALSE(controller->hasTracks());
    // A closed project reports -1, which keeps it distinct from a document with 0 tracks.
    EXPECT_EQ(controller->numTracks(), -1);
    EXPECT_EQ(recorded.Args("numTracksChanged"), std::vector<QVariantList>{{-1}});
}

TEST_F(ControllerStateTest, NavigationPointsFollowThePosition)
{
    OxAudioFilePtr file = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
    // Each pair is a start frame in the source and a length, so the pieces join at 40 and 70 and
    // the document has 100 frames.
    InstallDocument(listOf(file, {{0, 40}, {100, 30}, {150, 30}}));
    AddTrack(0, 50);
    AddTrack(60, OxTrackEndOfAudio);
    // Track edits reach the points through the undo stack's index change.
    controller->indexChanged(0);
    struct Case
    {
        double position;
        double nextTrack, previousTrack, nextEdit, previousEdit;
    };
    // Points lie strictly before or after the position: at 100 the previous edit is 70 and nothing
    // follows. The track points are 0, 50, 60 and the total, since the open end counts as 100;
    // from 55, in the gap, the neighbours are 50 and 60.
    const std::vector<Case> cases = {
        {0, 50, -1, 40, -1},
        {45, 50, 0, 70, 40},
        {55, 60, 50, 70, 40},
        {80, 100, 60, 100, 70},
        {100, -1, 60, -1, 70},
    };
    for (const Case& c : cases) {
        controller->setScrollFrame(c.position);
        EXPECT_EQ(controller->nextTrackPoint(), c.nextTrack) << c.position;
        EXPECT_EQ(controller->previousTrackPoint(), c.previousTrack) << c.position;
        EXPECT_EQ(controller->nextEditPoint(), c.nextEdit) << c.position;
        EXPECT_EQ(controller->previousEditPoint(), c.previousEdit) << c.position;
    }
    controller->setScrollFrame(45);
    SignalRecorder recorded(controller);
    controller->setScrollFrame(46);
    EXPECT_EQ(recorded.Count("nextEditPointChanged"), 0);
    // From 46 to 40 the next edit stays 70, but 40 is now the position itself, so the previous
    // edit drops from 40 to 0 and is signalled once.
    controller->setScrollFrame(40);
    EXPECT_EQ(recorded.Count("nextEditPointChanged"), 0);
    EXPECT_EQ(recorded.Args("previousEditPointChanged"), std::vector<QVariantList>{{0.0}});

    controller->closeProject();
    EXPECT_EQ(controller->nextEditPoint(), -1);
    EXPECT_EQ(controller->previousEditPoint(), -1);
    EXPECT_EQ(controller->nextTrackPoint(), -1);
    EXPECT_EQ(controller->previousTrackPoint(), -1);
}

TEST_F(ControllerStateTest, CurrentTrackFields)
{
    EXPECT_EQ(controller->curTrack(), -1);
    EXPECT_EQ(controller->curTrackGenre(), "-");
    EXPECT_EQ(controller->curTrackYear(), 0);
    SignalRecorder recorded(controller);
    // The index is stored as given, although this test adds no tracks.
    controller->setCurTrack(2);
    controller->setCurTrackTitle("Intro");
    controller->setCurTrackTitle("Intro");
    controller->setCurTrackYear(2020);
    EXPECT_EQ(recorded.Names(), (QStringList{"curTrackChanged", "curTrackTitleChanged", "curTrackYearChanged"}));
    // Goes through Qt's property system by name, as QML does; setProperty returns true only for a
    // declared property that accepts the value.
    EXPECT_TRUE(controller->setProperty("curTrackAlbum", "Album"));
    EXPECT_EQ(controller->curTrackAlbum(), "Album");
}

TEST_F(ControllerStateTest, RecentFilesSignalOnlyChanges)
{
    SignalRecorder recorded(controller);
    controller->setRecentFiles({"/a.mp3"});
    controller->setRecentFiles({"/a.mp3"});
    // The comparison is case-sensitive, so a path differing just in case counts as a change.
    controller->setRecentFiles({"/A.mp3"});
    EXPECT_EQ(recorded.Args("recentFilesChanged"),
              (std::vector<QVariantList>{{QStringList{"/a.mp3"}}, {QStringList{"/A.mp3"}}}));
}
