/*
 * Shows the play position, the selection length, and the current track and source fragment, and
 * passes play commands, wheel and keys on. Most updates meet in ScrollValueChanged, which takes
 * the list from the model, turns frames into times, tests the track buttons and hands track and
 * fragment to DisplayTrackInfo and DisplayFragmentInfo. Those two remember what they last showed
 * and skip repeated work, so after a data change DisplayTrackInfoUpdated or
 * DisplayFragmentInfoUpdated must clear that memory first. Track edits leave the form as signals
 * carrying the scroll frame.
 */
#include "OxFrameEditForm.h"

#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxFrameSizeInfo.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagProperty.h"
#include "ui_OxFrameEditForm.h"

#include <QApplication>
#include <QDir>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

// Works in two passes, since the widest is known only after measuring them all: natural widths of
// 80, 95 and 70 give three widgets fixed at 95.
void AdjustWidgetSizes(QList<QWidget*>& widgets)
{
    int widest = 0;
    for (QWidget* widget : widgets) {
        // Lifts limits set earlier, which would otherwise hold adjustSize to the old width.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->adjustSize();
        widest = std::max(widest, widget->width());
    }
    for (QWidget* widget : widgets)
        widget->setFixedWidth(widest);
}

OxFrameEditForm::OxFrameEditForm(QWidget* parent)
    : OxDocumentView(parent)
    , ui(new Ui::FrameEditForm)
{
    ui->setupUi(this);
    QList<QWidget*> buttons{ui->buttonSelectionStart, ui->buttonSelectionEnd, ui->buttonTrackStart,
                            ui->buttonTrackEnd,       ui->buttonTrackSplit,   ui->buttonDeleteTrack};
    AdjustWidgetSizes(buttons);
    QList<QWidget*> groups{ui->groupBoxSelection, ui->groupBoxTrackSelection};
    AdjustWidgetSizes(groups);

    // The time fields fit the longest time text.
    QLineEdit* sample = ui->lineEditTrackLocation;
    sample->setMinimumSize(0, 0);
    sample->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sample->adjustSize();
    const QRect text = sample->fontMetrics().boundingRect(QStringLiteral("000:00:00.00"));
    // The field's height beyond its text serves as the allowance for frame and margins. A text of
    // 80 by 13 in a field 21 high gives 80 + 8 + 3 = 91.
    const int width = text.width() + (sample->height() - text.height()) + 3;
    for (QLineEdit* field :
         {ui->lineEditTrackLocation, ui->lineEditTrackDuration, ui->lineEditFileLocation, ui->lineEditFileDuration}) {
        field->setFixedWidth(width);
        field->adjustSize();
    }

    // No model or controller is set yet, so the scroll calls below take the empty path: blank
    // read-outs and disabled buttons.
    DisplayTrackInfoUpdated();
    emit RaiseTrackInfoUpdated();
    ScrollValueChanged(0);
    DisplayFragmentInfoUpdated();
    ScrollValueChanged(0);
}

OxFrameEditForm::~OxFrameEditForm()
{
    delete ui;
}

void OxFrameEditForm::ModelSet()
{
    for (OxDocumentView* view : Views())
        view->setModel(m_model);
}

void OxFrameEditForm::ControllerSet(OxQmlController*)
{
    for (OxDocumentView* view : Views())
        view->setController(m_controller);
    // A null controller is still passed to the views, but there is nothing to connect to.
    if (m_controller) {
        connect(m_controller, &OxQmlController::playStateChanged, this, &OxFrameEditForm::playStateChanged);
        connect(m_controller, &OxQmlController::isPlayingChanged, this, &OxFrameEditForm::isPlayingChanged);
    }
}

// A view must be listed here to receive the form's model and controller.
QList<OxDocumentView*> OxFrameEditForm::Views() const
{
    return {ui->widgetMP3CaretRuler, ui->widgetMP3MapRuler, ui->widgetMP3Frames, ui->widgetFrameMap};
}

qlonglong OxFrameEditForm::ScrollFrame() const
{
    return m_controller ? qlonglong(m_controller->scrollFrame()) : 0;
}

bool OxFrameEditForm::IsPlaying() const
{
    return m_controller && m_controller->isPlaying();
}

// Returns the text and updates lastShown, which each read-out keeps separately. While playing,
// show stays false unless the hundredths are blanked; the caller then leaves its old text
// standing.
QString OxFrameEditForm::PlayingTimeText(qint64 ms, qint64& lastShown, bool& show) const
{
    const bool playing = IsPlaying();
    bool blanked = false;
    lastShown = OxViewGeometry::ShownPositionMs(ms, playing, lastShown, blanked);
    show = !playing || blanked;
    const QString text = OxQmlController::GetTimeString(lastShown, false, false);
    return blanked ? OxViewGeometry::BlankHundredths(text) : text;
}

// A null result also tells ScrollValueChanged that there is no audio to show.
OxFrameSizeInfoPtr OxFrameEditForm::ListFormat() const
{
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    if (!list || list->GetTotalNumFrames() < 1)
        return OxFrameSizeInfoPtr();
    return list->GetFirstFramesSizeInfo();
}

// Track and fragment times are converted with the format of the first fragment, whichever fragment
// the caret is in.
OxFrameSizeInfoPtr OxFrameEditForm::FirstFragmentFormat() const
{
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    OxRepackInfoPtrListPtr edits = list ? list->GetRepackInfoPtrList() : OxRepackInfoPtrListPtr();
    if (!edits || edits->GetStdList()->empty())
        return OxFrameSizeInfoPtr();
    return edits->GetStdList()->front()->GetFramesSizeInfo();
}

// Connects the views to the list and to one another before anything is calculated. CalcViews and
// the read-outs take their list from the model, not from this argument, so the model must already
// hold the same list.
void OxFrameEditForm::SetAudioFragmentList(OxAudioFragmentListPtr list)
{
    ui->widgetMP3Frames->SetAudioFragmentList(list);
    ui->widgetMP3Frames->SetRulerWidget(ui->widgetMP3CaretRuler);
    ui->widgetMP3Frames->SetFrameForm(this);
    ui->widgetFrameMap->SetFrameWidget(ui->widgetMP3Frames);
    ui->widgetFrameMap->SetFrameForm(this);
    ui->widgetFrameMap->CalcViews();
    OxFrameRulerView* caretRuler = ui->widgetMP3CaretRuler;
    caretRuler->SetAudioFragmentList(list);
    caretRuler->SetFrameWidget(ui->widgetMP3Frames);
    caretRuler->SetFrameForm(this);
    caretRuler->SetAllowDragScroll(true);
    caretRuler->SetZoomedOut(false);
    OxFrameRulerView* mapRuler = ui->widgetMP3MapRuler;
    mapRuler->SetAudioFragmentList(list);
    mapRuler->SetFrameWidget(ui->widgetMP3Frames);
    mapRuler->SetFrameForm(this);
    mapRuler->SetGridAtTop(true);
    mapRuler->SetZoomedOut(true);
    ui->widgetMP3CaretRuler->SetFontSize(1.6);
    ui->widgetMP3MapRuler->SetFontSize(1.6);
    // Forgets the fragment shown, so the next scroll update fills its fields afresh.
    DisplayFragmentInfoUpdated();
    CalcViews();
    if (m_controller)
        m_controller->SetFramesScrollPosition(0.0, true);
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::CalcViews()
{
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    // Runs before the read-outs and views below read the list.
    if (list)
        list->AudioFragmentListUpdated();
    DisplayFragmentInfoUpdated();
    ScrollValueChanged(ScrollFrame());
    ui->widgetMP3Frames->CalcViews();
    ui->widgetFrameMap->CalcViews();
    ui->widgetMP3CaretRuler->update();
    ui->widgetMP3MapRuler->update();
    update();
    emit RaiseCalcEnabledActions();
}

void OxFrameEditForm::TrackInfoUpdated()
{
    // Without this, a track with the same pointer and number would count as already shown, and its
    // new title or times would not appear.
    DisplayTrackInfoUpdated();
    emit RaiseTrackInfoUpdated();
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::SelectionChanged()
{
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::DisplayFragmentInfoUpdated()
{
    m_curRepackInfo.reset();
    // An offset of -1 matches no position in a fragment. The zero frame length is not used for a
    // time, because with no fragment remembered DisplayFragmentInfo takes its full path and sets
    // it first.
    m_curRepackOffset = -1;
    m_curRepackNumber = 0;
    m_msPerFrame = 0;
    m_lastSourcePosMs = 0;
    m_lastPlayPosMs = 0;
}

void OxFrameEditForm::DisplayTrackInfoUpdated()
{
    m_curTrackProperty = nullptr;
    m_curTrackNumber = 0;
}

void OxFrameEditForm::SetLcdDigits(QLCDNumber* lcd, int digits)
{
    // Returning early spares a resize on each scroll update, as the digit count rarely changes.
    if (lcd->digitCount() == digits)
        return;
    lcd->setDigitCount(digits);
    lcd->setSmallDecimalPoint(true);
    lcd->setFixedSize(2 * lcd->sizeHint());
}

void OxFrameEditForm::EnableButtons(bool enable)
{
    ui->buttonSelectionStart->setEnabled(enable);
    ui->buttonSelectionEnd->setEnabled(enable);
    // Deliberately one-sided: enabling leaves the track buttons alone, because they depend on the
    // caret and ScrollValueChanged tests them one by one.
    if (!enable)
        for (QPushButton* button : {ui->buttonTrackStart, ui->buttonTrackEnd, ui->buttonTrackSplit,
                                    ui->buttonDeleteTrack})
            button->setEnabled(false);
}

void OxFrameEditForm::ShowEmptyReadOuts()
{
    SetLcdDigits(ui->lcdTimer, OxQmlController::GetTimeString(0, false, false).length());
    ui->lcdTimer->display(QString());
    SetLcdDigits(ui->lcdTimerSel, OxQmlController::GetTimeString(2000, true, false).length());
    // A fixed size is also the minimum size, so this gives both displays the same dimensions.
    ui->lcdTimerSel->setFixedSize(ui->lcdTimer->minimumSize());
    ui->lcdTimerSel->display(QString());
    EnableButtons(false);
    DisplayTrackInfo(nullptr, 0);
    DisplayFragmentInfo(OxRepackInfoPtr(), 0, 0);
}

void OxFrameEditForm::ScrollValueChanged(qlonglong d)
{
    const OxFrameSizeInfoPtr format = ListFormat();
    if (!format) {
        ShowEmptyReadOuts();
        return;
    }
    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    const qint64 total = list->GetTotalNumFrames();
    // A position past the end is shown as the end: 600 in a list of 500 frames becomes 500.
    const qint64 pos = std::min<qint64>(d, total);
    const qint64 s = m_controller ? qint64(m_controller->selectionStart()) : -1;
    const qint64 e = m_controller ? qint64(m_controller->selectionEnd()) : -1;
    // Edges 100 and 300 give 200 frames. A missing edge or a reversed pair gives 0, and a
    // selection longer than the audio is cut to the total.
    const qint64 span = std::min(s != -1 && e != -1 && e > s ? e - s : 0, total);
    const int samples = format->GetSamplesPerFrame();
    const int rate = format->GetSampleRate();
    const qint64 posMs = OxViewGeometry::FramesToMs(pos, samples, rate);
    const qint64 selMs = OxViewGeometry::FramesToMs(span, samples, rate);

    bool show = false;
    const QString posText = PlayingTimeText(posMs, m_lastPlayPosMs, show);
    const QString selText = OxQmlController::GetTimeString(selMs, true, false);
    // The small decimal point takes no digit place of its own, so an 11-character text with one
    // point needs 10 digits.
    const int digits = posText.length() - 1;
    SetLcdDigits(ui->lcdTimer, digits);
    // The selection time below is written on each call, but the position is written only when
    // PlayingTimeText allows it.
    if (show)
        ui->lcdTimer->display(posText);
    SetLcdDigits(ui->lcdTimerSel, digits);
    ui->lcdTimerSel->display(selText);
    EnableButtons(true);

    // A caret after the last frame stands for the end of the audio.
    const qint64 t = d < total ? pos : std::numeric_limits<qint64>::max();
    OxFilePropertiesPtr tracks = m_model->GetFileProperties();
    ui->buttonTrackStart->setEnabled(tracks && tracks->CanSetTrackStart(t));
    ui->buttonTrackEnd->setEnabled(tracks && tracks->CanSetTrackEnd(t));
    ui->buttonTrackSplit->setEnabled(tracks && tracks->CanSplitTrack(t));
    ui->buttonDeleteTrack->setEnabled(tracks && tracks->CanDeleteTrack(t));
    int number = 0;
    // The call also fills in number, which is shown beside the title and is part of the test for
    // an unchanged track.
    OxTagProperty* track = tracks ? tracks->GetCurrentTrackProperty(t, number) : nullptr;
    DisplayTrackInfo(track, number);

    qint64 offset = 0;
    qint64 fragmentNumber = 0;
    OxRepackInfoPtr fragment = list->GetCurrentRepackInfo(pos, offset, fragmentNumber);
    DisplayFragmentInfo(fragment, offset, fragmentNumber);
}

void OxFrameEditForm::DisplayTrackInfo(OxTagProperty* track, int number)
{
    if (!track) {
        for (QLineEdit* field : {ui->lineEditTrackNo, ui->lineEditTrackName, ui->lineEditTrackLocation,
                                 ui->lineEditTrackDuration})
            field->setText(QString());
    } else if (track == m_curTrackProperty && number == m_curTrackNumber) {
        return;
    }
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    if (!list || list->GetTotalNumFrames() < 1)
        return;
    const OxFrameSizeInfoPtr format = FirstFragmentFormat();
    // Leaving here does not record the track as shown, so the next call tries again.
    if (!format)
        return;
    if (track) {
        const int samples = format->GetSamplesPerFrame();
        const int rate = format->GetSampleRate();
        const qint64 start = track->startFrame();
        // A track open to the end of the audio lasts to the last frame.
        const qint64 end = track->endFrame() == OxTrackEndOfAudio ? list->GetTotalNumFrames() : track->endFrame();
        ui->lineEditTrackNo->setText(QStringLiteral("%1").arg(number));
        // Because an unchanged track is skipped above, a new naming setting appears only once the
        // remembered track has been cleared.
        ui->lineEditTrackName->setText(
            track->trackTitle(number, m_controller->useAutoTrackNum(), m_controller->trackNameFormat()));
        ui->lineEditTrackLocation->setText(
            OxQmlController::GetTimeString(OxViewGeometry::FramesToMs(start, samples, rate), false, false));
        // The end is exclusive: a track from 100 that is open to the end of 500 frames lasts 400.
        ui->lineEditTrackDuration->setText(
            OxQmlController::GetTimeString(OxViewGeometry::FramesToMs(end - start, samples, rate), true, false));
    }
    m_curTrackProperty = track;
    m_curTrackNumber = number;
}

void OxFrameEditForm::DisplayFragmentInfo(OxRepackInfoPtr fragment, long long offset, long long number)
{
    const std::initializer_list<QLineEdit*> fields{ui->lineEditPartNo, ui->lineEditSourceFile,
                                                   ui->lineEditFileLocation, ui->lineEditFileDuration};
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    if (!list || list->GetTotalNumFrames() < 1) {
        for (QLineEdit* field : fields)
            field->setText(QString());
        return;
    }
    // A different fragment, or none, rewrites all four fields. Within the same fragment just the
    // file location can change, and the shorter path below handles that during play.
    if (!fragment || fragment != m_curRepackInfo || number != m_curRepackNumber) {
        const OxFrameSizeInfoPtr format = FirstFragmentFormat();
        if (!format)
            return;
        const int samples = format->GetSamplesPerFrame();
        const int rate = format->GetSampleRate();
        if (!fragment) {
            for (QLineEdit* field : fields)
                field->setText(QString());
        } else {
            ui->lineEditPartNo->setText(QStringLiteral("%1").arg(number));
            ui->lineEditSourceFile->setText(QDir::toNativeSeparators(fragment->GetAudioFilename()));
            // This is the place in the source file, not in the edited audio: a fragment starting
            // at frame 1000 with the caret 25 frames into it shows the time of frame 1025.
            ui->lineEditFileLocation->setText(OxQmlController::GetTimeString(
                OxViewGeometry::FramesToMs(fragment->GetStartFrame() + offset, samples, rate), false, false));
            ui->lineEditFileDuration->setText(OxQmlController::GetTimeString(
                OxViewGeometry::FramesToMs(fragment->GetNumFrames(), samples, rate), true, false));
        }
        m_curRepackInfo = fragment;
        m_curRepackOffset = offset;
        m_curRepackNumber = number;
        // Kept as a fraction for the shorter path: 1152 samples at 44100 Hz last about 26.122 ms.
        m_msPerFrame = samples * 1000.0 / rate;
        return;
    }
    if (offset == m_curRepackOffset)
        return;
    // Rounding down comes after the multiplication. At 26.122 ms a frame, frame 100 gives 2612 ms;
    // cutting the factor to 26 first would give 2600 and drift further with each frame.
    const qint64 ms = qint64((fragment->GetStartFrame() + offset) * m_msPerFrame);
    bool show = false;
    const QString text = PlayingTimeText(ms, m_lastSourcePosMs, show);
    if (show)
        ui->lineEditFileLocation->setText(text);
    m_curRepackOffset = offset;
}

void OxFrameEditForm::processWheelEvent(QWheelEvent* event)
{
    if (!m_controller)
        return;
    const OxViewGeometry::WheelAction action =
        OxViewGeometry::WheelRule(event->angleDelta(), event->modifiers(), QApplication::wheelScrollLines(),
                                  m_controller->effectiveHZoom(), m_wheelNotches);
    // The sign of notches gives the direction and its size the number of controller calls, so -3
    // on a zoom means three steps out.
    const int steps = std::abs(action.notches);
    switch (action.kind) {
    case OxViewGeometry::WheelAction::VerticalZoom:
        for (int i = 0; i < steps; ++i)
            m_controller->verticalZoomInOut(action.notches > 0);
        break;
    case OxViewGeometry::WheelAction::VerticalShift:
        // The comparison is the reverse of the zoom cases: positive notches pass false.
        for (int i = 0; i < steps; ++i)
            m_controller->verticalShiftUpDown(action.notches < 0);
        break;
    case OxViewGeometry::WheelAction::HorizontalZoom:
        for (int i = 0; i < steps; ++i)
            m_controller->actionHorizontalZoomInOut(action.notches > 0);
        break;
    case OxViewGeometry::WheelAction::ScrollFrames:
        // A move of no frames would still restart a playing stream here.
        if (action.frames != 0)
            m_controller->ChangeFramesScrollPosition(int(action.frames));
        ui->widgetMP3Frames->PlayPositionChangedSelect();
        break;
    case OxViewGeometry::WheelAction::None:
        break;
    }
}

void OxFrameEditForm::PlayPositionChanged_triggered(double, short volLeft, short volRight)
{
    ui->widgetMP3Frames->PlayPositionChangedSelect();
    // A level of -1 on either channel means there is none to show, and the meter keeps its last
    // reading.
    if (volLeft != -1 && volRight != -1)
        ui->frameVUParent->setVolume(volLeft, volRight);
}

void OxFrameEditForm::RefreshScrubCursors()
{
    ui->widgetMP3Frames->SetAudioScrubCursor(nullptr, false, false);
    ui->widgetMP3CaretRuler->SetAudioScrubCursor();
    ui->widgetMP3MapRuler->SetAudioScrubCursor();
    ui->widgetFrameMap->SetAudioScrubCursor();
}

void OxFrameEditForm::playStateChanged(int)
{
    // Clears the meter on any change of play state; the next position report with levels raises it
    // again.
    ui->frameVUParent->setVolume(0, 0);
    RefreshScrubCursors();
}

void OxFrameEditForm::isPlayingChanged(bool playing)
{
    if (playing)
        return;
    // Exact times replace the whole seconds shown while playing.
    DisplayFragmentInfoUpdated();
    // Works because the fragment was forgotten just before. Otherwise an unchanged offset would
    // return early and leave the play-time text in place.
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::VolumeChanged(double value)
{
    m_controller->volumeChanged(value);
}

void OxFrameEditForm::PitchChanged(double value)
{
    m_controller->pitchChanged(value);
}

void OxFrameEditForm::TempoChanged(double value)
{
    m_controller->tempoChanged(value);
}

// This and the commands below go straight to the controller; the form keeps no play state of its
// own.
void OxFrameEditForm::StartPlay()
{
    m_controller->startPlay();
}

void OxFrameEditForm::ResumePlay()
{
    m_controller->resumePlay();
}

void OxFrameEditForm::PlaySelection()
{
    m_controller->playSelection();
}

void OxFrameEditForm::RewindBeginning()
{
    m_controller->rewindBeginning();
}

void OxFrameEditForm::FowardEnd()
{
    m_controller->fowardEnd();
}

void OxFrameEditForm::Pause()
{
    m_controller->actionPause();
    // Renews the cursors directly, without waiting for playStateChanged.
    RefreshScrubCursors();
}

void OxFrameEditForm::Stop()
{
    m_controller->stop();
    // Sent after the controller's stop has returned. The main window also comes this way when a
    // new selection ends a paused one.
    emit RaisePlayFinished();
}

void OxFrameEditForm::SelectAll()
{
    m_controller->actionSelectAll();
}

// The track handlers change no track themselves. They report the frame at the caret, and
// TrackInfoUpdated later brings the result into the fields.
void OxFrameEditForm::on_buttonTrackStart_clicked()
{
    emit RaiseSetTrackStart(ScrollFrame());
}

void OxFrameEditForm::on_buttonTrackEnd_clicked()
{
    emit RaiseSetTrackEnd(ScrollFrame());
}

void OxFrameEditForm::on_buttonTrackSplit_clicked()
{
    emit RaiseSplitTrack(ScrollFrame());
}

void OxFrameEditForm::on_buttonDeleteTrack_clicked()
{
    emit RaiseDeleteTrack(ScrollFrame());
}

// Keys that reach the form are handed to the frames view; press and release are both forwarded, so
// the view sees each pair complete.
void OxFrameEditForm::keyPressEvent(QKeyEvent* event)
{
    ui->widgetMP3Frames->keyPressEvent(event);
}

void OxFrameEditForm::keyReleaseEvent(QKeyEvent* event)
{
    ui->widgetMP3Frames->keyReleaseEvent(event);
}

void OxFrameEditForm::resizeEvent(QResizeEvent*)
{
    // A resize may arrive before a model or controller is set; CalcViews copes by testing for
    // both.
    CalcViews();
}
