// Which actions are enabled, the window title, and keeping the window's
// buttons and the editing form in step with the controller.
#include "MainWindow.h"

#include "OxArchive.h"
#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxFrameEditForm.h"
#include "OxGlobals.h"
#include "OxGuideDialog.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "ui_MainWindow.h"
#include "ui_OxFrameEditForm.h"

#include <QLabel>
#include <QUndoStack>

// Shared refresh for the edit, file and undo actions: changes of play state, clean state, undo
// stack and tracks come through here as well. hasSel is taken from the caller, while the rest is
// read at call time from the controller, the model and the two cached flags m_bCanPaste and
// m_bHasTracks.
void MainWindow::HasSelectionChanged(bool hasSel)
{
    UpdateMediaButtons();
    Ui::MainWindow* ui = m_ui;
    const bool playing = m_controller->isPlaying();
    // Edits are held back while audio plays; a paused state counts by what isPlaying reports, not
    // by the play state.
    const bool edit = hasSel && !playing;
    const qint64 total = TotalFrames();
    const bool frames = total > 0 && !playing;
    const qint64 start = qint64(m_controller->selectionStart());
    const qint64 end = qint64(m_controller->selectionEnd());
    // The end is exclusive, so with 500 frames a selection from 0 to 500 is the whole audio.
    const bool whole = start == 0 && end == total;
    QUndoStack* stack = m_model->m_pUndoStack;

    // Copy leaves the audio unchanged, so unlike Cut it stays available during play.
    ui->actionCopy->setEnabled(hasSel);
    for (QAction* action : {ui->actionCut, ui->actionFade_In, ui->actionFade_Out, ui->actionSilence,
                            ui->actionUndo_Silence, ui->actionNormalize})
        action->setEnabled(edit);
    ui->actionAdd_Track_Info->setEnabled(frames);
    ui->actionInsert_Silence->setEnabled(frames);
    ui->actionPaste->setEnabled(m_bCanPaste && !playing);
    ui->actionAppend_Files->setEnabled(frames);
    ui->actionExport_Tracks->setEnabled(m_bHasTracks && !playing);
    ui->actionConvert_Tracks->setEnabled(m_bHasTracks && !playing);
    for (QAction* action : {ui->actionDelete, ui->actionVolume_Decrease, ui->actionVolume_Increase})
        action->setEnabled(edit);
    // The undo and redo actions may be absent, hence the null tests; when present they also wait
    // for play to stop.
    if (m_undoAction)
        m_undoAction->setEnabled(stack->canUndo() && !playing);
    if (m_redoAction)
        m_redoAction->setEnabled(stack->canRedo() && !playing);
    for (QAction* action : m_recentFileActs)
        action->setEnabled(!playing);
    // A project without a file can be saved even when nothing is dirty, because it has never been
    // given a name. There is no test for playing here, unlike Save As.
    ui->actionSave_Project->setEnabled(total > 0
                                       && (m_controller->canSaveDirtyProject() || m_model->projectFile().isEmpty()));
    ui->actionSave_Project_As->setEnabled(frames);
    ui->actionExport_All_As->setEnabled(frames);
    ui->actionExport_Selection_As->setEnabled(edit);
    ui->actionEdit_File_Info->setEnabled(frames);
    ui->actionConvert_All_As->setEnabled(frames);
    ui->actionConvert_Selection_As->setEnabled(edit);
    ui->actionRecord->setEnabled(!playing);
    // An edge of -1 means no selection. Of 500 frames, 100 to 300 can be cropped; 100 to 100 is
    // empty and 0 to 500 would remove nothing, so both turn Crop off.
    ui->actionCrop->setEnabled(!playing && start != -1 && end != -1 && start != end && !whole);
    ui->actionOpen->setEnabled(!playing);
}

void MainWindow::HasFragmentsChanged(bool hasFragments)
{
    HasSelectionChanged(m_controller->hasSelection());
    const qint64 total = TotalFrames();
    const bool whole = qint64(m_controller->selectionStart()) == 0 && qint64(m_controller->selectionEnd()) == total;
    const int zoom = m_controller->hZoom();
    m_ui->actionSelect_All->setEnabled(hasFragments && !whole);
    // Horizontal zoom runs from 1 to 16: zooming in stops at 16 and zooming out at 1.
    // HorizontalZoomChanged applies the same limits and must be changed together with these.
    m_ui->kbActionHorizontal_Zoom_In->setEnabled(hasFragments && zoom < 16);
    m_ui->kbActionHorizontal_Zoom_Out->setEnabled(hasFragments && zoom >= 2);
    m_ui->actionScale_View->setEnabled(hasFragments);
}

// Dragging an edge can leave the has-selection state true throughout, so the actions that depend
// on the exact edges, Select All and Crop, are recalculated here as well.
void MainWindow::SelectionChanged()
{
    const qint64 total = TotalFrames();
    const qint64 start = qint64(m_controller->selectionStart());
    const qint64 end = qint64(m_controller->selectionEnd());
    const bool whole = start == 0 && end == total;
    m_ui->actionSelect_All->setEnabled(total > 0 && !whole);
    m_ui->actionCrop->setEnabled(!m_controller->isPlaying() && start != -1 && end != -1 && start != end && !whole);
    // A new selection ends a pause of the old selection's play.
    if (m_controller->playState() == OxQmlController::OxPausedSel)
        m_ui->widgetFrameView->Stop();
    m_ui->widgetFrameView->ui->widgetFrameMap->update();
    // The form recalculates the selected length along with its other read-outs.
    m_ui->widgetFrameView->SelectionChanged();
}

// The argument is ignored and the controller is asked instead, which is why
// ReEvaluateEnabledActions can pass false without disabling Paste.
void MainWindow::CanPasteChanged(bool)
{
    m_bCanPaste = m_controller->canPaste();
    m_ui->actionPaste->setEnabled(m_bCanPaste && !m_controller->isPlaying());
}

void MainWindow::CalcEnabledActions()
{
    HasSelectionChanged(m_controller->hasSelection());
    m_statusLabel->setText(m_controller->UpdateMP3FileStatusMessage());
}

void MainWindow::ReEvaluateEnabledActions()
{
    OxGuideDialog::AddMessages(g_optionsDialogName);
    HasFragmentsChanged(TotalFrames() > 0);
    SelectionChanged();
    HasSelectionChanged(m_controller->hasSelection());
    setProjectTitle();
    // This method can run many times; the remembered pointer keeps a second separator from being
    // inserted.
    if (!m_convertSeparator)
        m_convertSeparator = m_ui->mainToolBar->insertSeparator(m_ui->actionConvert_All_As);

    QSettings settings;
    const bool show = settings.value(QStringLiteral("Settings/ShowEffectsToolbar"), true).toBool();
    m_ui->effectsToolBar->setVisible(show);
    if (show)
        ApplyToolBarLooks(m_ui->effectsToolBar, settings.value(QStringLiteral("Settings/LargeEffectsToolbar"), true).toBool(),
                          settings.value(QStringLiteral("Settings/TextEffectsToolbar"), true).toBool(), 20);
    // HasSelectionChanged above used the cached paste flag; this call renews the flag and sets
    // Paste from it.
    CanPasteChanged(false);
}

void MainWindow::setProjectTitle()
{
    const QString project = m_model->projectFile();
    setWindowTitle(tr("%1 - %2").arg(g_applicationName,
                                      project.isEmpty() ? tr("Untitled Project") : OxArchive::strippedName(project)));
}

// ---- Media buttons and view refresh ----------------------------------------

void MainWindow::UpdateMediaButtons()
{
    using C = OxQmlController;
    Ui::MainWindow* ui = m_ui;
    const C::OxPlayState s = m_controller->playState();
    const bool frames = m_controller->hasFragments();
    const bool sel = m_controller->hasSelection();
    const qint64 pos = ScrollPos();
    // With no audio, position 0 equals total 0 and this is true. That is what turns off Play_Pause
    // below, which has no test for fragments.
    const bool atEnd = pos == TotalFrames();
    // Playing a selection and playing the whole audio exclude each other: while one is playing or
    // paused, the start button of the other is disabled.
    const bool selPlay = s == C::OxPlayingSel || s == C::OxPausedSel;

    // Checkable only in the state that shows the button pressed: clearing
    // the flag clears the check mark too.
    const auto pressed = [](QAction* action, bool on) {
        // The order matters when on is true: Qt ignores setChecked on an action that is not
        // checkable.
        action->setCheckable(on);
        action->setChecked(on);
    };
    ui->actionPlay_Selection->setEnabled(sel && s != C::OxPlaying && s != C::OxPaused);
    pressed(ui->actionPlay_Selection, s == C::OxPlayingSel);
    ui->actionPlay->setEnabled(frames && !selPlay && !atEnd);
    pressed(ui->actionPlay, s == C::OxPlaying);
    ui->actionPause->setEnabled(frames && s != C::OxStopped && !atEnd);
    pressed(ui->actionPause, s == C::OxPaused || s == C::OxPausedSel);
    // The icon tells which of the two kinds of play the button would pause.
    ui->actionPause->setIcon(QIcon(selPlay ? QStringLiteral(":/Resources/action_pause_sel.png")
                                           : QStringLiteral(":/Resources/action_pause.png")));
    ui->actionPlay_Pause->setEnabled(!atEnd);
    ui->actionStop->setEnabled(s != C::OxStopped);
    ui->actionLoop->setEnabled(frames);
    ui->actionLoop->setChecked(m_controller->loopAudio());
    ui->actionForward_To_End->setEnabled(frames && !atEnd);
    ui->actionRewind_To_Beginning->setEnabled(frames && pos != 0);

    const OxFilePropertiesPtr tracks = m_model->GetFileProperties();
    qint64 next = tracks ? tracks->GetNextSection(pos) : -1;
    // The end marker is turned into a real position so it can be compared with pos. With 1000
    // frames and the caret at 400, next becomes 1000 and the button is enabled; at 1000 both are
    // equal and it is disabled.
    if (next == OxTrackEndOfAudio)
        next = TotalFrames();
    ui->actionNext_Track->setEnabled(next != -1 && next != pos);
    ui->actionPrevious_Track->setEnabled(tracks && tracks->GetPrevSection(pos) != -1);
}

void MainWindow::HorizontalZoomChanged(int nZoom)
{
    const bool frames = TotalFrames() > 0;
    m_ui->kbActionHorizontal_Zoom_In->setEnabled(frames && nZoom < 16);
    m_ui->kbActionHorizontal_Zoom_Out->setEnabled(frames && nZoom > 1);
}

void MainWindow::PlayScrollbarPositionChanged_triggered(double nNewPosition)
{
    // Runs for every position report while playing: keep it cheap.
    UpdateMediaButtons();
    // The fraction is dropped, so 12.9 shows frame 12.
    const qint64 f = qint64(nNewPosition);
    ScrollValueChanged(f);
    OxFrameEditForm* form = m_ui->widgetFrameView;
    form->ScrollValueChanged(f);
    form->ui->widgetFrameMap->ScrollValueChanged(f);
    form->ui->widgetMP3Frames->ScrollValueChanged(f);
    form->ui->widgetMP3CaretRuler->update();
}

void MainWindow::ScrollValueChanged(qlonglong value)
{
    // Positions from the total upwards become the end marker: of 500 frames, 499 stays 499 and 500
    // is looked up as the end of the audio.
    const qint64 p = value < TotalFrames() ? value : OxTrackEndOfAudio;
    const bool covered = m_model->GetFileProperties()->CanDeleteTrack(p);
    // While playing the wording waits for the stop.
    if (m_controller->isPlaying())
        return;
    m_ui->actionAdd_Track_Info->setText(covered ? tr("Edit Track Information") : tr("Add Track Information"));
}

// Catches up on the wording that ScrollValueChanged skipped during play. The controller must
// already report that it is not playing, or the early return there would keep the old text.
void MainWindow::isPlayingChanged(bool isPlaying)
{
    if (!isPlaying)
        ScrollValueChanged(ScrollPos());
}

void MainWindow::TrackInfoUpdated()
{
    // The flag is settled before HasSelectionChanged reads it for Export and Convert Tracks. Null
    // entries do not count, so a list holding nothing else means no tracks.
    m_bHasTracks = false;
    for (const OxTagPropertyPtr& track : m_model->GetFileProperties()->GetTrackList())
        if (track) {
            m_bHasTracks = true;
            break;
        }
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::updateDesktopViews(bool toStart)
{
    OxFrameEditForm* form = m_ui->widgetFrameView;
    form->SetAudioFragmentList(m_model->GetAudioFragmentList());
    // SetAudioFragmentList has already asked the controller to scroll to 0.0, so without toStart
    // this is the position reported after that request.
    const qint64 p = toStart ? 0 : ScrollPos();
    ScrollValueChanged(p);
    form->ScrollValueChanged(p);
    m_statusLabel->setText(m_controller->UpdateMP3FileStatusMessage());
    // Comes last because it ends in HasSelectionChanged, which sets the actions from the new list
    // and tracks.
    TrackInfoUpdated();
}

// The new state is read from the controller rather than from the argument, as in the two slots
// below.
void MainWindow::playStateChanged(int)
{
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::cleanChanged(bool)
{
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::canUndoRedoChanged(bool)
{
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::setNewWindowTitle(QString)
{
    setProjectTitle();
}
