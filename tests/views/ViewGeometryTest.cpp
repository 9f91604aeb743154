// The views' arithmetic, driven by tables of the worked cases.
#include "OxViewGeometry.h"

#include <gtest/gtest.h>

using namespace OxViewGeometry;

TEST(CaretColumn, KeepsTheCaretAtItsOffsetOrTheDocumentAtTheEdges)
{
    struct Case
    {
        int width, zoom;
        qint64 pos, total;
        bool gap;
        int offset;
        qint64 column;
    };
    const Case cases[] = {
        // Without the gap: total 102, 100 columns, last column 99, offset 49.
        {100, 1, 3, 102, false, 50, 3},
        {100, 1, 51, 102, false, 50, 49},
        {100, 1, 52, 102, false, 50, 49},
        {100, 1, 102, 102, false, 50, 99},
        {400, 4, 102, 102, false, 50, 99},
        // A document that fits: frame 0 stays at column 0.
        {100, 1, 40, 60, false, 50, 40},
        // With the gap the caret stands at the offset whatever the position.
        {101, 1, 0, 102, true, 50, 50},
        {101, 1, 77, 102, true, 50, 50},
        {404, 4, 5, 102, true, 50, 50},
        {101, 1, 7, 102, true, 0, 0},
        {101, 1, 7, 102, true, 100, 100},
        // Columns are rounded up: 5 device pixels at zoom 4 are 2 columns.
        {5, 4, 0, 0, true, 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaretColumn(c.width, c.zoom, c.pos, c.total, c.gap, c.offset), c.column)
            << c.width << "/" << c.zoom << " pos " << c.pos << " gap " << c.gap;
    EXPECT_EQ(MaxDisplayFrames(5, 4), 2);
    EXPECT_EQ(MaxDisplayFrames(8, 4), 2);
}

TEST(FrameAtX, CountsLogicalPixelsFromTheFrameAtColumnZero)
{
    struct Case
    {
        double x, zoom;
        qint64 first, frame;
    };
    const Case cases[] = {
        {0, 4, 100, 100}, {3, 4, 100, 100}, {4, 4, 100, 101}, {200, 4, 100, 150},
        // Scale 2: 16 device pixels per frame are 8 logical ones.
        {15, 8, 0, 1},
        // Left of the view the frame runs below first (toward zero).
        {-2, 4, 100, 99}, {-8, 4, -50, -52},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameAtX(c.x, c.zoom, c.first), c.frame) << c.x << " at " << c.zoom;
}

TEST(SelectionHit, GrabsTheNearerEndWithinReach)
{
    auto hit = [](int x, qint64 start, qint64 end, bool move = false, bool extend = false, int zoom = 4,
                  int ratio = 1) {
        SelectionHitInput in;
        in.x = x;
        in.width = 800;
        in.move = move;
        in.extendHeld = extend;
        in.start = start;
        in.end = end;
        in.hZoom = zoom;
        in.ratio = ratio;
        in.first = 0;
        return SelectionHit(in);
    };
    // Selection 100..150 at zoom 4: ends at x 400 and 600.
    EXPECT_EQ(hit(600, 100, 150), 5);
    EXPECT_EQ(hit(604, 100, 150), 5);
    EXPECT_EQ(hit(596, 100, 150), 5);
    EXPECT_EQ(hit(605, 100, 150), 0);
    EXPECT_EQ(hit(400, 100, 150), 4);
    EXPECT_EQ(hit(396, 100, 150), 4);
    EXPECT_EQ(hit(500, 100, 150), 0);
    // One frame wide (ends 4 pixels apart): the end wins at or right of the
    // start when no farther from the end.
    EXPECT_EQ(hit(401, 100, 101), 4);
    EXPECT_EQ(hit(402, 100, 101), 5);
    EXPECT_EQ(hit(400, 100, 101), 4);
    EXPECT_EQ(hit(399, 100, 101), 4);
    // The extend modifier, no selection, outside the view.
    EXPECT_EQ(hit(500, 100, 150, false, true), 3);
    EXPECT_EQ(hit(600, -1, -1), 0);
    EXPECT_EQ(hit(-1, 100, 150, true), 6);
    EXPECT_EQ(hit(801, 100, 150, true), 7);
    EXPECT_EQ(hit(800, 100, 150, true), 0);
    EXPECT_EQ(hit(-1, -1, -1, true), 6);
    // A press outside the view is no move: the ends are tested.
    EXPECT_EQ(hit(-1, 0, 10), 4);
    // Scale 2: zoom 8 device pixels, 4 logical per frame.
    EXPECT_EQ(hit(600, 100, 150, false, false, 8, 2), 5);
    EXPECT_EQ(hit(404, 100, 150, false, false, 8, 2), 4);
}

TEST(WheelRule, ScrollsFramesAndCountsWholeNotchesForTheOneStepCommands)
{
    WheelNotches notches;
    auto scroll = [&](QPoint delta, double zoom, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return WheelRule(delta, mods, 3, zoom, notches);
    };
    // One notch forward, three lines: 48 logical pixels toward the start.
    for (auto [zoom, frames] : {std::pair{4.0, -12}, {16.0, -3}, {1.0, -48}, {2.0, -24}}) {
        const WheelAction a = scroll({0, 120}, zoom);
        EXPECT_EQ(a.kind, WheelAction::ScrollFrames);
        EXPECT_EQ(a.frames, frames) << zoom;
    }
    EXPECT_EQ(scroll({0, -120}, 4).frames, 12);
    // Other modifiers scroll too; a fine wheel keeps its fraction.
    EXPECT_EQ(scroll({0, 120}, 4, Qt::ControlModifier).frames, -12);
    EXPECT_EQ(scroll({0, 15}, 1).frames, -6);
    EXPECT_EQ(scroll({0, 0}, 4).kind, WheelAction::None);

    // Alt zooms in with the delta on either axis (X11 swaps them under Alt).
    for (QPoint delta : {QPoint(0, 120), QPoint(120, 0)}) {
        const WheelAction a = scroll(delta, 4, Qt::AltModifier);
        EXPECT_EQ(a.kind, WheelAction::HorizontalZoom);
        EXPECT_EQ(a.notches, 1) << delta.x() << "," << delta.y();
    }
    EXPECT_EQ(scroll({-120, 0}, 4, Qt::AltModifier).notches, -1);
    EXPECT_EQ(scroll({0, 0}, 4, Qt::AltModifier).kind, WheelAction::None);
    EXPECT_EQ(scroll({120, 0}, 4, Qt::ShiftModifier | Qt::AltModifier).kind, WheelAction::VerticalZoom);
    EXPECT_EQ(scroll({0, -120}, 4, Qt::ShiftModifier).kind, WheelAction::VerticalShift);

    // Eight deltas of 15 make one step, not eight.
    notches = {};
    int steps = 0;
    for (int i = 0; i < 8; ++i)
        steps += scroll({15, 0}, 4, Qt::AltModifier).notches;
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(notches.remainder, 0);
    // Half a notch, then another command: the half is forgotten.
    scroll({0, 60}, 4, Qt::AltModifier);
    EXPECT_EQ(scroll({0, 60}, 4, Qt::ShiftModifier).notches, 0);
    EXPECT_EQ(scroll({0, 60}, 4, Qt::ShiftModifier).notches, 1);
    // Two notches at once are two steps.
    EXPECT_EQ(scroll({0, -240}, 4, Qt::ShiftModifier).notches, -2);
}

TEST(Overview, FramesPerColumnAndMapPoints)
{
    // A 2560-pixel screen at ratio 1.
    EXPECT_EQ(FramesPerColumn(1000, 2560, 1.0, 1), 1);
    EXPECT_EQ(FramesPerColumn(100000, 2560, 1.0, 1), 39);
    EXPECT_EQ(100000 / FramesPerColumn(100000, 2560, 1.0, 1), 2564);
    EXPECT_EQ(FramesPerColumn(100000, 2560, 1.0, 2), 19);
    EXPECT_EQ(FramesPerColumn(0, 2560, 1.0, 1), 1);

    // A long document across an 800-pixel map: the share of the width.
    EXPECT_EQ(MapPointToFrame(400, 100000, 800, 1, 1.0), 50000);
    EXPECT_EQ(MapPointToFrame(0, 100000, 800, 1, 1.0), 0);
    EXPECT_EQ(MapPointToFrame(400, 100000, 1600, 2, 1.0), 50000);
    // A short one: one frame per device pixel.
    EXPECT_EQ(MapPointToFrame(300, 500, 800, 1, 1.0), 300);
    EXPECT_EQ(MapPointToFrame(150, 500, 1600, 2, 1.0), 300);
}

TEST(RulerStep, ChoosesTheFirstStepWiderThanALabel)
{
    // MP3 at 44100 Hz, 1152 samples a frame, zoom 4, label plus margin 70:
    // 17.5 frames are 457 ms, so 500 ms in 5 ticks of 76.5625 pixels.
    RulerStep step = ChooseRulerStep(44100, 1152, 4.0, {60, 60, 60}, 10);
    EXPECT_EQ(step.intervalMs, 500);
    EXPECT_EQ(step.subdivisions, 5);
    EXPECT_DOUBLE_EQ(step.pixelsPerStep, 76.5625);
    EXPECT_EQ(step.label, LabelHundredths);

    struct Case
    {
        int rate, samples;
        double pxPerFrame;
        std::array<int, 3> widths;
        int margin;
        qint64 ms;
        int ticks;
        RulerLabel label;
    };
    const Case cases[] = {
        // Narrow labels at zoom 16: the smallest step.
        {44100, 1152, 16, {10, 10, 10}, 2, 50, 5, LabelHundredths},
        // Wider whole-second labels.
        {44100, 1152, 4, {40, 80, 200}, 20, 1000, 4, LabelSeconds},
        // A whole hour in 1000 pixels: minutes.
        {44100, 1152, 1000.0 / 137812, {40, 60, 80}, 12, 300000, 5, LabelMinutes},
        // AAC: 1024 samples a frame; 22.05 kHz MP3: 576.
        {44100, 1024, 4, {60, 60, 60}, 10, 500, 5, LabelHundredths},
        {22050, 576, 1, {60, 60, 60}, 10, 2000, 4, LabelSeconds},
    };
    for (const Case& c : cases) {
        step = ChooseRulerStep(c.rate, c.samples, c.pxPerFrame, c.widths, c.margin);
        EXPECT_EQ(step.intervalMs, c.ms) << c.rate << "/" << c.samples << " at " << c.pxPerFrame;
        EXPECT_EQ(step.subdivisions, c.ticks);
        EXPECT_EQ(step.label, c.label);
    }
    // Labels wider than 48 hours of audio: no step.
    EXPECT_EQ(ChooseRulerStep(44100, 1152, 1e-6, {60, 60, 60}, 10).subdivisions, 0);
}

TEST(RulerStep, FirstTickMeetsTheCaretOrTheStepJustLeftOfTheView)
{
    const RulerStep step = ChooseRulerStep(44100, 1152, 4.0, {60, 60, 60}, 10);
    // Frame 0 at x 400, a caret 3 pixels wide: the "0" tick under its middle.
    RulerTick t = FirstRulerTick(400, 3, step);
    EXPECT_DOUBLE_EQ(t.x, 401);
    EXPECT_EQ(t.timeMs, 0);
    // Deep in the document: the tick of the whole step before the view.
    t = FirstRulerTick(-1000, 3, step);
    const int k = int(1000 / 76.5625);
    EXPECT_DOUBLE_EQ(t.x, 1 - 1000 + (k - 1) * 76.5625);
    EXPECT_EQ(t.timeMs, (k - 1) * 500);
    // One step more than the last tick left of the view, so that a label
    // reaching into the view is drawn.
    EXPECT_LT(t.x + step.pixelsPerStep, 0);
    EXPECT_GT(t.x + 2 * step.pixelsPerStep, 0);
    // Less than a step left: the first tick stays at frame 0.
    t = FirstRulerTick(-50, 0, step);
    EXPECT_DOUBLE_EQ(t.x, -50);
    EXPECT_EQ(t.timeMs, 0);
}

TEST(LitCells, TenCellsOverSixtyDecibels)
{
    const std::pair<short, int> cases[] = {
        {32767, 10}, {1037, 5}, {1036, 4}, {66, 1}, {65, 0}, {32, 0}, {0, 0}, {-1, 0},
        // -9 dBFS: 8 cells, 5 green and 3 yellow.
        {11603, 8},
    };
    for (auto [peak, lit] : cases)
        EXPECT_EQ(LitCells(peak, 10, -60.0), lit) << peak;
}

TEST(ReadOut, MillisecondsAndWholeSecondsWhilePlaying)
{
    EXPECT_EQ(FramesToMs(100, 1152, 44100), 2612);
    EXPECT_EQ(FramesToMs(100, 1024, 44100), 2321);
    EXPECT_EQ(FramesToMs(100, 576, 22050), 2612);
    EXPECT_EQ(FramesToMs(3125000, 1152, 44100), 81632653);

    bool blanked = true;
    EXPECT_EQ(ShownPositionMs(5230, false, 0, blanked), 5230);
    EXPECT_FALSE(blanked);
    EXPECT_EQ(ShownPositionMs(5230, true, 4000, blanked), 5000);
    EXPECT_TRUE(blanked);
    EXPECT_EQ(ShownPositionMs(5270, true, 5000, blanked), 5270);
    EXPECT_FALSE(blanked);
    EXPECT_EQ(BlankHundredths("0:00:05.00"), "0:00:05.  ");
    EXPECT_EQ(BlankHundredths("0:00:05.23"), "0:00:05.23");
}

TEST(PlaybackSliders, VolumeToolTip)
{
    EXPECT_EQ(VolumeToolTip(100).toStdString(), "Volume 100");
}
