// The arithmetic of the editor's views, as free functions without widgets:
// where frames stand in the frame view, which frame lies under the pointer,
// what a wheel turn does, how the overview map and the time rulers divide
// the document, and how many cells the level meter lights. The painters,
// views and the editing form call these; tests drive them with tables.
//
// Units: "device" columns and pixels are what the frame view paints
// (hZoom device pixels per frame); "logical" pixels are what mouse events
// give (effectiveHZoom logical pixels per frame).
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include <array>

namespace OxViewGeometry {

// The columns a width of device pixels shows at zoom device pixels per
// frame, rounded up.
qint64 MaxDisplayFrames(int width, int zoom);

// The column at which frame pos is drawn (the caret column) in a view of
// width device pixels. With the display gap the caret stays at
// displayOffset percent of the view; without it the document keeps to the
// view's edges: from the left edge while it fits or the caret has not yet
// reached its offset, and near the end the caret walks on to the right.
qint64 CaretColumn(int width, int zoom, qint64 pos, qint64 total, bool hasDisplayGap, int displayOffset);

// The frame under a logical x when frame first is shown at column 0:
// the integer part of x / effectiveZoom + first.
qint64 FrameAtX(double x, double effectiveZoom, qint64 first);

// What the pointer is over in the bar area, as a drag mode of the
// controller's MouseDragSelType: 6 left of the view or 7 right of it
// (only for a move, when no button is pressed), 0 without a selection, 3
// with the extend modifier held, 4 or 5 within adjustWidth logical pixels
// of the selection start or end (the end wins where both are in reach and
// the pointer is at or right of the start, no farther from the end), else 0.
// first is the frame at column 0, ratio the device pixel ratio.
struct SelectionHitInput
{
    int x = 0;
    int width = 0;
    bool move = false;
    bool extendHeld = false;
    qint64 start = -1;
    qint64 end = -1;
    int hZoom = 1;
    int ratio = 1;
    qint64 first = 0;
    int adjustWidth = 4;
};
int SelectionHit(const SelectionHitInput& in);

// One wheel event turned into one action of the editing form. Shift with
// Alt zooms the level range, Shift alone shifts it, Alt alone zooms
// horizontally; anything else scrolls frames (16 logical pixels per
// scroll line, forward towards the start).
struct WheelAction
{
    enum Kind { None, VerticalZoom, VerticalShift, HorizontalZoom, ScrollFrames };
    Kind kind = None;
    // For the three one-step kinds: whole notches, positive forward; each
    // notch is one step.
    int notches = 0;
    // For ScrollFrames: frames to move the position by.
    qint64 frames = 0;
};

// What is left of a wheel's turn between events: the one-step commands
// count whole notches of 120, so that the small deltas of fine wheels and
// touchpads add up to one step per notch. A change of command starts over.
struct WheelNotches
{
    int remainder = 0;
    WheelAction::Kind kind = WheelAction::None;
};

// The axis with the larger delta is the wheel's: X11 reports Alt+wheel on
// the horizontal axis. A zero delta does nothing. Scrolling keeps the
// fraction of a notch within the event.
WheelAction WheelRule(QPoint angleDelta, Qt::KeyboardModifiers modifiers, int scrollLines, double effectiveZoom,
                      WheelNotches& notches);

// The frame under a logical x of the overview map: one frame per device
// pixel for a document narrower than the map (mapWidth device pixels),
// else the share of the map's width.
qint64 MapPointToFrame(int x, qint64 total, int mapWidth, int ratio, double screenRatio);

// Frames averaged into one column of the overview picture: about one
// column per device pixel of the largest screen side, at least one frame.
int FramesPerColumn(qint64 total, int screenSide, double screenRatio, int ratio);

// The step of a time ruler, chosen from a fixed table so that labels never
// crowd. labelWidths are the device widths of the three label forms
// (minutes "01:02", seconds "01:02:03", hundredths "01:02:03.04"), margin
// the gap between labels. subdivisions 0: no row fits.
enum RulerLabel { LabelMinutes = 0, LabelSeconds = 1, LabelHundredths = 2 };
struct RulerStep
{
    qint64 intervalMs = 0;
    int subdivisions = 0;
    double pixelsPerStep = 0;
    RulerLabel label = LabelHundredths;
};
RulerStep ChooseRulerStep(int sampleRate, int samplesPerFrame, double pixelsPerFrame,
                          const std::array<int, 3>& labelWidths, int margin);

// Where the first tick of a ruler stands and what time it shows. origin is
// the device x of frame 0 (negative when the document starts left of the
// view); a caret ruler's ticks are moved by half the caret's width so that
// they meet its middle. Ticks left of the view are skipped but for one.
struct RulerTick
{
    double x = 0;
    qint64 timeMs = 0;
};
RulerTick FirstRulerTick(double origin, int caretWidth, const RulerStep& step);

// Cells of totalCells lit by a peak of 0..32767 above a floor in dB.
int LitCells(short peak, int totalCells, double floorDb);

// Milliseconds of frames, truncated to 32 bits as the read-outs show them.
qint32 FramesToMs(qint64 frames, int samplesPerFrame, int sampleRate);

// The position read-out while playing changes only with the whole second:
// the value to show for ms given the value last shown, and whether it is
// shown with blank hundredths. Not playing, ms is shown as it is.
qint64 ShownPositionMs(qint64 ms, bool playing, qint64 lastShown, bool& blanked);
// A time text whose hundredths ".00" are blanked to ".  ".
QString BlankHundredths(QString text);

// The volume slider's tool tip, "Volume 30". (The pitch and tempo sliders'
// are OxPitchTempo's, shared with the conversion dialog.)
QString VolumeToolTip(int value);

} // namespace OxViewGeometry
