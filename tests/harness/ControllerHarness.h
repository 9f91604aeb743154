// The controller test harness: a headless program around the document
// controller, for every test that drives the controller.
//
// How to use it
// -------------
// Register the test in its folder's CMakeLists.txt with
// framelace_add_test(NAME sources... CONTROLLER), or every *Test.cpp of the
// folder at once with framelace_add_folder_tests(CONTROLLER); add MEDIA when
// the tests open generated media (tests/fixtures). Derive the fixtures from
// one of the two classes below:
//
//     class MyTest : public ControllerTest {};
//     TEST_F(MyTest, Something)
//     {
//         OxAudioFilePtr file = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
//         InstallDocument(listOf(file, {{0, 100}}));
//         SignalRecorder recorded(controller);
//         controller->setScrollFrame(10);
//         EXPECT_EQ(recorded.Count("scrollFrameChanged"), 1);
//     }
//
// What every test gets:
// - one offscreen QApplication for the whole program, made after the
//   program's own start-up steps (OxStartup::Prepare: organisation and
//   application names, archive host) and with the AAC helper library of the
//   build loaded;
// - its own settings store: default-constructed QSettings read and write
//   SettingsFile() in a fresh folder (Qt fixes the settings path at first
//   use, so the harness points it there with QSettings::setPath rather than
//   through the environment);
// - fresh HOME and XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME folders,
//   so that the Music and Documents locations lie in Home() and start out
//   missing;
// - ControllerTest: a plain QWidget standing for the main window, with the
//   model and then the controller as its children, the controller bound to
//   the model. HarnessTest gives the same folders without them, for tests
//   that seed the settings first and call MakeDocument themselves. Either
//   way the window is deleted at the end of the test, the model first, as
//   the main window does.
//
// Also here: SignalRecorder (every signal of an object, in order),
// TestPlayer (a play thread's player without sound), UndoTestTools.h (the
// undo tests' fixture and document readers), FileDialogAnswerer (answers a
// modal file dialog from a timer), ModalAnswerer (answers a flow's message
// boxes, file dialogs and notices in turn), and from the document tests
// MessageBoxAnswerer (answers modal boxes from a timer) and the fixture
// helpers fixturePath, openSource, listOf and silenceOf.
#pragma once

#include "ArchiveTestTools.h"
#include "FileDialogAnswerer.h"
#include "MessageBoxAnswerer.h"
#include "ModalAnswerer.h"
#include "OxEngineTypes.h"
#include "SignalRecorder.h"
#include "TestPlayer.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class OxQmlController;
class OxQmlModel;
class QWidget;

// Readable Qt values in the tests' failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QVariant& value, std::ostream* out);

class HarnessTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the window, the model and the controller (which reads the
    // settings now) and binds them unless told not to.
    void MakeDocument(bool bind = true);
    // Deletes the window: the model, then the controller (which writes the
    // settings).
    void DestroyDocument();
    // Installs a document in the order the file flows use: the edit list,
    // the project file (empty for plain audio), then RaiseCalcViews.
    void InstallDocument(OxRepackInfoPtrListPtr list, const QString& projectFile = QString());

    // A list of generated silence in MP3's 44.1 kHz stereo format, for
    // tests that need frames but no particular audio.
    static OxRepackInfoPtrListPtr SilentList(qint64 frames);

    // The file default-constructed QSettings use in this test.
    QString SettingsFile() const;
    // This test's home folder.
    QString Home() const;

    QWidget* window = nullptr;
    OxQmlModel* model = nullptr;
    OxQmlController* controller = nullptr;

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

class ControllerTest : public HarnessTest
{
protected:
    void SetUp() override;
};
