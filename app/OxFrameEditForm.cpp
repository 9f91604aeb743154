#include "OxFrameEditForm.h"

#include "OxAudioFragmentList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "ui_OxFrameEditForm.h"

#include <QWheelEvent>

OxFrameEditForm::OxFrameEditForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::FrameEditForm)
{
    ui->setupUi(this);
}

OxFrameEditForm::~OxFrameEditForm()
{
    delete ui;
}

void OxFrameEditForm::setModel(OxQmlModel* model)
{
    if (model == m_model)
        return;
    m_model = model;
    emit modelChanged(model);
}

void OxFrameEditForm::setController(OxQmlController* controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    connect(controller, &OxQmlController::playStateChanged, this, &OxFrameEditForm::playStateChanged);
    connect(controller, &OxQmlController::isPlayingChanged, this, &OxFrameEditForm::isPlayingChanged);
    emit controllerChanged(controller);
}

qlonglong OxFrameEditForm::ScrollFrame() const
{
    return m_controller ? qlonglong(m_controller->scrollFrame()) : 0;
}

void OxFrameEditForm::SetAudioFragmentList(OxAudioFragmentListPtr list)
{
    Q_UNUSED(list);
    CalcViews();
    if (m_controller)
        m_controller->SetFramesScrollPosition(0.0, true);
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::DisplayTrackInfo(OxTagProperty* track, int number)
{
    // Filled by the editing form's read-outs.
    Q_UNUSED(track);
    Q_UNUSED(number);
}

void OxFrameEditForm::DisplayFragmentInfo(OxRepackInfoPtr fragment, long long offset, long long number)
{
    // Filled by the editing form's read-outs.
    Q_UNUSED(fragment);
    Q_UNUSED(offset);
    Q_UNUSED(number);
}

void OxFrameEditForm::TrackInfoUpdated()
{
    emit RaiseTrackInfoUpdated();
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::CalcViews()
{
    if (m_model && m_model->GetAudioFragmentList())
        m_model->GetAudioFragmentList()->AudioFragmentListUpdated();
    ScrollValueChanged(ScrollFrame());
    for (QWidget* view : {ui->widgetMP3Frames, ui->widgetFrameMap, ui->widgetMP3CaretRuler, static_cast<QWidget*>(this)})
        view->update();
    emit RaiseCalcEnabledActions();
}

void OxFrameEditForm::ScrollValueChanged(qlonglong value)
{
    // Filled by the editing form's read-outs.
    Q_UNUSED(value);
}

void OxFrameEditForm::SelectionChanged()
{
    ScrollValueChanged(ScrollFrame());
}

void OxFrameEditForm::playStateChanged(int playState)
{
    // Filled by the level meter and the views' scrub cursors.
    Q_UNUSED(playState);
}

void OxFrameEditForm::isPlayingChanged(bool playing)
{
    if (!playing)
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
}

void OxFrameEditForm::SelectAll()
{
    m_controller->actionSelectAll();
}

void OxFrameEditForm::keyPressEvent(QKeyEvent* event)
{
    // Filled by the frame view's keys.
    QWidget::keyPressEvent(event);
}

void OxFrameEditForm::keyReleaseEvent(QKeyEvent* event)
{
    // Filled by the frame view's keys.
    QWidget::keyReleaseEvent(event);
}

void OxFrameEditForm::processWheelEvent(QWheelEvent* event)
{
    // Filled by the views' wheel zoom and scroll.
    event->ignore();
}

void OxFrameEditForm::Stop()
{
    m_controller->stop();
    emit RaisePlayFinished();
}

void OxFrameEditForm::PlayPositionChanged_triggered(double position, short volLeft, short volRight)
{
    // Filled by the frame view and the level meter.
    Q_UNUSED(position);
    Q_UNUSED(volLeft);
    Q_UNUSED(volRight);
}
