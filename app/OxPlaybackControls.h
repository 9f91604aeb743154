// OxPlaybackControls: the panel in the window's status bar that changes
// playback while it runs: volume, pitch in semitones and tempo, each a
// slider with an icon at either end and a reset button, showing its value
// in a tool tip while it is moved or pressed.
//
// The panel only emits values; the window passes them through the editing
// form to the controller. The volume is kept in "Settings/PlaybackVol";
// pitch and tempo start neutral with every run. UI thread only.
#pragma once

#include <QRect>
#include <QWidget>

namespace Ui {
class OxPlaybackControls;
}

class OxPlaybackControls : public QWidget
{
    Q_OBJECT
public:
    // Restores the stored volume.
    explicit OxPlaybackControls(QWidget* parent = nullptr);
    ~OxPlaybackControls() override;

    // Emits VolumeChanged, PitchChanged and TempoChanged, in this order,
    // with the sliders' current values.
    void EmitValues();
    // Semitones, -12 to 12.
    int GetPitchSliderVal() const;
    // The tempo slider's raw 0 to 100 (50: unchanged), not converted.
    int GetTempoSliderVal() const;
    // The row of the volume (0), pitch (1) or tempo (2) controls in the
    // panel's inner widget; empty for another value.
    QRect GetPlaybackCtrlRect(int which) const;

    // The tool tips above their sliders.
    void ShowVolText(int value);
    void ShowPitchText(int semitones);
    void ShowTempoText(int percent);

signals:
    // The volume factor, 0.0 to 1.0.
    void VolumeChanged(double value);
    // Semitones, -12 to 12.
    void PitchChanged(double value);
    // Percent, -50 to 200.
    void TempoChanged(double value);

private slots:
    void on_horizontalSliderVol_valueChanged(int value);
    void on_horizontalSliderPitch_valueChanged(int value);
    void on_horizontalSliderTempo_valueChanged(int value);
    void on_pushButtonVolReset_clicked();
    void on_pushButtonPitchReset_clicked();
    void on_pushButtonTempoReset_clicked();
    void on_horizontalSliderVol_sliderPressed();
    void on_horizontalSliderPitch_sliderPressed();
    void on_horizontalSliderTempo_sliderPressed();

private:
    Ui::OxPlaybackControls* ui;
    int m_defaultVolume;
    int m_defaultPitch;
    int m_defaultTempo;
};
