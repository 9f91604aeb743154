// OxPlaybackControls: the panel in the status bar that changes playback
// while it runs: volume, pitch and tempo. It only emits values; the window
// passes them on through the editing form to the controller.
//
// The sliders are not built yet: the panel emits the neutral values.
#pragma once

#include <QWidget>

class OxPlaybackControls : public QWidget
{
    Q_OBJECT
public:
    explicit OxPlaybackControls(QWidget* parent);

    // Emits VolumeChanged, PitchChanged and TempoChanged, in this order,
    // with the panel's current values.
    void EmitValues();

signals:
    // The volume factor, 0.0 to 1.0.
    void VolumeChanged(double value);
    // Semitones, -12 to 12.
    void PitchChanged(double value);
    // Percent, -50 to 200.
    void TempoChanged(double value);
};
