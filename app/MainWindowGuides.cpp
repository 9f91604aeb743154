// The guided tour: which guide comes next, where it points, and what
// closing it does. The guide window itself and the guide list are the
// dialogs' (OxGuideDialog).
#include "MainWindow.h"

#include "OxAudioFragmentList.h"
#include "OxFrameEditForm.h"
#include "OxFrameWidget.h"
#include "OxGuideDialog.h"
#include "OxPlaybackControls.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "ui_MainWindow.h"
#include "ui_OxFrameEditForm.h"

#include <QApplication>

#include <iterator>

namespace {

// A guide attempt every sixth tick of the 500 ms timer.
constexpr int kTicksBetweenGuides = 5;

// Guides that point at the control showing an action.
struct ActionAnchor
{
    const char* id;
    QAction* Ui::MainWindow::*action;
    bool needsAudio;
};

const ActionAnchor kActionAnchors[] = {
    {"welcome", &Ui::MainWindow::actionView_Manual_PDF, false},
    {"options", &Ui::MainWindow::actionOptions, false},
    {"open", &Ui::MainWindow::actionOpen, false},
    {"record", &Ui::MainWindow::actionRecord, false},
    {"delete", &Ui::MainWindow::actionDelete, true},
    {"crop", &Ui::MainWindow::actionCrop, true},
    {"zoom_in_out", &Ui::MainWindow::kbActionHorizontal_Zoom_In, true},
    {"play_pause", &Ui::MainWindow::actionPlay, true},
    {"play_sel", &Ui::MainWindow::actionPlay_Selection, true},
    {"save_project", &Ui::MainWindow::actionSave_Project, true},
    {"export_all", &Ui::MainWindow::actionExport_All_As, true},
    {"convert_all", &Ui::MainWindow::actionConvert_All_As, true},
    {"next_prev_track", &Ui::MainWindow::actionNext_Track, true},
    {"export_tracks", &Ui::MainWindow::actionExport_Tracks, true},
    {"cut_copy_paste", &Ui::MainWindow::actionCopy, true},
    {"normalize", &Ui::MainWindow::actionNormalize, true},
    {"fade_in_out", &Ui::MainWindow::actionFade_In, true},
    {"vol_inc_dec", &Ui::MainWindow::actionVolume_Increase, true},
    {"silence", &Ui::MainWindow::actionSilence, true},
    {"ins_silence", &Ui::MainWindow::actionInsert_Silence, true},
    {"rate", &Ui::MainWindow::actionRate, false},
};

// Guides that point at the top right corner of a button of the editing
// form.
struct ButtonAnchor
{
    const char* id;
    QPushButton* Ui::FrameEditForm::*button;
};

const ButtonAnchor kButtonAnchors[] = {
    {"sel_start", &Ui::FrameEditForm::buttonSelectionStart},
    {"sel_end", &Ui::FrameEditForm::buttonSelectionEnd},
    {"track_start_end", &Ui::FrameEditForm::buttonTrackStart},
    {"track_split", &Ui::FrameEditForm::buttonTrackSplit},
    {"del_track", &Ui::FrameEditForm::buttonDeleteTrack},
};

const char* const kPlaybackAnchors[] = {"playback_vol", "playback_pitch", "playback_tempo"};

} // namespace

void MainWindow::ShowNextGuide()
{
    if (m_guideTickCount++ < kTicksBetweenGuides)
        return;
    m_guideTickCount = 0;
    // Guides stay out of the nested event loops of dialogs and message
    // boxes, and one shows at a time.
    if (QApplication::activeModalWidget())
        return;
    if (m_guideDialog && m_guideDialog->isVisible())
        return;

    // A guide is marked only when it is closed, so the second pass meets
    // the same id: a guide that cannot be shown now holds up the rest.
    QString last;
    while (m_bShowPopupGuides) {
        const QString id = OxGuideDialog::NextDisplayMessage();
        if (id == last)
            break;
        last = id;
        QAction* action = nullptr;
        QPoint point;
        if (!id.isEmpty() && GuideAnchor(id, action, point) && ShowUIGuideDialogId(id, action, point))
            break;
    }
}

bool MainWindow::GuideAnchor(const QString& guideId, QAction*& action, QPoint& point) const
{
    action = nullptr;
    point = QPoint(0, 0);
    const bool audio = TotalFrames() > 0;
    for (const ActionAnchor& anchor : kActionAnchors) {
        if (guideId == QLatin1String(anchor.id)) {
            action = m_ui->*anchor.action;
            return audio || !anchor.needsAudio;
        }
    }
    // Every other guide explains the document.
    if (!audio)
        return false;
    if (guideId == QLatin1String("undo_redo")) {
        action = m_undoAction;
        return action != nullptr;
    }

    const Ui::FrameEditForm* form = m_ui->widgetFrameView->ui;
    const auto at = [&point](const QWidget* widget, QPoint local) {
        point = widget->mapToGlobal(local);
        return true;
    };
    const OxFrameWidget* frames = form->widgetMP3Frames;
    if (guideId == QLatin1String("audio_display") || guideId == QLatin1String("mouse_sel"))
        return at(frames, QPoint(3 * frames->width() / 4, frames->height() / 2));
    if (guideId == QLatin1String("current_play_pos")) {
        // The caret's column in logical pixels: a column is hZoom device
        // pixels.
        const qint64 caret = frames->GetPlayStartFrame(0, -1);
        return at(frames, QPoint(int(m_controller->effectiveHZoom() * double(caret)), 0));
    }
    if (guideId == QLatin1String("audio_time_ruler")) {
        const QWidget* ruler = form->widgetMP3CaretRuler;
        return at(ruler, QPoint(3 * ruler->width() / 4, ruler->height() / 2));
    }
    if (guideId == QLatin1String("audio_map_ruler")) {
        const QWidget* map = form->widgetFrameMap;
        return at(map, QPoint(map->width() / 4, map->height() / 2));
    }
    for (const ButtonAnchor& anchor : kButtonAnchors) {
        if (guideId == QLatin1String(anchor.id)) {
            const QWidget* button = form->*anchor.button;
            return at(button, QPoint(button->width() - 1, 0));
        }
    }
    for (int i = 0; i < int(std::size(kPlaybackAnchors)); ++i) {
        if (guideId == QLatin1String(kPlaybackAnchors[i])) {
            const QRect row = m_playbackControls->GetPlaybackCtrlRect(i);
            return at(m_playbackControls, QPoint(row.left() + row.width() / 2, row.top() + row.height() / 2));
        }
    }
    return false;
}

bool MainWindow::ShowUIGuideDialogId(QString guideId, QAction* guideAction, QPoint guidePos)
{
    if (m_guideDialog) {
        m_guideDialog->close();
        delete m_guideDialog;
        m_guideDialog = nullptr;
    }
    if (guideId.isEmpty())
        return false;
    m_guideDialog = new OxGuideDialog(guideId, this);
    if (!m_guideDialog->IsValid())
        return false;

    // Both rectangles in screen coordinates, as the guide places itself.
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    QRect target(guidePos, QSize(0, 0));
    if (guideAction) {
        if (!guideAction->isVisible())
            return false;
        QList<QWidget*> widgets = guideAction->associatedWidgets();
        // The window holds actions for their shortcuts only.
        if (!widgets.isEmpty() && widgets.last() == this)
            widgets.removeLast();
        if (widgets.isEmpty())
            return false;
        // The tool-bar button, when there is one.
        const QWidget* widget = widgets.last();
        if (!widget->isVisible())
            return false;
        target = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
    m_guideDialog->PointToAction(target, area);
    connect(m_guideDialog, &OxGuideDialog::guideClosing, this, &MainWindow::guideClosing);
    m_guideDialog->show();
    return true;
}

void MainWindow::guideClosing(QString guideId, bool stop)
{
    DisableGuide(guideId, stop);
    m_guideTimer.start(500);
}

void MainWindow::DisableGuide(QString guideId, bool stop)
{
    if (guideId.isEmpty())
        return;
    QSettings settings;
    settings.setValue(QStringLiteral("Warnings/GuideDialogShown-%1").arg(guideId), true);
    if (stop) {
        m_bShowPopupGuides = false;
        settings.setValue(QStringLiteral("Settings/showPopupGuides"), false);
    }
}
