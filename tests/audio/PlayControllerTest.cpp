// The controller's play entry points over the play thread, each case run
// twice: with the harness's test player, and with the real player on the
// PulseAudio server scripts/test.sh starts (a null sink as default device,
// whose monitor the whole-file case records).
#include "AudioTestTools.h"

#include "UndoTestTools.h"

#include "OxAudioFragmentList.h"
#include "OxPlayThread.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Ctl = OxQmlController;
using State = Ctl::OxPlayState;

// The type under which the edit test reads the clipboard. It must be the one the copy action
// writes: data() gives an empty array for an unknown type, and two empty arrays compare equal.
const char* const kFramesMime = "application/x-framelace-clip-mime";

// The parameter of each case. SetUp installs the player by it, and Real() guards the checks on
// TestPlayer::Log(), which only make sense with the test player.
enum class Player { Test, Real };

// Gives the instances readable names in place of gtest's numbers, so one player's runs can be
// filtered by name. gtest takes only letters, digits and underscores here, and the names must
// differ.
std::string playerName(const ::testing::TestParamInfo<Player>& info)
{
    return info.param == Player::Test ? "TestPlayer" : "RealPlayer";
}

// sox's figures of a recording: RMS amplitude (0..1) and rough frequency.
struct SoxStat
{
    double rms = 0;
    double frequency = 0;
};

// Writes the samples to a raw file in the folder, runs sox's stat effect on the first channel and
// picks two figures out of its text. If sox fails to run, the figures stay 0 and the caller's
// comparisons fail.
SoxStat soxStat(const std::vector<qint16>& samples, const QString& folder)
{
    const QString raw = folder + "/recording.raw";
    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The size counts single values, left and right alike, of two bytes each.
    file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 2));
    file.close();
    QProcess sox;
    // The stat effect prints to standard error, so the channels are merged for readAll() to see
    // it.
    sox.setProcessChannelMode(QProcess::MergedChannels);
    // A raw file has no header, so rate, encoding, width and channels are spelled out and must
    // match what was recorded. With -n no sound is written, and remix 1 keeps the first channel
    // alone.
    sox.start("sox", {"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", raw, "-n", "remix", "1",
                      "stat"});
    sox.waitForFinished(-1);
    SoxStat stat;
    for (const QByteArray& line : sox.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 2)
            continue;
        // The inner run of spaces is part of sox's padded label. trimmed() strips only the ends,
        // so the label must match to the space.
        if (parts[0].trimmed() == "RMS     amplitude")
            stat.rms = parts[1].trimmed().toDouble();
        if (parts[0].trimmed() == "Rough   frequency")
            stat.frequency = parts[1].trimmed().toDouble();
    }
    return stat;
}

} // namespace

class PlayControllerTest : public HarnessTest, public ::testing::WithParamInterface<Player>
{
protected:
    // Under the real player a missing sound server fails the case here, and gtest then does not
    // run its body. The factory is set on both branches, so neither player depends on what an
    // earlier case installed.
    void SetUp() override
    {
        HarnessTest::SetUp();
        if (GetParam() == Player::Real) {
            ASSERT_TRUE(soundServerRunning());
            OxPlayThread::SetPlayerFactory(OxPlayThread::DefaultPlayerFactory());
        } else {
            InstallTestPlayer();
        }
        MakeDocument();
    }

    bool Real() const { return GetParam() == Player::Real; }
    // About five times as fast as real time.
    static void InstallTestPlayer(TestPlayer::Options options = TestPlayer::Options())
    {
        // Set whatever the caller passed, so the options given can vary everything but the speed.
        options.tickMs = 5;
        TestPlayer::Install(options);
    }

    // Returns the list as the model holds it after installing, not the local one, so a test looks
    // at the document the controller edits.
    OxRepackInfoPtrListPtr Open(const char* name)
    {
        OxRepackInfoPtrListPtr list = openList(audioFixture(name));
        InstallDocument(list);
        return model->GetAudioFragmentList()->GetRepackInfoPtrList();
    }
    // The end is exclusive: 100 to 200 plays 100 frames from frame 100, and 30 to 60 deletes 30
    // frames.
    void Select(qint64 start, qint64 end)
    {
        controller->setSelectionStart(double(start));
        controller->setSelectionEnd(double(end));
    }
    State PlayState() const { return controller->playState(); }
    // Cuts off the fraction. Cases that depend on movement within a frame read dblScrollFrame()
    // instead.
    qint64 Position() const { return qint64(controller->scrollFrame()); }
    // Runs the event loop until the condition holds (false after ms).
    static bool WaitFor(std::function<bool()> condition, int ms = 15000)
    {
        // qWaitFor processes events while it waits, which lets what the play thread has queued
        // reach the controller. A plain sleep would hold those events back and the condition might
        // not come true.
        return QTest::qWaitFor(condition, ms);
    }
    bool WaitForPosition(qint64 frame)
    {
        // At or past the frame, since position reports need not land on each whole number.
        return WaitFor([&] { return controller->dblScrollFrame() >= double(frame); });
    }
    bool WaitUntilStopped()
    {
        return WaitFor([&] { return PlayState() == Ctl::OxStopped; });
    }
    // The controller's play thread has come and gone: it left the state.
    void ExpectNoPlayFor(int ms)
    {
        // Events run during the wait, so a loop restart still queued gets its chance to happen
        // before the checks.
        QTest::qWait(ms);
        EXPECT_FALSE(controller->isPlaying());
        EXPECT_TRUE(controller->CanEditDocument());
    }
};

TEST_P(PlayControllerTest, AWholeFilePlaysToItsEnd)
{
    QTemporaryDir folder;
    Open("audio/tone440.mp3");
    const qint64 total = qint64(controller->totalFrames());
    // Made after the document is installed, so only the play's own signals are counted.
    SignalRecorder recorded(controller);
    // Recording begins before the play so that the tone's first sound is caught. With the test
    // player the pointer stays null and the sound checks are skipped.
    std::unique_ptr<MonitorRecorder> recorder(Real() ? new MonitorRecorder : nullptr);
    controller->startPlay();
    EXPECT_EQ(PlayState(), Ctl::OxPlaying);
    EXPECT_FALSE(controller->CanEditDocument());
    ASSERT_TRUE(WaitUntilStopped());
    // Leaves time for late reports and state changes, so that an extra one would show in the lists
    // below.
    QTest::qWait(200);

    EXPECT_EQ(recorded.Args("playStateChanged"), std::vector<QVariantList>({{1}, {0}}));
    EXPECT_EQ(recorded.Args("isPlayingChanged"), std::vector<QVariantList>({{true}, {false}}));
    std::vector<double> positions;
    for (const QVariantList& args : recorded.Args("playPositionChangedViewUpdate"))
        positions.push_back(args[0].toDouble());
    // Fatal, because front() and back() below need a vector that is not empty.
    ASSERT_GE(positions.size(), 20u);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_GE(positions[i], positions[i - 1]);
    EXPECT_LE(positions.front(), 10);
    // The last report may fall up to a frame short, yet the controller's own position must then be
    // exactly the total.
    EXPECT_GE(positions.back(), double(total) - 1);
    EXPECT_EQ(Position(), total);
    EXPECT_TRUE(controller->CanEditDocument());

    if (recorder) {
        const std::vector<qint16> recording = recorder->stop();
        // The tone's stretch of the recording: from its first sound, 2.5 s.
        size_t first = 0;
        // 1000 is about 3 percent of a 16-bit sample's full scale, enough to pass over the silence
        // before the tone.
        while (first < recording.size() && std::abs(recording[first]) < 1000)
            ++first;
        // Two values a frame at 44100 frames a second for 5/2 seconds make 220500 values. The
        // length is checked first, as the copy below would otherwise run past the end.
        ASSERT_LT(first + 2 * 44100 * 5 / 2, recording.size());
        const std::vector<qint16> tone(recording.begin() + first, recording.begin() + first + 2 * 44100 * 5 / 2);
        const SoxStat stat = soxStat(tone, folder.path());
        // A sine at half scale: RMS 0.5 / sqrt(2).
        EXPECT_NEAR(stat.rms, 0.354, 0.02);
        EXPECT_NEAR(stat.frequency, 440, 10);
    }
}

TEST_P(PlayControllerTest, RefusedPlaysChangeNothing)
{
    // Runs a play that must return false and leave signals, position and editability alone.
    // Editability is compared with its earlier value, not with true, because the last use happens
    // during a play, when it is false.
    auto refused = [&](const char* what, std::function<bool()> play) {
        SCOPED_TRACE(what);
        SignalRecorder recorded(controller);
        const qint64 position = Position();
        const bool editable = controller->CanEditDocument();
        EXPECT_FALSE(play());
        EXPECT_EQ(recorded.Count("playStateChanged"), 0);
        EXPECT_EQ(Position(), position);
        EXPECT_EQ(controller->CanEditDocument(), editable);
    };
    refused("no document", [&] { return controller->actionPlay(false); });
    Open("audio/edit30.mp3");
    controller->setScrollFrame(300);
    refused("no selection", [&] { return controller->actionPlay(true); });
    // Start and end are equal, so the selection holds no frames.
    Select(100, 100);
    refused("a caret", [&] { return controller->actionPlay(true); });

    // A selection left from a longer document: what lies past the end
    // does not play.
    Select(1100, 1148);
    controller->setScrollFrame(0);
    InstallDocument(openList(audioFixture("audio/tone440.mp3")));
    const qint64 total = qint64(controller->totalFrames());
    refused("a selection past the end", [&] { return controller->actionPlay(true); });
    Open("audio/edit30.mp3");
    // The total is the short document's, though the longer one is open here. The selection then
    // begins ten frames before the short document's end and runs past it, so it is cut to ten:
    // with a total of 200, ten frames from 190.
    Select(total - 10, 1000);
    InstallDocument(openList(audioFixture("audio/tone440.mp3")));
    controller->playSelection();
    EXPECT_EQ(PlayState(), Ctl::OxPlayingSel);
    ASSERT_TRUE(WaitUntilStopped());
    EXPECT_EQ(Position(), total);
    if (!Real())
        EXPECT_EQ(TestPlayer::Log().ranges.front(), std::make_pair(total - 10, qint64(10)));

    // A document already playing.
    controller->setScrollFrame(0);
    // The play before ended at the total, so the position was set back to leave something to play.
    // Fatal, since the refusal below means nothing unless a play is running.
    ASSERT_TRUE(controller->actionPlay(false));
    refused("while playing", [&] { return controller->actionPlay(false); });
    // The play buttons stop instead.
    SignalRecorder recorded(controller);
    controller->startPlay();
    EXPECT_EQ(PlayState(), Ctl::OxStopped);
    EXPECT_EQ(recorded.Args("isPlayingChanged"), std::vector<QVariantList>{{false}});
    EXPECT_TRUE(controller->CanEditDocument());
}

TEST_P(PlayControllerTest, PauseAndResumeTheSelection)
{
    Open("audio/edit30.mp3");
    Select(100, 200);
    controller->playSelection();
    EXPECT_EQ(PlayState(), Ctl::OxPlayingSel);
    // Read before any events run: playSelection itself moves the position to the selection's
    // start, without waiting for a report.
    EXPECT_EQ(Position(), 100);
    ASSERT_TRUE(WaitForPosition(150));
    controller->actionPause();
    EXPECT_EQ(PlayState(), Ctl::OxPausedSel);
    const double paused = controller->dblScrollFrame();
    EXPECT_EQ(paused, std::trunc(paused)) << "the position is made whole";
    EXPECT_GE(paused, 150);
    EXPECT_LT(paused, 200);
    EXPECT_TRUE(controller->CanEditDocument()) << "no thread while paused";
    // Lets reports queued by the ended thread be delivered. If they were still accepted, the
    // position would move off the pause.
    QTest::qWait(300);
    EXPECT_EQ(controller->dblScrollFrame(), paused) << "reports after the pause are dropped";

    // Resuming goes on from the pause to the selection's end.
    controller->resumePlay();
    EXPECT_EQ(PlayState(), Ctl::OxPlayingSel);
    // Strictly past the pause, so a report of the new play has come in and its range is in the
    // log.
    ASSERT_TRUE(WaitFor([&] { return controller->dblScrollFrame() > paused; }));
    // The second number is a length, not an end: paused at 152, the player is asked for 48 frames
    // from 152.
    if (!Real())
        EXPECT_EQ(TestPlayer::Log().ranges.back(), std::make_pair(qint64(paused), 200 - qint64(paused)));
    ASSERT_TRUE(WaitUntilStopped());
    EXPECT_GE(Position(), 199);
    EXPECT_LE(Position(), 200);

    // Paused inside, played to the end instead: from the pause on.
    controller->playSelection();
    ASSERT_TRUE(WaitForPosition(120));
    controller->actionPause();
    const qint64 at = Position();
    // False asks for a play of the document rather than the selection. It starts at the pause, as
    // that is where the position stands.
    ASSERT_TRUE(controller->actionPlay(false));
    EXPECT_EQ(PlayState(), Ctl::OxPlaying);
    // 205 lies past the selection's end at 200, so reaching it shows that the selection no longer
    // bounds the play.
    ASSERT_TRUE(WaitForPosition(205));
    if (!Real())
        EXPECT_EQ(TestPlayer::Log().ranges.back(), std::make_pair(at, qint64(controller->totalFrames()) - at));
    controller->stop();

    // Paused, then the position moved out: the selection plays from its start.
    controller->playSelection();
    ASSERT_TRUE(WaitForPosition(110));
    controller->actionPause();
    // 250 is outside 100 to 200, so there is no place in the selection to go on from.
    controller->setScrollFrame(250);
    controller->playSelection();
    EXPECT_EQ(PlayState(), Ctl::OxPlayingSel);
    EXPECT_EQ(Position(), 100);
    controller->stop();

    // Stop while paused: stopped, and nothing said about playing.
    controller->playSelection();
    controller->actionPause();
    SignalRecorder recorded(controller);
    controller->stop();
    EXPECT_EQ(recorded.Args("playStateChanged"), std::vector<QVariantList>{{0}});
    // The pause had already ended isPlaying, so the stop changes the state but not that value.
    EXPECT_EQ(recorded.Count("isPlayingChanged"), 0);
    recorded.Clear();
    controller->actionPause();
    EXPECT_EQ(recorded.Count("playStateChanged"), 0) << "pause while stopped";
}

TEST_P(PlayControllerTest, ScrubbingMovesThePlay)
{
    Open("audio/edit30.mp3");
    const qint64 total = qint64(controller->totalFrames());
    Select(100, 200);
    controller->playSelection();
    ASSERT_TRUE(WaitForPosition(110));
    // Scrubbing inside the range keeps its end: from 150 to 200 the player gets 50 frames.
    controller->actionScrubSetScrollPos(150);
    EXPECT_EQ(PlayState(), Ctl::OxPlayingSel);
    ASSERT_TRUE(WaitForPosition(151));
    if (!Real())
        EXPECT_EQ(TestPlayer::Log().ranges.back(), std::make_pair(qint64(150), qint64(50)));

    // Past the played range: on to the end of the document, which the next
    // report makes a play to the end.
    controller->actionScrubSetScrollPos(250);
    ASSERT_TRUE(WaitFor([&] { return PlayState() == Ctl::OxPlaying; }));
    EXPECT_GE(Position(), 250);
    if (!Real())
        EXPECT_EQ(TestPlayer::Log().ranges.back(), std::make_pair(qint64(250), total - 250));

    // To the end: stopped there.
    controller->actionScrubSetScrollPos(double(total));
    EXPECT_EQ(PlayState(), Ctl::OxStopped);
    EXPECT_EQ(Position(), total);
    EXPECT_TRUE(controller->CanEditDocument());

    controller->setScrollFrame(300);
    controller->startPlay();
    controller->rewindBeginning();
    EXPECT_EQ(PlayState(), Ctl::OxStopped);
    EXPECT_EQ(Position(), 0);
    controller->startPlay();
    controller->fowardEnd();
    EXPECT_EQ(Position(), total);
}

TEST_P(PlayControllerTest, LoopsRestartAtTheStartOrOverTheSelection)
{
    Open("audio/edit30.mp3");
    const qint64 total = qint64(controller->totalFrames());
    controller->setLoopAudio(true);

    // Fifteen frames from the end, so the first pass is short and a position under 100 can only
    // come from the restart.
    controller->setScrollFrame(double(total - 15));
    controller->startPlay();
    // Back at the start, still playing.
    ASSERT_TRUE(WaitFor([&] { return PlayState() == Ctl::OxPlaying && controller->dblScrollFrame() < 100; }));
    ASSERT_TRUE(WaitForPosition(5));
    controller->stop();

    // Resumed inside the selection, then looped: over the whole selection.
    Select(100, 130);
    controller->playSelection();
    ASSERT_TRUE(WaitForPosition(110));
    controller->actionPause();
    controller->resumePlay();
    ASSERT_TRUE(WaitFor([&] { return controller->dblScrollFrame() >= 125; }));
    // The pause was at 110 or later, so a position below 110 shows the loop going back to the
    // selection's start and not to the point of the pause.
    ASSERT_TRUE(WaitFor([&] { return controller->dblScrollFrame() < 110; }));
    EXPECT_EQ(PlayState(), Ctl::OxPlayingSel);
    // The resumed pass covered only the rest, 19 frames if paused at 111. The looped pass must be
    // given the full 30 from 100.
    if (!Real())
        EXPECT_EQ(TestPlayer::Log().ranges.back(), std::make_pair(qint64(100), qint64(30)));
    controller->stop();
    // Looping is still on here, so this also checks that a stop asked for is not taken for a play
    // that reached its end.
    ExpectNoPlayFor(300);
}

TEST_P(PlayControllerTest, ALoopEndWhileALockedActionWaitsRestartsAfterIt)
{
    Open("audio/edit30.mp3");
    controller->setLoopAudio(true);
    Select(100, 110);
    controller->playSelection();
    // A locked action's modal dialog: the mutex held in a nested loop while
    // the selection plays out.
    model->m_mutex.lock();
    // Polled inside the nested loop, to prove that the selection ended while the mutex was held.
    // Without it, the final state alone would not show when the stop came.
    bool stoppedInside = false;
    QEventLoop dialog;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (PlayState() == Ctl::OxStopped)
            stoppedInside = true;
    });
    poll.start(5);
    // Long enough for ten frames to play out and for a wrong restart to show. The real player gets
    // more time.
    QTimer::singleShot(Real() ? 3000 : 500, &dialog, &QEventLoop::quit);
    dialog.exec();
    poll.stop();
    EXPECT_TRUE(stoppedInside);
    EXPECT_EQ(PlayState(), Ctl::OxStopped) << "no restart while the mutex is held";
    EXPECT_TRUE(controller->CanEditDocument());
    // From here the delayed restart may go ahead. It needs the event loop, which the wait below
    // runs.
    model->m_mutex.unlock();
    ASSERT_TRUE(WaitFor([&] { return PlayState() == Ctl::OxPlayingSel; }, 2000)) << "the restart was lost";
    EXPECT_GE(Position(), 100);
    EXPECT_LT(Position(), 110);
    controller->stop();
    ExpectNoPlayFor(300);
}

TEST_P(PlayControllerTest, AStaleFinishDoesNotStopTheNextPlay)
{
    Open("audio/edit30.mp3");
    controller->startPlay();
    ASSERT_TRUE(WaitForPosition(10));
    // Paused and resumed before the event loop runs: the paused thread's
    // finish is still queued when the new play has started.
    controller->actionPause();
    controller->resumePlay();
    EXPECT_EQ(PlayState(), Ctl::OxPlaying);
    // The queued finish of the paused thread is delivered in this wait. It must neither stop the
    // new play nor make the document editable, so both are checked afterwards.
    QTest::qWait(500);
    EXPECT_EQ(PlayState(), Ctl::OxPlaying);
    EXPECT_FALSE(controller->CanEditDocument());
    controller->stop();
}

TEST_P(PlayControllerTest, AStopRightAfterAStartReturnsPromptly)
{
    Open("audio/edit30.mp3");
    // Repeated because how far the thread has come when the stop arrives varies from run to run.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        controller->startPlay();
        controller->stop();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(PlayState(), Ctl::OxStopped);
    }
    // With looping on, a play cut off right at its start must not be treated as finished and begun
    // again.
    controller->setLoopAudio(true);
    controller->startPlay();
    controller->stop();
    ExpectNoPlayFor(300);
}

TEST_P(PlayControllerTest, EditsAreRefusedWhilePlaying)
{
    OxRepackInfoPtrListPtr doc = Open("audio/edit30.mp3");
    QUndoStack* stack = model->m_pUndoStack;
    // Something to undo and something to redo, and frames to paste.
    Select(10, 20);
    // Two edits and one undo leave one step to undo and one to redo. With either missing, the undo
    // or redo tried during the play would do nothing anyway and prove nothing.
    controller->actionFadeInFrames();
    controller->actionVolumeIncFrames();
    controller->actionUndo();
    ASSERT_TRUE(stack->canUndo() && stack->canRedo());
    controller->actionCopyFrames();
    const QByteArray clipboard = QGuiApplication::clipboard()->mimeData()->data(kFramesMime);
    ASSERT_TRUE(controller->canPaste());
    int dialogs = 0;
    Ctl::SetNormalizeDialogFactory([&](OxRepackInfoPtrListPtr, QWidget*) {
        ++dialogs;
        return nullptr;
    });
    // Taken after the preparing edits and before the play. Each refused edit is compared with
    // these values, so a change made by one would show at that entry.
    const auto changes = frameMap(doc);
    const qint64 total = doc->GetTotalFrames();
    const int index = stack->index();
    const int count = stack->count();

    // Should a dialog open, it is closed and counted.
    QTimer closer;
    // A modal dialog runs its own event loop and would hold up the test. This timer still fires
    // inside that loop, closes the dialog and counts it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    closer.start(50);

    // Other frames than the 10 to 20 copied above, so that a cut which went through would put
    // different data on the clipboard.
    Select(30, 60);
    controller->setScrollFrame(0);
    controller->startPlay();
    ASSERT_TRUE(WaitForPosition(2));
    // Removed here because the edits above may have set it. Its return during the loop would mean
    // that an edit was counted as done.
    QSettings().remove("HelpUsage/EditDone");
    // The two answer entries call the step that follows a dialog directly, so the refusal is
    // tested there too and not only where the dialog would open.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"delete", [&] { controller->actionDeleteFrames(); }},
        {"fade in", [&] { controller->actionFadeInFrames(); }},
        {"fade out", [&] { controller->actionFadeOutFrames(); }},
        {"volume up", [&] { controller->actionVolumeIncFrames(); }},
        {"volume down", [&] { controller->actionVolumeDecFrames(); }},
        {"crop", [&] { controller->actionCropFrames(); }},
        {"silence", [&] { controller->actionSilenceFrames(); }},
        {"remove silencing", [&] { controller->actionRemoveSilenceFrames(); }},
        {"undo", [&] { controller->actionUndo(); }},
        {"redo", [&] { controller->actionRedo(); }},
        {"normalise", [&] { controller->actionNormalize(); }},
        {"normalise's answer", [&] { controller->stateActionNormalize(3, "+4.5"); }},
        {"insert silence", [&] { controller->actionInsertSilence(); }},
        {"insert silence's answer", [&] { controller->stateActionInsertSilentFrames(38); }},
        {"cut", [&] { controller->actionCutFrames(); }},
        {"paste", [&] { controller->actionPasteFrames(); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.first);
        // Fatal, because once the play has ended the edits are allowed again and the checks below
        // would no longer test a refusal.
        ASSERT_TRUE(controller->isPlaying());
        edit.second();
        EXPECT_EQ(doc->GetTotalFrames(), total);
        EXPECT_EQ(frameMap(doc), changes);
        EXPECT_EQ(stack->index(), index);
        EXPECT_EQ(stack->count(), count);
        EXPECT_FALSE(QSettings().contains("HelpUsage/EditDone"));
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(kFramesMime), clipboard);
    }
    EXPECT_EQ(dialogs, 0);
    controller->stop();
    // The selection is still 30 to 60, so 30 frames go. This shows that the refusals came from the
    // play and not from a selection that could not be edited.
    controller->actionDeleteFrames();
    EXPECT_EQ(doc->GetTotalFrames(), total - 30) << "editable again once stopped";
    // The factory is static and outlives this case, while the one installed above refers to the
    // local counter, so it must not stay behind.
    Ctl::SetNormalizeDialogFactory(nullptr);
}

TEST_P(PlayControllerTest, PlayValuesReachTheNextPlay)
{
    Open("audio/edit30.mp3");
    controller->volumeChanged(0.25);
    controller->pitchChanged(2);
    controller->tempoChanged(50);
    SignalRecorder recorded(controller);
    // A report while stopped is dropped.
    controller->PlayPositionChanged_triggered(500, 1, 1);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(recorded.Count("playPositionChangedViewUpdate"), 0);
    controller->startPlay();
    // Waits for the play to move, so that the player exists and has been given its values before
    // the log is read.
    ASSERT_TRUE(WaitForPosition(5));
    if (!Real()) {
        // One copy, so the three values come from the same reading of the log.
        const TestPlayer::Calls log = TestPlayer::Log();
        EXPECT_EQ(log.volume, 0.25);
        EXPECT_EQ(log.pitch, 2);
        EXPECT_EQ(log.tempo, 50);
    }
    // A change during a play must reach the player already running. It is waited for, as it need
    // not have arrived when the call returns.
    controller->volumeChanged(0.5);
    if (!Real())
        EXPECT_TRUE(WaitFor([] { return TestPlayer::Log().volume == 0.5; }));
    controller->stop();
}

// Each TEST_P above runs once per player, under names ending in TestPlayer or RealPlayer.
INSTANTIATE_TEST_SUITE_P(Players, PlayControllerTest, ::testing::Values(Player::Test, Player::Real), playerName);

// A play that never plays must not loop: it would restart at once, forever.
class LoopWithoutOutputTest : public ControllerTest
{
};

TEST_F(LoopWithoutOutputTest, APlayThatCannotOpenItsOutputDoesNotLoop)
{
    TestPlayer::Options options;
    // The player is made but its start fails, so the play ends without having played a frame while
    // looping is on.
    options.failInit = true;
    TestPlayer::Install(options);
    InstallDocument(openList(audioFixture("audio/edit30.mp3")));
    controller->setLoopAudio(true);
    controller->startPlay();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->playState() == Ctl::OxStopped; }, 5000));
    // Time for restarts to pile up, if there were any.
    QTest::qWait(300);
    EXPECT_EQ(controller->playState(), Ctl::OxStopped);
    // The state alone could be read as stopped between two restarts. The number of players made
    // cannot hide them: each further play would add one.
    EXPECT_EQ(TestPlayer::Log().made, 1);
}
