// The window's commands, keys and dialogs, offscreen, in the real window:
// the keys it takes itself, play and pause, the track and file information
// dialogs and Preferences answered from a timer.
#include "ModalHook.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"
#include "WindowTestTools.h"
#include "ui_OxOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <functional>

namespace {

// Each test builds the window with MakeWindow, drives it by raw key events or by triggering its
// named actions, and then reads the result from the controller, the undo stack, the tool bars or
// QSettings. Dialogs block the trigger that opens them, so a ModalHook must exist before the
// trigger and answer from inside it; it also records the class names of the dialogs it met.
// Settings meant to shape a new window are written before MakeWindow, and settings changed later
// need readSettings or a run of Preferences to take effect.
class WindowCommandsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        PlayUntilStopped();
    }

    // Sends a key event straight to the window; whether the window (or the
    // form) took it.
    bool SendKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false, const QString& text = QString())
    {
        // A key event starts out accepted and a handler that does not want it calls ignore(), so
        // isAccepted() tells the two apart. sendEvent returns after delivery, which lets the event
        // live on the stack. Sent this way the key does not go through Qt's shortcut matching, so
        // only the key handlers answer it.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(mainWindow, &event);
        return event.isAccepted();
    }

    // Gives null when no tool bar has that object name. The tests use the result without checking
    // it, so the names must match the form's.
    QToolBar* Bar(const char* name) const { return mainWindow->findChild<QToolBar*>(name); }

    // Runs Preferences; answer fills the form and says whether to press OK.
    void RunOptions(const std::function<bool(QDialog*, Ui::OxOptions&)>& answer)
    {
        // The hook has to be in place before the trigger below, which does not return until the
        // dialog is closed. That is also why holding answer by reference works: it outlives the
        // whole run.
        ModalHook hook([&answer](QWidget* widget) {
            auto* dialog = static_cast<QDialog*>(widget);
            // setupUi is not called on this form, since that would build a second set of widgets.
            // Its pointers have no value until Bind fills them, so an answer may use only the
            // widgets that Bind lists.
            Ui::OxOptions form;
            // The form's widgets by name, as the window reaches them.
            Bind(dialog, form);
            QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
            // answer runs first, as its result picks the button. The click then ends the dialog
            // and lets the trigger return, so checks after RunOptions see the finished result.
            box->button(answer(dialog, form) ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        Action("actionOptions")->trigger();
        // Exactly one dialog may have opened; a message box on top would add a second name. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(hook.classes, QStringList({"OxOptions"}));
    }

    // Points the form's members at the widgets of a dialog that already exists. A test that needs
    // another option must add its line here first.
    static void Bind(QDialog* dialog, Ui::OxOptions& form)
    {
// The same token serves as member name and, made a string by #name, as the object name to search
// for. A wrong type or name gives a null pointer and no compile error, as long as the member
// exists with that type.
#define FIND(type, name) form.name = dialog->findChild<type*>(#name)
        FIND(QSpinBox, spinBoxHZoom);
        FIND(QSpinBox, spinBoxDisplayOffset);
        FIND(QCheckBox, checkBoxDisplayGap);
        FIND(QSpinBox, spinBoxVolIncDec);
        FIND(QSpinBox, spinBoxVolFade);
        FIND(QLineEdit, lineEditFrameBlockTime);
        FIND(QLineEdit, lineEditFramePageTime);
        FIND(QCheckBox, checkBoxPlaySelUsingSpace);
        FIND(QCheckBox, checkBoxTurnOnPopupGuides);
        FIND(QCheckBox, checkBoxAutoTrackNo);
        FIND(QLineEdit, lineEditTrackNameFormat);
        FIND(QPushButton, pushButtonResetAllWarnings);
        FIND(QCheckBox, checkBoxShowMainToolbar);
        FIND(QCheckBox, checkBoxLargeMainToolbar);
        FIND(QCheckBox, checkBoxMainTextToolbar);
        FIND(QCheckBox, checkBoxShowMediaToolbar);
        FIND(QCheckBox, checkBoxLargeMediaToolbar);
        FIND(QCheckBox, checkBoxMediaTextToolbar);
        FIND(QCheckBox, checkBoxShowEditToolbar);
        FIND(QCheckBox, checkBoxLargeEditToolbar);
        FIND(QCheckBox, checkBoxEditTextToolbar);
        FIND(QCheckBox, checkBoxShowEffectsToolbar);
        FIND(QCheckBox, checkBoxLargeEffectsToolbar);
        FIND(QCheckBox, checkBoxEffectsTextToolbar);
        FIND(QCheckBox, checkBoxShowOptionsToolbar);
        FIND(QCheckBox, checkBoxLargeOptionsToolbar);
        FIND(QCheckBox, checkBoxOptionsTextToolbar);
#undef FIND
    }
};

TEST_F(WindowCommandsTest, KeysTheWindowTakesItself)
{
    MakeWindow();
    InstallTwoFragments();
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int shift; // +1 up, -1 down, 0 handed on
    };
    // Shift and the keypad flag do not change what the four keys do, while Control, Alt, Meta and
    // the group switch hand them on. A command key wins over Shift: underscore with Shift moves
    // down, but with Control and Shift it leaves the range alone.
    const Case cases[] = {
        {Qt::Key_Plus, Qt::NoModifier, +1},
        {Qt::Key_Equal, Qt::NoModifier, +1},
        {Qt::Key_Minus, Qt::NoModifier, -1},
        {Qt::Key_Underscore, Qt::NoModifier, -1},
        {Qt::Key_Plus, Qt::ShiftModifier, +1},
        {Qt::Key_Equal, Qt::ShiftModifier, +1},
        {Qt::Key_Minus, Qt::ShiftModifier, -1},
        {Qt::Key_Underscore, Qt::ShiftModifier, -1},
        {Qt::Key_Plus, Qt::KeypadModifier, +1},
        {Qt::Key_Minus, Qt::KeypadModifier, -1},
        {Qt::Key_Plus, Qt::ControlModifier, 0},
        {Qt::Key_Equal, Qt::AltModifier, 0},
        {Qt::Key_Minus, Qt::MetaModifier, 0},
        {Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Plus, Qt::GroupSwitchModifier, 0},
        {Qt::Key_A, Qt::NoModifier, 0},
    };
    // Where the shift actions themselves move the range from 150..120.
    const auto from = [this] {
        // Puts the range back before each measurement, so that a shift from one case cannot add to
        // the next.
        controller->setCeiling(150);
        controller->setFloor(120);
    };
    from();
    Action("kbActionVertical_Shift_Up")->trigger();
    // The expected ceilings are measured from the actions and not written as numbers, so the test
    // holds whatever the size of a shift is.
    const double up = controller->ceiling();
    from();
    Action("kbActionVertical_Shift_Down")->trigger();
    const double down = controller->ceiling();
    // If an action left the ceiling at 150, a key that shifts could not be told from one that is
    // handed on, and the loop below would prove nothing.
    ASSERT_NE(up, 150);
    ASSERT_NE(down, 150);
    for (const Case& c : cases) {
        from();
        const bool taken = SendKey(c.key, c.modifiers);
        // For shift 0 the ceiling must still be the 150 that from() set.
        const double expected = c.shift > 0 ? up : c.shift < 0 ? down : 150;
        EXPECT_EQ(controller->ceiling(), expected) << c.key << " " << c.modifiers;
        // Taken by the window, or with a command key left to the shortcuts
        // and the editing form.
        if (c.shift != 0)
            EXPECT_TRUE(taken) << c.key << " " << c.modifiers;
        // Of the cases with shift 0 only plain A gets here. For the ones with a command key just
        // the unmoved range is checked, and either answer about acceptance passes.
        if (c.modifiers == Qt::NoModifier && c.shift == 0)
            EXPECT_FALSE(taken) << c.key;
    }
}

TEST_F(WindowCommandsTest, SpacePlaysPausesAndResumes)
{
    MakeWindow();
    InstallTwoFragments();
    using C = OxQmlController;
    // One row gives the setting, whether there is a selection, whether the key is a repeat, and
    // the play state after each of three presses in a row.
    struct Case
    {
        bool option;
        bool selection;
        bool autoRepeat;
        C::OxPlayState afterFirst;
        C::OxPlayState afterSecond;
        C::OxPlayState afterThird;
    };
    // Playing the selection takes both the option and a selection. With either one missing, the
    // first press plays normally, and the second and third pause and resume that same kind of
    // play.
    const Case cases[] = {
        {true, true, false, C::OxPlayingSel, C::OxPausedSel, C::OxPlayingSel},
        {false, true, false, C::OxPlaying, C::OxPaused, C::OxPlaying},
        {true, false, false, C::OxPlaying, C::OxPaused, C::OxPlaying},
        // A held key goes to the editing form instead.
        {true, true, true, C::OxStopped, C::OxStopped, C::OxStopped},
    };
    for (const Case& c : cases) {
        // The window is already open, so writing the setting is not enough; readSettings makes it
        // take the new value before the first press.
        QSettings().setValue("Settings/playSelUsingSpace", c.option);
        mainWindow->readSettings(false);
        controller->setScrollFrame(10);
        // -1 at both ends stands for no selection, which also removes the 20 to 60 left by the row
        // before.
        controller->setSelectionStart(c.selection ? 20 : -1);
        controller->setSelectionEnd(c.selection ? 60 : -1);
        const C::OxPlayState expected[] = {c.afterFirst, c.afterSecond, c.afterThird};
        for (C::OxPlayState state : expected) {
            // The comparison covers both kinds of row. A fresh press must be taken: true != false
            // holds. A repeat must be refused: false != true holds.
            EXPECT_TRUE(SendKey(Qt::Key_Space, Qt::NoModifier, c.autoRepeat, " ") != c.autoRepeat);
            EXPECT_EQ(controller->playState(), state) << c.option << c.selection << c.autoRepeat;
        }
        // The rows share one window, and the third press leaves the first three rows playing.
        // Without this stop the next row would begin in the wrong state.
        Action("actionStop")->trigger();
        EXPECT_EQ(controller->playState(), C::OxStopped);
    }

    // At the end Play/Pause is off; with the option Space plays the selection.
    QSettings().setValue("Settings/playSelUsingSpace", true);
    mainWindow->readSettings(false);
    controller->setSelectionStart(20);
    controller->setSelectionEnd(60);
    controller->setScrollFrame(100);
    // A disabled QAction ignores trigger(), so the play that follows shows that Space does not
    // depend on this action when it plays the selection.
    ASSERT_FALSE(Action("actionPlay_Pause")->isEnabled());
    SendKey(Qt::Key_Space, Qt::NoModifier, false, " ");
    EXPECT_EQ(controller->playState(), C::OxPlayingSel);
    Action("actionStop")->trigger();
}

TEST_F(WindowCommandsTest, PauseCommandNeverStartsAPlay)
{
    MakeWindow();
    InstallTwoFragments();
    // Called as a slot and not through the action, so that the action's enabled state has no part
    // in the result.
    mainWindow->on_actionPause_triggered();
    EXPECT_EQ(controller->playState(), OxQmlController::OxStopped);
    Action("actionPlay")->trigger();
    Action("actionPause")->trigger();
    EXPECT_EQ(controller->playState(), OxQmlController::OxPaused);
    // A second Pause resumes. The command toggles a play that has begun, and only from the stopped
    // state does it do nothing.
    Action("actionPause")->trigger();
    EXPECT_EQ(controller->playState(), OxQmlController::OxPlaying);
    Action("actionStop")->trigger();
}

TEST_F(WindowCommandsTest, MovingByFrameWaitsWhilePlayingSelectingDoesNot)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setScrollFrame(10);
    Action("actionPlay")->trigger();
    ASSERT_TRUE(controller->isPlaying());
    const double pos = controller->scrollFrame();
    // One step forward and two back would end one frame before pos if they were carried out, so an
    // unchanged position cannot come from moves that cancel out.
    Action("kbActionMove_Next_Frame")->trigger();
    Action("kbActionMove_Previous_Frame")->trigger();
    Action("kbActionMove_Previous_Frame")->trigger();
    EXPECT_EQ(controller->scrollFrame(), pos);
    Action("kbActionSelect_Next_Frame")->trigger();
    EXPECT_TRUE(controller->hasSelection());
    Action("actionStop")->trigger();
    Action("kbActionMove_Next_Frame")->trigger();
    // Exactly one frame on: stopping left the cursor at pos, and the three moves asked for during
    // the play were dropped, not saved up.
    EXPECT_EQ(controller->scrollFrame(), pos + 1);
}

TEST_F(WindowCommandsTest, ZoomKeysWithShiftHeldZoomTheLevelsAndStoreTheUnchangedZoom)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setHZoom(3);
    const double span = controller->ceiling() - controller->floor();
    // trigger() carries no modifiers, so Shift has to be held in the application's own keyboard
    // state. The assertion makes sure that the simulated key press got there before the action
    // relies on it.
    QTest::keyPress(mainWindow, Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    Action("kbActionHorizontal_Zoom_In")->trigger();
    // Released before the second zoom below, which must act on the horizontal zoom and take it
    // from 3 to 4.
    QTest::keyRelease(mainWindow, Qt::Key_Shift);
    EXPECT_EQ(controller->hZoom(), 3);
    // The zoom went to the levels: the distance from floor to ceiling shrank while the horizontal
    // zoom stayed at 3.
    EXPECT_LT(controller->ceiling() - controller->floor(), span);
    // A missing key would read as 0, so 3 shows that a value really is stored.
    EXPECT_EQ(QSettings().value("Settings/HZoom").toInt(), 3);
    Action("kbActionHorizontal_Zoom_In")->trigger();
    EXPECT_EQ(controller->hZoom(), 4);
    EXPECT_EQ(QSettings().value("Settings/HZoom").toInt(), 4);
}

TEST_F(WindowCommandsTest, SelectNextSectionWithoutABoundaryAheadDoesNothing)
{
    MakeWindow();
    InstallTwoFragments();
    // Both boundaries of this track, 10 and 30, lie behind the cursor at 50, so there is nothing
    // ahead to select up to.
    controller->setTrackStart(10.0, true);
    controller->setTrackEnd(30.0, false);
    controller->setScrollFrame(50);
    Action("kbActionSelect_Next_Section")->trigger();
    EXPECT_FALSE(controller->hasSelection());
    Action("kbActionSelect_Prev_Section")->trigger();
    // Backwards the selection runs from the nearest boundary to the cursor: 30 to 50, not from 10.
    EXPECT_EQ(controller->selectionStart(), 30);
    EXPECT_EQ(controller->selectionEnd(), 50);
}

TEST_F(WindowCommandsTest, AddTrackInformationEditsTheTrackOrAddsOneToTheEnd)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setTrackStart(20.0, true);
    controller->setTrackEnd(50.0, false);
    QUndoStack* stack = model->m_pUndoStack;
    struct Case
    {
        qint64 pos;
        const char* title; // the dialog's
        qint64 start, end; // of the track given the new name
    };
    // With one track from 20 to 50, position 30 lies inside it and edits it, keeping its range. 60
    // lies after it and adds a track that runs to the end of the audio. 5 lies before it, so the
    // new track stops at 20, where the next one starts. The rows build on each other, as added
    // tracks stay.
    const Case cases[] = {
        {30, "Edit Track Information", 20, 50},
        {60, "Add Track Information", 60, OxTrackEndOfAudio},
        {5, "Add Track Information", 5, 20},
    };
    int name = 0;
    for (const Case& c : cases) {
        controller->setScrollFrame(double(c.pos));
        QString title;
        // A new name for each row, so that a title left by an earlier row cannot pass the check.
        const QString newName = QString("Song %1").arg(++name);
        ModalHook hook([&](QWidget* widget) {
            title = widget->windowTitle();
            widget->findChild<QLineEdit*>("lineEditTitle")->setText(newName);
            widget->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        const int before = stack->count();
        Action("actionAdd_Track_Info")->trigger();
        EXPECT_EQ(title, c.title) << c.pos;
        // Editing and adding both count as one undo step.
        EXPECT_EQ(stack->count(), before + 1) << c.pos;
        int number = 0;
        // The track is looked up by the start the row expects. number is only there for the call
        // and is not checked.
        OxTagProperty* track = model->GetFileProperties()->GetCurrentTrackProperty(c.start, number);
        ASSERT_NE(track, nullptr) << c.pos;
        EXPECT_EQ(track->startFrame(), c.start);
        EXPECT_EQ(track->endFrame(), c.end);
        EXPECT_EQ(track->trackInfo()->title, newName);
        // After OK the cursor stands in a track in all three rows, so the action must now offer
        // editing, also where it offered adding before.
        EXPECT_EQ(Action("actionAdd_Track_Info")->text(), "Edit Track Information");
    }

    // Cancelled: nothing; at the end of the audio: no dialog.
    controller->setScrollFrame(100);
    ModalHook none([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    const int before = stack->count();
    Action("actionAdd_Track_Info")->trigger();
    controller->setScrollFrame(95);
    Action("actionAdd_Track_Info")->trigger();
    // Two triggers but one dialog: at 100 none opens, and at 95, inside the track that starts at
    // 60, one opens and is rejected.
    EXPECT_EQ(none.classes, QStringList({"OxTrackProperties"}));
    EXPECT_EQ(stack->count(), before);
}

TEST_F(WindowCommandsTest, EditFileInformationPushesOnlyAChange)
{
    MakeWindow();
    InstallTwoFragments();
    QUndoStack* stack = model->m_pUndoStack;
    const int before = stack->count();
    QString title;
    // Read by the hook when a dialog opens, so one hook serves both runs. While it is empty, the
    // title is left as it is and OK is pressed without a change.
    QString typed;
    ModalHook hook([&](QWidget* widget) {
        title = widget->windowTitle();
        if (!typed.isEmpty())
            widget->findChild<QLineEdit*>("lineEditTitle")->setText(typed);
        widget->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    Action("actionEdit_File_Info")->trigger();
    EXPECT_EQ(title, "Edit File Information");
    // OK alone does not fill the undo stack; the fields must differ from what was stored.
    EXPECT_EQ(stack->count(), before);

    typed = "Whole album";
    Action("actionEdit_File_Info")->trigger();
    ASSERT_EQ(stack->count(), before + 1);
    // Commands are counted from 0, so the old count is the index of the new command: with 2
    // before, the new one is number 2.
    EXPECT_EQ(stack->text(before), "Edit File Information");
    EXPECT_EQ(model->GetFileTrackProperties()->trackInfo()->title, "Whole album");
    Action("actionUndo")->trigger();
    EXPECT_EQ(model->GetFileTrackProperties()->trackInfo()->title, "");
}

TEST_F(WindowCommandsTest, UndoAndRedoTakeOneStepFromKeysMenuAndToolBar)
{
    MakeWindow();
    InstallTwoFragments();
    QUndoStack* stack = model->m_pUndoStack;
    ModalHook answer([](QWidget* widget) {
        widget->findChild<QLineEdit*>("lineEditInsSilentSecs")->setText("1");
        widget->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    // The document's length and the stack's index after 0, 1, 2 and 3
    // insertions of silence.
    QList<double> frames = {controller->totalFrames()};
    // Entry n of both lists belongs to n insertions, so the number of insertions left in a step
    // below serves directly as the subscript.
    QList<int> index = {stack->index()};
    for (int i = 0; i < 3; ++i) {
        Action("actionInsert_Silence")->trigger();
        frames << controller->totalFrames();
        index << stack->index();
    }
    ASSERT_EQ(answer.classes.size(), 3);
    // The four lengths must all differ, or a step that undid nothing or two insertions at once
    // could still match.
    ASSERT_LT(frames[0], frames[1]);
    ASSERT_LT(frames[1], frames[2]);
    ASSERT_LT(frames[2], frames[3]);
    // A desktop gives the focus back to the window when the dialog closes;
    // the offscreen platform gives it to no window.
    QApplication::setActiveWindow(mainWindow);

    QAction* undo = nullptr;
    QAction* redo = nullptr;
    // The actions are found by the start of their text, which leaves room for more words after it.
    // The ampersand marks the menu's access key and is part of the text.
    for (QAction* action : mainWindow->findChild<QMenu*>("menuEdit")->actions()) {
        if (action->text().startsWith("&Undo"))
            undo = action;
        if (action->text().startsWith("&Redo"))
            redo = action;
    }
    ASSERT_TRUE(undo && redo);
    auto click = [this](QAction* action) {
        // Clicks the real button, so the tool bar's own path is tested and not just the action.
        // widgetForAction gives null if the action is not on that bar.
        QTest::mouseClick(Bar("editToolBar")->widgetForAction(action), Qt::LeftButton);
    };
    // The steps form a chain and cannot be reordered: from 3 insertions down to 2, 1 and 0, then
    // up to 1, 2 and 3. Each way of giving the command is used once for undo and once for redo.
    const struct
    {
        const char* how;
        std::function<void()> step;
        int expected; // insertions left
    } steps[] = {
        {"Ctrl+Z", [&] { Press(QKeySequence("Ctrl+Z")); }, 2},
        {"Edit menu Undo", [&] { undo->trigger(); }, 1},
        {"tool bar Undo", [&] { click(undo); }, 0},
        {"Ctrl+Shift+Z", [&] { Press(QKeySequence("Ctrl+Shift+Z")); }, 1},
        {"Edit menu Redo", [&] { redo->trigger(); }, 2},
        {"tool bar Redo", [&] { click(redo); }, 3},
    };
    for (const auto& s : steps) {
        s.step();
        // A command connected twice would move by two, for example from 3 to 1 where 2 is
        // expected, and fail both checks.
        EXPECT_EQ(controller->totalFrames(), frames[s.expected]) << s.how;
        EXPECT_EQ(stack->index(), index[s.expected]) << s.how;
    }
}

TEST_F(WindowCommandsTest, PreferencesShowEveryOptionAndWriteItBack)
{
    // Written before the window is made, so that it starts with these values in place of its
    // defaults.
    QSettings seed;
    seed.setValue("Settings/playSelUsingSpace", true);
    seed.setValue("Settings/showPopupGuides", false);
    seed.setValue("Settings/LargeMediaToolbar", false);
    seed.setValue("Settings/TextEditToolbar", false);
    MakeWindow();
    controller->setHZoom(5);
    controller->setDisplayOffset(30);
    controller->setHasDisplayGap(false);
    controller->setVolumeIncDec(7);
    controller->setVolumeFade(9);
    controller->setNavigateBlockSecs(1.5);
    controller->setNavigatePageSecs(12);
    controller->setUseAutoTrackNum(false);
    controller->setTrackNameFormat("%T - %A");
    // Hidden directly on the bar and not through a setting; the form must show what the window
    // looks like now.
    Bar("optionsToolBar")->setVisible(false);

    RunOptions([](QDialog*, Ui::OxOptions& form) {
        EXPECT_EQ(form.spinBoxHZoom->value(), 5);
        EXPECT_EQ(form.spinBoxDisplayOffset->value(), 30);
        EXPECT_FALSE(form.checkBoxDisplayGap->isChecked());
        EXPECT_EQ(form.spinBoxVolIncDec->value(), 7);
        EXPECT_EQ(form.spinBoxVolFade->value(), 9);
        EXPECT_EQ(form.lineEditFrameBlockTime->text(), "1.5");
        EXPECT_EQ(form.lineEditFramePageTime->text(), "12");
        EXPECT_TRUE(form.checkBoxPlaySelUsingSpace->isChecked());
        EXPECT_FALSE(form.checkBoxTurnOnPopupGuides->isChecked());
        EXPECT_FALSE(form.checkBoxAutoTrackNo->isChecked());
        EXPECT_EQ(form.lineEditTrackNameFormat->text(), "%T - %A");
        EXPECT_TRUE(form.checkBoxShowMainToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxLargeMediaToolbar->isChecked());
        // This option and the large edit tool bar were not seeded, so they show that both are on
        // by default.
        EXPECT_TRUE(form.checkBoxMediaTextToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxEditTextToolbar->isChecked());
        EXPECT_TRUE(form.checkBoxLargeEditToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxShowOptionsToolbar->isChecked());
        EXPECT_TRUE(form.checkBoxShowEffectsToolbar->isChecked());

        // From here the answer changes the options. Where a value was checked above, the new one
        // differs from it, so an option that OK failed to carry over would show.
        form.spinBoxHZoom->setValue(9);
        form.spinBoxDisplayOffset->setValue(70);
        form.checkBoxDisplayGap->setChecked(true);
        form.spinBoxVolIncDec->setValue(2);
        form.spinBoxVolFade->setValue(11);
        form.lineEditFrameBlockTime->setText("0.25");
        form.lineEditFramePageTime->setText("30");
        form.checkBoxPlaySelUsingSpace->setChecked(false);
        form.checkBoxTurnOnPopupGuides->setChecked(true);
        form.checkBoxAutoTrackNo->setChecked(true);
        form.lineEditTrackNameFormat->setText("%00N %A");
        form.checkBoxShowOptionsToolbar->setChecked(true);
        form.checkBoxShowEffectsToolbar->setChecked(false);
        form.checkBoxLargeMainToolbar->setChecked(false);
        form.checkBoxMainTextToolbar->setChecked(false);
        form.checkBoxLargeMediaToolbar->setChecked(true);
        form.checkBoxEditTextToolbar->setChecked(true);
        form.checkBoxLargeEditToolbar->setChecked(false);
        return true;
    });
    EXPECT_EQ(controller->hZoom(), 9);
    EXPECT_EQ(controller->displayOffset(), 70);
    EXPECT_TRUE(controller->hasDisplayGap());
    EXPECT_EQ(controller->volumeIncDec(), 2);
    EXPECT_EQ(controller->volumeFade(), 11);
    // 0.25 has an exact binary form, so comparing the parsed text for equality is reliable.
    EXPECT_EQ(controller->navigateBlockSecs(), 0.25);
    EXPECT_EQ(controller->navigatePageSecs(), 30);
    EXPECT_TRUE(controller->useAutoTrackNum());
    EXPECT_EQ(controller->trackNameFormat(), "%00N %A");
    // Asks whether the bar would show along with its window, so the result does not depend on the
    // window itself being on screen.
    EXPECT_TRUE(Bar("optionsToolBar")->isVisibleTo(mainWindow));
    EXPECT_FALSE(Bar("effectsToolBar")->isVisibleTo(mainWindow));
    // The main tool bar's small icons are 16 pixels now, the others' 20.
    EXPECT_EQ(Bar("mainToolBar")->iconSize(), QSize(16, 16));
    EXPECT_EQ(Bar("mainToolBar")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(Bar("mediaToolBar")->iconSize(), QSize(32, 32));
    EXPECT_EQ(Bar("editToolBar")->iconSize(), QSize(20, 20));
    EXPECT_EQ(Bar("editToolBar")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QSettings settings;
    EXPECT_FALSE(settings.value("Settings/playSelUsingSpace").toBool());
    EXPECT_TRUE(settings.value("Settings/showPopupGuides").toBool());
    EXPECT_FALSE(settings.value("Settings/LargeMainToolbar").toBool());
    EXPECT_FALSE(settings.value("Settings/ShowEffectsToolbar").toBool());

    // The next run reads the settings again: 20 pixels.
    RunOptions([](QDialog*, Ui::OxOptions& form) {
        EXPECT_FALSE(form.checkBoxLargeMainToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxPlaySelUsingSpace->isChecked());
        EXPECT_EQ(form.lineEditFrameBlockTime->text(), "0.25");
        return false;
    });
    // This run was cancelled, so the new size comes from opening Preferences and not from its
    // answer.
    EXPECT_EQ(Bar("mainToolBar")->iconSize(), QSize(20, 20));
}

TEST_F(WindowCommandsTest, PreferencesCancelledChangeNothing)
{
    MakeWindow();
    controller->setVolumeIncDec(7);
    QSettings().setValue("Warnings/ShowConvertWarnDlg", false);
    RunOptions([](QDialog*, Ui::OxOptions& form) {
        form.spinBoxVolIncDec->setValue(3);
        // The reset is clicked but the dialog is then cancelled, so the button must not delete
        // anything before OK.
        form.pushButtonResetAllWarnings->click();
        form.checkBoxShowMainToolbar->setChecked(false);
        return false;
    });
    EXPECT_EQ(controller->volumeIncDec(), 7);
    EXPECT_TRUE(Bar("mainToolBar")->isVisibleTo(mainWindow));
    // contains() is needed because the stored value is false, and a deleted key would read as
    // false too.
    EXPECT_TRUE(QSettings().contains("Warnings/ShowConvertWarnDlg"));

    // Accepted, the reset forgets every do-not-show answer and shown guide.
    QSettings().setValue("Warnings/GuideDialogShown-welcome", true);
    RunOptions([](QDialog*, Ui::OxOptions& form) {
        form.pushButtonResetAllWarnings->click();
        return true;
    });
    QSettings settings;
    settings.beginGroup("Warnings");
    // The whole group must be empty, which covers both the answer stored as false and the guide
    // marked as shown. Keys still left are printed on failure.
    EXPECT_TRUE(settings.childKeys().isEmpty()) << settings.childKeys().join(',').toStdString();
}

TEST_F(WindowCommandsTest, PreferencesTakeAnyNavigationTextThatIsNoNumberAsZero)
{
    MakeWindow();
    // Besides plain words and an empty text, the list has inf and nan, which Qt's conversion
    // accepts as doubles, and 1e999, which is too large for one. None of them may reach the
    // controller as a step.
    for (const char* text : {"fast", "", "inf", "nan", "1e999"}) {
        // Both times start above zero on every pass, so the zeros below must come from the dialog
        // and not from the pass before.
        controller->setNavigateBlockSecs(0.5);
        controller->setNavigatePageSecs(5);
        RunOptions([text](QDialog*, Ui::OxOptions& form) {
            form.lineEditFrameBlockTime->setText(text);
            form.lineEditFramePageTime->setText(text);
            return true;
        });
        EXPECT_EQ(controller->navigateBlockSecs(), 0) << text;
        EXPECT_EQ(controller->navigatePageSecs(), 0) << text;
    }
}

TEST_F(WindowCommandsTest, PreferencesComeBackInANewWindow)
{
    MakeWindow();
    const auto set = [](QDialog* dialog, Ui::OxOptions& form) {
        form.spinBoxHZoom->setValue(12);
        form.spinBoxDisplayOffset->setValue(10);
        form.spinBoxVolIncDec->setValue(13);
        form.spinBoxVolFade->setValue(3);
        form.lineEditFrameBlockTime->setText("2.5");
        form.lineEditFramePageTime->setText("44");
        form.checkBoxPlaySelUsingSpace->setChecked(true);
        form.checkBoxTurnOnPopupGuides->setChecked(false);
        form.checkBoxAutoTrackNo->setChecked(false);
        form.lineEditTrackNameFormat->setText("%A %T");
        // Only some of the large-icon and text boxes are switched off. The mix shows a setting
        // stored under another bar's key, which setting all of them alike would hide.
        for (QCheckBox* box : {form.checkBoxLargeMainToolbar, form.checkBoxMediaTextToolbar,
                               form.checkBoxLargeEditToolbar, form.checkBoxEffectsTextToolbar,
                               form.checkBoxLargeOptionsToolbar})
            box->setChecked(false);
        form.checkBoxShowEffectsToolbar->setChecked(false);
        dialog->findChild<QTabWidget*>("tabWidgetAppearance")->setCurrentIndex(3);
        return true;
    };
    RunOptions(set);
    // close() sends the close event, which a bare delete does not, so what the window does on
    // closing takes place as in normal use.
    mainWindow->close();
    delete mainWindow;
    // Both pointers are cleared so that nothing reaches the deleted window before MakeWindow
    // builds the next one.
    mainWindow = nullptr;
    window = nullptr;
    MakeWindow();
    RunOptions([](QDialog* dialog, Ui::OxOptions& form) {
        // The tab that was in front is remembered as well, along with the options.
        EXPECT_EQ(dialog->findChild<QTabWidget*>("tabWidgetAppearance")->currentIndex(), 3);
        EXPECT_EQ(form.spinBoxHZoom->value(), 12);
        EXPECT_EQ(form.spinBoxDisplayOffset->value(), 10);
        EXPECT_EQ(form.spinBoxVolIncDec->value(), 13);
        EXPECT_EQ(form.spinBoxVolFade->value(), 3);
        EXPECT_EQ(form.lineEditFrameBlockTime->text(), "2.5");
        EXPECT_EQ(form.lineEditFramePageTime->text(), "44");
        EXPECT_TRUE(form.checkBoxPlaySelUsingSpace->isChecked());
        EXPECT_FALSE(form.checkBoxTurnOnPopupGuides->isChecked());
        EXPECT_FALSE(form.checkBoxAutoTrackNo->isChecked());
        EXPECT_EQ(form.lineEditTrackNameFormat->text(), "%A %T");
        EXPECT_FALSE(form.checkBoxLargeMainToolbar->isChecked());
        // Left alone by the first answer, like the large media tool bar below, so it must still be
        // on.
        EXPECT_TRUE(form.checkBoxMainTextToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxMediaTextToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxLargeEditToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxEffectsTextToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxShowEffectsToolbar->isChecked());
        EXPECT_FALSE(form.checkBoxLargeOptionsToolbar->isChecked());
        EXPECT_TRUE(form.checkBoxLargeMediaToolbar->isChecked());
        return false;
    });
}

} // namespace

namespace {

TEST_F(WindowCommandsTest, AboutAndRateOpenTheirDialogsOverTheWindow)
{
    MakeWindow();
    // Starts as false, so reading true at the end proves that the rating dialog wrote it.
    QSettings().setValue("Warnings/ShowRateAppDlg2022-01-12", false);
    QList<QWidget*> parents;
    // Starts as true, so the test fails if no dialog has the box, not only if the box is visible.
    bool boxShown = true;
    ModalHook hook([&](QWidget* widget) {
        parents.append(widget->parentWidget());
        if (auto* box = widget->findChild<QCheckBox*>("checkBoxDontShowAgain"))
            boxShown = box->isVisible();
        // Both dialogs are rejected, so turning the prompt back on does not depend on the user
        // accepting.
        static_cast<QDialog*>(widget)->reject();
    });
    Action("action_About")->trigger();
    Action("actionRate")->trigger();
    EXPECT_EQ(hook.classes, QStringList({"OxAboutDlg", "OxRateAppDlg"}));
    // The parents are listed in the order of opening, so both dialogs must belong to the main
    // window.
    EXPECT_EQ(parents, (QList<QWidget*>{mainWindow, mainWindow}));
    // On request the rating dialog re-arms its automatic prompt and hides
    // the box that would disarm it.
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(QSettings().value("Warnings/ShowRateAppDlg2022-01-12").toBool());
}

} // namespace

namespace {

TEST_F(WindowCommandsTest, RecordingDialogHandsItsFolderToTheWindow)
{
    const QString folder = Home() + "/recordings";
    // The folder is made first, so that the stored path names a real one when the dialog reads it.
    ASSERT_TRUE(QDir().mkpath(folder));
    QSettings().setValue("Settings/RecordLastSavePath", folder);
    MakeWindow();
    // Closes whatever dialog comes up, without pressing a button in it.
    ModalHook hook([](QWidget* widget) { widget->close(); });
    Action("actionRecord")->trigger();
    // Asks only that the recording dialog was among those opened, so others may appear beside it.
    ASSERT_TRUE(hook.classes.contains("OxRecord")) << hook.classes.join(',').toStdString();
    // The folder is handed over although the dialog was just closed and nothing was recorded.
    EXPECT_EQ(controller->lastOpenPath(), folder);
}

} // namespace
