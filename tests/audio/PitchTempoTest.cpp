// The pitch and tempo sliders' meaning, shared by playback and conversion.
#include "OxPitchTempo.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(PitchTempoTest, TempoSliderPercentFactorAndTip)
{
    // The left half one percent a step, the right half four.
    const std::tuple<int, int, double, const char*> cases[] = {
        {0, -50, 0.5, "50% Slower"}, {1, -49, 0.51, "49% Slower"}, {49, -1, 0.99, "1% Slower"},
        {50, 0, 1.0, "0% Faster"},   {51, 4, 1.04, "4% Faster"},   {100, 200, 3.0, "200% Faster"},
    };
    for (auto [slider, percent, factor, tip] : cases) {
        SCOPED_TRACE(slider);
        EXPECT_EQ(OxPitchTempo::TempoPercent(slider), percent);
        EXPECT_DOUBLE_EQ(OxPitchTempo::TempoFactor(percent), factor);
        EXPECT_EQ(OxPitchTempo::TempoToolTip(percent).toStdString(), tip);
    }
}

TEST(PitchTempoTest, PitchTipsCarryTheirSign)
{
    EXPECT_EQ(OxPitchTempo::PitchToolTip(0).toStdString(), "+0 Semitones");
    EXPECT_EQ(OxPitchTempo::PitchToolTip(12).toStdString(), "+12 Semitones");
    EXPECT_EQ(OxPitchTempo::PitchToolTip(-5).toStdString(), "-5 Semitones");
}

} // namespace
