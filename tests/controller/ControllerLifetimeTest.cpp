// The model and the controller going away, in the main window's order
// (model first) and in others. The test suite also runs this program in an
// AddressSanitizer build, where any use of a dead object fails it.
#include "ControllerHarness.h"
#include "OxAudioFragmentList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"

#include <QUndoStack>

class ControllerLifetimeTest : public ControllerTest
{
protected:
    // A document with frames, a selection and a history to undo.
    void FillDocument()
    {
        InstallDocument(SilentList(200));
        controller->setSelectionStart(10);
        controller->setSelectionEnd(50);
        controller->setScrollFrame(30);
        model->m_pUndoStack->push(new QUndoCommand("one"));
        model->m_pUndoStack->push(new QUndoCommand("two"));
        model->m_pUndoStack->undo();
    }
};

TEST_F(ControllerLifetimeTest, AModelDeletedFirstLeavesTheControllerUnbound)
{
    FillDocument();
    // While the model goes, its history's last signals still find the
    // whole document.
    int seen = 0;
    QObject::connect(controller, &OxQmlController::canUndoChanged, [&] {
        ++seen;
        ASSERT_EQ(controller->model(), model);
        EXPECT_TRUE(model->GetAudioFragmentList());
        EXPECT_TRUE(model->GetFileProperties());
    });
    delete model;
    EXPECT_EQ(seen, 1);
    model = nullptr;
    EXPECT_EQ(g_pMainModel, nullptr);
    EXPECT_EQ(controller->model(), nullptr);

    // Everything acts on no document.
    controller->RaiseCalcViews();
    controller->CheckSelectionChanged();
    controller->setScrollFrame(40);
    controller->setSelectionStart(5);
    EXPECT_EQ(controller->selectionStart(), 0) << "clamped to an empty document";
    controller->CalcInitialFramesViewPos();
    controller->actionHorizontalZoomInOut(true);
    controller->indexChanged(0);
    controller->closeProject();
    EXPECT_EQ(controller->totalFrames(), 0.0);
    EXPECT_FALSE(controller->hasFragments());
    EXPECT_FALSE(controller->canSaveDirtyProject());
    EXPECT_EQ(controller->scrollFrame(), 0);
    EXPECT_EQ(controller->selectionStart(), -1);

    // A new model can be bound.
    auto* second = new OxQmlModel(window);
    controller->setModel(second);
    EXPECT_EQ(g_pMainModel, second);
    model = second;
    InstallDocument(SilentList(20));
    EXPECT_EQ(controller->totalFrames(), 20.0);

    delete controller;
    controller = nullptr;
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_pMainModel, second);
}

TEST_F(ControllerLifetimeTest, TheWindowDeletesModelThenController)
{
    FillDocument();
    DestroyDocument();
    EXPECT_EQ(g_controller, nullptr);
    EXPECT_EQ(g_pMainModel, nullptr);
}

TEST_F(ControllerLifetimeTest, OnlyTheCurrentControllerClearsTheGlobal)
{
    auto* older = controller;
    auto* newer = new OxQmlController(window);
    EXPECT_EQ(g_controller, newer);
    delete older;
    controller = nullptr;
    EXPECT_EQ(g_controller, newer);
    delete newer;
    EXPECT_EQ(g_controller, nullptr);
}

TEST_F(ControllerLifetimeTest, AControllerDeletedFirstLeavesTheModelWhole)
{
    FillDocument();
    delete controller;
    controller = nullptr;
    EXPECT_EQ(g_controller, nullptr);
    model->m_pUndoStack->redo();
    model->ClearUndoStack();
    EXPECT_EQ(model->GetAudioFragmentList()->GetTotalNumFrames(), 200);
}
