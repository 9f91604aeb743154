/*
 * Works out the two limits the frame view draws between. FromHistograms proposes a pair from
 * counted levels, Zoom and Shift alter an existing one, and Clamp forces a pair into the limits,
 * which the other three leave to the caller.
 */
#include "OxLevelRange.h"

#include <algorithm>
#include <cmath>

void OxLevelRange::Clamp(double& ceiling, double& floor)
{
    double c = std::max(4.0, std::min(255.0, ceiling));
    double f = std::max(c - 50, floor);
    f = std::max(0.0, std::min(251.0, f));
    // Too narrow a pair widens upward: 100 and 99 become 103 and 99.
    if (c - f < 4)
        c = f + 4;
    c = std::min(255.0, c);
    if (c - f < 4)
        f = c - 4;
    f = std::max(0.0, f);
    ceiling = c;
    floor = f;
}

bool OxLevelRange::FromHistograms(const std::vector<Histogram>& fragments, double& ceiling, double& floor)
{
    if (fragments.empty())
        return false;
    qint64 total = 0;
    int lowest = 255;
    int highest = 0;
    for (const Histogram& h : fragments) {
        for (int v = 0; v < 256; ++v) {
            if (h[v] == 0)
                continue;
            total += h[v];
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    const qint64 n = qint64(fragments.size());
    const qint64 lo = qint64(total * 0.5 / 100);
    const qint64 hi = qint64(total * 99.5 / 100);
    const bool many = total > 20 * n;
    // With 2 fragments and 1000 frames, 0.5 % is 5 frames, fewer than 4 per fragment, so lower
    // becomes 10 and upper 990.
    const qint64 lower = many && lo < 4 * n ? 5 * n : lo;
    const qint64 upper = many && total - hi <= 4 * n ? total - 5 * n : hi;

    qint64 sum = 0;
    int floorValue = -1;
    int ceilingValue = -1;
    for (int v = 0; v < 256 && ceilingValue < 0; ++v) {
        for (const Histogram& h : fragments) {
            sum += h[v];
            if (floorValue < 0 && sum > lower)
                floorValue = v;
            if (sum > upper || sum == total) {
                ceilingValue = v;
                break;
            }
        }
    }
    ceiling = ceilingValue < 0 ? highest : ceilingValue;
    floor = floorValue < 0 ? lowest : floorValue;
    return true;
}

void OxLevelRange::Zoom(bool zoomIn, double& ceiling, double& floor)
{
    const double half = (ceiling - floor) * 0.5;
    const double centre = floor + half;
    // The centre stays put: 200 and 100 zoom in to 197.5 and 102.5.
    const double scaled = half * (zoomIn ? 0.95 : 1.05);
    ceiling = centre + scaled;
    floor = centre - scaled;
}

void OxLevelRange::Shift(bool up, double& ceiling, double& floor)
{
    const double d = up ? -1 : 1;
    const double step = (ceiling - floor) * d * 2 / 100;
    // A span under 50 gives a step below one, so both ends move by one instead: 140 and 100 shift
    // up to 139 and 99.
    ceiling = std::abs(step) < 1 ? ceiling + d : ceiling + step;
    floor = std::abs(step) < 1 ? floor + d : floor + step;
}
