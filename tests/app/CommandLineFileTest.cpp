// The file named on the command line, opened by the start-up step in the
// window in-process (the parser's side, and playing through the sound
// server, are checked on the real program in program_test.sh); and closing
// the window over unsaved changes.
#include "ModalAnswerer.h"
#include "OxAudioFragmentList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxStartup.h"
#include "WindowTestTools.h"

#include <QAction>
#include <QFile>
#include <QSettings>

class CommandLineFileTest : public WindowTest
{
protected:
    // A copy of the test MP3 in the test's home, so that what the file
    // flows record about it stays there.
    QString Song() const
    {
        const QString path = Home() + "/song.mp3";
        if (!QFile::exists(path))
            QFile::copy(fixturePath("mp3", "cbr128_joint.mp3"), path);
        return path;
    }
    // A project over the song, saved by the controller, with its name's
    // suffix in capitals; the window is left empty.
    QString Project()
    {
        const QString path = Home() + "/x.FLXPROJ";
        EXPECT_TRUE(controller->loadFiles({Song()}));
        int button = 0;
        EXPECT_TRUE(controller->saveProjectFileInternal(path, button));
        controller->closeProject(true, false);
        return path;
    }
};

TEST_F(CommandLineFileTest, ProjectOrAudioPlayedUnlessEditOnly)
{
    struct Case
    {
        const char* what;
        bool project;
        bool editOnly;
        bool plays;
    };
    const Case cases[] = {
        {"audio", false, false, true},
        {"audio, -e", false, true, false},
        {"project in capitals", true, false, false},
        {"project in capitals, -e", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlayer::Install();
        MakeWindow();
        OxStartup::CommandLine commandLine;
        commandLine.file = c.project ? Project() : Song();
        commandLine.editOnly = c.editOnly;
        OxStartup::OpenCommandLineFile(*mainWindow, commandLine);

        ASSERT_NE(model->GetAudioFragmentList(), nullptr);
        EXPECT_GT(model->GetAudioFragmentList()->GetTotalNumFrames(), 0);
        EXPECT_EQ(model->projectFile(), c.project ? commandLine.file : QString());
        EXPECT_EQ(mainWindow->windowTitle(),
                  c.project ? QString("Framelace - x.FLXPROJ") : QString("Framelace - Untitled Project"));
        EXPECT_EQ(controller->isPlaying(), c.plays);
        // New audio can be saved as a project at once; an opened project
        // only once it changed.
        EXPECT_EQ(Action("actionSave_Project")->isEnabled(), !c.project);
        DestroyDocument();
    }
}

TEST_F(CommandLineFileTest, NoFileLeavesTheDocumentEmpty)
{
    MakeWindow();
    OxStartup::OpenCommandLineFile(*mainWindow, OxStartup::CommandLine());
    EXPECT_EQ(model->GetAudioFragmentList(), nullptr);
}

// Closing asks about unsaved changes: Cancel keeps the window and writes
// none of its settings; No closes it and writes them.
TEST_F(CommandLineFileTest, ClosingOverUnsavedChanges)
{
    MakeWindow();
    mainWindow->loadFiles({Song()});
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->actionSilenceFrames();
    ASSERT_TRUE(controller->canSaveDirtyProject());

    {
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Cancel)});
        EXPECT_FALSE(mainWindow->close());
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].text, "Save changes to untitled project?");
    }
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_FALSE(QSettings().contains("Settings/mainWindowGeometry"));
    EXPECT_FALSE(QSettings().contains("MainWindow/Settings/size"));

    {
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::No)});
        EXPECT_TRUE(mainWindow->close());
        EXPECT_EQ(answers.seen.size(), 1u);
    }
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_TRUE(QSettings().contains("Settings/mainWindowGeometry"));
    EXPECT_TRUE(QSettings().contains("MainWindow/Settings/size"));
}
