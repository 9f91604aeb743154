// OxPitchTempo: what the pitch and tempo sliders of playback and of
// conversion mean, and the tool tips both show.
//
// Pitch is in whole semitones. The tempo slider runs from 0 to 100: 50
// keeps the speed, the left half slows down by one percent a step (to -50
// at 0), the right half speeds up by four percent a step (to +200 at 100).
#pragma once

#include <QString>

namespace OxPitchTempo {

// The tempo change in percent at a tempo slider value.
int TempoPercent(int sliderValue);
// The tempo factor SoundTouch takes for a change in percent:
// 1 + percent / 100.
double TempoFactor(double percent);

// "+2 Semitones", "+0 Semitones", "-5 Semitones".
QString PitchToolTip(int semitones);
// "50% Slower", "0% Faster", "4% Faster" for a change in percent.
QString TempoToolTip(int percent);

} // namespace OxPitchTempo
