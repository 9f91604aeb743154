// The window's menu and tool-bar commands, its keyboard and wheel handling,
// and the three dialogs whose results the window applies itself:
// Preferences, Add Track Information and Edit File Information. Almost
// every command forwards to the controller or the editing form, which lock
// the document and keep the history.
#include "MainWindow.h"

#include "OxAboutDlg.h"
#include "OxAudioFragmentList.h"
#include "OxConvert.h"
#include "OxFileInfoUndo.h"
#include "OxFileTypeFactory.h"
#include "OxFileProperties.h"
#include "OxFrameEditForm.h"
#include "OxOptions.h"
#include "OxPlaybackControls.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRateAppDlg.h"
#include "OxTagProperty.h"
#include "OxTrackProperties.h"
#include "ui_MainWindow.h"
#include "ui_OxOptions.h"

#include <QKeyEvent>
#include <QToolBar>
#include <QUndoStack>
#include <QWheelEvent>

#include <memory>

// ---- File menu ---------------------------------------------------------------

void MainWindow::on_actionOpen_triggered()
{
    // Playback ends before the controller is asked to open anything, so the form is not playing a
    // document that is being replaced.
    m_ui->widgetFrameView->Stop();
    m_controller->actionOpen();
    updateDesktopViews(true);
}

void MainWindow::on_actionAppend_Files_triggered()
{
    m_ui->widgetFrameView->Stop();
    m_controller->actionAppend();
}

void MainWindow::on_actionClose_triggered()
{
    m_ui->widgetFrameView->Stop();
    // A false result leaves the loaded project in place, though playback has been stopped by then.
    if (m_controller->CheckAndPromptForUnsavedChanges(false, false, false))
        ClearLoadedProjectInformation();
}

void MainWindow::on_actionSave_Project_triggered()
{
    m_controller->actionSaveProject();
}

void MainWindow::on_actionSave_Project_As_triggered()
{
    m_controller->actionSaveProjectAs(false);
}

void MainWindow::on_actionExport_All_As_triggered()
{
    m_controller->actionExportAll();
}

void MainWindow::on_actionExport_Selection_As_triggered()
{
    m_controller->actionExportSelection();
}

void MainWindow::on_actionExport_Tracks_triggered()
{
    m_controller->actionExportTracks();
}

// The three convert commands meet here and differ only in scope. The cast back to OxConvert::Scope
// is unchecked, so callers must pass one of its values, as the three below do.
void MainWindow::Convert(int scope)
{
    // The dialog starts at the playback's pitch and tempo.
    OxConvert::RunCommand(m_controller, this, m_playbackControls->GetPitchSliderVal(),
                          m_playbackControls->GetTempoSliderVal(), OxConvert::Scope(scope));
}

void MainWindow::on_actionConvert_All_As_triggered()
{
    Convert(OxConvert::All);
}

void MainWindow::on_actionConvert_Selection_As_triggered()
{
    Convert(OxConvert::Selection);
}

void MainWindow::on_actionConvert_Tracks_triggered()
{
    Convert(OxConvert::Tracks);
}

// ---- Edit menu ---------------------------------------------------------------

void MainWindow::on_actionCut_triggered()
{
    m_controller->actionCutFrames();
}

void MainWindow::on_actionCopy_triggered()
{
    m_controller->actionCopyFrames();
}

void MainWindow::on_actionPaste_triggered()
{
    m_controller->actionPasteFrames();
}

void MainWindow::on_actionDelete_triggered()
{
    m_controller->actionDeleteFrames();
}

void MainWindow::on_actionCrop_triggered()
{
    m_controller->actionCropFrames();
}

void MainWindow::on_actionSelect_All_triggered()
{
    m_ui->widgetFrameView->SelectAll();
}

// Gives the track and file dialogs the type of the loaded audio, worked out from the repack
// information of its fragments. With no fragment list the result is a null string.
QString MainWindow::AudioType() const
{
    const OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    return list ? OxAudioType_Factory(list->GetRepackInfoPtrList()) : QString();
}

// One command both adds and edits: if a track covers the scroll position its record is edited,
// otherwise a new one is proposed from there. Either way the dialog works on a copy in
// m_trackInfo, and the document changes through the command pushed at the end.
void MainWindow::on_actionAdd_Track_Info_triggered()
{
    // Read once and kept, since the same position is needed for the new track and again for the
    // refresh after the dialog.
    const qint64 pos = ScrollPos();
    // At the end of the audio no track can start.
    if (pos == TotalFrames())
        return;
    OxFileProperties* tracks = m_model->GetFileProperties().get();
    qint64 start = tracks->GetTrackStart(pos);
    int index = 0;
    // GetTrackStart answers -1 where no track covers the position, and then no lookup is made. A
    // lookup that finds nothing is treated the same way: track stays null and a new one is built.
    OxTagProperty* track = start != -1 ? tracks->GetCurrentTrackProperty(start, index) : nullptr;
    // A new track from the position to the end of the audio, listed only if
    // the dialog is accepted.
    std::unique_ptr<OxTagProperty> newTrack;
    if (!track) {
        // The dialog gets a bare pointer to this record. newTrack is declared before the dialog
        // and so outlives it, and it frees the record on accept and cancel alike.
        newTrack.reset(new OxTagProperty);
        newTrack->setStartFrame(pos);
        newTrack->setEndFrame(OxTrackEndOfAudio);
        track = newTrack.get();
        // start may still be -1 here, and SetTrackStart below needs a real frame.
        start = pos;
    }
    QUndoStack* stack = m_model->m_pUndoStack;
    OxTrackProperties dialog(m_controller, track, tracks, stack, m_controller->useAutoTrackNum(), AudioType(), this);
    // Only an existing track changes the title; for a new one the dialog keeps the title it was
    // built with.
    if (!newTrack)
        dialog.setWindowTitle(tr("Edit Track Information"));
    if (dialog.exec() == QDialog::Accepted) {
        QUndoCommand* command = nullptr;
        if (!newTrack) {
            // The dialog may name another frame for the track; -1 means it did not. With start
            // 500, a result of -1 modifies the track at 500, and a result of 620 passes 620
            // instead.
            const qint64 frame = dialog.trackInfoFrame() != -1 ? dialog.trackInfoFrame() : start;
            command = tracks->ModifyTrack(frame, dialog.m_trackInfo);
        } else {
            command = tracks->SetTrackStart(start, true, &dialog.m_trackInfo);
        }
        // No command means nothing to record. Otherwise the stack takes ownership and runs the
        // command's redo at once, so it must not be run or deleted here.
        if (command)
            stack->push(command);
    }
    // Reached after a cancel too, with the position taken before the dialog opened.
    ScrollValueChanged(pos);
}

void MainWindow::on_actionEdit_File_Info_triggered()
{
    // The record of the file as a whole, not of one track. Without it there is nothing to edit and
    // no dialog opens.
    OxTagProperty* record = m_model->GetFileTrackProperties().get();
    if (!record)
        return;
    QUndoStack* stack = m_model->m_pUndoStack;
    // The same dialog as for tracks, but with no track list and with automatic numbering off.
    OxTrackProperties dialog(m_controller, record, nullptr, stack, false, AudioType(), this);
    dialog.setWindowTitle(tr("Edit File Information"));
    // Taken after the dialog is built and before it runs, so the comparison is with the values the
    // dialog started from, including anything its constructor filled in.
    const OxTagInfo before = dialog.m_trackInfo;
    // An unchanged record leaves no step in the history.
    if (dialog.exec() == QDialog::Accepted && dialog.m_trackInfo != before)
        stack->push(new OxFileInfoUndo(tr("Edit File Information"), &dialog.m_trackInfo, record, m_controller, nullptr));
}

// ---- Audio menu --------------------------------------------------------------

void MainWindow::on_actionPlay_triggered()
{
    m_ui->widgetFrameView->StartPlay();
    // The selection is the same as before; the call comes after the play command so that it runs
    // against the new play state. The other play commands keep this order.
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::on_actionPlay_Selection_triggered()
{
    m_ui->widgetFrameView->PlaySelection();
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::on_actionStop_triggered()
{
    m_ui->widgetFrameView->Stop();
    HasSelectionChanged(m_controller->hasSelection());
}

// Paused playback resumes and running playback pauses, with or without a selection. Only the
// stopped state depends on the argument: Pause passes false and then starts nothing, Play/Pause
// passes true.
void MainWindow::PauseOrPlay(bool startWhenStopped)
{
    OxFrameEditForm* form = m_ui->widgetFrameView;
    switch (m_controller->playState()) {
    case OxQmlController::OxPaused:
    case OxQmlController::OxPausedSel:
        form->ResumePlay();
        break;
    case OxQmlController::OxPlaying:
    case OxQmlController::OxPlayingSel:
        form->Pause();
        break;
    case OxQmlController::OxStopped:
        if (!startWhenStopped)
            break;
        // Space reaches this through the Play/Pause action, so the option also governs that action
        // when it is chosen from a menu or tool bar. Without a selection the whole audio plays
        // even with the option on.
        if (m_bPlaySelUsingSpace && m_controller->hasSelection())
            form->PlaySelection();
        else
            form->StartPlay();
        break;
    }
    // Also runs when a stopped player was left alone.
    HasSelectionChanged(m_controller->hasSelection());
}

void MainWindow::on_actionPause_triggered()
{
    PauseOrPlay(false);
}

void MainWindow::on_actionPlay_Pause_triggered()
{
    PauseOrPlay(true);
}

void MainWindow::on_actionRewind_To_Beginning_triggered()
{
    m_ui->widgetFrameView->RewindBeginning();
    UpdateMediaButtons();
}

void MainWindow::on_actionForward_To_End_triggered()
{
    m_ui->widgetFrameView->FowardEnd();
    UpdateMediaButtons();
}

void MainWindow::on_actionNext_Track_triggered()
{
    m_controller->actionNextTrack();
}

void MainWindow::on_actionPrevious_Track_triggered()
{
    m_controller->actionPreviousTrack();
}

// Bound to changed() rather than triggered(), so a check mark set from code reaches the controller
// as well as a click. While the action is disabled its check mark is not passed on.
void MainWindow::on_actionLoop_changed()
{
    // changed() also comes when the enabled state changes.
    if (m_ui->actionLoop->isEnabled())
        m_controller->setLoopAudio(m_ui->actionLoop->isChecked());
}

void MainWindow::on_actionRecord_triggered()
{
    m_controller->actionRecord();
}

// ---- Effects menu ------------------------------------------------------------

void MainWindow::on_actionNormalize_triggered()
{
    m_controller->actionNormalize();
}

void MainWindow::on_actionFade_In_triggered()
{
    m_controller->actionFadeInFrames();
}

void MainWindow::on_actionFade_Out_triggered()
{
    m_controller->actionFadeOutFrames();
}

void MainWindow::on_actionVolume_Increase_triggered()
{
    m_controller->actionVolumeIncFrames();
}

void MainWindow::on_actionVolume_Decrease_triggered()
{
    m_controller->actionVolumeDecFrames();
}

void MainWindow::on_actionSilence_triggered()
{
    m_controller->actionSilenceFrames();
}

void MainWindow::on_actionUndo_Silence_triggered()
{
    m_controller->actionRemoveSilenceFrames();
}

void MainWindow::on_actionInsert_Silence_triggered()
{
    m_controller->actionInsertSilence();
}

// ---- Tools and Help menus ----------------------------------------------------

void MainWindow::on_actionScale_View_triggered()
{
    m_controller->actionScaleView();
}

void MainWindow::on_action_About_triggered()
{
    OxAboutDlg dialog(this);
    dialog.exec();
}

void MainWindow::on_actionRate_triggered()
{
    OxRateAppDlg dialog(false, this);
    dialog.exec();
}

namespace {

// Ties a tool bar to its three boxes in the Preferences form. These are pointers to members, not
// to widgets, so one constant table works with the form of each newly built dialog.
struct ToolBarBoxes
{
    QToolBar* Ui::MainWindow::*bar;
    QCheckBox* Ui::OxOptions::*show;
    QCheckBox* Ui::OxOptions::*large;
    QCheckBox* Ui::OxOptions::*text;
};

// Walked twice by the Preferences command, once to fill the boxes and once to apply them. A new
// row needs all four members, because each is dereferenced without a null test.
const ToolBarBoxes kToolBarBoxes[] = {
    {&Ui::MainWindow::mainToolBar, &Ui::OxOptions::checkBoxShowMainToolbar, &Ui::OxOptions::checkBoxLargeMainToolbar,
     &Ui::OxOptions::checkBoxMainTextToolbar},
    {&Ui::MainWindow::mediaToolBar, &Ui::OxOptions::checkBoxShowMediaToolbar,
     &Ui::OxOptions::checkBoxLargeMediaToolbar, &Ui::OxOptions::checkBoxMediaTextToolbar},
    {&Ui::MainWindow::editToolBar, &Ui::OxOptions::checkBoxShowEditToolbar, &Ui::OxOptions::checkBoxLargeEditToolbar,
     &Ui::OxOptions::checkBoxEditTextToolbar},
    {&Ui::MainWindow::effectsToolBar, &Ui::OxOptions::checkBoxShowEffectsToolbar,
     &Ui::OxOptions::checkBoxLargeEffectsToolbar, &Ui::OxOptions::checkBoxEffectsTextToolbar},
    {&Ui::MainWindow::optionsToolBar, &Ui::OxOptions::checkBoxShowOptionsToolbar,
     &Ui::OxOptions::checkBoxLargeOptionsToolbar, &Ui::OxOptions::checkBoxOptionsTextToolbar},
};

} // namespace

// Fills the dialog from the live state, and on acceptance writes each value back to its owner, the
// controller, a tool bar or the window, before saving. A value added to one half needs its
// counterpart in the other.
void MainWindow::on_actionOptions_triggered()
{
    // Puts the stored options and tool-bar looks back in force first, without moving the window.
    // This happens before the dialog opens, so a cancel does not reverse it.
    readSettings(false);
    OxOptions dialog(this);
    // The form belongs to the dialog; its widgets can still be read after exec() because the
    // dialog lives to the end of the function.
    Ui::OxOptions* form = dialog.GetForm();
    form->spinBoxHZoom->setValue(m_controller->hZoom());
    form->spinBoxDisplayOffset->setValue(m_controller->displayOffset());
    form->checkBoxDisplayGap->setChecked(m_controller->hasDisplayGap());
    for (const ToolBarBoxes& boxes : kToolBarBoxes) {
        // isVisibleTo asks whether the bar would show with its window, so a hidden window does not
        // make it look switched off. Large means exactly 32 pixels, the size ApplyToolBarLooks
        // sets; 16 and 20 both count as small.
        const QToolBar* bar = m_ui->*boxes.bar;
        (form->*boxes.show)->setChecked(bar->isVisibleTo(this));
        (form->*boxes.large)->setChecked(bar->iconSize().height() == 32);
        (form->*boxes.text)->setChecked(bar->toolButtonStyle() != Qt::ToolButtonIconOnly);
    }
    form->spinBoxVolIncDec->setValue(m_controller->volumeIncDec());
    form->spinBoxVolFade->setValue(m_controller->volumeFade());
    // The navigation steps go through the dialog's own methods, here and when read back, not
    // through the form's widgets.
    dialog.SetBlockNavigateSecs(m_controller->navigateBlockSecs());
    dialog.SetPageNavigateSecs(m_controller->navigatePageSecs());
    form->checkBoxPlaySelUsingSpace->setChecked(m_bPlaySelUsingSpace);
    form->checkBoxTurnOnPopupGuides->setChecked(m_bShowPopupGuides);
    form->checkBoxAutoTrackNo->setChecked(m_controller->useAutoTrackNum());
    form->lineEditTrackNameFormat->setText(m_controller->trackNameFormat());

    if (dialog.exec() != QDialog::Accepted)
        return;

    m_controller->setHZoom(form->spinBoxHZoom->value());
    m_controller->setDisplayOffset(form->spinBoxDisplayOffset->value());
    m_controller->setHasDisplayGap(form->checkBoxDisplayGap->isChecked());
    for (const ToolBarBoxes& boxes : kToolBarBoxes) {
        QToolBar* bar = m_ui->*boxes.bar;
        bar->setVisible((form->*boxes.show)->isChecked());
        // The main tool bar's small icons are 16 pixels until the settings
        // are read again, which gives every small tool bar 20.
        ApplyToolBarLooks(bar, (form->*boxes.large)->isChecked(), (form->*boxes.text)->isChecked(),
                          bar == m_ui->mainToolBar ? 16 : 20);
    }
    m_controller->setVolumeIncDec(form->spinBoxVolIncDec->value());
    m_controller->setVolumeFade(form->spinBoxVolFade->value());
    m_controller->setNavigateBlockSecs(dialog.GetBlockNavigateSecs());
    m_controller->setNavigatePageSecs(dialog.GetPageNavigateSecs());
    m_bPlaySelUsingSpace = form->checkBoxPlaySelUsingSpace->isChecked();
    m_bShowPopupGuides = form->checkBoxTurnOnPopupGuides->isChecked();
    m_controller->setUseAutoTrackNum(form->checkBoxAutoTrackNo->isChecked());
    m_controller->setTrackNameFormat(form->lineEditTrackNameFormat->text());
    // A request made once in the dialog, not an option that is kept.
    if (dialog.GetResetAllWarnings())
        m_controller->resetUIWarnings();
    // The views are computed again only after the new zoom, offset and gap have been set;
    // readSettings ends with the same pair of calls.
    m_ui->widgetFrameView->CalcViews();
    m_ui->widgetFrameView->TrackInfoUpdated();
    // Must come last: it saves from the tool bars and the window's members, not from the dialog,
    // so anything assigned later would miss this save.
    writeSettings();
}

// ---- Keyboard and wheel ------------------------------------------------------

void MainWindow::keyPressEvent(QKeyEvent* e)
{
    // Shift and the keypad flag may be held: '+' and '_' need Shift on
    // most layouts.
    const Qt::KeyboardModifiers command =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::GroupSwitchModifier;
    // Shift with '=' arrives as Key_Plus with the Shift flag and is plain; Ctrl with '+' is not,
    // and goes on to the editing form below.
    const bool plain = !(e->modifiers() & command);
    const int key = e->key();
    if (plain && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        m_ui->kbActionVertical_Shift_Up->activate(QAction::Trigger);
        e->accept();
        return;
    }
    if (plain && (key == Qt::Key_Minus || key == Qt::Key_Underscore)) {
        m_ui->kbActionVertical_Shift_Down->activate(QAction::Trigger);
        e->accept();
        return;
    }
    // A held Space repeats; only the first press toggles play.
    if (key == Qt::Key_Space && !e->isAutoRepeat()) {
        // Modifiers are not tested for Space. Play Selection is the second choice, tried only
        // while Play/Pause is disabled. The key is accepted even if neither could run, so a first
        // press never reaches the editing form, while repeats do.
        if (m_ui->actionPlay_Pause->isEnabled())
            m_ui->actionPlay_Pause->activate(QAction::Trigger);
        else if (m_bPlaySelUsingSpace && m_ui->actionPlay_Selection->isEnabled())
            m_ui->actionPlay_Selection->activate(QAction::Trigger);
        e->accept();
        return;
    }
    // A key event arrives already accepted. Clearing that first makes isAccepted() tell whether
    // the editing form used the key; otherwise the default handling below would never run.
    e->ignore();
    m_ui->widgetFrameView->keyPressEvent(e);
    if (!e->isAccepted())
        QWidget::keyPressEvent(e);
}

void MainWindow::keyReleaseEvent(QKeyEvent* e)
{
    // The same handshake as for a press: ignored first, offered to the editing form, then left to
    // the default handling if still unused.
    e->ignore();
    m_ui->widgetFrameView->keyReleaseEvent(e);
    if (!e->isAccepted())
        QWidget::keyReleaseEvent(e);
}

void MainWindow::wheelEvent(QWheelEvent* e)
{
    // The editing form gets the event whole; no default handling follows here, so accepting or
    // ignoring it is left to the form.
    m_ui->widgetFrameView->processWheelEvent(e);
}
