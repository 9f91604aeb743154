// Which of the window's actions are enabled in each state of the document,
// read from the actions themselves after the controller's signals reached
// the window.
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "WindowTestTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QUndoCommand>
#include <QUndoStack>

#include <functional>
#include <map>

namespace {

// The document's frames (0..99 in the two-fragment document).
constexpr qint64 kTotal = 100;

// One row of the table below. The test makes the window first, then runs setUp on it, then
// compares each listed action.
struct EnabledCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    // Brings the window into the state.
    std::function<void(WindowTest&, OxQmlController*, OxQmlModel*)> setUp;
    // The actions whose state the case checks; the others are not looked at.
    std::map<std::string, bool> expected;
};

// Lets googletest print the case by name in its messages instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const EnabledCase& c) { return out << c.name; }

void Select(OxQmlController* controller, qint64 start, qint64 end)
{
    controller->setSelectionStart(double(start));
    controller->setSelectionEnd(double(end));
}

// The editing commands that need a selection and no playing.
std::map<std::string, bool> EditingWithSelection(bool enabled)
{
    // Copy and Crop are left out because they follow rules of their own: Copy stays enabled while
    // playing, and Crop is off when the whole document is selected.
    std::map<std::string, bool> states;
    for (const char* name : {"actionCut", "actionFade_In", "actionFade_Out", "actionSilence", "actionUndo_Silence",
                             "actionNormalize", "actionDelete", "actionVolume_Increase", "actionVolume_Decrease",
                             "actionExport_Selection_As", "actionConvert_Selection_As"})
        states[name] = enabled;
    return states;
}

// Where both maps name an action, b wins. The first map is taken by value, so the caller's stays
// unchanged.
std::map<std::string, bool> Merge(std::map<std::string, bool> a, const std::map<std::string, bool>& b)
{
    for (const auto& entry : b)
        a[entry.first] = entry.second;
    return a;
}

class EnabledStates : public WindowTest, public ::testing::WithParamInterface<EnabledCase>
{
};

// The table is built before any test runs, when there is no window yet. The setUp functions
// therefore capture nothing and get the window, controller and model as arguments.
const EnabledCase kCases[] = {
    {"NoDocument", [](WindowTest&, OxQmlController*, OxQmlModel*) {},
     Merge(EditingWithSelection(false),
           {{"actionOpen", true}, {"actionRecord", true}, {"actionSave_Project", false},
            {"actionSave_Project_As", false}, {"actionExport_All_As", false}, {"actionConvert_All_As", false},
            {"actionAppend_Files", false}, {"actionPaste", false}, {"actionSelect_All", false},
            {"kbActionHorizontal_Zoom_In", false}, {"kbActionHorizontal_Zoom_Out", false},
            {"actionScale_View", false}, {"actionCopy", false}, {"actionCrop", false},
            {"actionEdit_File_Info", false}, {"actionAdd_Track_Info", false}, {"actionInsert_Silence", false},
            {"actionExport_Tracks", false}, {"actionConvert_Tracks", false}})},
    // A new document from an audio file can be saved at once.
    {"Document", [](WindowTest& t, OxQmlController*, OxQmlModel*) { t.InstallTwoFragments(); },
     Merge(EditingWithSelection(false),
           {{"actionSave_Project", true}, {"actionSave_Project_As", true}, {"actionExport_All_As", true},
            {"actionConvert_All_As", true}, {"actionAppend_Files", true}, {"actionSelect_All", true},
            {"kbActionHorizontal_Zoom_In", true}, {"kbActionHorizontal_Zoom_Out", true},
            {"actionScale_View", true}, {"actionCopy", false}, {"actionCrop", false},
            {"actionEdit_File_Info", true}, {"actionAdd_Track_Info", true}, {"actionInsert_Silence", true},
            {"actionExport_Tracks", false}})},
    {"Selection",
     [](WindowTest& t, OxQmlController* c, OxQmlModel*) {
         t.InstallTwoFragments();
         // A part of the document, so there is something to crop away and more to select.
         Select(c, 10, 20);
     },
     Merge(EditingWithSelection(true), {{"actionCopy", true}, {"actionCrop", true}, {"actionSelect_All", true}})},
    // The whole document selected: nothing to crop away, nothing more to select.
    {"WholeSelection",
     [](WindowTest& t, OxQmlController* c, OxQmlModel*) {
         t.InstallTwoFragments();
         // The end lies one past the last selected frame: 0 to 100 covers frames 0..99.
         Select(c, 0, kTotal);
     },
     Merge(EditingWithSelection(true), {{"actionCopy", true}, {"actionCrop", false}, {"actionSelect_All", false}})},
    // An empty selection (start = end) is no selection.
    {"EmptySelection",
     [](WindowTest& t, OxQmlController* c, OxQmlModel*) {
         t.InstallTwoFragments();
         Select(c, 30, 30);
     },
     Merge(EditingWithSelection(false), {{"actionCopy", false}, {"actionCrop", false}})},
    // Playing: no editing, no opening, no undo; Copy and Save stay.
    {"Playing",
     [](WindowTest& t, OxQmlController* c, OxQmlModel* m) {
         t.InstallTwoFragments();
         Select(c, 10, 20);
         // Pushed so that there is something to undo. With an empty history undo would be disabled
         // anyway, and the case would show nothing about playing.
         m->m_pUndoStack->push(new QUndoCommand(QStringLiteral("Edit")));
         // Sets the state alone, without starting a play, so this case needs no test player.
         c->setPlayState(OxQmlController::OxPlaying);
     },
     Merge(EditingWithSelection(false),
           {{"actionCopy", true}, {"actionCrop", false}, {"actionOpen", false}, {"actionRecord", false},
            {"actionSave_Project", true}, {"actionSave_Project_As", false}, {"actionAppend_Files", false},
            {"actionEdit_File_Info", false}, {"undo", false}})},
    {"Paused",
     [](WindowTest& t, OxQmlController* c, OxQmlModel* m) {
         t.InstallTwoFragments();
         Select(c, 10, 20);
         m->m_pUndoStack->push(new QUndoCommand(QStringLiteral("Edit")));
         c->setPlayState(OxQmlController::OxPlaying);
         // Reached by way of Playing, so the actions that playing disabled have to come back.
         c->setPlayState(OxQmlController::OxPaused);
     },
     Merge(EditingWithSelection(true),
           {{"actionCopy", true}, {"actionOpen", true}, {"actionRecord", true}, {"undo", true}})},
    {"ZoomOne",
     [](WindowTest& t, OxQmlController* c, OxQmlModel*) {
         t.InstallTwoFragments();
         // The lower end of the zoom range: only zooming in is left. The case below takes the
         // upper end, 16, where only zooming out is.
         c->setHZoom(1);
     },
     {{"kbActionHorizontal_Zoom_In", true}, {"kbActionHorizontal_Zoom_Out", false}}},
    {"ZoomSixteen",
     [](WindowTest& t, OxQmlController* c, OxQmlModel*) {
         t.InstallTwoFragments();
         c->setHZoom(16);
     },
     {{"kbActionHorizontal_Zoom_In", false}, {"kbActionHorizontal_Zoom_Out", true}}},
    // A project without changes has nothing to save.
    {"CleanProjectFile",
     [](WindowTest& t, OxQmlController*, OxQmlModel* m) {
         // The history is as clean as in the Document case; the project file name is what turns
         // Save off here.
         t.InstallTwoFragments(QStringLiteral("/tmp/show.flxproj"));
     },
     {{"actionSave_Project", false}, {"actionSave_Project_As", true}}},
    {"DirtyProjectFile",
     [](WindowTest& t, OxQmlController*, OxQmlModel* m) {
         t.InstallTwoFragments(QStringLiteral("/tmp/show.flxproj"));
         // One command makes the history differ from its clean state, which enables Save again.
         // Nothing has been undone, so redo stays off.
         m->m_pUndoStack->push(new QUndoCommand(QStringLiteral("Edit")));
     },
     {{"actionSave_Project", true}, {"undo", true}, {"redo", false}}},
};

} // namespace

TEST_P(EnabledStates, FollowTheDocument)
{
    MakeWindow();
    GetParam().setUp(*this, controller, model);
    // Undo and redo are found by their place in this menu, redo first and undo second. An action
    // inserted above them would shift both numbers.
    QMenu* edit = mainWindow->findChild<QMenu*>("menuEdit");
    for (const auto& entry : GetParam().expected) {
        QAction* action = nullptr;
        if (entry.first == "undo")
            action = edit->actions().value(1);
        else if (entry.first == "redo")
            action = edit->actions().value(0);
        else
            action = Action(entry.first.c_str());
        // Also catches a menu with too few entries, since QList::value gives a null pointer for an
        // index out of range.
        ASSERT_NE(action, nullptr) << entry.first;
        EXPECT_EQ(action->isEnabled(), entry.second) << entry.first;
    }
    // Some cases end in Playing or with an edit in the history; neither is left for the teardown.
    controller->setPlayState(OxQmlController::OxStopped);
    model->m_pUndoStack->clear();
}

// Each case runs as a test of its own, named after it, so a failure names the state and one case
// can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(All, EnabledStates, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EnabledCase>& info) { return info.param.name; });

TEST_F(WindowTest, TitleNamesTheProjectFileAndUntitledAfterClosing)
{
    MakeWindow();
    InstallTwoFragments();
    // A path with a folder in it, to show that the title takes only the file name.
    model->setProjectFile(Home() + "/music/show.flxproj");
    EXPECT_EQ(mainWindow->windowTitle(), "Framelace - show.flxproj");
    mainWindow->ClearLoadedProjectInformation();
    EXPECT_EQ(mainWindow->windowTitle(), "Framelace - Untitled Project");
    // An empty document with a clean, empty history.
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    // Clean and without a document, so Save is disabled, unlike for a new document from audio,
    // which is clean too but can be saved.
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    EXPECT_FALSE(Action("actionSave_Project")->isEnabled());
}

// A new selection while the old selection's play is paused ends that play.
TEST_F(WindowTest, ReselectingWhilePausedInSelectionStops)
{
    // Installed before the window is made, as in each test here that starts a play.
    TestPlayer::Install();
    MakeWindow();
    InstallTwoFragments();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->playSelection();
    // Playing a selection has its own pair of states, apart from OxPlaying and OxPaused. The test
    // depends on being in them, hence the ASSERTs.
    ASSERT_EQ(controller->playState(), OxQmlController::OxPlayingSel);
    controller->actionPause();
    ASSERT_EQ(controller->playState(), OxQmlController::OxPausedSel);
    // Pausing is enough to allow editing again, while the play still belongs to the old selection.
    EXPECT_TRUE(Action("actionCut")->isEnabled());
    // Moving one end is enough to make it another selection.
    controller->setSelectionEnd(30);
    EXPECT_EQ(controller->playState(), OxQmlController::OxStopped);
}

// Playing through the play thread disables editing until the play ends.
TEST_F(WindowTest, EditingWaitsForThePlayToEnd)
{
    TestPlayer::Install();
    MakeWindow();
    InstallTwoFragments();
    // Cut needs a selection to be enabled at all. Without one, the check during the play would
    // hold for the wrong reason.
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->startPlay();
    ASSERT_TRUE(controller->isPlaying());
    EXPECT_FALSE(Action("actionCut")->isEnabled());
    EXPECT_FALSE(Action("actionOpen")->isEnabled());
    // Copy changes nothing in the document, so it is allowed during the play.
    EXPECT_TRUE(Action("actionCopy")->isEnabled());
    controller->stop();
    // Looked at directly after stop, with no event processing between, so the play has to be over
    // and the actions updated when stop returns.
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_TRUE(Action("actionCut")->isEnabled());
}

// Frames on the clipboard enable Paste, except while playing.
TEST_F(WindowTest, FramesOnTheClipboardEnablePaste)
{
    TestPlayer::Install();
    MakeWindow();
    InstallTwoFragments();
    // The starting point, without which the later check would not show that copying enabled Paste.
    EXPECT_FALSE(Action("actionPaste")->isEnabled());
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->actionCopyFrames();
    // Gives pending events the chance to reach the window before its action is read.
    QCoreApplication::processEvents();
    // Asks the controller first, so a failed copy is told apart from an action that was not
    // updated.
    ASSERT_TRUE(controller->canPaste());
    EXPECT_TRUE(Action("actionPaste")->isEnabled());
    controller->startPlay();
    EXPECT_FALSE(Action("actionPaste")->isEnabled());
    controller->stop();
    // Paste comes back without a second copy, so the frames stayed on the clipboard and only the
    // play had disabled it.
    EXPECT_TRUE(Action("actionPaste")->isEnabled());
}
