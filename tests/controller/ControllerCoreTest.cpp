/*
 * Checks the controller's core state against a live model: binding, the undo, redo and save flags,
 * the totals and texts that follow an edit list, and closing. The fixture starts a test with a
 * bound document, which InstallDocument fills with frames; edits are simulated by pushing bare
 * QUndoCommands on the model's stack. A SignalRecorder hears only what is signalled after it is
 * made, so its place in a test decides which signals count. Tests of binding first take the ready
 * document down and make an unbound pair.
 */
#include "ControllerHarness.h"
#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"

#include <QSettings>
#include <QUndoStack>

#include <functional>

class ControllerCoreTest : public ControllerTest
{
protected:
    // A project path decides whether fresh frames count as saved: the step table below expects a
    // save to be needed for frames installed without it and none for the same frames with it.
    static QString ProjectPath() { return QStringLiteral("/Volumes/Audio/talk.flxproj"); }
};

TEST_F(ControllerCoreTest, UnboundControllerHasNoDocument)
{
    // The fixture's document is already bound, so it has to go first; MakeDocument(false) then
    // makes a model and a controller that do not know each other. The controller registers itself
    // globally on construction, while the model becomes the main one only by being bound.
    DestroyDocument();
    MakeDocument(false);
    EXPECT_EQ(controller->model(), nullptr);
    EXPECT_FALSE(controller->hasFragments());
    EXPECT_EQ(controller->totalFrames(), 0.0);
    controller->CheckCanSaveDirtyProject();
    EXPECT_FALSE(controller->canSaveDirtyProject());
    EXPECT_EQ(g_controller, controller);
    EXPECT_EQ(g_pMainModel, nullptr);
}

TEST_F(ControllerCoreTest, BindingClosesTheDocumentAndConnectsTheStack)
{
    DestroyDocument();
    MakeDocument(false);
    // The model is made dirty in three independent ways, a path, the changed flag and a history
    // entry, so that binding has to reset each of them and not just one.
    model->setProjectFile("/somewhere/old.flxproj");
    model->m_bChanged = true;
    model->m_pUndoStack->push(new QUndoCommand("old"));
    SignalRecorder recorded(controller);
    controller->setModel(model);

    EXPECT_EQ(controller->model(), model);
    EXPECT_EQ(g_pMainModel, model);
    // modelChanged has to come after the signals of closing the old content, so the recorder is
    // attached before the binding.
    EXPECT_EQ(recorded.Names().last(), "modelChanged");
    EXPECT_FALSE(model->GetAudioFragmentList());
    // Closing drops the edit list but leaves both property objects in place, emptied. They are
    // asserted because the lines after them dereference the pointers; a start and end of -1 stand
    // for no frames.
    ASSERT_TRUE(model->GetFileProperties());
    EXPECT_FALSE(model->GetFileProperties()->HasTracks());
    ASSERT_TRUE(model->GetFileTrackProperties());
    EXPECT_EQ(model->GetFileTrackProperties()->startFrame(), -1);
    EXPECT_EQ(model->GetFileTrackProperties()->endFrame(), -1);
    EXPECT_TRUE(model->GetFileTrackProperties()->trackInfo()->Equals(OxTagInfo()));
    EXPECT_EQ(model->projectFile(), "");
    EXPECT_EQ(model->projectTitle(), "Framelace");
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    EXPECT_FALSE(model->m_bChanged);
    EXPECT_EQ(controller->selectionStart(), -1);
    EXPECT_EQ(controller->selectionEnd(), -1);
    EXPECT_EQ(controller->scrollFrame(), 0);
    EXPECT_FALSE(controller->canUndo());
    EXPECT_FALSE(controller->canRedo());
    EXPECT_FALSE(controller->canSaveDirtyProject());

    // The stack's signals reach the hub.
    model->m_pUndoStack->push(new QUndoCommand("edit"));
    EXPECT_TRUE(controller->canUndo());

    // Binding the same model again must be a no-op. The edit pushed above makes a second closing
    // visible, since clearing the history would turn canUndo off and signal it.
    recorded.Clear();
    controller->setModel(model);
    EXPECT_TRUE(recorded.Names().isEmpty()) << recorded.Names().join(' ').toStdString();
}

// The save-needed check through a document's life: each step acts on the
// document left by the one before.
TEST_F(ControllerCoreTest, SaveNeededFollowsTheHistoryThePathAndPlaying)
{
    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool canUndo;
        bool canRedo;
        bool canSave;
    };
    // One pointer serves the whole table, so the steps rely on the model keeping the same stack
    // object while documents are installed.
    QUndoStack* stack = model->m_pUndoStack;
    // A save is needed when something is unsaved (frames without a path, a stack away from its
    // clean index, or the changed flag) and nothing is playing. For example, the first edit moves
    // the stack from index 0 to 1 and needs a save; undo returns it to the clean index 0, so the
    // need goes although redo is now possible.
    const std::vector<Step> steps = {
        {"frames without a project file", [&] { InstallDocument(SilentList(100)); }, false, false, true},
        {"loaded from a project, clean", [&] { InstallDocument(SilentList(100), ProjectPath()); }, false, false,
         false},
        {"first edit", [&] { stack->push(new QUndoCommand("edit")); }, true, false, true},
        {"undo to the clean state", [&] { stack->undo(); }, false, true, false},
        {"redo", [&] { stack->redo(); }, true, false, true},
        {"playing", [&] { controller->setPlayState(OxQmlController::OxPlaying); }, true, false, false},
        {"playing the selection", [&] { controller->setPlayState(OxQmlController::OxPlayingSel); }, true, false,
         false},
        {"paused", [&] { controller->setPlayState(OxQmlController::OxPausedSel); }, true, false, true},
        {"stopped, saved", [&] {
             controller->setPlayState(OxQmlController::OxStopped);
             // Marks index 1 as the saved state without dropping the command, which is why canUndo
             // stays true while canSave turns false.
             stack->setClean();
         }, true, false, false},
        {"changed flag", [&] {
             // Assigning the plain member signals nothing, so the check has to be called by hand
             // for the controller to notice it.
             model->m_bChanged = true;
             controller->CheckCanSaveDirtyProject();
         }, true, false, true},
        {"closed", [&] { controller->closeProject(); }, false, false, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(controller->canUndo(), step.canUndo) << step.name;
        EXPECT_EQ(controller->canRedo(), step.canRedo) << step.name;
        EXPECT_EQ(controller->canSaveDirtyProject(), step.canSave) << step.name;
    }
}

TEST_F(ControllerCoreTest, HubSignalsEachFlagOnceAndRecomputesBeforeSignalling)
{
    InstallDocument(SilentList(100), ProjectPath());
    bool saveSeenAtCanUndo = false;
    QObject::connect(controller, &OxQmlController::canUndoChanged,
                     [&] { saveSeenAtCanUndo = controller->canSaveDirtyProject(); });
    SignalRecorder recorded(controller);
    model->m_pUndoStack->push(new QUndoCommand("edit"));
    // The handler read the save flag while canUndoChanged was being delivered, so true here means
    // the flag was recomputed before that signal went out, not after it.
    EXPECT_TRUE(saveSeenAtCanUndo);
    EXPECT_EQ(recorded.Count("canUndoChanged"), 1);
    EXPECT_EQ(recorded.Count("canSaveDirtyProjectChanged"), 1);
    // Redo was impossible before the push and still is, so its signal must stay away.
    EXPECT_EQ(recorded.Count("canRedoChanged"), 0);
}

TEST_F(ControllerCoreTest, ASecondRecalculationSignalsOnlyCalcViews)
{
    OxAudioFilePtr file = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
    // Two separate pieces and a scroll position other than 0 give a recalculation something it
    // could disturb; the second run has to find all of it unchanged.
    InstallDocument(listOf(file, {{0, 40}, {60, 30}}));
    controller->setScrollFrame(45);
    SignalRecorder recorded(controller);
    controller->RaiseCalcViews();
    EXPECT_EQ(recorded.Names(), QStringList{"calcViews"});
}

// A document installed the way the file flows do it (list, project file,
// RaiseCalcViews) leaves the selection pair as it was; the total, the
// has-frames flag and the audio type must follow all the same.
TEST_F(ControllerCoreTest, InstallingFramesRefreshesTotalAndAudioTypeWithoutASelectionChange)
{
    SignalRecorder recorded(controller);
    InstallDocument(SilentList(120));
    EXPECT_EQ(controller->totalFrames(), 120.0);
    EXPECT_TRUE(controller->hasFragments());
    EXPECT_EQ(controller->audioType(), "mp3");
    // The outer list holds one entry per emission and the inner one its arguments, so this checks
    // both the value and that it was sent once.
    EXPECT_EQ(recorded.Args("totalFramesChanged"), std::vector<QVariantList>{{120.0}});
    EXPECT_EQ(recorded.Args("hasFragmentsChanged"), std::vector<QVariantList>{{true}});
    EXPECT_EQ(recorded.Args("audioTypeChanged"), std::vector<QVariantList>{{"mp3"}});
    EXPECT_EQ(recorded.Count("selectionChanged"), 0);

    // Likewise when the document shrinks underneath an unchanged selection.
    InstallDocument(SilentList(60));
    EXPECT_EQ(controller->totalFrames(), 60.0);
}

TEST_F(ControllerCoreTest, StatusAndVersionTexts)
{
    // The Qt part is the version found at run time; the rest is literal and has to be edited along
    // with the program's own version text.
    EXPECT_EQ(controller->versionText(), QString("3.2.5.137 (Qt: %1) [x86_64]").arg(qVersion()));
    EXPECT_EQ(controller->statusMessage(), "");

    OxAudioFilePtr file = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
    SignalRecorder recorded(controller);
    InstallDocument(listOf(file, {{0, 40}}));
    const QString status = controller->statusMessage();
    EXPECT_FALSE(status.isEmpty());
    EXPECT_EQ(recorded.Count("statusMessageChanged"), 1);
    // Computing the message again returns the same text, and the count below stays at 1 because an
    // unchanged text is not signalled.
    EXPECT_EQ(controller->UpdateMP3FileStatusMessage(), status);
    EXPECT_EQ(recorded.Count("statusMessageChanged"), 1);
}

TEST_F(ControllerCoreTest, IsWaitingSignalsChanges)
{
    SignalRecorder recorded(controller);
    controller->setIsWaiting(true);
    controller->setIsWaiting(true);
    controller->setIsWaiting(false);
    EXPECT_EQ(recorded.Args("isWaitingChanged"), (std::vector<QVariantList>{{true}, {false}}));
}

TEST_F(ControllerCoreTest, ClosingKeepsOrClearsTheHistoryAndTheSuspendedProject)
{
    InstallDocument(SilentList(50), ProjectPath());
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->setScrollFrame(15);
    model->m_pUndoStack->push(new QUndoCommand("edit"));
    QSettings().setValue("Settings/lastOpenProjectPath", "/x.flxproj");

    SignalRecorder recorded(controller);
    // The first flag clears the undo history, the second the remembered project paths. With both
    // false the edit and the stored path survive, while frames, selection and scroll position are
    // reset all the same.
    controller->closeProject(false, false);
    EXPECT_EQ(model->m_pUndoStack->count(), 1);
    EXPECT_EQ(QSettings().value("Settings/lastOpenProjectPath").toString(), "/x.flxproj");
    EXPECT_FALSE(model->GetAudioFragmentList());
    EXPECT_EQ(controller->totalFrames(), 0.0);
    EXPECT_FALSE(controller->hasFragments());
    EXPECT_EQ(controller->scrollFrame(), 0);
    EXPECT_EQ(recorded.Args("selectionStartChanged"), std::vector<QVariantList>{{-1.0}});
    EXPECT_EQ(recorded.Args("selectionEndChanged"), std::vector<QVariantList>{{-1}});
    EXPECT_EQ(recorded.Names().last(), "calcViews");
    // The audio type keeps its last value without an edit list.
    EXPECT_EQ(controller->audioType(), "mp3");

    // The invokable forms: both flags default to clearing the history only.
    model->m_pUndoStack->push(new QUndoCommand("edit"));
    // Calling by name succeeds only if moc registered a form with this number of arguments. The
    // earlier edit was kept, so the push above makes 2 entries, and false must keep both.
    ASSERT_TRUE(QMetaObject::invokeMethod(controller, "closeProject", Q_ARG(bool, false)));
    EXPECT_EQ(model->m_pUndoStack->count(), 2);
    ASSERT_TRUE(QMetaObject::invokeMethod(controller, "closeProject"));
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    EXPECT_EQ(QSettings().value("Settings/lastOpenProjectPath").toString(), "/x.flxproj");

    model->m_pUndoStack->push(new QUndoCommand("edit"));
    controller->closeProject(true, true);
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    QSettings settings;
    EXPECT_EQ(settings.value("Settings/lastOpenProjectPath").toString(), "");
    EXPECT_EQ(settings.value("Settings/suspendedProjectPath").toString(), "");
    // The fallback is true, so only a key really stored as false passes. The two path checks above
    // would accept a removed key as well as an empty one.
    EXPECT_FALSE(settings.value("Settings/suspendedProjectHasChanges", true).toBool());
}
