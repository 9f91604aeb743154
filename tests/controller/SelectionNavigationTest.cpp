// The selection gestures and their undo steps, moves of the position by
// time, and navigation by track and edit point, through the controller's
// entry points.
#include "UndoTestTools.h"

#include "OxFileProperties.h"
#include "OxFrameListIterator.h"
#include "OxFileTypeFactory.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"

#include <QUndoStack>

#include <functional>

namespace {

using Ctl = OxQmlController;

// The gain change of every frame, read through the frame iterator.
std::vector<int> gainsOf(OxRepackInfoPtrListPtr list)
{
    // MoveNext comes before each read, so entry i of the result is frame i and an empty list gives
    // an empty vector.
    std::vector<int> gains;
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    while (it->MoveNext())
        gains.push_back(it->GetCurrentGainChange());
    return gains;
}

// count() includes undone commands still waiting for a redo, so the texts cover those as well as
// the done steps, oldest first.
QStringList stackTexts(QUndoStack* stack)
{
    QStringList texts;
    for (int i = 0; i < stack->count(); ++i)
        texts << stack->command(i)->text();
    return texts;
}

} // namespace

// Turns the controller's double-valued marks into whole frames for comparison. In these tests -1,
// -1 is no selection, two equal marks are a caret that selects no frames, and the end mark is
// exclusive: 900 to 1000 covers frames 900 to 999.
class SelectionNavigationTest : public UndoTest
{
protected:
    std::pair<qint64, qint64> Selection() const
    {
        return {qint64(controller->selectionStart()), qint64(controller->selectionEnd())};
    }
    qint64 Position() const { return qint64(controller->scrollFrame()); }
    // A mouse drag as the frame view makes it.
    void Drag(std::vector<double> frames, Ctl::MouseDragSelType mode = Ctl::selectionNone)
    {
        // The gesture is opened, given its mode and fed its points before endNewSelection closes
        // it and offers one undo step. An empty vector is a click. Opening does not clear the old
        // marks, so a drag in the default mode widens them unless its first point is -1.
        controller->startNewSelection();
        controller->setMouseDragSelecting(mode);
        for (double f : frames)
            controller->extendSelection(f);
        controller->endNewSelection("Mouse selection");
    }
};

TEST_F(SelectionNavigationTest, GesturesSetTheSelection)
{
    Install(SilentList(1000));
    struct Case
    {
        const char* what;
        qint64 start, end, position;
        Ctl::MouseDragSelType mode;
        std::function<void(Ctl*)> gesture;
        qint64 wantStart, wantEnd;
        // The start and end buttons push a step by themselves. The other two calls only move the
        // marks and leave the step to endNewSelection, so their cases expect an empty stack.
        const char* undoText; // of SetStartEnd; null for the others
    };
    auto extend = [](double f) { return [f](Ctl* c) { c->extendSelection(f); }; };
    // The target is the position plus the distance, cut to a whole frame. Inside a selection the
    // nearer mark goes there: 150 + 10 = 160 is 60 from the start and 40 from the end, so the end
    // moves. On a tie the end moves for a positive distance, otherwise the start. A mark that
    // passes the other swaps roles with it: 50 to 80, moved from 50 by 40, becomes 80 to 90.
    auto adjust = [](double d) { return [d](Ctl* c) { c->adjustSelection(d); }; };
    auto setStart = [](Ctl* c) { c->SetStartEnd(true); };
    auto setEnd = [](Ctl* c) { c->SetStartEnd(false); };
    const Ctl::MouseDragSelType none = Ctl::selectionNone, left = Ctl::selectionLeftEdge,
                                right = Ctl::selectionRightEdge, middle = Ctl::selectionMiddle;
    // An edge dragged across the other one collapses both onto the dragged frame, whereas the
    // other modes only widen. Exactly -1 clears the selection, while -30 is clamped to 0. A button
    // whose mark would cross the other also puts both on the position.
    const std::vector<Case> cases = {
        {"first drag point is a caret", -1, -1, 0, none, extend(100), 100, 100, nullptr},
        {"drag back from the caret", 100, 100, 0, none, extend(50), 50, 100, nullptr},
        {"right edge dragged before the start", 100, 200, 0, right, extend(80), 80, 80, nullptr},
        {"left edge dragged past the end", 100, 200, 0, left, extend(250), 250, 250, nullptr},
        {"left edge", 100, 200, 0, left, extend(120), 120, 200, nullptr},
        {"other modes widen after", 100, 200, 0, middle, extend(250), 100, 250, nullptr},
        {"other modes widen before", 100, 200, 0, none, extend(20), 20, 200, nullptr},
        {"other modes keep a frame inside", 100, 200, 0, none, extend(150), 100, 200, nullptr},
        {"-1 clears", 100, 200, 0, right, extend(-1), -1, -1, nullptr},
        {"fraction truncated", -1, -1, 0, none, extend(42.9), 42, 42, nullptr},
        // Past the ends of the document: inside it.
        {"drag past the end", 100, 200, 0, right, extend(5000), 100, 1000, nullptr},
        {"first point past the end", -1, -1, 0, none, extend(1e12), 1000, 1000, nullptr},
        {"drag before the start", 100, 200, 0, left, extend(-30), 0, 200, nullptr},

        {"keys inside, nearer the end", 100, 200, 150, none, adjust(10), 100, 160, nullptr},
        {"keys inside, nearer the start", 100, 200, 150, none, adjust(-10), 140, 200, nullptr},
        {"keys inside, a tie going back", 100, 200, 150, none, adjust(0), 150, 200, nullptr},
        {"keys inside, a tie going on", 100, 200, 140, none, adjust(10), 100, 150, nullptr},
        {"keys by a fraction", 100, 200, 150, none, adjust(0.9), 150, 200, nullptr},
        {"keys from a caret, clamped at 0", 10, 10, 10, none, adjust(-20), 0, 10, nullptr},
        {"keys from a caret forward", 10, 10, 10, none, adjust(5), 10, 15, nullptr},
        {"keys without a selection", -1, -1, 50, none, adjust(20), 50, 70, nullptr},
        {"keys without a selection, back", -1, -1, 50, none, adjust(-20), 30, 50, nullptr},
        {"keys at the start", 50, 80, 50, none, adjust(10), 60, 80, nullptr},
        {"keys at the start past the end", 50, 80, 50, none, adjust(40), 80, 90, nullptr},
        {"keys at the end", 50, 80, 80, none, adjust(-10), 50, 70, nullptr},
        {"keys at the end past the start", 50, 80, 80, none, adjust(-40), 40, 50, nullptr},
        {"keys outside", 50, 80, 300, none, adjust(5), 300, 305, nullptr},
        {"keys clamped at the end", -1, -1, 990, none, adjust(20), 990, 1000, nullptr},

        {"start button after the selection", 100, 200, 250, none, setStart, 250, 250, "Selection start"},
        {"start button inside", 100, 200, 150, none, setStart, 150, 200, "Selection start"},
        {"end button before the selection", 100, 200, 50, none, setEnd, 50, 50, "Selection end"},
        {"end button inside", 100, 200, 150, none, setEnd, 100, 150, "Selection end"},
        {"end button without a selection", -1, -1, 30, none, setEnd, 30, 30, "Selection end"},
        {"start button without a selection", -1, -1, 30, none, setStart, 30, 30, "Selection start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the marks below pushes nothing, so after this clear the stack can hold only the
        // step of the gesture under test.
        Stack()->clear();
        controller->setSelectionStart(double(c.start));
        controller->setSelectionEnd(double(c.end));
        controller->setScrollFrame(double(c.position));
        controller->setMouseDragSelecting(c.mode);
        c.gesture(controller);
        EXPECT_EQ(Selection(), std::make_pair(c.wantStart, c.wantEnd));
        EXPECT_EQ(Position(), c.position) << "the gestures do not move the position";
        EXPECT_EQ(controller->hasSelection(), c.wantStart != -1 && c.wantStart != c.wantEnd);
        EXPECT_EQ(stackTexts(Stack()), c.undoText ? QStringList{c.undoText} : QStringList());
    }
}

TEST_F(SelectionNavigationTest, SelectionGestureSignalsOnlyTheChange)
{
    Install(SilentList(1000));
    // The first point makes the caret 100, 100 and the second widens it to 50, 100: two changes,
    // each reported once for both marks together. A caret does not count as a selection, so
    // hasSelection turns true only at the second point.
    SignalRecorder recorded(controller);
    controller->extendSelection(100);
    controller->extendSelection(50);
    EXPECT_EQ(recorded.Count("selectionChanged"), 2);
    EXPECT_EQ(recorded.Count("selectionStartChanged"), 0);
    EXPECT_EQ(recorded.Count("selectionEndChanged"), 0);
    EXPECT_EQ(recorded.Args("hasSelectionChanged"), std::vector<QVariantList>{{true}});
}

TEST_F(SelectionNavigationTest, EditsActOnTheSelectionInsideTheDocument)
{
    OxRepackInfoPtrListPtr doc = Install(SilentList(1000));
    // A drag past the end stops at the end.
    Drag({900, 1e9}, Ctl::selectionRightEdge);
    EXPECT_EQ(Selection(), std::make_pair(qint64(900), qint64(1000)));
    // The end mark is exclusive, so the ramp covers frames 900 to 999. Frame 899 checks that
    // nothing before it is touched.
    controller->actionFadeInFrames();
    const std::vector<int> gains = gainsOf(doc);
    EXPECT_EQ(gains[899], 0);
    EXPECT_EQ(gains[900], -4);
    EXPECT_EQ(gains[999], 0) << "the ramp ends on the last frame";
    controller->actionUndo();

    // A selection left over from a longer document reaches past the end:
    // the edits take the part inside.
    auto stale = [&](qint64 start, qint64 end, qint64 total) {
        // The first list is just long enough to hold both marks when they are set. Installing the
        // second one leaves the marks alone, which is what makes them stale.
        Install(SilentList(end));
        controller->setSelectionStart(double(start));
        controller->setSelectionEnd(double(end));
        return Install(SilentList(total));
    };
    doc = stale(900, 1000, 950);
    // Of the marks 900 to 1000 only frames 900 to 949 exist, so 50 frames go and 900 stay.
    controller->actionDeleteFrames();
    EXPECT_EQ(doc->GetTotalFrames(), 900);
    doc = stale(900, 1000, 950);
    controller->actionFadeInFrames();
    EXPECT_EQ(gainsOf(doc)[900], -4);
    EXPECT_EQ(gainsOf(doc)[949], 0);

    // One that starts at or past the end selects nothing.
    for (qint64 start : {950, 970}) {
        doc = stale(start, 1000, 950);
        Stack()->clear();
        for (auto action : {&Ctl::actionDeleteFrames, &Ctl::actionFadeInFrames, &Ctl::actionSilenceFrames,
                            &Ctl::actionCropFrames, &Ctl::actionVolumeIncFrames})
            (controller->*action)();
        EXPECT_EQ(Stack()->count(), 0) << start;
        EXPECT_EQ(doc->GetTotalFrames(), 950);
        EXPECT_FALSE(controller->actionPlay(true));
    }
}

TEST_F(SelectionNavigationTest, GesturesBecomeUndoStepsThatKeepACleanStackClean)
{
    Install(SilentList(1000));
    ASSERT_TRUE(Stack()->isClean());
    // A click changes nothing and still closes a gesture.
    Drag({});
    // A plain push moves the stack's index off its clean index, so a stack still clean here shows
    // that a selection step does not count as a change to the document. The second click ends on
    // the same marks and adds nothing.
    EXPECT_EQ(Stack()->count(), 1);
    EXPECT_TRUE(Stack()->isClean());
    Drag({});
    EXPECT_EQ(Stack()->count(), 1);

    Drag({10, 20});
    Drag({20, 10});
    EXPECT_EQ(Stack()->count(), 2) << "two gestures ending on one selection are one step";
    EXPECT_TRUE(Stack()->isClean());
    // 10 to 20 is still selected when this drag begins, so its points widen that to 10 to 40
    // instead of selecting 30 to 40.
    Drag({30, 40});
    EXPECT_EQ(Stack()->count(), 3);
    EXPECT_TRUE(Stack()->isClean());
    EXPECT_EQ(stackTexts(Stack()), QStringList({"Mouse selection", "Mouse selection", "Mouse selection"}));

    // Undo of a selection step keeps the clean state; undo of an edit not.
    controller->actionUndo();
    EXPECT_EQ(Selection(), std::make_pair(qint64(10), qint64(20)));
    EXPECT_TRUE(Stack()->isClean());
    controller->actionRedo();
    EXPECT_TRUE(Stack()->isClean());
    EXPECT_EQ(Selection(), std::make_pair(qint64(10), qint64(40)));
    controller->actionDeleteFrames();
    EXPECT_FALSE(Stack()->isClean());
    // Saved, then the delete undone: changed.
    Stack()->setClean();
    // The clean state now includes the delete, so the restored 1,000 frames differ from it.
    // Carrying the clean mark along, as for a selection step, would hide that difference.
    controller->actionUndo();
    EXPECT_FALSE(Stack()->isClean());
    EXPECT_TRUE(Stack()->canRedo());

    // A redoable edit: the gesture selects but adds no step, and the edit
    // can still be redone.
    const int steps = Stack()->count();
    // The leading -1 drops the old marks, so the drag starts as a caret at 5. A push here would
    // discard the undone delete, as QUndoStack does with undone commands, which is why the gesture
    // must leave the stack alone.
    Drag({-1, 5, 15});
    EXPECT_EQ(Selection(), std::make_pair(qint64(5), qint64(15)));
    EXPECT_EQ(Stack()->count(), steps);
    // The redo removes the delete's own 30 frames, 10 to 39, and leaves 970. Using the new
    // selection of 5 to 15 would leave 990.
    controller->actionRedo();
    EXPECT_EQ(Document()->GetTotalFrames(), 970);
    EXPECT_TRUE(Stack()->isClean());

    // Without frames there is nothing to record.
    controller->closeProject();
    Drag({});
    EXPECT_EQ(Stack()->count(), 0);
}

TEST_F(SelectionNavigationTest, MovesByTimeRunWithoutRoundingDrift)
{
    Install(SilentList(1000)); // 44,100 Hz, 1,152 samples a frame
    // Half a second is 0.5 * 44,100 / 1,152 = 19.14 frames. The expected values fit adding a half
    // and cutting toward zero: 19.64 gives 19 and -18.64 gives -18, so a step back is one frame
    // shorter.
    EXPECT_EQ(controller->GetFramesForTime(0.5), 19);
    EXPECT_EQ(controller->GetFramesForTime(-0.5), -18);
    EXPECT_EQ(controller->GetFramesForTime(0), 0);

    // Setting the position starts a new run. The steps after it are worked out from the run's
    // start and its total time, not from the last rounded position.
    auto run = [&](double start, double secs) {
        controller->setScrollFrame(start);
        std::vector<qint64> moved;
        for (int i = 0; i < 4; ++i) {
            controller->actionMoveFramesForTime(secs);
            moved.push_back(Position() - qint64(start));
        }
        return moved;
    };
    // Four steps are 2 seconds or 76.56 frames, which gives 77; adding up four rounded steps of 19
    // would stop at 76.
    EXPECT_EQ(run(300, 0.5), std::vector<qint64>({19, 38, 57, 77}));
    EXPECT_EQ(run(600, -0.5), std::vector<qint64>({-18, -37, -56, -76}));
    // Another move in between ends the run.
    controller->setScrollFrame(300);
    controller->actionMoveFramesForTime(0.5);
    // This takes 319 to 320, and the next step adds a fresh 19 to reach 339. A run still counted
    // from 300 would land on 338.
    controller->ChangeFramesScrollPosition(1);
    controller->actionMoveFramesForTime(0.5);
    EXPECT_EQ(Position(), 300 + 19 + 1 + 19);

    // A move clamped at the end starts a new run: back from the end, not
    // from where the run began.
    controller->setScrollFrame(990);
    controller->actionMoveFramesForTime(0.5);
    EXPECT_EQ(Position(), 1000);
    // If the run went on, half a second forward and back would cancel out and return to 990.
    controller->actionMoveFramesForTime(-0.5);
    EXPECT_EQ(Position(), 1000 - 18);

    // Selecting on the way: the selection follows each step.
    controller->resetSelection();
    controller->setScrollFrame(300);
    controller->actionMoveFramesForTime(0.5, true);
    EXPECT_EQ(Selection(), std::make_pair(qint64(300), qint64(319)));
    controller->actionMoveFramesForTime(0.5, true);
    EXPECT_EQ(Selection(), std::make_pair(qint64(300), qint64(338)));
    EXPECT_EQ(Position(), 338);
    EXPECT_EQ(Stack()->text(Stack()->index() - 1), "Keyboard selection");

    // By frames.
    controller->ChangeFramesExtendSelection(-40);
    // The position was on the end mark, so that mark moves: 338 - 40 = 298 passes the fixed 300,
    // which becomes the end. Unlike adjustSelection, this call takes the position along.
    EXPECT_EQ(Selection(), std::make_pair(qint64(298), qint64(300)));
    EXPECT_EQ(Position(), 298);

    controller->closeProject();
    EXPECT_EQ(controller->GetFramesForTime(0.5), 0);
    controller->actionMoveFramesForTime(0.5);
    EXPECT_EQ(Position(), 0);
}

TEST_F(SelectionNavigationTest, SelectionButtonsEndsAndSelectAll)
{
    Install(SilentList(1000));
    controller->setScrollFrame(100);
    controller->actionSetBegin();
    // With nothing selected the start button has left a caret at 100, which the end button
    // stretches to 150.
    controller->setScrollFrame(150);
    controller->actionSetEnd();
    EXPECT_EQ(Selection(), std::make_pair(qint64(100), qint64(150)));
    EXPECT_EQ(stackTexts(Stack()), QStringList({"Selection start", "Selection end"}));
    controller->gotoSelStart();
    EXPECT_EQ(Position(), 100);
    controller->gotoSelEnd();
    EXPECT_EQ(Position(), 150);

    controller->actionSelectAll();
    EXPECT_EQ(Selection(), std::make_pair(qint64(0), qint64(1000)));
    EXPECT_EQ(Stack()->text(Stack()->index() - 1), "Select all");
    controller->actionUndo();
    EXPECT_EQ(Selection(), std::make_pair(qint64(100), qint64(150)));

    controller->resetSelection();
    controller->setScrollFrame(70);
    // Without a selection the marks are -1, which must not be taken for a frame to go to.
    controller->gotoSelStart();
    controller->gotoSelEnd();
    EXPECT_EQ(Position(), 70);

    controller->closeProject();
    controller->actionSelectAll();
    EXPECT_EQ(Selection(), std::make_pair(qint64(-1), qint64(-1)));
}

TEST_F(SelectionNavigationTest, QuickPreviousTrackPressesStepBackTrackByTrack)
{
    Install(SilentList(6000));
    SetTracks({{0, 1000}, {1000, 3000}, {3000, OxTrackEndOfAudio}});
    qint64 now = 0;
    // The clock reads now by reference, so assigning to it moves the time between presses without
    // waiting.
    controller->SetNavigationClock([&] { return now; });
    struct Press
    {
        qint64 ms;
        qint64 from; // where playback has moved the position meanwhile
        qint64 lands;
    };
    // 300 ms after the first press: on from 3,000 although the position is
    // past it again; 600 ms after that: from the position.
    const std::vector<Press> presses = {{0, 5000, 3000}, {300, 3500, 1000}, {900, 3500, 3000}, {1399, 3500, 1000},
                                        {1898, 3500, 0}};
    // The gap is measured from the previous press, not from the first of the run: the press at
    // 1,898 comes 499 ms after the one at 1,399 and goes on to 0, although the run began at 900. A
    // gap of 600 ms is too long, so the press at 900 searches from 3,500.
    for (const Press& p : presses) {
        now = p.ms;
        controller->setScrollFrame(double(p.from));
        controller->actionPreviousTrack();
        EXPECT_EQ(Position(), p.lands) << p.ms;
    }
    // At the first track's start there is nothing before.
    now = 5000;
    controller->setScrollFrame(0);
    controller->actionPreviousTrack();
    EXPECT_EQ(Position(), 0);

    // A next-track press in between makes the next previous press search
    // from the position.
    now = 10000;
    controller->setScrollFrame(5000);
    controller->actionPreviousTrack();
    controller->actionNextTrack();
    EXPECT_EQ(Position(), 6000) << "after an open-ended track: the document end";
    now += 100;
    // A run still going would continue from 3,000 to 1,000. Landing on 3,000 shows that the search
    // began at 6,000.
    controller->actionPreviousTrack();
    EXPECT_EQ(Position(), 3000);
    // So does a previous-edit press.
    now += 100;
    controller->actionPreviousEdit();
    now += 100;
    controller->setScrollFrame(5000);
    controller->actionPreviousTrack();
    EXPECT_EQ(Position(), 3000);
}

TEST_F(SelectionNavigationTest, NextTrackTargets)
{
    Install(SilentList(1000));
    controller->setScrollFrame(500);
    controller->actionNextTrack();
    EXPECT_EQ(Position(), 500) << "no tracks";

    SetTracks({{0, OxTrackEndOfAudio}});
    controller->actionNextTrack();
    EXPECT_EQ(Position(), 1000);
    controller->actionNextTrack();
    EXPECT_EQ(Position(), 1000) << "at the end";

    // With a gap between tracks, ends are stops as well as starts. The closed last track makes 600
    // the final stop, though the document runs on to 1,000.
    SetTracks({{100, 200}, {400, 600}});
    std::vector<qint64> stops;
    controller->setScrollFrame(0);
    for (int i = 0; i < 5; ++i) {
        controller->actionNextTrack();
        stops.push_back(Position());
    }
    EXPECT_EQ(stops, std::vector<qint64>({100, 200, 400, 600, 600}));
}

TEST_F(SelectionNavigationTest, EditPointsOverThreeFragments)
{
    OxAudioFilePtr file = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
    // The second number of each pair is a length, so the fragments meet at 100 and 100 + 150 = 250
    // and the list ends at 400. The track marks lie off these joins, which keeps edit stops and
    // track stops apart.
    Install(listOf(file, {{0, 100}, {20, 150}, {30, 150}}));
    SetTracks({{50, 120}, {300, OxTrackEndOfAudio}});
    controller->indexChanged(0);
    qint64 now = 0;
    controller->SetNavigationClock([&] { return now; });

    std::vector<qint64> stops;
    controller->setScrollFrame(0);
    for (int i = 0; i < 4; ++i) {
        controller->actionNextEdit();
        stops.push_back(Position());
    }
    EXPECT_EQ(stops, std::vector<qint64>({100, 250, 400, 400}));

    stops.clear();
    controller->setScrollFrame(300);
    for (int i = 0; i < 4; ++i) {
        now += 100;
        controller->actionPreviousEdit();
        stops.push_back(Position());
    }
    EXPECT_EQ(stops, std::vector<qint64>({250, 100, 0, 0}));
    // Quick presses search on from the point found, wherever the position is.
    now += 1000;
    controller->setScrollFrame(300);
    controller->actionPreviousEdit();
    now += 200;
    controller->setScrollFrame(300);
    // Searched from 300 this press would find 250 again; 200 ms after the last one it goes on from
    // 250 to 100.
    controller->actionPreviousEdit();
    EXPECT_EQ(Position(), 100);

    // Each action lands where the point the views show said it would.
    for (qint64 at : {0, 30, 100, 160, 250, 320, 399, 400}) {
        SCOPED_TRACE(at);
        now += 1000;
        struct Nav
        {
            double (Ctl::*point)() const;
            void (Ctl::*action)();
        };
        for (const Nav nav : {Nav{&Ctl::nextEditPoint, &Ctl::actionNextEdit},
                              Nav{&Ctl::previousEditPoint, &Ctl::actionPreviousEdit},
                              Nav{&Ctl::nextTrackPoint, &Ctl::actionNextTrack},
                              Nav{&Ctl::previousTrackPoint, &Ctl::actionPreviousTrack}}) {
            // The extra second ends a run of quick presses, so the action searches from the same
            // position as the query. The point is read first because the action moves the
            // position; -1 means there is no point and the position stays.
            now += 1000;
            controller->setScrollFrame(double(at));
            const double point = (controller->*nav.point)();
            (controller->*nav.action)();
            EXPECT_EQ(Position(), point == -1 ? at : qint64(point));
        }
    }
}

TEST_F(SelectionNavigationTest, NavigationWithoutADocumentDoesNothing)
{
    // As before any file is opened: no fragment list at all.
    ASSERT_FALSE(model->GetAudioFragmentList());
    for (auto action : {&Ctl::actionNextEdit, &Ctl::actionPreviousEdit, &Ctl::actionNextTrack,
                        &Ctl::actionPreviousTrack, &Ctl::actionSetBegin, &Ctl::actionSetEnd, &Ctl::actionSelectAll})
        (controller->*action)();
    // Moves that take an amount are tried both ways. The empty stack below shows that not even a
    // selection step was recorded.
    controller->actionMoveFramesForTime(-5, true);
    controller->ChangeFramesExtendSelection(10);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Stack()->count(), 0);
}
