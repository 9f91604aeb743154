#include "OxPlaybackControls.h"

OxPlaybackControls::OxPlaybackControls(QWidget* parent)
    : QWidget(parent)
{
}

void OxPlaybackControls::EmitValues()
{
    emit VolumeChanged(1.0);
    emit PitchChanged(0.0);
    emit TempoChanged(0.0);
}
