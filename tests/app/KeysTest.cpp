// The window's keys pressed as the keyboard would, offscreen: what they do
// to the controller's position, selection and zoom, and what they store.
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "WindowTestTools.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

// Drives the main window through key presses and triggered actions, then reads the outcome back
// from the controller, the undo stack and the stored settings. Each test builds its window first;
// those that need audio then install a document of two fragments, whose edit points are frames 0,
// 40 and 100. Most expected positions and selection bounds follow from these three numbers.
class KeysTest : public WindowTest {};

TEST_F(KeysTest, EveryShortcutWithoutADocumentDoesNothing)
{
    MakeWindow();
    // Any dialog a key opens is closed again at once.
    QTimer closer;
    // A dialog run with exec() keeps Press from returning, but its nested event loop still
    // delivers this timeout, so the dialog is closed from inside that loop. With no modal widget
    // up, the tick does nothing.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(20);

    int pressed = 0;
    for (QAction* action : mainWindow->findChildren<QAction*>()) {
        // Exit ends the window; a new window is a new program.
        if (action->objectName() == "actionExit" || action->objectName() == "actionNew_Application_Window")
            continue;
        // An action can carry several sequences, and each is pressed; an action with none adds
        // nothing to the count.
        for (const QKeySequence& keys : action->shortcuts()) {
            Press(keys);
            ++pressed;
        }
    }
    // Keeps the test from passing emptily: if the actions had lost their shortcuts, few keys would
    // be pressed and the checks below would hold regardless.
    EXPECT_GT(pressed, 60);
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    EXPECT_EQ(model->GetAudioFragmentList(), nullptr);
    EXPECT_EQ(controller->scrollFrame(), 0);
}

// Before any file the edit-point keys find no list to ask: they do nothing.
TEST_F(KeysTest, EditPointKeysWithoutADocumentDoNothing)
{
    MakeWindow();
    ASSERT_EQ(model->GetAudioFragmentList(), nullptr);
    for (const char* key : {"Home", "End"})
        Press(QKeySequence(key));
    EXPECT_EQ(controller->scrollFrame(), 0);
}

TEST_F(KeysTest, RightMovesOneFrame)
{
    MakeWindow();
    InstallTwoFragments();
    // The standard key resolves to the platform's own binding, so the test follows the action's
    // shortcut instead of naming a key.
    Press(QKeySequence(QKeySequence::MoveToNextChar));
    EXPECT_EQ(controller->scrollFrame(), 1);
    Press(QKeySequence(QKeySequence::MoveToPreviousChar));
    EXPECT_EQ(controller->scrollFrame(), 0);
}

TEST_F(KeysTest, HomeAndEndMoveBetweenEditPoints)
{
    MakeWindow();
    InstallTwoFragments();
    Press(QKeySequence("End"));
    EXPECT_EQ(controller->scrollFrame(), 40);
    Press(QKeySequence("End"));
    EXPECT_EQ(controller->scrollFrame(), 100);
    Press(QKeySequence("Home"));
    EXPECT_EQ(controller->scrollFrame(), 40);
    Press(QKeySequence("Home"));
    EXPECT_EQ(controller->scrollFrame(), 0);
    // Nothing before the start.
    Press(QKeySequence("Home"));
    EXPECT_EQ(controller->scrollFrame(), 0);
}

TEST_F(KeysTest, ZoomInStoresTheZoom)
{
    MakeWindow();
    InstallTwoFragments();
    ASSERT_EQ(controller->hZoom(), 4);
    // The second of the action's two shortcuts; the other is Alt++.
    Press(QKeySequence("Alt+="));
    EXPECT_EQ(controller->hZoom(), 5);
    EXPECT_EQ(QSettings().value("Settings/HZoom").toInt(), 5);
    Press(QKeySequence("Alt+-"));
    EXPECT_EQ(controller->hZoom(), 4);
    EXPECT_EQ(QSettings().value("Settings/HZoom").toInt(), 4);
}

TEST_F(KeysTest, VerticalZoomKeysZoomTheLevelRange)
{
    MakeWindow();
    InstallTwoFragments();
    // The first zoom brings the range inside the document's levels.
    Press(QKeySequence("Alt+Shift++"));
    const double range = controller->ceiling() - controller->floor();
    Press(QKeySequence("Alt+Shift++"));
    const double zoomedIn = controller->ceiling() - controller->floor();
    EXPECT_LT(zoomedIn, range);
    Press(QKeySequence("Alt+Shift+-"));
    EXPECT_GT(controller->ceiling() - controller->floor(), zoomedIn);
    EXPECT_EQ(controller->hZoom(), 4);
    // The key must be absent, not merely 4: these keys write no horizontal zoom, unlike Zoom In
    // with Shift held.
    EXPECT_FALSE(QSettings().contains("Settings/HZoom"));
}

// Zoom In with Shift held (as Alt+Shift+= reaches it) zooms the levels, and
// stores the horizontal zoom it left unchanged.
TEST_F(KeysTest, ZoomInWithShiftHeldZoomsVertically)
{
    MakeWindow();
    InstallTwoFragments();
    Action("kbActionVertical_Zoom_In")->trigger();
    const double range = controller->ceiling() - controller->floor();
    // trigger() carries no modifiers, so Shift has to be in the application's keyboard state
    // before the action runs. The release afterwards clears it again.
    QTest::keyPress(mainWindow, Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    Action("kbActionHorizontal_Zoom_In")->trigger();
    QTest::keyRelease(mainWindow, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_LT(controller->ceiling() - controller->floor(), range);
    EXPECT_EQ(controller->hZoom(), 4);
    EXPECT_EQ(QSettings().value("Settings/HZoom").toInt(), 4);
}

TEST_F(KeysTest, VerticalShiftActionsMoveTheLevelRange)
{
    MakeWindow();
    InstallTwoFragments();
    const double ceiling = controller->ceiling();
    // Triggered directly because the action has no shortcut of its own. Shifting up lowers the
    // ceiling, and shifting down raises it.
    Action("kbActionVertical_Shift_Up")->trigger();
    const double shifted = controller->ceiling();
    EXPECT_LT(shifted, ceiling);
    Action("kbActionVertical_Shift_Down")->trigger();
    EXPECT_GT(controller->ceiling(), shifted);
}

TEST_F(KeysTest, MoveSelectionStartAndEnd)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(30);
    Press(QKeySequence("Down"));
    EXPECT_EQ(controller->scrollFrame(), 30);
    Press(QKeySequence("Up"));
    EXPECT_EQ(controller->scrollFrame(), 10);
}

TEST_F(KeysTest, ShiftRightExtendsTheSelectionByOneFrame)
{
    MakeWindow();
    InstallTwoFragments();
    // Steps off frame 0 first, so that the expected start of 1 shows the selection begins at the
    // current position and not at the document's start.
    Press(QKeySequence(QKeySequence::MoveToNextChar));
    Press(QKeySequence(QKeySequence::SelectNextChar));
    EXPECT_EQ(controller->selectionStart(), 1);
    EXPECT_EQ(controller->selectionEnd(), 2);
    EXPECT_EQ(controller->scrollFrame(), 2);
    // Recorded as one undoable keyboard selection.
    EXPECT_EQ(model->m_pUndoStack->count(), 1);
}

TEST_F(KeysTest, SelectToEditPointsAndToTheDocumentsEnds)
{
    MakeWindow();
    InstallTwoFragments();
    // Frame 20 lies inside the first fragment, so the next edit point is 40.
    controller->setScrollFrame(20);
    Press(QKeySequence(QKeySequence::SelectEndOfLine));
    EXPECT_EQ(controller->selectionStart(), 20);
    EXPECT_EQ(controller->selectionEnd(), 40);

    // Drops the 20 to 40 selection, leaving the new position, 60, as the starting point. The edit
    // point before it is 40.
    controller->resetSelection();
    controller->setScrollFrame(60);
    Press(QKeySequence(QKeySequence::SelectStartOfLine));
    EXPECT_EQ(controller->selectionStart(), 40);
    EXPECT_EQ(controller->selectionEnd(), 60);

    controller->resetSelection();
    controller->setScrollFrame(60);
    Press(QKeySequence(QKeySequence::SelectEndOfDocument));
    EXPECT_EQ(controller->selectionStart(), 60);
    EXPECT_EQ(controller->selectionEnd(), 100);
    // Pressed without a reset, on top of the 60 to 100 selection: the start and the position both
    // go to 0.
    Press(QKeySequence(QKeySequence::SelectStartOfDocument));
    EXPECT_EQ(controller->selectionStart(), 0);
    EXPECT_EQ(controller->scrollFrame(), 0);
}

TEST_F(KeysTest, SelectNextTrackReachesTheEndOfAnOpenTrack)
{
    MakeWindow();
    InstallTwoFragments();
    // The track begins at 30 and no other follows, so from frame 50 the selection runs to the
    // document's end at 100.
    controller->setTrackStart(30.0, true);
    ASSERT_TRUE(model->GetFileProperties()->HasTracks());
    controller->setScrollFrame(50);
    Press(QKeySequence(QKeySequence::SelectNextPage));
    EXPECT_EQ(controller->selectionStart(), 50);
    EXPECT_EQ(controller->selectionEnd(), 100);
}
