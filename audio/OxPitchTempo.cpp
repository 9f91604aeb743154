/*
 * Converts tempo slider positions to percent and to a speed factor, and words the pitch and tempo
 * tool tips.
 */
#include "OxPitchTempo.h"

#include <QCoreApplication>

#include <cstdlib>

namespace OxPitchTempo {

int TempoPercent(int sliderValue)
{
    // Values are not clamped: 25 gives -25, 51 gives 4.
    return sliderValue <= 50 ? sliderValue - 50 : (sliderValue - 50) * 4;
}

double TempoFactor(double percent)
{
    // -50 gives 0.5, 200 gives 3.0.
    return 1.0 + percent / 100.0;
}

QString PitchToolTip(int semitones)
{
    // Negative numbers bring their own minus sign.
    return QCoreApplication::translate("OxPitchTempo", "%1%2 Semitones")
        .arg(semitones >= 0 ? QStringLiteral("+") : QString())
        .arg(semitones);
}

QString TempoToolTip(int percent)
{
    return QCoreApplication::translate("OxPitchTempo", "%1% %2")
        .arg(std::abs(percent))
        .arg(percent < 0 ? QCoreApplication::translate("OxPitchTempo", "Slower")
                         : QCoreApplication::translate("OxPitchTempo", "Faster"));
}

} // namespace OxPitchTempo
