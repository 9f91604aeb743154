// The frame view's pixels, read back from grab() in device pixels, at scale
// 1 and 2: bars against levels, edit points and frame markers, the area
// outside the document, caret and selection, track shapes, the picture
// cache's partial redraws, and dark mode.
#include "ViewTestTools.h"

#include "OxFileProperties.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"

#include <QApplication>
#include <QPalette>

#include <cmath>
#include <cstdlib>

namespace {

// The painter's palette, restated: frames, backgrounds and markers.
QColor Blend(const QColor& over, double alpha, const QColor& under)
{
    return QColor(int(under.red() * (1 - alpha) + over.red() * alpha),
                  int(under.green() * (1 - alpha) + over.green() * alpha),
                  int(under.blue() * (1 - alpha) + over.blue() * alpha));
}
const QColor kFrame = QColor("#4D82B8").darker(125);
const QColor kEditFrame = kFrame.lighter(150);
const QColor kBack("#F0F0F0");
const QColor kEditBack = kBack.darker(120);
const QColor kSilenced = Blend(Qt::white, 0.8, kFrame);
const QColor kUnusable = Blend(QColor(255, 165, 0), 0.7, kFrame);
const QColor kOutside = QColor("#90b924").darker(225);
const QColor kTrackFill = QColor("#90b924").darker(130);

bool Near(QRgb pixel, const QColor& colour, int tolerance = 2)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

std::string Describe(QRgb pixel)
{
    return QColor(pixel).name().toStdString();
}

} // namespace

class FramePainterTest : public FormTest
{
protected:
    // The bar area and columns of the frame view in device pixels.
    struct Geometry
    {
        int r, z, T, B, A, W, H;
        int ColumnX(qint64 column) const { return int(column * z); }
    };

    Geometry Measure() const
    {
        Geometry g;
        g.r = Ratio();
        g.z = controller->hZoom();
        g.W = frameView()->width() * g.r;
        g.H = frameView()->height() * g.r;
        g.T = g.r * frameView()->framePainter().caretBandHeight();
        g.B = g.H - frameView()->framePainter().trackInfoHeight() * g.r;
        g.A = g.B - g.T;
        return g;
    }

    // The vertical range as given, beyond the limits of the range commands.
    void SetRange(double ceiling, double floor)
    {
        controller->setCeiling(ceiling);
        controller->setFloor(floor);
    }

    // Frames 0.. at columns 0.., the position after the last frame, range
    // 100..200: what a short document looks like without the display gap.
    ScriptedLevels* ShortDocument(qint64 frames)
    {
        controller->setHasDisplayGap(false);
        controller->setHZoom(4);
        SetRange(200, 100);
        ScriptedLevels* levels = InstallLevels(frames);
        controller->setScrollFrame(double(frames));
        return levels;
    }

    // Pixels of a column's bar area in the colour, counted from the bottom.
    static int BarPixels(const QImage& image, const Geometry& g, int column, const QColor& colour)
    {
        int count = 0;
        for (int y = g.B - 1; y >= g.T && Near(Rgb(image, g.ColumnX(column) + g.z / 2, y), colour); --y)
            ++count;
        return count;
    }
};

TEST_F(FramePainterTest, BarHeightFollowsTheLevelBetweenFloorAndCeiling)
{
    ScriptedLevels* levels = ShortDocument(8);
    levels->levels = {50, 100, 101, 150, 175, 199, 200, 250};
    controller->RaiseUpdateWidget();
    const Geometry g = Measure();
    const QImage image = Grab(frameView());
    const auto height = [&](int f) {
        return std::max(0, std::min(g.A, int(std::trunc((levels->levels[f] - 100.0) * g.A / 100))));
    };
    for (int f = 0; f < 8; ++f) {
        const int expected = height(f);
        EXPECT_EQ(BarPixels(image, g, f, kFrame), expected) << "frame " << f << " level " << levels->levels[f];
        if (expected < g.A)
            EXPECT_TRUE(Near(Rgb(image, g.ColumnX(f), g.B - expected - 1), kBack))
                << f << ": " << Describe(Rgb(image, g.ColumnX(f), g.B - expected - 1));
    }
    // A column is z device pixels wide at any scale (looked at just above
    // the bar of frame 2, which a tall view draws a pixel or two high).
    const int y = g.B - height(2) - 1;
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(3) - 1, y), kBack));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(3), y), kFrame));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(4) - 1, y), kFrame));
}

TEST_F(FramePainterTest, EditPointsAndFrameMarkersHaveTheirColours)
{
    ScriptedLevels* levels = ShortDocument(10);
    levels->levels = {150, 150, 150, 150, -1, 150, -2, 150, -3, 150};
    levels->editPoints[2] = true;
    controller->RaiseUpdateWidget();
    const Geometry g = Measure();
    const QImage image = Grab(frameView());
    const int middle = g.T + g.A / 4;
    const int bar = g.B - 1;
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(1), bar), kFrame));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(1), middle), kBack));
    // The first frame of a fragment: lighter bar, darker background.
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(2), bar), kEditFrame)) << Describe(Rgb(image, g.ColumnX(2), bar));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(2), middle), kEditBack)) << Describe(Rgb(image, g.ColumnX(2), middle));
    // A silenced frame: no bar, a pale column; an unusable one: orange.
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(4), bar), kSilenced)) << Describe(Rgb(image, g.ColumnX(4), bar));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(4), middle), kSilenced));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(6), bar), kUnusable)) << Describe(Rgb(image, g.ColumnX(6), bar));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(6), g.T), kUnusable));
    // Generated silence looks like a frame of level 0.
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(8), bar), kBack));
}

TEST_F(FramePainterTest, OutsideTheDocumentWithTheDisplayGap)
{
    controller->setHZoom(4);
    controller->setDisplayOffset(50);
    InstallLevels(20, 250);
    controller->RaiseUpdateWidget();
    const Geometry g = Measure();
    const qint64 columns = (g.W + g.z - 1) / g.z;
    const qint64 column = frameView()->GetPlayStartFrame(g.W);
    ASSERT_EQ(column, (columns - 1) * 50 / 100);
    const QImage image = Grab(frameView());
    const int y = g.T + g.A / 2;
    EXPECT_TRUE(Near(Rgb(image, 0, y), kOutside)) << Describe(Rgb(image, 0, y));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(column) - 1, y), kOutside));
    // The frames right of the gap (frame 1, clear of the caret line).
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(column + 1) + 1, y), kFrame)) << Describe(Rgb(image, g.ColumnX(column + 1) + 1, y));
    // After the document's end the same colour fills the rest.
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(column + 19) + 1, y), kFrame));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(column + 20), y), kOutside));
    EXPECT_TRUE(Near(Rgb(image, g.W - 1, y), kOutside));
}

TEST_F(FramePainterTest, CaretAndPointSelections)
{
    ShortDocument(20);
    controller->setScrollFrame(10);
    const Geometry g = Measure();
    const int x = g.ColumnX(10);
    QImage image = Grab(frameView());
    // A solid red caret over a light background, from the caret band down.
    for (int y : {g.T, g.T + 5, g.T + 12, g.B - 1})
        EXPECT_TRUE(Near(Rgb(image, x, y), Blend(Qt::red, 0.7, kBack), 3)) << y << ": " << Describe(Rgb(image, x, y));

    // An empty selection at the caret: green and red dashes of 8 pixels.
    controller->setSelectionStart(10);
    controller->setSelectionEnd(10);
    image = Grab(frameView());
    EXPECT_TRUE(Near(Rgb(image, x, g.T + 2), Blend(Qt::green, 0.7, kBack), 3)) << Describe(Rgb(image, x, g.T + 2));
    EXPECT_TRUE(Near(Rgb(image, x, g.T + 10), Blend(Qt::red, 0.7, kBack), 3)) << Describe(Rgb(image, x, g.T + 10));
    EXPECT_TRUE(Near(Rgb(image, x, g.T + 18), Blend(Qt::green, 0.7, kBack), 3));

    // One elsewhere: green dashes with gaps there, the caret solid red.
    controller->setSelectionStart(4);
    controller->setSelectionEnd(4);
    image = Grab(frameView());
    const int point = g.ColumnX(4);
    EXPECT_TRUE(Near(Rgb(image, point, g.T + 2), Blend(Qt::green, 0.7, kBack), 3));
    EXPECT_TRUE(Near(Rgb(image, point, g.T + 10), kBack));
    EXPECT_TRUE(Near(Rgb(image, x, g.T + 2), Blend(Qt::red, 0.7, kBack), 3));
}

TEST_F(FramePainterTest, SelectionIsClippedAtBothEdges)
{
    controller->setHZoom(4);
    SetRange(200, 100);
    InstallLevels(2000);
    controller->setScrollFrame(1000);
    const Geometry g = Measure();
    const QColor selection = Blend(Blend(QColor("#90b924"), 0.5, Qt::yellow), 0.5, kBack);
    const int y = g.T + g.A / 2;

    controller->setSelectionStart(10);
    controller->setSelectionEnd(1990);
    QImage image = Grab(frameView());
    for (int x : {0, 1, g.W / 4, g.W - 2, g.W - 1})
        EXPECT_TRUE(Near(Rgb(image, x, y), selection, 3)) << x << ": " << Describe(Rgb(image, x, y));

    // Inside the view the highlight starts at the start frame's left edge.
    const qint64 first = 1000 - frameView()->GetPlayStartFrame(g.W);
    controller->setSelectionStart(double(first + 20));
    controller->setSelectionEnd(double(first + 30));
    image = Grab(frameView());
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(20) - 1, y), kBack));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(20), y), selection, 3));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(30) - 1, y), selection, 3));
    EXPECT_TRUE(Near(Rgb(image, g.ColumnX(30) + 1, y), kBack));
}

TEST_F(FramePainterTest, ShortTrackIsAPentagonWithoutName)
{
    ShortDocument(100);
    auto track = [&](qint64 start, qint64 end, const QString& title) {
        OxTagPropertyPtr t(new OxTagProperty);
        t->setStartFrame(start);
        t->setEndFrame(end);
        t->setTrackTitle(title);
        model->GetFileProperties()->AppendTrack(t);
    };
    track(5, 8, "Short");
    track(20, 90, "A long track with a name");
    track(92, OxTrackEndOfAudio, "To the end");
    controller->RaiseUpdateWidget();
    const Geometry g = Measure();
    const QImage image = Grab(frameView());
    const int bottom = g.H - 1;
    const int top = bottom - frameView()->framePainter().trackInfoHeight() * g.r + 1;
    auto textPixels = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = top; y <= bottom; ++y)
                count += QColor(Rgb(image, x, y)).value() > 200;
        return count;
    };
    auto fill = [&](int y, int from, int to) {
        int count = 0;
        for (int x = from; x <= to; ++x)
            count += Near(Rgb(image, x, y), kTrackFill);
        return count;
    };
    // The short track narrows to a point at the bottom and has no name.
    const int x1 = g.ColumnX(5);
    const int x2 = g.ColumnX(8);
    EXPECT_GE(fill(top + 2, x1, x2), x2 - x1 - 2 * g.r);
    EXPECT_LT(fill(bottom - 2 * g.r, x1, x2), (x2 - x1) / 2);
    EXPECT_EQ(textPixels(x1, x2 + 1), 0);
    // The long one keeps its width down to the bottom, and shows its name.
    const int x3 = g.ColumnX(20);
    const int x4 = g.ColumnX(90);
    const int band = frameView()->framePainter().trackInfoHeight() * g.r;
    EXPECT_GE(fill(bottom - 2 * g.r, x3, x4), x4 - x3 - band);
    EXPECT_GT(textPixels(g.ColumnX(20), g.ColumnX(90)), 20);
    // A track open to the end of the audio ends with the last frame.
    EXPECT_GT(fill(top + 2, g.ColumnX(92), g.ColumnX(100) - 2), 0);
    EXPECT_EQ(fill(top + 2, g.ColumnX(100) + 2, g.W - 1), 0);
}

TEST_F(FramePainterTest, ScrollDrawsOnlyTheUncoveredColumns)
{
    controller->setHZoom(4);
    SetRange(200, 100);
    ScriptedLevels* levels = InstallLevels(3000);
    controller->setScrollFrame(1000);
    Grab(frameView());
    QCoreApplication::processEvents();
    Grab(frameView());

    levels->reads = 0;
    controller->setScrollFrame(1003);
    Grab(frameView());
    EXPECT_EQ(levels->reads, 3);
    levels->reads = 0;
    controller->setScrollFrame(1000);
    Grab(frameView());
    EXPECT_EQ(levels->reads, 3);
    levels->reads = 0;
    Grab(frameView());
    EXPECT_EQ(levels->reads, 0);

    // Half a frame at zoom 8: the picture moves by 4 device pixels, nothing
    // is drawn.
    controller->setHZoom(8);
    levels->levels[1010] = 250;
    controller->RaiseUpdateWidget();
    const Geometry g = Measure();
    const qint64 first = 1000 - frameView()->GetPlayStartFrame(g.W);
    QImage image = Grab(frameView());
    const int y = g.B - 1;
    const int x = g.ColumnX(1010 - first);
    ASSERT_TRUE(Near(Rgb(image, x, y), kFrame));
    ASSERT_TRUE(Near(Rgb(image, x - 1, y), kBack));
    controller->setPlayState(OxQmlController::OxPlaying);
    levels->reads = 0;
    controller->setDblScrollFrame(1000.5);
    image = Grab(frameView());
    EXPECT_EQ(levels->reads, 0);
    EXPECT_TRUE(Near(Rgb(image, x - 4, y), kFrame)) << Describe(Rgb(image, x - 4, y));
    EXPECT_TRUE(Near(Rgb(image, x - 5, y), kBack));
    EXPECT_TRUE(Near(Rgb(image, x + 4, y), kBack));
    controller->setPlayState(OxQmlController::OxStopped);
}

// The picture kept between paints, scrolled and drawn only where uncovered,
// shows what a full redraw shows: levels, edit points and markers, the
// document's edges with the display gap.
TEST_F(FramePainterTest, ScrolledPictureEqualsAFullRedraw)
{
    controller->setHZoom(2);
    SetRange(200, 100);
    ScriptedLevels* levels = InstallLevels(3000);
    for (size_t i = 0; i < levels->levels.size(); ++i) {
        levels->levels[i] = qint16(90 + (i * 37) % 120);
        levels->editPoints[i] = i % 97 == 0;
    }
    levels->levels[1005] = -1;
    levels->levels[1006] = -2;
    levels->levels[1007] = -3;
    controller->setScrollFrame(1000);
    Grab(frameView());
    for (qint64 to : {1003, 996, 1001, 1500, 10, 0, 2999, 3000}) {
        controller->setScrollFrame(double(to));
        const QImage scrolled = Grab(frameView());
        frameView()->CalcViews();
        EXPECT_EQ(scrolled, Grab(frameView())) << "position " << to;
    }
}

TEST_F(FramePainterTest, DarkPaletteInvertsBarsAndBackgroundsOnly)
{
    const QPalette light = qApp->palette();
    ScriptedLevels* levels = ShortDocument(10);
    levels->levels = {0, 250, 0, 0, 0, 0, 0, 0, 0, 0};
    controller->setScrollFrame(5);
    const Geometry g = Measure();
    const int y = g.T + g.A / 2;
    auto expectDark = [&](const QImage& image) {
        EXPECT_EQ(QColor(Rgb(image, g.ColumnX(0), y)).name(), "#0f0f0f");
        EXPECT_EQ(QColor(Rgb(image, g.ColumnX(1), y)).name(), "#6c96c1");
        EXPECT_TRUE(Near(Rgb(image, g.ColumnX(5), y), Blend(Qt::red, 0.7, QColor("#0f0f0f")), 3))
            << Describe(Rgb(image, g.ColumnX(5), y));
    };

    // A dark system palette.
    qApp->setPalette(DarkPalette(light));
    EXPECT_TRUE(controller->isDarkMode());
    expectDark(Grab(frameView()));
    qApp->setPalette(light);
    EXPECT_FALSE(controller->isDarkMode());
    EXPECT_EQ(QColor(Rgb(Grab(frameView()), g.ColumnX(0), y)).name(), kBack.name());

    // The dark-mode option on the light palette.
    controller->setIsDarkModeOption(true);
    expectDark(Grab(frameView()));
    controller->setIsDarkModeOption(false);
    EXPECT_EQ(QColor(Rgb(Grab(frameView()), g.ColumnX(0), y)).name(), kBack.name());
}
