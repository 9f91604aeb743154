// Playing and recording when there is no sound server to play on or record
// from: a play ends at once, stopped, with a warning that says why (and
// looping does not turn it into endless restarts); the recording dialog
// finds no input device and leaves recording impossible.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "OxPlayThread.h"
#include "OxQmlController.h"
#include "OxRecord.h"

#include <QGroupBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Before anything reaches the sound system: the server is a socket that
// does not exist.
const bool s_noServer = qputenv("PULSE_SERVER", "unix:/nonexistent/framelace-no-sound-server");

} // namespace

class NoSoundServerTest : public ControllerTest
{
};

TEST_F(NoSoundServerTest, PlayWarnsWhyAndEndsStopped)
{
    ASSERT_TRUE(s_noServer);
    OxPlayThread::SetPlayerFactory(OxPlayThread::DefaultPlayerFactory());
    InstallDocument(openList(audioFixture("audio/tone440.mp3")));
    controller->setLoopAudio(true);
    int plays = 0;
    QObject::connect(controller, &OxQmlController::playStateChanged, controller, [&](int state) {
        plays += state == OxQmlController::OxPlaying;
    });
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Ok)});
        controller->startPlay();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !answers.seen.empty() && controller->playState() == OxQmlController::OxStopped; }, 5000));
        QTest::qWait(300);
        EXPECT_EQ(controller->playState(), OxQmlController::OxStopped);
        EXPECT_EQ(plays, attempt) << "a loop that cannot play does not restart";
        EXPECT_TRUE(controller->CanEditDocument());
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.seen[0].title, "Framelace");
        EXPECT_EQ(answers.seen[0].text, "Unable to play: no audio output device was found. The sound server cannot "
                                        "be reached (Connection refused).");
    }
}

TEST_F(NoSoundServerTest, RecordingFindsNoInputDevice)
{
    ASSERT_TRUE(s_noServer);
    ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Ok)});
    OxRecord dialog(controller, window);
    dialog.show();
    pump(100);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.seen[0].text, "No suitable recording devices found.");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonRecord")->isEnabled());
    EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBoxRecord")->title(), "Recording not possible!");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
