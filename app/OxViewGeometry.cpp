/*
 * Converts between frames, pixels and milliseconds for the frame view, the overview map, the
 * rulers and the level meter. The functions keep no state of their own: WheelRule leaves its
 * remainder in an argument that the caller passes in again, and ShownPositionMs is given the value
 * last shown. FirstRulerTick places the step that ChooseRulerStep picked. Zooms, ratios and sample
 * rates used as divisors must be above zero.
 */
#include "OxViewGeometry.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OxViewGeometry {

qint64 MaxDisplayFrames(int width, int zoom)
{
    return (width + zoom - 1) / zoom;
}

// With 800 columns, no gap, a 50 percent offset and 10000 frames, f is 799 and l is 399. Frame 100
// stands at column 100, frame 5000 at 399 and frame 9900 at 699. The rules meet without a jump:
// with 400 frames left, both give 399.
qint64 CaretColumn(int width, int zoom, qint64 pos, qint64 total, bool hasDisplayGap, int displayOffset)
{
    const qint32 n = (width + zoom - 1) / zoom;
    const qint64 f = n - 1;
    if (hasDisplayGap)
        return f * displayOffset / 100;
    if (n > total)
        return pos;
    const qint64 l = displayOffset * f / 100;
    if (f - l < total - pos)
        return std::min(pos, l);
    return f + pos - total;
}

qint64 FrameAtX(double x, double effectiveZoom, qint64 first)
{
    return qint64(std::trunc(x / effectiveZoom + double(first)));
}

int SelectionHit(const SelectionHitInput& in)
{
    if (in.move) {
        if (in.x < 0)
            return 6;
        if (in.x > in.width)
            return 7;
    }
    if (in.start == -1 && in.end == -1)
        return 0;
    if (in.extendHeld)
        return 3;
    const qint64 xs = in.hZoom * (in.start - in.first) / in.ratio;
    const qint64 xe = in.hZoom * (in.end - in.first) / in.ratio;
    const qint64 ds = std::llabs(xs - in.x);
    const qint64 de = std::llabs(xe - in.x);
    // With both edges at 100, x 99 takes the start and x 100 the end, so an empty selection can be
    // pulled open either way.
    if (ds <= in.adjustWidth && !(de <= ds && xs <= in.x))
        return 4;
    if (de <= in.adjustWidth)
        return 5;
    return 0;
}

WheelAction WheelRule(QPoint angleDelta, Qt::KeyboardModifiers modifiers, int scrollLines, double effectiveZoom,
                      WheelNotches& notches)
{
    const int delta = std::abs(angleDelta.x()) > std::abs(angleDelta.y()) ? angleDelta.x() : angleDelta.y();
    WheelAction action;
    if (delta == 0)
        return action;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (!shift && !alt) {
        action.kind = WheelAction::ScrollFrames;
        // One notch forward, 120, with 3 scroll lines at zoom 2 gives -24 frames.
        action.frames = qint64(std::trunc(delta / 120.0 * scrollLines * -16 / effectiveZoom));
        return action;
    }
    action.kind = shift && alt ? WheelAction::VerticalZoom : shift ? WheelAction::VerticalShift
                                                                   : WheelAction::HorizontalZoom;
    if (notches.kind != action.kind)
        notches = {0, action.kind};
    notches.remainder += delta;
    // The division truncates towards zero, so the remainder keeps its sign: -150 gives -1 notch
    // and leaves -30.
    action.notches = notches.remainder / 120;
    notches.remainder -= action.notches * 120;
    return action;
}

qint64 MapPointToFrame(int x, qint64 total, int mapWidth, int ratio, double screenRatio)
{
    // A map of 800 device pixels at ratio 2 and screenRatio 1 spans 400 units of x, so x 200 in
    // 10000 frames gives frame 5000.
    const double columns = double(std::min<qint64>(total, mapWidth)) / ratio / screenRatio;
    return qint64(std::trunc(x / columns * double(total)));
}

int FramesPerColumn(qint64 total, int screenSide, double screenRatio, int ratio)
{
    return int(std::max(1.0, double(total) / int(screenRatio * screenSide * ratio)));
}

namespace {

// The rows must ascend, because ChooseRulerStep takes the first that fits.
struct StepRow
{
    qint64 ms;
    int ticks;
};

// Steps from 50 ms to 48 hours, with the ticks each is divided into.
const StepRow kSteps[] = {
    {50, 5},        {100, 4},       {200, 4},       {500, 5},       {1000, 4},      {2000, 4},     {3000, 6},
    {5000, 5},      {10000, 5},     {20000, 4},     {30000, 6},     {60000, 6},     {120000, 4},   {180000, 6},
    {300000, 5},    {600000, 5},    {1200000, 4},   {1800000, 6},   {3600000, 6},   {7200000, 4},  {10800000, 6},
    {18000000, 5},  {36000000, 5},  {86400000, 4},  {172800000, 4},
};

} // namespace

RulerStep ChooseRulerStep(int sampleRate, int samplesPerFrame, double pixelsPerFrame,
                          const std::array<int, 3>& labelWidths, int margin)
{
    RulerStep step;
    for (const StepRow& row : kSteps) {
        const RulerLabel label = row.ms % 60000 == 0 ? LabelMinutes : row.ms % 1000 == 0 ? LabelSeconds
                                                                                          : LabelHundredths;
        const double frames = (labelWidths[label] + margin) / pixelsPerFrame;
        // At 44100 Hz, 1152 samples and one pixel per frame, 80 pixels of label and margin span
        // 2089 ms, so the 2000 row is passed over and 3000 taken.
        const qint64 spanMs = qint64(std::trunc(samplesPerFrame * frames * 1000 / sampleRate));
        if (spanMs < row.ms) {
            step.intervalMs = row.ms;
            step.subdivisions = row.ticks;
            step.pixelsPerStep = sampleRate * pixelsPerFrame * row.ms / (samplesPerFrame * 1000.0);
            step.label = label;
            return step;
        }
    }
    return step;
}

RulerTick FirstRulerTick(double origin, int caretWidth, const RulerStep& step)
{
    RulerTick tick;
    tick.x = caretWidth / 2 + std::trunc(origin);
    if (origin < 0) {
        // Origin -250 with 100 pixels per step gives k 2 and j 1, so the first tick stands at -150
        // plus half the caret. The step must come from a fitting row, since pixelsPerStep is
        // otherwise 0.
        const qint64 k = qint64(std::trunc(-origin / step.pixelsPerStep));
        const qint64 j = k > 0 ? k - 1 : 0;
        tick.x += j * step.pixelsPerStep;
        tick.timeMs = j * step.intervalMs;
    }
    return tick;
}

int LitCells(short peak, int totalCells, double floorDb)
{
    // A peak of 0 gives minus infinity and a negative one NaN; both fail the comparison and light
    // nothing. Peak 16384, about -6 dB, lights 8 of 10 cells over a -60 dB floor.
    const double dB = std::log(peak / 32767.0) / (std::log(10.0) / 20.0);
    return dB >= floorDb ? int(totalCells * ((floorDb - dB) / floorDb)) : 0;
}

qint32 FramesToMs(qint64 frames, int samplesPerFrame, int sampleRate)
{
    return qint32(double(samplesPerFrame) * double(frames) * 1000 / sampleRate);
}

qint64 ShownPositionMs(qint64 ms, bool playing, qint64 lastShown, bool& blanked)
{
    blanked = false;
    if (!playing)
        return ms;
    // With 4000 last shown, 5370 gives 5000 and sets blanked; with 5000 last shown, 5400 comes
    // back unrounded and blanked stays false.
    const qint64 whole = ms / 1000 * 1000;
    if (whole == lastShown)
        return ms;
    blanked = true;
    return whole;
}

QString BlankHundredths(QString text)
{
    return text.replace(QLatin1String(".00"), QLatin1String(".  "));
}

QString VolumeToolTip(int value)
{
    return QCoreApplication::translate("OxPlaybackControls", "Volume %1").arg(value);
}

} // namespace OxViewGeometry
