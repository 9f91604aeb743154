// Playback when there is no sound server to play on: the play ends at once,
// stopped, and looping does not turn it into endless restarts.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "OxPlayThread.h"
#include "OxQmlController.h"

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

TEST_F(NoSoundServerTest, ALoopingPlayEndsStopped)
{
    ASSERT_TRUE(s_noServer);
    OxPlayThread::SetPlayerFactory(OxPlayThread::DefaultPlayerFactory());
    InstallDocument(openList(audioFixture("audio/tone440.mp3")));
    controller->setLoopAudio(true);
    int plays = 0;
    QObject::connect(controller, &OxQmlController::playStateChanged, controller, [&](int state) {
        plays += state == OxQmlController::OxPlaying;
    });
    // An error box, should one come, is answered.
    MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    controller->startPlay();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->playState() == OxQmlController::OxStopped; }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(controller->playState(), OxQmlController::OxStopped);
    EXPECT_LE(plays, 2) << "at most one retry";
    EXPECT_TRUE(controller->CanEditDocument());
    for (const MessageBoxAnswerer::Shown& box : answerer.shown)
        ADD_FAILURE() << "box: " << box.text.toStdString();
}
