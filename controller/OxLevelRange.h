// OxLevelRange: the arithmetic of the frame view's vertical range.
//
// The range is a ceiling and a floor on the 0..255 global-gain scale
// between which each frame's level is drawn. Clamped, it keeps
// 4 <= ceiling <= 255, 0 <= floor <= 251 and a span of 4 to 50 gain steps.
// Pure functions; the controller applies their results.
#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

class OxLevelRange
{
public:
    // Counts of display levels 0..255 of one fragment.
    using Histogram = std::array<qint64, 256>;

    OxLevelRange() = delete;

    // Brings a proposed pair into the limits, ceiling first.
    static void Clamp(double& ceiling, double& floor);
    // The unclamped range that leaves out the rarest levels at both ends:
    // about 0.5 % of the frames, and with many fragments at least five
    // frames per fragment, whose first and last frames are often untypical.
    // False (pair untouched) when there is no histogram.
    static bool FromHistograms(const std::vector<Histogram>& fragments, double& ceiling, double& floor);
    // The pair zoomed about its centre by 5 %, unclamped.
    static void Zoom(bool zoomIn, double& ceiling, double& floor);
    // The pair moved by 2 % of its span, at least one step; up lowers both.
    static void Shift(bool up, double& ceiling, double& floor);
};
