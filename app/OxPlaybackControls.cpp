/*
 * Passes slider movements on as signals and tool tips. A change runs through the slider's
 * valueChanged slot, which converts the value where needed, emits it and shows it; the volume slot
 * also stores it. The reset buttons only set their slider, so they take the same path. The
 * constructor restores the volume silently, so receivers learn the starting values when EmitValues
 * is called after they are connected.
 */
#include "OxPlaybackControls.h"
#include "OxPitchTempo.h"

#include "OxViewGeometry.h"
#include "ui_OxPlaybackControls.h"

#include <QSettings>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

const QString kVolumeKey = QStringLiteral("Settings/PlaybackVol");

// A tool tip standing above the slider.
void ShowAbove(QSlider* slider, const QString& text)
{
    // The negative y lies above the slider's top edge: with a height of 20 the tip is placed 45
    // pixels up.
    QToolTip::showText(slider->mapToGlobal(QPoint(0, -(slider->height() + 25))), text, slider);
}

} // namespace

OxPlaybackControls::OxPlaybackControls(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OxPlaybackControls)
{
    ui->setupUi(this);
    // Read before the stored volume is applied, so that reset returns to the form's own value and
    // not to the last one used.
    m_defaultVolume = ui->horizontalSliderVol->value();
    {
        // Restoring is no change by the user: no signal, no tool tip.
        const QSignalBlocker quiet(ui->horizontalSliderVol);
        // setupUi has already connected the slots by name, so unblocked this would emit, show a
        // tip and write the setting back. The slider clamps a stored value outside its range.
        ui->horizontalSliderVol->setValue(QSettings().value(kVolumeKey, m_defaultVolume).toInt());
    }
    m_defaultPitch = ui->horizontalSliderPitch->value();
    m_defaultTempo = ui->horizontalSliderTempo->value();
}

OxPlaybackControls::~OxPlaybackControls()
{
    delete ui;
}

void OxPlaybackControls::EmitValues()
{
    emit VolumeChanged(ui->horizontalSliderVol->value() / 100.0);
    emit PitchChanged(ui->horizontalSliderPitch->value());
    emit TempoChanged(OxPitchTempo::TempoPercent(ui->horizontalSliderTempo->value()));
}

int OxPlaybackControls::GetPitchSliderVal() const
{
    return ui->horizontalSliderPitch->value();
}

int OxPlaybackControls::GetTempoSliderVal() const
{
    return ui->horizontalSliderTempo->value();
}

QRect OxPlaybackControls::GetPlaybackCtrlRect(int which) const
{
    switch (which) {
    case 0:
        return ui->hLayoutVolCtrl->geometry();
    case 1:
        return ui->hLayoutPitchCtrl->geometry();
    case 2:
        return ui->hLayoutTempoCtrl->geometry();
    default:
        return QRect();
    }
}

void OxPlaybackControls::ShowVolText(int value)
{
    ShowAbove(ui->horizontalSliderVol, OxViewGeometry::VolumeToolTip(value));
}

void OxPlaybackControls::ShowPitchText(int semitones)
{
    ShowAbove(ui->horizontalSliderPitch, OxPitchTempo::PitchToolTip(semitones));
}

void OxPlaybackControls::ShowTempoText(int percent)
{
    ShowAbove(ui->horizontalSliderTempo, OxPitchTempo::TempoToolTip(percent));
}

void OxPlaybackControls::on_horizontalSliderVol_valueChanged(int value)
{
    emit VolumeChanged(value / 100.0);
    ShowVolText(value);
    QSettings().setValue(kVolumeKey, value);
}

void OxPlaybackControls::on_horizontalSliderPitch_valueChanged(int value)
{
    emit PitchChanged(value);
    ShowPitchText(value);
}

void OxPlaybackControls::on_horizontalSliderTempo_valueChanged(int value)
{
    // Converted once, so that the signal and the tip carry the same percentage.
    const int percent = OxPitchTempo::TempoPercent(value);
    emit TempoChanged(percent);
    ShowTempoText(percent);
}

void OxPlaybackControls::on_pushButtonVolReset_clicked()
{
    // setValue signals only a real change: with the slider already at its default, nothing is
    // emitted, shown or stored.
    ui->horizontalSliderVol->setValue(m_defaultVolume);
}

void OxPlaybackControls::on_pushButtonPitchReset_clicked()
{
    ui->horizontalSliderPitch->setValue(m_defaultPitch);
}

void OxPlaybackControls::on_pushButtonTempoReset_clicked()
{
    ui->horizontalSliderTempo->setValue(m_defaultTempo);
}

void OxPlaybackControls::on_horizontalSliderVol_sliderPressed()
{
    ShowVolText(ui->horizontalSliderVol->value());
}

void OxPlaybackControls::on_horizontalSliderPitch_sliderPressed()
{
    ShowPitchText(ui->horizontalSliderPitch->value());
}

void OxPlaybackControls::on_horizontalSliderTempo_sliderPressed()
{
    ShowTempoText(OxPitchTempo::TempoPercent(ui->horizontalSliderTempo->value()));
}
