// The window's actions made in code (recent files, undo and redo, the
// keyboard actions' keys) and the slots of the keyboard and undo actions.
#include "MainWindow.h"

#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QUndoStack>

// Makes the ten recent-file entries once, hidden, so that a later update has only to fill and show
// them rather than create actions. The window is their parent and deletes them. They share one
// slot that takes no argument, so the connection itself does not tell which entry was chosen.
void MainWindow::createActions()
{
    // The loop variable is a reference to the array's pointer; a plain copy would leave the member
    // array null.
    for (QAction*& action : m_recentFileActs) {
        action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &MainWindow::openRecentFile);
    }
}

// Needs the form and the model's undo stack to exist already. It gives the keyboard actions their
// keys, then builds undo and redo from the stack, rewires them to the window's slots and puts them
// into the Edit menu and the edit tool bar.
void MainWindow::createUndoActions()
{
    CreateKbActions(m_ui->menu_Keyboard_Shortcuts);

    // The stack's own actions show the command's text; undo and redo run
    // through the controller, under the document lock, and their enabled
    // states follow the window's rules rather than the stack alone.
    QUndoStack* stack = m_model->m_pUndoStack;
    // The stack wires its actions by signature strings, so only the string
    // form of disconnect undoes that wiring.
    m_undoAction = stack->createUndoAction(this, tr("&Undo"));
    // Cuts the link from the action's trigger to the stack. If it stayed, one trigger would undo
    // twice: once directly on the stack and once through the slot connected below.
    m_undoAction->disconnect(stack);
    // Cuts the opposite link, by which the stack would enable and disable the action itself and
    // override the state the window sets. The link that updates the text is left alone, so the
    // label goes on following the current command.
    stack->disconnect(SIGNAL(canUndoChanged(bool)), m_undoAction);
    connect(m_undoAction, &QAction::triggered, this, &MainWindow::on_actionUndo_triggered);
    // Undo and redo report to the same slot, whose bool therefore does not say which of the two
    // changed.
    connect(stack, &QUndoStack::canUndoChanged, this, &MainWindow::canUndoRedoChanged);
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_undoAction->setIcon(QIcon(QStringLiteral(":/Resources/action_undo.png")));
    // A fixed icon text keeps a tool button's label at this one word; otherwise it would be
    // derived from the action's text, which grows with the command's name.
    m_undoAction->setIconText(tr("Undo"));

    m_redoAction = stack->createRedoAction(this, tr("&Redo"));
    m_redoAction->disconnect(stack);
    stack->disconnect(SIGNAL(canRedoChanged(bool)), m_redoAction);
    connect(m_redoAction, &QAction::triggered, this, &MainWindow::on_actionRedo_triggered);
    connect(stack, &QUndoStack::canRedoChanged, this, &MainWindow::canUndoRedoChanged);
    m_redoAction->setShortcuts(QKeySequence::Redo);
    m_redoAction->setIcon(QIcon(QStringLiteral(":/Resources/action_redo.png")));
    m_redoAction->setIconText(tr("Redo"));

    QMenu* edit = m_ui->menuEdit;
    // Each insertion goes to the top of the menu, so Redo, inserted second, stands above Undo. In
    // an empty menu value(0) is null, and insertAction then appends.
    edit->insertAction(edit->actions().value(0), m_undoAction);
    edit->insertAction(edit->actions().value(0), m_redoAction);

    QToolBar* bar = m_ui->editToolBar;
    // The positions below count from Crop, and each insertion shifts what follows by one, hence
    // +1, +2, +3. With Crop at index 3, the separator lands at 4, Undo at 5 and Redo at 6. If Crop
    // were last, value() would give null and each item would be appended; if it were not on the
    // bar, the index -1 would put the three at the front.
    const int crop = bar->actions().indexOf(m_ui->actionCrop);
    bar->insertSeparator(bar->actions().value(crop + 1));
    bar->insertAction(bar->actions().value(crop + 2), m_undoAction);
    bar->insertAction(bar->actions().value(crop + 3), m_redoAction);

    connect(stack, &QUndoStack::cleanChanged, this, &MainWindow::cleanChanged);
}

// Runs through a table that pairs each keyboard action with its keys, assigns the keys and adds
// the action to the window. An action missing from the table is not added to the window here and
// keeps the form's key.
void MainWindow::CreateKbActions(QMenu* menu)
{
    Q_UNUSED(menu);
    Ui::MainWindow* ui = m_ui;
    // The form's own key where no standard key is named.
    const struct
    {
        QAction* action;
        // keyBindings gives the platform's own keys for a standard command, which can be several
        // or none. In a literal such as Alt++ the last character is the key itself.
        QList<QKeySequence> keys;
    } kbActions[] = {
        {ui->kbActionMove_Previous_Edit_Point, {}},
        {ui->kbActionMove_Next_Edit_Point, {}},
        {ui->kbActionMove_Next_Frame, QKeySequence::keyBindings(QKeySequence::MoveToNextChar)},
        {ui->kbActionMove_Previous_Frame, QKeySequence::keyBindings(QKeySequence::MoveToPreviousChar)},
        {ui->kbActionMove_Next_Frame_Block, QKeySequence::keyBindings(QKeySequence::MoveToNextWord)},
        {ui->kbActionMove_Previous_Frame_Block, QKeySequence::keyBindings(QKeySequence::MoveToPreviousWord)},
        {ui->kbActionMove_Next_Frame_Page, {}},
        {ui->kbActionMove_Previous_Frame_Page, {}},
        {ui->kbActionMove_Next_Section, {}},
        {ui->kbActionMove_Previous_Section, {}},
        {ui->kbActionMove_Selection_Start, {}},
        {ui->kbActionMove_Selection_End, {}},
        {ui->kbActionSelect_Document_Start, QKeySequence::keyBindings(QKeySequence::SelectStartOfDocument)},
        {ui->kbActionSelect_Document_End, QKeySequence::keyBindings(QKeySequence::SelectEndOfDocument)},
        {ui->kbActionSelect_Next_Edit_Point, QKeySequence::keyBindings(QKeySequence::SelectEndOfLine)},
        {ui->kbActionSelect_Previous_Edit_Point, QKeySequence::keyBindings(QKeySequence::SelectStartOfLine)},
        {ui->kbActionSelect_Next_Frame, QKeySequence::keyBindings(QKeySequence::SelectNextChar)},
        {ui->kbActionSelect_Previous_Frame, QKeySequence::keyBindings(QKeySequence::SelectPreviousChar)},
        {ui->kbActionSelect_Next_Frame_Block, QKeySequence::keyBindings(QKeySequence::SelectNextWord)},
        {ui->kbActionSelect_Previous_Frame_Block, QKeySequence::keyBindings(QKeySequence::SelectPreviousWord)},
        {ui->kbActionSelect_Next_Frame_Page, {}},
        {ui->kbActionSelect_Previous_Frame_Page, {}},
        {ui->kbActionSelect_Next_Section, QKeySequence::keyBindings(QKeySequence::SelectNextPage)},
        {ui->kbActionSelect_Prev_Section, QKeySequence::keyBindings(QKeySequence::SelectPreviousPage)},
        {ui->kbActionSet_Selection_Start, QKeySequence::keyBindings(QKeySequence::SelectPreviousLine)},
        {ui->kbActionSet_Selection_End, QKeySequence::keyBindings(QKeySequence::SelectNextLine)},
        {ui->kbActionVertical_Shift_Up, {}},
        {ui->kbActionVertical_Shift_Down, {}},
        {ui->kbActionVertical_Zoom_In, {QKeySequence(tr("Alt+Shift++"))}},
        {ui->kbActionVertical_Zoom_Out, {QKeySequence(tr("Alt+Shift+-"))}},
        {ui->kbActionHorizontal_Zoom_In, {QKeySequence(tr("Alt++")), QKeySequence(tr("Alt+="))}},
        {ui->kbActionHorizontal_Zoom_Out, {QKeySequence(tr("Alt+-"))}},
    };
    for (const auto& kb : kbActions) {
        // setShortcuts replaces the whole list, so passing an empty one would erase the key set in
        // the form. The test also covers a standard command that has no binding on the running
        // platform.
        if (!kb.keys.isEmpty())
            kb.action->setShortcuts(kb.keys);
        // On the window, so that the keys work wherever the focus is.
        insertAction(actions().value(0), kb.action);
    }
    // Both keys are given in one call because a second call would replace the first key.
    ui->actionDelete->setShortcuts({QKeySequence(tr("Del")), QKeySequence(tr("Backspace"))});
}

void MainWindow::on_actionExit_triggered()
{
    // Goes through closeEvent, so leaving by the menu asks the same question as closing the
    // window, and the window stays if that is cancelled.
    close();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // Cancelling the unsaved-changes question keeps the window, and its
    // settings unwritten.
    if (!m_controller->CheckAndPromptForUnsavedChanges(false, false, false)) {
        // An ignored close event makes close() return false and leaves the window open.
        e->ignore();
        return;
    }
    writeSettings();
    e->accept();
}

void MainWindow::on_actionUndo_triggered()
{
    m_controller->actionUndo();
}

void MainWindow::on_actionRedo_triggered()
{
    m_controller->actionRedo();
}

// ---- Zoom -------------------------------------------------------------------

void MainWindow::StoreHZoom()
{
    // Reads the zoom back from the controller after the command, so the stored value is the one in
    // effect and not the one requested.
    QSettings().setValue(QStringLiteral("Settings/HZoom"), m_controller->hZoom());
}

void MainWindow::on_kbActionHorizontal_Zoom_In_triggered()
{
    // With Shift held (the keyboard's state now, whatever the event was),
    // the vertical range zooms instead.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
        m_controller->verticalZoomInOut(true);
    else
        m_controller->actionHorizontalZoomInOut(true);
    // Runs after the vertical branch too, and then stores the current horizontal zoom.
    StoreHZoom();
}

void MainWindow::on_kbActionHorizontal_Zoom_Out_triggered()
{
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
        m_controller->verticalZoomInOut(false);
    else
        m_controller->actionHorizontalZoomInOut(false);
    StoreHZoom();
}

void MainWindow::on_kbActionVertical_Zoom_In_triggered()
{
    // Unlike the horizontal slots, this one stores no setting.
    m_controller->verticalZoomInOut(true);
}

void MainWindow::on_kbActionVertical_Zoom_Out_triggered()
{
    m_controller->verticalZoomInOut(false);
}

void MainWindow::on_kbActionVertical_Shift_Up_triggered()
{
    m_controller->verticalShiftUpDown(true);
}

void MainWindow::on_kbActionVertical_Shift_Down_triggered()
{
    m_controller->verticalShiftUpDown(false);
}

// ---- Navigation and selection -----------------------------------------------

qint64 MainWindow::TotalFrames() const
{
    const OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    return list ? list->GetTotalNumFrames() : 0;
}

qint64 MainWindow::ScrollPos() const
{
    // The cast drops a fraction instead of rounding: 1234.9 gives frame 1234.
    return qint64(m_controller->scrollFrame());
}

// Before any file the model holds no fragment list: that is an empty
// document, without edit points.
qint64 MainWindow::NextEditPoint() const
{
    const OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    // -1 stands for "no edit point" because 0 is a valid frame; the four edit-point slots test for
    // it before they move or select.
    return list ? list->GetNextEditPoint(ScrollPos()) : -1;
}

qint64 MainWindow::PrevEditPoint() const
{
    const OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    return list ? list->GetPrevEditPoint(ScrollPos()) : -1;
}

void MainWindow::on_kbActionMove_Next_Frame_triggered()
{
    // A single-frame step is ignored during playback. The block and page slots make no such test
    // here.
    if (!m_controller->isPlaying())
        m_controller->ChangeFramesScrollPosition(1);
}

void MainWindow::on_kbActionMove_Previous_Frame_triggered()
{
    if (!m_controller->isPlaying())
        m_controller->ChangeFramesScrollPosition(-1);
}

void MainWindow::on_kbActionMove_Selection_Start_triggered()
{
    // The controller reports a missing selection as -1. Testing for 0 instead would ignore a
    // selection that starts at the first frame.
    const qint64 start = qint64(m_controller->selectionStart());
    if (start != -1)
        m_controller->scrubSetFramesScrollPosition(start, false, false);
}

void MainWindow::on_kbActionMove_Selection_End_triggered()
{
    const qint64 end = qint64(m_controller->selectionEnd());
    if (end != -1)
        m_controller->scrubSetFramesScrollPosition(end, false, false);
}

void MainWindow::on_kbActionMove_Previous_Edit_Point_triggered()
{
    const qint64 e = PrevEditPoint();
    if (e != -1)
        m_controller->scrubSetFramesScrollPosition(e, false, false);
}

void MainWindow::on_kbActionMove_Next_Edit_Point_triggered()
{
    const qint64 e = NextEditPoint();
    if (e != -1)
        m_controller->scrubSetFramesScrollPosition(e, false, false);
}

void MainWindow::on_kbActionMove_Next_Frame_Block_triggered()
{
    // The distance is in seconds and its sign gives the direction: a block of 5 s moves by +5 here
    // and by -5 in the previous-block slot. The last argument is false to move and true, in the
    // Select slots, to extend the selection.
    m_controller->actionMoveFramesForTime(m_controller->navigateBlockSecs(), false);
}

void MainWindow::on_kbActionMove_Previous_Frame_Block_triggered()
{
    m_controller->actionMoveFramesForTime(-m_controller->navigateBlockSecs(), false);
}

void MainWindow::on_kbActionMove_Next_Frame_Page_triggered()
{
    m_controller->actionMoveFramesForTime(m_controller->navigatePageSecs(), false);
}

void MainWindow::on_kbActionMove_Previous_Frame_Page_triggered()
{
    m_controller->actionMoveFramesForTime(-m_controller->navigatePageSecs(), false);
}

void MainWindow::on_kbActionMove_Next_Section_triggered()
{
    // Moving by section is the controller's track step, while the matching Select slot works out
    // the distance itself from the file properties.
    m_controller->actionNextTrack();
}

void MainWindow::on_kbActionMove_Previous_Section_triggered()
{
    m_controller->actionPreviousTrack();
}

void MainWindow::on_kbActionSelect_Next_Frame_triggered()
{
    // Takes a distance in frames relative to the position, not a target frame; the slots below
    // convert their targets accordingly.
    m_controller->ChangeFramesExtendSelection(1);
}

void MainWindow::on_kbActionSelect_Previous_Frame_triggered()
{
    m_controller->ChangeFramesExtendSelection(-1);
}

void MainWindow::on_kbActionSelect_Next_Frame_Block_triggered()
{
    m_controller->actionMoveFramesForTime(m_controller->navigateBlockSecs(), true);
}

void MainWindow::on_kbActionSelect_Previous_Frame_Block_triggered()
{
    m_controller->actionMoveFramesForTime(-m_controller->navigateBlockSecs(), true);
}

void MainWindow::on_kbActionSelect_Next_Frame_Page_triggered()
{
    m_controller->actionMoveFramesForTime(m_controller->navigatePageSecs(), true);
}

void MainWindow::on_kbActionSelect_Previous_Frame_Page_triggered()
{
    m_controller->actionMoveFramesForTime(-m_controller->navigatePageSecs(), true);
}

void MainWindow::on_kbActionSelect_Document_Start_triggered()
{
    // The distance back to frame 0 is the negated position: from frame 300 it is -300.
    m_controller->ChangeFramesExtendSelection(int(-ScrollPos()));
}

void MainWindow::on_kbActionSelect_Document_End_triggered()
{
    // With 1000 frames and the position at 300, the distance is 700.
    m_controller->ChangeFramesExtendSelection(int(TotalFrames() - ScrollPos()));
}

void MainWindow::on_kbActionSelect_Next_Section_triggered()
{
    // Two special results have to be handled before the subtraction: -1 for no further section,
    // and the open-end marker, which is not a usable frame number.
    qint64 b = m_model->GetFileProperties()->GetNextSection(ScrollPos());
    if (b == -1)
        return;
    // The open end of a track that runs to the end of the audio.
    if (b == OxTrackEndOfAudio)
        b = TotalFrames();
    // With the position at 400 in 1000 frames, an open end becomes 1000 and the selection extends
    // by 600.
    m_controller->ChangeFramesExtendSelection(int(b - ScrollPos()));
}

void MainWindow::on_kbActionSelect_Prev_Section_triggered()
{
    const qint64 b = m_model->GetFileProperties()->GetPrevSection(ScrollPos());
    // A section start before the position gives a negative distance: 250 seen from 900 is -650,
    // which extends backwards.
    if (b != -1)
        m_controller->ChangeFramesExtendSelection(int(b - ScrollPos()));
}

void MainWindow::on_kbActionSelect_Previous_Edit_Point_triggered()
{
    const qint64 e = PrevEditPoint();
    if (e != -1)
        m_controller->ChangeFramesExtendSelection(int(e - ScrollPos()));
}

void MainWindow::on_kbActionSelect_Next_Edit_Point_triggered()
{
    const qint64 e = NextEditPoint();
    if (e != -1)
        m_controller->ChangeFramesExtendSelection(int(e - ScrollPos()));
}

void MainWindow::on_kbActionSet_Selection_Start_triggered()
{
    // Its key is the platform's standard one for selecting up a line, assigned in CreateKbActions.
    // No position is passed; the controller uses its own state.
    m_controller->actionSetBegin();
}

void MainWindow::on_kbActionSet_Selection_End_triggered()
{
    m_controller->actionSetEnd();
}
