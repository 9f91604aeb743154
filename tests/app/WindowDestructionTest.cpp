// Deleting the window with an edited document while it plays: the model,
// its undo stack, the controller and the play thread go without any of them
// reaching what is already gone. Run again in the AddressSanitizer build,
// where a read of a deleted object fails the test.
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "WindowTestTools.h"

#include <QTest>
#include <QUndoStack>

class WindowDestructionTest : public WindowTest {};

TEST_F(WindowDestructionTest, EditedAndPlayingDocumentGoesCleanly)
{
    TestPlayerOptions slow;
    slow.tickMs = 5;
    TestPlayer::Install(slow);
    MakeWindow();
    InstallTwoFragments();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(60);
    controller->actionFadeInFrames();
    controller->actionDeleteFrames();
    ASSERT_GE(model->m_pUndoStack->count(), 2);
    ASSERT_TRUE(controller->canSaveDirtyProject());
    controller->startPlay();
    ASSERT_TRUE(controller->isPlaying());
    // Let position reports queue up for the window.
    QTest::qWait(30);

    DestroyDocument();
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_pMainModel, nullptr);
    EXPECT_EQ(TestPlayer::Log().stops, 1);
    // Reports still queued find nobody.
    QCoreApplication::processEvents();
}

TEST_F(WindowDestructionTest, PausedInSelectionAndUndoneDocumentGoesCleanly)
{
    TestPlayer::Install();
    MakeWindow();
    InstallTwoFragments();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(30);
    controller->actionSilenceFrames();
    controller->actionUndo();
    controller->playSelection();
    controller->actionPause();
    ASSERT_EQ(controller->playState(), OxQmlController::OxPausedSel);
    DestroyDocument();
    EXPECT_EQ(g_controller, nullptr);
}
