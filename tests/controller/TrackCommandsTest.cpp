// The controller's four track commands: the forms that take Shift as an
// argument, the forms that read the keyboard, calls through the meta-object
// system, and the usage flag each writes.
#include "UndoTestTools.h"

#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"

#include <QSettings>
#include <QWindow>
#include <QTest>
#include <QUndoStack>
#include <QWidget>

#include <functional>

namespace {
// The end of a track that is open towards the end of the audio.
const qint64 MAX = OxTrackEndOfAudio;
}

class TrackCommandsTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        // 500 frames are enough for the positions used below, the highest of which is 350.
        Install(SilentList(500));
    }

    // A missing key reads as false, so removing it is enough to reset the flag.
    bool EditDone() const { return QSettings().value("HelpUsage/EditDone").toBool(); }
};

TEST_F(TrackCommandsTest, ShiftGivenAsArgument)
{
    controller->setTrackStart(100, false);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, MAX}}));
    // With Shift, the end at 300 also starts a new track there. Without it, as with 150 further
    // down, the rest is left uncovered.
    controller->setTrackEnd(300, true);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 300}, {300, MAX}}));
    // Position 350 lies in the second track. Deleting with Shift gives its range to the track
    // before, so 100 to 300 grows to the open end.
    controller->deleteTrack(350, true);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, MAX}}));
    // The fraction is dropped and not rounded: 200.7 splits at frame 200.
    controller->splitTrack(200.7);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 200}, {200, MAX}}));
    controller->deleteTrack(250, false);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 200}}));
    controller->setTrackEnd(150, false);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 150}}));
    // Six commands have run so far, and each is a step of its own.
    EXPECT_EQ(Stack()->count(), 6);
    EXPECT_EQ(Stack()->undoText(), "Set track end");

    // Through the meta-object system, as a touch front end would call them.
    ASSERT_TRUE(QMetaObject::invokeMethod(controller, "setTrackStart", Q_ARG(double, 120), Q_ARG(bool, true)));
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 120}, {120, 150}}));
    ASSERT_TRUE(QMetaObject::invokeMethod(controller, "deleteTrack", Q_ARG(double, 130), Q_ARG(bool, true)));
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 150}}));
    ASSERT_TRUE(QMetaObject::invokeMethod(controller, "splitTrack", Q_ARG(double, 110)));
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 110}, {110, 150}}));
}

TEST_F(TrackCommandsTest, TheOneArgumentFormsReadTheShiftKey)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The native window exists only once the widget has been shown, and the key events below are
    // sent to it.
    QWindow* handle = window->windowHandle();

    controller->setTrackStart(100);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, MAX}}));
    QTest::keyPress(handle, Qt::Key_Shift, Qt::ShiftModifier);
    // Confirms that the simulated key reached the application-wide state that the one-argument
    // forms read.
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    controller->setTrackEnd(300);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 300}, {300, MAX}})) << "with Shift a new track";
    controller->deleteTrack(350);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, MAX}})) << "with Shift the previous track grows";
    // The release carries no modifier, which clears the state. Otherwise Shift would still count
    // as held for the commands below.
    QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
    ASSERT_FALSE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    controller->setTrackEnd(300);
    EXPECT_EQ(TrackBounds(), (Bounds{{100, 300}}));
    controller->deleteTrack(200);
    EXPECT_EQ(TrackBounds(), Bounds());
}

TEST_F(TrackCommandsTest, EveryCommandRecordsAnEditAlsoWhenNothingChanges)
{
    using Command = std::function<void()>;
    // Run against tracks 0 to 100 and 100 to 200. The first four rows ask for something that
    // already holds or hit no track, for example 300, which lies past the last one.
    const std::vector<std::pair<const char*, Command>> commands = {
        {"start where a track starts", [this] { controller->setTrackStart(0, false); }},
        {"end where a track ends", [this] { controller->setTrackEnd(100, true); }},
        {"split at a boundary", [this] { controller->splitTrack(100); }},
        {"delete in a gap", [this] { controller->deleteTrack(300, false); }},
        {"delete a track", [this] { controller->deleteTrack(50, false); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.first);
        SetTracks({{0, 100}, {100, 200}});
        Stack()->clear();
        // Removed right before the command, so a true flag can only come from that command.
        QSettings().remove("HelpUsage/EditDone");
        command.second();
        EXPECT_TRUE(EditDone());
    }
    EXPECT_EQ(Stack()->count(), 1) << "only the last made a step";
}
