#include "ControllerHarness.h"
#include "Mp3TestTools.h"
#include "OxAssert.h"
#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxLevelRange.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

class ControllerViewTest : public ControllerTest
{
protected:
    void ExpectRange(double ceiling, double floor, const char* what)
    {
        EXPECT_NEAR(controller->ceiling(), ceiling, 1e-9) << what;
        EXPECT_NEAR(controller->floor(), floor, 1e-9) << what;
    }
};

TEST_F(ControllerViewTest, PositionIsClampedAndWholeUnlessPlaying)
{
    InstallDocument(SilentList(300));
    const struct
    {
        double set;
        double stored;
    } cases[] = {{-5, 0}, {310, 300}, {12.7, 12}, {299.99, 299}};
    for (const auto& c : cases) {
        controller->setScrollFrame(c.set);
        EXPECT_EQ(controller->dblScrollFrame(), c.stored) << c.set;
    }

    // Stopped or paused the fractional setter truncates; playing it keeps
    // the fraction, while the signal carries the whole frame.
    controller->setScrollFrame(0);
    for (auto state : {OxQmlController::OxStopped, OxQmlController::OxPaused, OxQmlController::OxPausedSel}) {
        controller->setPlayState(state);
        controller->setDblScrollFrame(12.7);
        EXPECT_EQ(controller->dblScrollFrame(), 12) << state;
        controller->setScrollFrame(0);
    }
    controller->setPlayState(OxQmlController::OxPlaying);
    SignalRecorder recorded(controller);
    controller->setDblScrollFrame(12.7);
    EXPECT_EQ(controller->dblScrollFrame(), 12.7);
    EXPECT_EQ(controller->scrollFrame(), 12);
    EXPECT_EQ(recorded.Args("scrollFrameChanged"), std::vector<QVariantList>{{12.0}});
    // Stopping makes it whole again.
    controller->setPlayState(OxQmlController::OxStopped);
    EXPECT_EQ(controller->dblScrollFrame(), 12);

    // The same position again: nothing, not even the checks.
    recorded.Clear();
    controller->setScrollFrame(12);
    controller->setDblScrollFrame(12);
    controller->SetFramesScrollPosition(12);
    EXPECT_TRUE(recorded.Names().isEmpty()) << recorded.Names().join(' ').toStdString();

    // Relative moves, clamped at both ends while not playing.
    controller->ChangeFramesScrollPosition(-20);
    EXPECT_EQ(controller->scrollFrame(), 0);
    controller->ChangeFramesScrollPosition(500);
    EXPECT_EQ(controller->scrollFrame(), 300);
    controller->scrubSetFramesScrollPosition(40.5);
    EXPECT_EQ(controller->scrollFrame(), 40);
    controller->actionScrubSetScrollPos(41);
    EXPECT_EQ(controller->scrollFrame(), 41);
}

// Leaving the played selection goes on playing, now as a play to the end.
TEST_F(ControllerViewTest, APositionOutsideThePlayedSelectionTurnsItIntoAPlayToTheEnd)
{
    InstallDocument(SilentList(300));
    controller->setPlayState(OxQmlController::OxPlayingSel);
    SignalRecorder recorded(controller);
    controller->SetFramesScrollPosition(150);
    EXPECT_EQ(controller->playState(), OxQmlController::OxPlaying);
    EXPECT_EQ(recorded.Args("playStateChanged"), std::vector<QVariantList>{{int(OxQmlController::OxPlaying)}});
    EXPECT_EQ(recorded.Count("isPlayingChanged"), 0);
    EXPECT_EQ(controller->scrollFrame(), 150);
}

TEST_F(ControllerViewTest, HorizontalZoomAndMarkerWidth)
{
    SignalRecorder recorded(controller);
    controller->setHZoom(0);
    EXPECT_EQ(controller->hZoom(), 1);
    controller->setHZoom(40);
    EXPECT_EQ(controller->hZoom(), 16);
    recorded.Clear();
    controller->actionHorizontalZoomInOut(true);
    EXPECT_EQ(controller->hZoom(), 16);
    EXPECT_EQ(recorded.Names(), QStringList{"updateWidget"});
    controller->setHZoom(1);
    recorded.Clear();
    controller->actionHorizontalZoomInOut(false);
    EXPECT_EQ(controller->hZoom(), 1);
    EXPECT_EQ(recorded.Names(), QStringList{"updateWidget"});
    controller->actionHorizontalZoomInOut(true);
    EXPECT_EQ(controller->hZoom(), 2);

    // At a density of 160 (3 and 5 units are 3 and 5 pixels) and ratio 1.
    for (int zoom = 1; zoom <= 16; ++zoom)
        EXPECT_EQ(OxQmlController::MarkerWidth(zoom, 1, 3, 5), zoom <= 9 ? 3 : zoom <= 12 ? 4 : 5) << zoom;
    EXPECT_EQ(OxQmlController::MarkerWidth(16, 2, 3, 5), 6);
    // The controller's own at the offscreen screen's density.
    for (int zoom = 1; zoom <= 16; ++zoom) {
        controller->setHZoom(zoom);
        EXPECT_EQ(controller->playPosWidth(),
                  OxQmlController::MarkerWidth(zoom, 1, OxQmlController::Code_Dp(3), OxQmlController::Code_Dp(5)))
            << zoom;
    }
    EXPECT_EQ(controller->maxHZoom(), 16);
}

TEST_F(ControllerViewTest, DisplayOptions)
{
    SignalRecorder recorded(controller);
    controller->setHasDisplayGap(false);
    controller->setHasDisplayGap(false);
    controller->setDisplayOffset(20);
    controller->setDisplayOffset(120);
    EXPECT_EQ(controller->displayOffset(), 100);
    EXPECT_EQ(recorded.Names(), (QStringList{"hasDisplayGapChanged", "updateWidget", "displayOffsetChanged",
                                             "updateWidget", "displayOffsetChanged", "updateWidget"}));
}

TEST_F(ControllerViewTest, VerticalZoomShiftAndClamp)
{
    struct Case
    {
        const char* name;
        double ceiling, floor;
        std::function<void(OxQmlController*)> act;
        double newCeiling, newFloor;
    };
    const auto zoomIn = [](OxQmlController* c) { c->verticalZoomInOut(true); };
    const auto zoomOut = [](OxQmlController* c) { c->verticalZoomInOut(false); };
    const auto up = [](OxQmlController* c) { c->verticalShiftUpDown(true); };
    const auto down = [](OxQmlController* c) { c->verticalShiftUpDown(false); };
    const std::vector<Case> cases = {
        {"zoom out", 200, 160, zoomOut, 201, 159},
        {"zoom out at span 50", 210, 160, zoomOut, 211.25, 161.25},
        {"zoom out from the initial range", 200, 100, zoomOut, 202.5, 152.5},
        {"zoom in at span 4", 200, 196, zoomIn, 200.1, 196.1},
        {"zoom in", 200, 150, zoomIn, 198.75, 151.25},
        {"shift up, step 1", 200, 150, up, 199, 149},
        {"shift down, step 1", 200, 150, down, 201, 151},
        {"small step moves by 1", 200, 196, up, 199, 195},
        {"shift up at floor 0", 30, 0, up, 29, 0},
        {"ceiling stays at least 4", 4, 0, up, 4, 0},
        {"shift down at the top", 255, 230, down, 255, 231},
    };
    for (const Case& c : cases) {
        controller->setCeiling(c.ceiling);
        controller->setFloor(c.floor);
        SignalRecorder recorded(controller);
        c.act(controller);
        ExpectRange(c.newCeiling, c.newFloor, c.name);
        EXPECT_EQ(recorded.Names().last(), "updateWidget") << c.name;
    }

    const struct
    {
        double ceiling, floor, newCeiling, newFloor;
    } clamps[] = {{300, 10, 255, 205}, {2, 0, 4, 0}, {100, 99, 103, 99}, {255, 255, 255, 251}, {90, -20, 90, 40}};
    for (const auto& c : clamps) {
        controller->setCeilingAndFloor(c.ceiling, c.floor);
        ExpectRange(c.newCeiling, c.newFloor, "clamp");
    }
    // The raw setters do not clamp.
    controller->setCeiling(300);
    EXPECT_EQ(controller->ceiling(), 300);
}

TEST_F(ControllerViewTest, LevelRangeWorkedExamples)
{
    // One fragment, levels 150..199, 20 frames each.
    OxLevelRange::Histogram one{};
    for (int v = 150; v < 200; ++v)
        one[v] = 20;
    double c = 0, f = 0;
    ASSERT_TRUE(OxLevelRange::FromHistograms({one}, c, f));
    EXPECT_EQ(c, 199);
    EXPECT_EQ(f, 150);

    // The same frames spread evenly over ten fragments: at least five frames
    // per fragment are left out at each end.
    OxLevelRange::Histogram tenth{};
    for (int v = 150; v < 200; ++v)
        tenth[v] = 2;
    ASSERT_TRUE(OxLevelRange::FromHistograms(std::vector<OxLevelRange::Histogram>(10, tenth), c, f));
    EXPECT_EQ(c, 197);
    EXPECT_EQ(f, 152);

    // Levels 100..199, 10 frames each: wider than 50 steps, clamped.
    OxLevelRange::Histogram wide{};
    for (int v = 100; v < 200; ++v)
        wide[v] = 10;
    ASSERT_TRUE(OxLevelRange::FromHistograms({wide}, c, f));
    EXPECT_EQ(c, 199);
    EXPECT_EQ(f, 100);
    OxLevelRange::Clamp(c, f);
    EXPECT_EQ(c, 199);
    EXPECT_EQ(f, 149);

    // No counted frame at all.
    ASSERT_TRUE(OxLevelRange::FromHistograms({OxLevelRange::Histogram{}}, c, f));
    OxLevelRange::Clamp(c, f);
    EXPECT_EQ(c, 255);
    EXPECT_EQ(f, 251);
    EXPECT_FALSE(OxLevelRange::FromHistograms({}, c, f));

    // Through the controller: generated silence counts no frame.
    InstallDocument(SilentList(500));
    controller->CalcInitialFramesViewPos();
    ExpectRange(255, 251, "silence");
}

// The range of a real file, against levels read from its bytes by the
// tests' own frame walker: per channel the largest global_gain of the
// granules, the frame's level the channels' mean, plus the gain change.
TEST_F(ControllerViewTest, LevelRangeOfAFileMatchesItsGlobalGains)
{
    const QString path = fixturePath("mp3", "cbr128_joint.mp3");
    const std::vector<ParsedMp3Frame> frames = mp3AudioFrames(path);
    OxAudioFilePtr file = openSource(path);
    ASSERT_EQ(qint64(frames.size()), file->GetTotalFrames());

    for (int change : {0, 12, -30}) {
        OxRepackInfoPtrListPtr list = listOf(file, {{0, -1}});
        OxRepackInfoPtr fragment = list->GetStdList()->front();
        for (qint64 i = 0; i < fragment->GetNumFrames(); ++i)
            fragment->SetGainChange(i, qint16(change));
        InstallDocument(list);

        OxLevelRange::Histogram levels{};
        for (const ParsedMp3Frame& frame : frames) {
            const int channels = frame.mode == 3 ? 1 : 2;
            const int granules = frame.version == 0 ? 2 : 1;
            int sum = 0;
            for (int ch = 0; ch < channels; ++ch) {
                int largest = 0;
                for (int gr = 0; gr < granules; ++gr)
                    largest = std::max(largest, frame.globalGains[size_t(gr * channels + ch)]);
                sum += largest + change;
            }
            const int level = frame.dataBits == 0 ? 0 : sum / 2;
            if (level >= 0)
                ++levels[size_t(std::min(level, 255))];
        }
        double c = 0, f = 0;
        ASSERT_TRUE(OxLevelRange::FromHistograms({levels}, c, f));
        OxLevelRange::Clamp(c, f);

        controller->CalcInitialFramesViewPos();
        ExpectRange(c, f, QByteArray::number(change).constData());
        EXPECT_GT(c - f, 4) << "a real file's range is more than the minimum";
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(fragment->GetUsedGainCount(v), levels[size_t(v)]) << v;
    }
}

TEST_F(ControllerViewTest, TimeStrings)
{
    const struct
    {
        qint64 ms;
        bool shortForm, fullMs;
        const char* text;
    } cases[] = {
        {83456, false, false, "0:01:23.46"},
        {83456, true, false, "01:23.46"},
        {5004, true, false, "05.00"},
        {3723004, true, false, "1:02:03.00"},
        {4, true, false, "00.00"},
        {5, true, false, "00.01"},
        {59999, true, true, "59.999"},
        {0, false, false, "0:00:00.00"},
        {3599995, true, false, "1:00:00.00"},
        {36000000, false, true, "10:00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OxQmlController::GetTimeString(c.ms, c.shortForm, c.fullMs), c.text) << c.ms;
}

// Two sources one after the other: the time texts count from the start, the
// file name follows the fragment under the position and stays at the end.
TEST_F(ControllerViewTest, TimeTextsAndFileNamesOfATwoSourceDocument)
{
    OxAudioFilePtr first = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
    OxAudioFilePtr second = openSource(fixturePath("mp3", "stereo128.mp3"));
    OxRepackInfoPtrListPtr list = listOf(first, {{0, 40}});
    list->Append(second->GetAudioFragment(10, 30, OxFragmentNormal));
    EXPECT_EQ(controller->playPositionTime(), "");
    InstallDocument(list);
    const QString firstName = first->GetAudioFragment(0, 1, OxFragmentNormal)->GetAudioFilename();
    const QString secondName = second->GetAudioFragment(0, 1, OxFragmentNormal)->GetAudioFilename();
    ASSERT_NE(firstName, secondName);

    EXPECT_EQ(controller->playPositionTime(), "0:00:00.00");
    EXPECT_EQ(controller->currentSelectionTime(), "00.00");
    EXPECT_EQ(controller->currentPosFileName(), firstName);

    SignalRecorder recorded(controller);
    controller->setScrollFrame(39);
    EXPECT_EQ(controller->currentPosFileName(), firstName);
    EXPECT_EQ(recorded.Count("currentPosFileNameChanged"), 0);
    controller->setScrollFrame(40);
    // 1152 x 40 / 44100 s = 1044.9 ms, shown to the hundredth.
    EXPECT_EQ(controller->playPositionTime(), "0:00:01.04");
    EXPECT_EQ(controller->currentPosFileName(), secondName);
    EXPECT_EQ(recorded.Args("currentPosFileNameChanged"), std::vector<QVariantList>{{secondName}});
    controller->setScrollFrame(70);
    EXPECT_EQ(controller->currentPosFileName(), secondName);
    controller->setScrollFrame(3);
    EXPECT_EQ(controller->currentPosFileName(), firstName);

    controller->setSelectionStart(10);
    controller->setSelectionEnd(50);
    EXPECT_EQ(controller->currentSelectionTime(), "01.04");
    controller->setSelectionEnd(5); // end before start: no length
    EXPECT_EQ(controller->currentSelectionTime(), "00.00");

    // At the total the name shown before stays, whichever it was.
    controller->setScrollFrame(70);
    EXPECT_EQ(controller->currentPosFileName(), firstName);
    // After a recalculation the cache is empty and the name found again.
    controller->setScrollFrame(50);
    controller->RaiseCalcViews();
    EXPECT_EQ(controller->currentPosFileName(), secondName);

    controller->closeProject();
    EXPECT_EQ(controller->playPositionTime(), "");
    EXPECT_EQ(controller->currentSelectionTime(), "");
    EXPECT_EQ(controller->currentPosFileName(), "");
}

// A modal box inside a locked action runs a nested event loop; a zoom or a
// scrub that a timer starts there finds the document mutex held by its own
// thread and must return at once instead of waiting for itself.
TEST_F(ControllerViewTest, LockedActionsInsideAModalBoxUnderTheHeldMutexReturnUnchanged)
{
    InstallDocument(SilentList(300));
    controller->setHZoom(5);
    controller->setScrollFrame(10);
    bool ran = false;
    {
        OxDocumentLock action(model);
        ASSERT_TRUE(action);
        QTimer::singleShot(0, [&] {
            SignalRecorder recorded(controller);
            controller->actionHorizontalZoomInOut(true);
            controller->actionScrubSetScrollPos(100);
            EXPECT_TRUE(recorded.Names().isEmpty()) << recorded.Names().join(' ').toStdString();
            ran = true;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        OxMessageBox::information(window, "Framelace", "Working", QMessageBox::Ok, QMessageBox::Ok);
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(controller->hZoom(), 5);
    EXPECT_EQ(controller->scrollFrame(), 10);
    // Once the action has let go, the same calls act.
    controller->actionHorizontalZoomInOut(true);
    controller->actionScrubSetScrollPos(100);
    EXPECT_EQ(controller->hZoom(), 6);
    EXPECT_EQ(controller->scrollFrame(), 100);
}

// A slip in the code that installs lists: the document's list is replaced
// while the position still points far into the old one. The lookups at the
// position fail their checks; a release build logs them and answers
// "nothing there" instead of ending the program with the unsaved work, and
// the program goes on with the new list.
TEST_F(ControllerViewTest, AListReplacedUnderThePositionDoesNotEndTheProgram)
{
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    InstallDocument(SilentList(1000));
    controller->setScrollFrame(900);
    ASSERT_EQ(controller->scrollFrame(), 900);
    const OxAudioFragmentListPtr view = model->GetAudioFragmentList();
    view->SetRepackInfoPtrList(SilentList(100));

    ::testing::internal::CaptureStderr();
    controller->CheckQmlFileInfoChanged();
    controller->CheckEditPointsChanged();
    controller->actionNextEdit();
    controller->actionPreviousEdit();
    qint64 offset = 0;
    qint64 number = 7;
    EXPECT_EQ(view->GetCurrentRepackInfo(900, offset, number), OxRepackInfoPtr());
    EXPECT_EQ(number, 0);
    EXPECT_EQ(view->GetNextEditPoint(900), -1);
    EXPECT_EQ(view->GetPrevEditPoint(900), -1);
    bool isStart = true;
    EXPECT_EQ(view->GetFirstPowerLevel(900, &isStart), 0);
    EXPECT_FALSE(isStart);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ASSERT failure"), std::string::npos);
    EXPECT_EQ(controller->nextEditPoint(), -1);

    controller->RaiseCalcViews();
    controller->setScrollFrame(2000);
    EXPECT_EQ(controller->scrollFrame(), 100);
    EXPECT_EQ(controller->nextEditPoint(), -1);
    EXPECT_EQ(controller->previousEditPoint(), 0);
}
