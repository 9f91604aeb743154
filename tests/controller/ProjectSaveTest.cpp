// Saving projects and the unsaved-changes question.
#include "FileFlowFixture.h"
#include "OxAssert.h"
#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Adds the text of the failed-save question to the shared fixture. The tests save through the
// controller with scripted dialog answers and then look at the bytes on disk, the entries of the
// folder, the undo history and the settings. A save that fails has to leave the earlier file
// whole, nothing new beside it and the history dirty. Failures come from a size limit in a child
// process, from a missing folder, or from a format in the document that trips a check.
class ProjectSaveTest : public FileFlowTest
{
protected:
    static QString SaveFailure(const QString& reason)
    {
        return "Unable to save project: " + reason
            + " - Do you want to try saving the project under a new name or folder?";
    }
};

// Tells the child run from a normal one: the parent puts the folder into the child's environment,
// and without it the child test skips itself.
const char kChildFolder[] = "FRAMELACE_SAVE_CHILD_FOLDER";

// Run by WriteFailureKeepsTheOldProject in a child process whose files may
// not grow past a few kilobytes: the project, with its large cover, cannot
// be written.
TEST_F(ProjectSaveTest, ChildSavesUnderAFileSizeLimit)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by WriteFailureKeepsTheOldProject";
    Open({folder + "/talk.mp3"});
    // 200000 bytes are far past the limit, which is 32768 bytes or 65536, depending on how the
    // shell counts its blocks. The fixed seed gives the same noise in each run, and noise would
    // not shrink if it were compressed.
    QByteArray noise(200000, '\0');
    QRandomGenerator generator(7);
    for (char& c : noise)
        c = char(generator.bounded(256));
    model->GetFileTrackProperties()->trackInfo()->artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(noise));
    Edit();

    ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Cancel)});
    // Starts as NoButton, so the check below shows that the save handed the user's answer back
    // through it.
    int button = QMessageBox::NoButton;
    EXPECT_FALSE(controller->saveProjectFileInternal(folder + "/p.flxproj", button));
    EXPECT_EQ(button, QMessageBox::Cancel);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
    // The text names the failure; the system's reason depends on where the
    // write was cut short.
    EXPECT_TRUE(answers.seen[0].text.startsWith("Unable to save project: Failed to write the file "
                                                + QDir::toNativeSeparators(folder + "/p.flxproj") + ": "))
        << answers.seen[0].text.toStdString();
    EXPECT_TRUE(answers.seen[0].text.endsWith(" - Do you want to try saving the project under a new name or folder?"));
    EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(answers.seen[0].defaultButton, QMessageBox::Ok);
    EXPECT_FALSE(model->m_pUndoStack->isClean());
}

// Prepares the folder, lets a child process of the same test program fail to save into it, and
// then checks what is left there.
TEST_F(ProjectSaveTest, WriteFailureKeepsTheOldProject)
{
    const QString folder = Work() + "/limited";
    ASSERT_TRUE(QDir().mkpath(folder));
    Copy("talk.mp3", "limited/talk.mp3");
    WriteAll(folder + "/p.flxproj", "the project saved before\n");

    // A size limit and an ignored signal hold for a whole process and pass through exec, so they
    // are set in a shell that then turns into the test program. This process, with the tests after
    // it, keeps its own limits. The program path is handed over as $0, which keeps blanks in it
    // whole.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolder, folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // 64 blocks of 512 bytes (or of 1024, as the shell counts them); a file
    // growing past that gets EFBIG, with the signal ignored.
    child.start("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" --gtest_filter=*ChildSaves*",
                            QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: it is also 0 when the filter matches nothing or the child
    // test skips itself, and neither prints that one test passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    EXPECT_EQ(ReadAll(folder + "/p.flxproj"), QByteArray("the project saved before\n"));
    EXPECT_EQ(Entries(folder), (QStringList{"p.flxproj", "talk.mp3"}));
}

// An MP3 format whose stored code claims AAC: a slip that the writing of
// the project text finds (it has no AAC configuration to store).
class MislabelledFormat : public OxMP3FrameSizeInfo
{
public:
    MislabelledFormat() : OxMP3FrameSizeInfo(0, 0, 1) {}
    int GetFormatType() override { return 12; }
};

// A thread that, while it is armed, keeps failing a check, as one reading a
// damaged file would.
class ChecksFailingElsewhere
{
public:
    ChecksFailingElsewhere()
        : m_thread([this] {
            // Failing starts and stops with the flag and not with the thread, so a test can choose
            // the moment. The pause in each round keeps the log short and the processor free.
            while (!m_stop) {
                if (m_armed) {
                    // A string literal is a non-null pointer, so its negation is false in each
                    // round; the text is there for the log. The count after it is reached only
                    // where a failed check returns, which is why the tests skip builds whose
                    // checks abort.
                    OX_ASSERT(!"a check of another thread");
                    ++m_failed;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        })
    {
    }
    ~ChecksFailingElsewhere()
    {
        // The flag comes first, or the join would wait for a loop that does not end. A std::thread
        // destroyed without the join would end the program.
        m_stop = true;
        m_thread.join();
    }
    void Arm(bool armed) { m_armed = armed; }
    // Returns once a check has failed there once more; at once when unarmed.
    void AwaitAFailure() const
    {
        // Waits for a change and not for a fixed number: with 5 failures counted so far it returns
        // at 6 or later. The armed flag is read in each round, so disarming ends the wait too.
        const int failed = m_failed;
        while (m_armed && m_failed == failed)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_failed{0};
    // Has to stay the last member: members are initialised in the order of their declaration, and
    // the thread reads the three above as soon as it starts.
    std::thread m_thread;
};

// An MP3 format that gives its type, which the project text asks for, only
// once a check has failed elsewhere meanwhile: so that one surely fails
// while the project is saved.
class FormatAfterAFailureElsewhere : public OxMP3FrameSizeInfo
{
public:
    explicit FormatAfterAFailureElsewhere(std::shared_ptr<const ChecksFailingElsewhere> elsewhere)
        : OxMP3FrameSizeInfo(0, 0, 1)
        , m_elsewhere(std::move(elsewhere))
    {
    }
    int GetFormatType() override
    {
        // Holds the asking thread until the other one has failed a check. While unarmed it returns
        // at once, so the saves before and after the armed one run as with a plain format.
        m_elsewhere->AwaitAFailure();
        return OxMP3FrameSizeInfo::GetFormatType();
    }

private:
    // Shared, because the fragment carries this format into the document, which can outlive the
    // test's own pointer; the last owner to go stops the thread.
    std::shared_ptr<const ChecksFailingElsewhere> m_elsewhere;
};

// A check that fails while the project text is made refuses the save: the
// project saved before stays, nothing is left beside it, and the document
// stays unsaved.
TEST_F(ProjectSaveTest, ACheckFailingWhileWritingKeepsTheOldProject)
{
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    Open({Copy("talk.mp3")});
    ASSERT_GT(Frames(), 0);
    const QString project = Work() + "/p.flxproj";
    WriteAll(project, "the project saved before\n");
    // A format gets into the project text through a fragment, so 10 frames of silence bring this
    // one into the document. The Edit() after the append makes the history dirty.
    const OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(OxFrameSizeInfoPtr(new MislabelledFormat), 0);
    ASSERT_TRUE(silence);
    model->GetAudioFragmentList()->GetRepackInfoPtrList()->Append(silence->GetSilentFragment(10));
    Edit();

    ::testing::internal::CaptureStderr();
    ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Cancel)});
    int button = QMessageBox::NoButton;
    EXPECT_FALSE(controller->saveProjectFileInternal(project, button));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ASSERT failure"), std::string::npos) << logged;
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, SaveFailure("An internal check failed while writing the file "
                                                + QDir::toNativeSeparators(project) + "."));
    EXPECT_EQ(ReadAll(project), QByteArray("the project saved before\n"));
    EXPECT_EQ(Entries(Work()), (QStringList{"p.flxproj", "talk.mp3"}));
    EXPECT_FALSE(model->m_pUndoStack->isClean());
}

// A check that keeps failing on another thread while the project is saved
// is only logged: the project is written as without it.
TEST_F(ProjectSaveTest, ACheckFailingOnAnotherThreadLeavesTheSave)
{
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    Open({Copy("talk.mp3")});
    const auto elsewhere = std::make_shared<ChecksFailingElsewhere>();
    const OxAudioFilePtr silence =
        OxSetTotalSilentFrames_Factory(OxFrameSizeInfoPtr(new FormatAfterAFailureElsewhere(elsewhere)), 0);
    ASSERT_TRUE(silence);
    model->GetAudioFragmentList()->GetRepackInfoPtrList()->Append(silence->GetSilentFragment(10));
    const QString project = Work() + "/p.flxproj";
    // Saved before the edit and with the other thread unarmed. This gives the document a file
    // name, so the later save has nothing to ask, and a text to tell the edited one from.
    SaveAs(project);
    const QByteArray unedited = ReadAll(project);
    Edit();

    ::testing::internal::CaptureStderr();
    // Armed after the capture begins and disarmed before it is read, so the failures during the
    // save land in the captured log.
    elsewhere->Arm(true);
    {
        ModalAnswerer none({});
        EXPECT_TRUE(controller->actionSaveProject());
        EXPECT_TRUE(none.seen.empty()) << none.Classes().join(' ').toStdString();
    }
    elsewhere->Arm(false);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ASSERT failure: \"!\"a check of another thread\"\""), std::string::npos) << logged;
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    const QByteArray saved = ReadAll(project);
    // The file must have changed, so the save did take place; a last save with the other thread
    // quiet must then give the same bytes.
    EXPECT_NE(saved, unedited);
    EXPECT_EQ(Entries(Work()), (QStringList{"p.flxproj", "talk.mp3"}));
    SaveAs(project);
    EXPECT_EQ(ReadAll(project), saved);
}

// A project file that cannot be written: Ok goes on to Save Project As,
// Cancel leaves everything unsaved.
TEST_F(ProjectSaveTest, FailedSaveOffersANewNameOrGivesUp)
{
    Open({Copy("talk.mp3")});
    Edit();
    const QString unwritable = Work() + "/no such folder/p.flxproj";
    // A path in a folder that does not exist: the save has a name to use and asks for none, and
    // then fails on creating the file.
    model->setProjectFile(unwritable);
    const QStringList recent = controller->recentFiles();
    controller->setLastSavePath("/somewhere");

    {
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Cancel)});
        EXPECT_FALSE(controller->actionSaveProject());
        ASSERT_EQ(answers.seen.size(), 1u) << answers.Classes().join(' ').toStdString();
        EXPECT_EQ(answers.seen[0].text, SaveFailure("open failed: Cannot create the file "
                                                    + QDir::toNativeSeparators(unwritable)
                                                    + ": No such file or directory"));
        EXPECT_EQ(answers.seen[0].title, "Framelace");
    }
    EXPECT_FALSE(model->m_pUndoStack->isClean());
    EXPECT_EQ(model->projectFile(), unwritable);
    EXPECT_EQ(controller->lastSavePath(), "/somewhere");
    EXPECT_EQ(controller->recentFiles(), recent);
    EXPECT_TRUE(Entries(Work()).filter(".flxproj").isEmpty());

    const QString chosen = Work() + "/elsewhere.flxproj";
    {
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Ok), ModalAnswerer::Dialog("OxSaveProjWarnDlg"),
                               ModalAnswerer::Files({chosen})});
        EXPECT_TRUE(controller->actionSaveProject());
        EXPECT_EQ(answers.Classes(), (QStringList{"QMessageBox", "OxSaveProjWarnDlg", "QFileDialog"}));
        ASSERT_EQ(answers.seen.size(), 3u);
        EXPECT_EQ(answers.seen[2].title, "Save Project As");
        EXPECT_EQ(answers.seen[2].nameFilters, QStringList{"Framelace Projects (*.flxproj)"});
        EXPECT_EQ(answers.seen[2].acceptMode, QFileDialog::AcceptSave);
    }
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    EXPECT_EQ(model->projectFile(), chosen);
    EXPECT_TRUE(QFileInfo(chosen).isFile());
    EXPECT_EQ(controller->recentFiles().value(0), chosen);
    EXPECT_EQ(controller->lastSavePath(), Work());
}

// The question before an action drops the document, as a table: the
// document's state and the user's answers, and what comes of them.
TEST_F(ProjectSaveTest, UnsavedChangesQuestion)
{
    using M = ModalAnswerer;
    // result and saved are kept apart because No lets the action go on with nothing saved. shown
    // lists the dialog classes in the order they come up.
    struct Case
    {
        const char* name;
        bool dirty;
        bool withFile;
        std::vector<M::Step> answers;
        QStringList shown;
        bool result;
        // The project file afterwards: written anew, and the history clean.
        bool saved;
    };
    const QString saveAs = Work() + "/chosen.flxproj";
    const Case cases[] = {
        {"clean, untitled", false, false, {}, {}, true, false},
        {"clean, with a file", false, true, {}, {}, true, false},
        {"untitled, Cancel", true, false, {M::Box(QMessageBox::Cancel)}, {"QMessageBox"}, false, false},
        {"untitled, Escape", true, false, {M::BoxEscape()}, {"QMessageBox"}, false, false},
        {"untitled, No", true, false, {M::Box(QMessageBox::No)}, {"QMessageBox"}, true, false},
        {"untitled, Yes, dialog cancelled",
         true,
         false,
         {M::Box(QMessageBox::Yes), M::Dialog("OxSaveProjWarnDlg"), M::Files({})},
         {"QMessageBox", "OxSaveProjWarnDlg", "QFileDialog"},
         false,
         false},
        {"untitled, Yes, saved",
         true,
         false,
         {M::Box(QMessageBox::Yes), M::Dialog("OxSaveProjWarnDlg"), M::Files({saveAs})},
         {"QMessageBox", "OxSaveProjWarnDlg", "QFileDialog"},
         true,
         true},
        {"with a file, Cancel", true, true, {M::Box(QMessageBox::Cancel)}, {"QMessageBox"}, false, false},
        {"with a file, No", true, true, {M::Box(QMessageBox::No)}, {"QMessageBox"}, true, false},
        {"with a file, Yes", true, true, {M::Box(QMessageBox::Yes)}, {"QMessageBox"}, true, true},
    };
    const QString source = Copy("talk.mp3");
    const QString file = Work() + "/own.flxproj";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->closeProject(true, false);
        // Files from the case before must go, as their mere presence is checked below.
        QFile::remove(file);
        QFile::remove(saveAs);
        Open({source});
        if (c.withFile)
            SaveAs(file);
        if (c.dirty)
            Edit();
        const QByteArray before = c.withFile ? ReadAll(file) : QByteArray();
        // Cleared after the set-up, so that keys found below were written by the question and not
        // by opening or saving.
        QSettings().remove("Settings");

        ModalAnswerer answers(c.answers);
        EXPECT_EQ(controller->CheckAndPromptForUnsavedChanges(false, false, false), c.result);
        EXPECT_EQ(answers.Classes(), c.shown);
        if (!answers.seen.empty()) {
            EXPECT_EQ(answers.seen[0].text, c.withFile ? "Save changes to project " + file + "?"
                                                       : QString("Save changes to untitled project?"));
            EXPECT_EQ(answers.seen[0].title, "Framelace");
            EXPECT_EQ(answers.seen[0].icon, QMessageBox::Warning);
            EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(answers.seen[0].defaultButton, QMessageBox::Cancel);
        }

        EXPECT_GT(Frames(), 0);
        // The edit stays in the history whatever the answer: saving moves the clean mark and
        // removes no command. A dirty document answered with No still counts as unsaved
        // afterwards.
        EXPECT_EQ(model->m_pUndoStack->count(), c.dirty ? 1 : 0);
        EXPECT_EQ(model->m_pUndoStack->isClean(), !c.dirty || c.saved);
        const QString written = c.withFile ? file : saveAs;
        EXPECT_EQ(QFileInfo::exists(written), c.withFile || c.saved);
        if (c.withFile)
            EXPECT_EQ(ReadAll(file) != before, c.saved);
        EXPECT_EQ(model->projectFile(), c.withFile ? file : (c.saved ? saveAs : QString()));

        const QSettings settings;
        // The three keys are written just when the action may go on, and then with empty or false
        // values. Cancel and a cancelled file dialog leave them unwritten.
        EXPECT_EQ(settings.contains("Settings/suspendedProjectPath"), c.result);
        EXPECT_EQ(settings.contains("Settings/suspendedProjectHasChanges"), c.result);
        EXPECT_EQ(settings.contains("Settings/lastOpenProjectPath"), c.result);
        if (c.result) {
            EXPECT_EQ(settings.value("Settings/suspendedProjectPath").toString(), "");
            EXPECT_FALSE(settings.value("Settings/suspendedProjectHasChanges").toBool());
            EXPECT_EQ(settings.value("Settings/lastOpenProjectPath").toString(), "");
        }
    }
}

// The save puts the clean mark after the second command. Undo steps back to 1 and so leaves the
// mark; redo returns to 2 and meets it again, without another save.
TEST_F(ProjectSaveTest, UndoAfterASaveDirtiesRedoCleans)
{
    Open({Copy("talk.mp3")});
    Edit();
    Edit();
    SaveAs(Work() + "/p.flxproj");
    EXPECT_FALSE(controller->canSaveDirtyProject());
    model->m_pUndoStack->undo();
    EXPECT_TRUE(controller->canSaveDirtyProject());
    {
        ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Cancel)});
        EXPECT_FALSE(controller->CheckAndPromptForUnsavedChanges(false, false, false));
        EXPECT_EQ(answers.seen.size(), 1u);
    }
    model->m_pUndoStack->redo();
    EXPECT_FALSE(controller->canSaveDirtyProject());
    ModalAnswerer none({});
    EXPECT_TRUE(controller->CheckAndPromptForUnsavedChanges(false, false, false));
    EXPECT_TRUE(none.seen.empty());
}

// Where the save dialog starts, and the project notice with nothing to
// save.
TEST_F(ProjectSaveTest, SaveProjectAsStartsAtTheProjectOrTheFirstFilesFolder)
{
    {
        ModalAnswerer answers({ModalAnswerer::Dialog("OxSaveProjWarnDlg", true, true)});
        EXPECT_FALSE(controller->actionSaveProjectAs(false));
        EXPECT_EQ(answers.Classes(), QStringList{"OxSaveProjWarnDlg"});
    }
    // The default is true, so a missing key would fail: the notice must have stored that it is
    // switched off. The later steps rely on this and script no answer for it.
    EXPECT_FALSE(QSettings().value("Warnings/ShowSaveProjWarnDlg", true).toBool());
    {
        ModalAnswerer none({});
        EXPECT_FALSE(controller->actionSaveProjectAs(false));
        EXPECT_TRUE(none.seen.empty());
    }

    const QString folder = Work() + "/first";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The files lie in two folders, so the start folder shows which one counted.
    Open({Copy("talk.mp3", "first/talk.mp3"), Copy("second.mp3")});
    {
        ModalAnswerer answers({ModalAnswerer::Files({})});
        EXPECT_FALSE(controller->actionSaveProjectAs(false));
        ASSERT_EQ(answers.Classes(), QStringList{"QFileDialog"});
        EXPECT_EQ(answers.seen[0].directory, folder);
    }
    // Saved outside the first source's folder, so the project's own folder can be told from it.
    // Closing and loading show that the path taken over by a load is enough.
    const QString project = Work() + "/saved.flxproj";
    SaveAs(project);
    controller->closeProject(true, false);
    ASSERT_FALSE(controller->loadProjectUrl(QUrl::fromLocalFile(project)));
    {
        ModalAnswerer answers({ModalAnswerer::Files({})});
        EXPECT_FALSE(controller->actionSaveProjectAs(false));
        ASSERT_EQ(answers.Classes(), QStringList{"QFileDialog"});
        EXPECT_EQ(answers.seen[0].directory, Work());
    }
}

// Writing reads every fragment, which the play thread reads too: a save
// stops playback first.
TEST_F(ProjectSaveTest, SavingStopsPlayback)
{
    Open({Copy("talk.mp3")});
    SaveAs(Work() + "/p.flxproj");
    Edit();
    controller->setPlayState(OxQmlController::OxPlaying);
    EXPECT_TRUE(controller->actionSaveProject());
    // Nothing else in the test stops playback, so the stopped state must come from the save
    // itself.
    EXPECT_EQ(controller->playState(), OxQmlController::OxStopped);
    EXPECT_TRUE(model->m_pUndoStack->isClean());
}

} // namespace
