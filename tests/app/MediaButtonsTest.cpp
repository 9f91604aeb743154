// The transport buttons, the zoom commands, the track command's wording and
// the views' position after a load, in the real window, offscreen.
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "WindowTestTools.h"

#include <QAction>
#include <QIcon>
#include <QImage>

namespace {

using C = OxQmlController;

// Puts the real main window into known states through its controller and compares its actions
// (enabled, checked, icon, text) with what is expected. Most tests walk a table in which all rows
// share one window, so a row first closes the document and then builds its own state: fragments,
// position, selection or tracks, play. Some tests refresh the buttons by calling
// UpdateMediaButtons, others leave that call out and so also check that the change itself brings
// the refresh. The fixture adds a play set-up step and an icon comparison to the base class.
class MediaButtonsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        PlayUntilStopped();
    }

    bool ShowsIcon(QAction* action, const char* path) const
    {
        // QIcon has no equality operator, so both icons are rendered at 16 pixels and the images
        // compared.
        return action->icon().pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
    }
};

// The document holds 100 frames; selections are 20..60.
TEST_F(MediaButtonsTest, TransportButtonsFollowThePlayState)
{
    struct Case
    {
        C::OxPlayState state;
        bool frames, selection, atEnd;
        // enabled: Play Selection, Play, Pause, Play/Pause, Stop, Forward, Rewind
        bool playSel, play, pause, playPause, stop, forward, rewind;
        // shown pressed: Play Selection, Play, Pause; Pause's selection icon
        bool playSelOn, playOn, pauseOn, selIcon;
    };
    // Play and Play Selection exclude each other while one of them runs or is paused. At frame 100
    // of 100 Play and Forward go off, but Play Selection stays on, because the range 20..60 does
    // not depend on the position.
    const Case cases[] = {
        {C::OxStopped, false, false, true, false, false, false, false, false, false, false, false, false, false, false},
        {C::OxStopped, true, false, false, false, true, false, true, false, true, true, false, false, false, false},
        {C::OxStopped, true, true, false, true, true, false, true, false, true, true, false, false, false, false},
        {C::OxStopped, true, true, true, true, false, false, false, false, false, true, false, false, false, false},
        {C::OxPlaying, true, false, false, false, true, true, true, true, true, true, false, true, false, false},
        {C::OxPlaying, true, true, false, false, true, true, true, true, true, true, false, true, false, false},
        {C::OxPlayingSel, true, true, false, true, false, true, true, true, true, true, true, false, false, true},
        {C::OxPaused, true, true, false, false, true, true, true, true, true, true, false, false, true, false},
        {C::OxPausedSel, true, true, false, true, false, true, true, true, true, true, false, false, true, true},
    };
    MakeWindow();
    for (const Case& c : cases) {
        // Without the close, fragments of the row before would still be there when a row wants an
        // empty document.
        controller->closeProject();
        mainWindow->updateDesktopViews(true);
        if (c.frames)
            InstallTwoFragments();
        // Position 100 is the end of the 100 frames. Position 10 leaves room on both sides, so
        // that Forward and Rewind both have somewhere to go.
        controller->setScrollFrame(c.atEnd ? 100 : 10);
        if (c.selection) {
            controller->setSelectionStart(20);
            controller->setSelectionEnd(60);
        }
        // A paused state can only be reached through its play: start first, pause below. Which of
        // the two plays ran decides between OxPaused and OxPausedSel.
        if (c.state == C::OxPlaying || c.state == C::OxPaused)
            controller->startPlay();
        if (c.state == C::OxPlayingSel || c.state == C::OxPausedSel)
            controller->playSelection();
        if (c.state == C::OxPaused || c.state == C::OxPausedSel)
            controller->actionPause();
        // Ends the test if the state was not reached, since the checks below would then compare
        // the buttons with the wrong row.
        ASSERT_EQ(controller->playState(), c.state);
        // The explicit refresh means the table tests how a state maps to the buttons, not which
        // changes trigger a refresh.
        mainWindow->UpdateMediaButtons();

        // A failed check names the action but not the row, so the row's inputs are put into one
        // message for all the checks.
        const auto where = testing::Message() << "state " << c.state << ", frames " << c.frames << ", selection "
                                              << c.selection << ", at end " << c.atEnd;
        EXPECT_EQ(Action("actionPlay_Selection")->isEnabled(), c.playSel) << where;
        EXPECT_EQ(Action("actionPlay")->isEnabled(), c.play) << where;
        EXPECT_EQ(Action("actionPause")->isEnabled(), c.pause) << where;
        EXPECT_EQ(Action("actionPlay_Pause")->isEnabled(), c.playPause) << where;
        EXPECT_EQ(Action("actionStop")->isEnabled(), c.stop) << where;
        EXPECT_EQ(Action("actionForward_To_End")->isEnabled(), c.forward) << where;
        EXPECT_EQ(Action("actionRewind_To_Beginning")->isEnabled(), c.rewind) << where;
        // Loop has no column of its own: it follows the presence of frames in every state, playing
        // or not.
        EXPECT_EQ(Action("actionLoop")->isEnabled(), c.frames) << where;
        EXPECT_EQ(Action("actionPlay_Selection")->isChecked(), c.playSelOn) << where;
        EXPECT_EQ(Action("actionPlay")->isChecked(), c.playOn) << where;
        EXPECT_EQ(Action("actionPause")->isChecked(), c.pauseOn) << where;
        // The selection icon belongs to both selection states, playing and paused, while the
        // pressed look belongs to the paused ones only.
        EXPECT_TRUE(ShowsIcon(Action("actionPause"), c.selIcon ? ":/Resources/action_pause_sel.png"
                                                                : ":/Resources/action_pause.png"))
            << where;
        // Ends the play before the next row closes the document under it.
        controller->stop();
    }
}

TEST_F(MediaButtonsTest, LoopFollowsTheOptionBothWays)
{
    MakeWindow();
    InstallTwoFragments();
    // From button to option no refresh is needed. The other way, below, the option is set in the
    // controller and UpdateMediaButtons carries it to the button.
    Action("actionLoop")->setChecked(true);
    EXPECT_TRUE(controller->loopAudio());
    controller->setLoopAudio(false);
    mainWindow->UpdateMediaButtons();
    EXPECT_FALSE(Action("actionLoop")->isChecked());
    // Without a document the button is off and changes nothing.
    controller->closeProject();
    mainWindow->UpdateMediaButtons();
    // setChecked also works on a disabled action and still emits its signal, so the option has to
    // be protected by more than the disabled button. It was set to false above and must stay so.
    Action("actionLoop")->setChecked(true);
    EXPECT_FALSE(controller->loopAudio());
}

TEST_F(MediaButtonsTest, TrackButtonsNeedABoundaryToGoTo)
{
    MakeWindow();
    InstallTwoFragments();
    struct Case
    {
        qint64 trackStart, trackEnd; // -1: no track
        qint64 pos;
        bool next, previous;
    };
    const Case cases[] = {
        // No tracks: nowhere to go, not even the end.
        {-1, -1, 0, false, false},
        {-1, -1, 50, false, false},
        // A track 20..50: its start and end, then nothing.
        {20, 50, 10, true, false},
        {20, 50, 30, true, true},
        {20, 50, 60, false, true},
        // A track open to the end: the end of the audio, unless there.
        {20, -1, 30, true, true},
        {20, -1, 100, false, true},
    };
    for (const Case& c : cases) {
        // Reopening the document drops the track of the row before. Otherwise the 20..50 track
        // would still be there for the rows that follow.
        controller->closeProject();
        InstallTwoFragments();
        if (c.trackStart != -1)
            controller->setTrackStart(double(c.trackStart), true);
        if (c.trackEnd != -1)
            controller->setTrackEnd(double(c.trackEnd), false);
        // No refresh is called after this, so the move itself must update both buttons. With a
        // track 20..50, position 30 has 50 ahead and 20 behind, position 10 has nothing behind,
        // and position 60 has nothing ahead.
        controller->setScrollFrame(double(c.pos));
        EXPECT_EQ(Action("actionNext_Track")->isEnabled(), c.next) << c.trackStart << ".." << c.trackEnd << " at " << c.pos;
        EXPECT_EQ(Action("actionPrevious_Track")->isEnabled(), c.previous)
            << c.trackStart << ".." << c.trackEnd << " at " << c.pos;
    }
}

TEST_F(MediaButtonsTest, ZoomCommandsStopAtTheirEndsAndWithoutADocument)
{
    MakeWindow();
    struct Case
    {
        bool frames;
        int zoom;
        bool in, out;
    };
    // Zoom runs from 1 to 16, and each command goes off at its own end. Without frames both are
    // off, even at 8, where either direction would be possible.
    const Case cases[] = {
        {true, 1, true, false}, {true, 8, true, true}, {true, 16, false, true},
        {false, 1, false, false}, {false, 8, false, false},
    };
    for (const Case& c : cases) {
        controller->closeProject();
        if (c.frames)
            InstallTwoFragments();
        // Sets some other zoom first, so that the next call is a real change whatever the row
        // before left: 2 then 1 for zoom 1, 1 then 8 for zoom 8.
        controller->setHZoom(c.zoom == 1 ? 2 : 1);
        controller->setHZoom(c.zoom);
        EXPECT_EQ(Action("kbActionHorizontal_Zoom_In")->isEnabled(), c.in) << c.frames << " " << c.zoom;
        EXPECT_EQ(Action("kbActionHorizontal_Zoom_Out")->isEnabled(), c.out) << c.frames << " " << c.zoom;
    }
}

TEST_F(MediaButtonsTest, TrackWordingWaitsForThePlayToStop)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setTrackStart(40.0, true);
    controller->setTrackEnd(60.0, false);
    // Frame 10 lies before the track 40..60, so the command offers to add a track.
    controller->setScrollFrame(10);
    QAction* info = Action("actionAdd_Track_Info");
    EXPECT_EQ(info->text(), "Add Track Information");
    Action("actionPlay")->trigger();
    ASSERT_TRUE(controller->isPlaying());
    // The play reaches the track.
    controller->PlayPositionChanged_triggered(45.5, 0, 0);
    // The cast drops any fraction of the position: 45.5 counts as frame 45, which is inside the
    // track.
    ASSERT_EQ(qint64(controller->scrollFrame()), 45);
    EXPECT_EQ(info->text(), "Add Track Information");
    // Pausing is enough to bring the wording up to date; the position has not moved since the
    // check above.
    Action("actionPause")->trigger();
    EXPECT_EQ(info->text(), "Edit Track Information");
    Action("actionStop")->trigger();
}

TEST_F(MediaButtonsTest, ViewsStartAtTheFirstFrameAfterALoadAndAClose)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setScrollFrame(70);
    // The views are reset as after a load, and both the position and the Rewind button must follow
    // without a separate refresh.
    mainWindow->updateDesktopViews(true);
    EXPECT_EQ(controller->scrollFrame(), 0);
    EXPECT_FALSE(Action("actionRewind_To_Beginning")->isEnabled());
    // Moves away from 0 again, or the check after the close would pass without the close doing
    // anything.
    controller->setScrollFrame(70);
    Action("actionClose")->trigger();
    EXPECT_EQ(controller->scrollFrame(), 0);
    EXPECT_FALSE(controller->hasFragments());
    EXPECT_FALSE(Action("actionPlay")->isEnabled());
}

TEST_F(MediaButtonsTest, JumpsToTheEndsRefreshTheButtons)
{
    MakeWindow();
    InstallTwoFragments();
    // Starts between the ends, so that both buttons are on and each jump is a real move.
    controller->setScrollFrame(30);
    Action("actionForward_To_End")->trigger();
    EXPECT_EQ(controller->scrollFrame(), 100);
    EXPECT_FALSE(Action("actionForward_To_End")->isEnabled());
    // At the end nothing is left to play, so Play goes off together with Forward and comes back
    // after the rewind.
    EXPECT_FALSE(Action("actionPlay")->isEnabled());
    Action("actionRewind_To_Beginning")->trigger();
    EXPECT_EQ(controller->scrollFrame(), 0);
    EXPECT_FALSE(Action("actionRewind_To_Beginning")->isEnabled());
    EXPECT_TRUE(Action("actionPlay")->isEnabled());
}

} // namespace
