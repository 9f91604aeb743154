// The overview map and the time rulers at scale 1 and 2: the map's level
// picture cropped to the vertical range, its shading of the frame view's
// window, the position jumps of map and map ruler, and the rulers' ticks
// and labels.
#include "ViewTestTools.h"

#include "OxFrameEditForm.h"
#include "OxFrameMapView.h"
#include "OxFrameRulerView.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "ui_OxFrameEditForm.h"

#include <QTest>
#include <QWindow>

#include <cmath>
#include <cstdlib>

namespace {

// The frame view's bar colour, also under the map's shade, is blue; the
// map's background grey.
bool IsBar(QRgb pixel)
{
    return qBlue(pixel) - qRed(pixel) > 40;
}

bool IsInk(QRgb pixel)
{
    return QColor(pixel).value() < 80;
}

// A document whose frames carry no format: nothing to time.
class NoFormat : public ScriptedLevels
{
public:
    using ScriptedLevels::ScriptedLevels;
    OxFrameSizeInfoPtr GetFirstFramesSizeInfo() override { return OxFrameSizeInfoPtr(); }
};

} // namespace

class MapAndRulerTest : public FormTest
{
protected:
    Ui::FrameEditForm* ui() const { return form->ui; }
    OxFrameMapView* map() const { return ui()->widgetFrameMap; }

    // The height of the map's level area in device pixels.
    int LevelArea() const
    {
        const int H = map()->height() * Ratio();
        const double band = std::min(std::ceil(0.25 * H), double(OxQmlController::Code_Dp(15)));
        return int(H - band);
    }

    void Press(QWidget* w, QPoint p)
    {
        QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), p));
        QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), p));
    }

    // Columns of the ruler holding ink (ticks, labels) between two x.
    static int InkColumns(const QImage& image, int from, int to)
    {
        int columns = 0;
        for (int x = std::max(0, from); x < std::min(image.width(), to); ++x) {
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; ++y)
                ink = IsInk(Rgb(image, x, y));
            columns += ink;
        }
        return columns;
    }
};

TEST_F(MapAndRulerTest, MapShowsTheFrameViewsVerticalRange)
{
    // A map wider than the document's frames.
    form->resize(1200, form->height());
    controller->setCeiling(200);
    controller->setFloor(100);
    ScriptedLevels* levels = InstallLevels(1000);
    for (size_t f = 0; f < 1000; ++f)
        levels->levels[f] = f < 500 ? 50 : 220;
    controller->RaiseCalcViews();
    const QImage image = Grab(map());
    const int L = LevelArea();
    // One column per frame, drawn from the left of a wider map.
    EXPECT_EQ(map()->mapPainter().framesPerColumn(), 1);
    ASSERT_EQ(map()->mapPainter().pixmapWidth(), 1000);
    ASSERT_GT(image.width(), 1000);
    // A level below the floor leaves the map empty; above the ceiling it
    // fills the level area, in every column of the second half.
    for (int y : {L / 4, L / 2, 3 * L / 4}) {
        EXPECT_FALSE(IsBar(Rgb(image, 250, y))) << y;
        EXPECT_TRUE(IsBar(Rgb(image, 750, y))) << y;
    }
    int bars = 0;
    for (int x = 0; x < image.width(); ++x)
        bars += IsBar(Rgb(image, x, L / 2));
    EXPECT_NEAR(bars, 500, 3);
    // The track band below the level area carries no bars.
    EXPECT_FALSE(IsBar(Rgb(image, 750, L + 2)));
}

TEST_F(MapAndRulerTest, MapShadesWhatTheFrameViewDoesNotShow)
{
    controller->setCeiling(200);
    controller->setFloor(100);
    InstallLevels(20000, 250);
    controller->RaiseCalcViews();
    const int L = LevelArea();
    auto lightness = [&](const QImage& image, int x) { return QColor(Rgb(image, x, L / 2)).lightness(); };

    // The picture's width on the map: the whole document.
    QImage image = Grab(map());
    const int W = image.width();
    const int width = map()->mapPainter().pixmapWidth() < W ? map()->mapPainter().pixmapWidth() : W - 1;
    const double k = double(width) / 20000;
    const qint64 n = frameView()->framePainter().GetMaxDisplayFrames(W);
    const qint64 caret = frameView()->GetPlayStartFrame(W);

    // At the start, with the display gap, the window starts at the left
    // edge: no shade there, shade right of it.
    const int right = int((n - caret) * k + 1.0);
    EXPECT_EQ(lightness(image, 2 * Ratio()), lightness(image, right - 2));
    EXPECT_GT(lightness(image, right + 2), lightness(image, right - 2));

    // In the middle: shaded on both sides of the window, clear inside it.
    controller->setScrollFrame(10000);
    image = Grab(map());
    const int pos = int(k * 10000);
    const int inside = pos + 2 * Ratio() + 1;
    const int left = int((10000 - caret) * k - 1.0);
    EXPECT_GT(lightness(image, left - 2), lightness(image, inside));
    EXPECT_GT(lightness(image, int((10000 - caret + n) * k + 1.0) + 2), lightness(image, inside));
    // The red mark at the position.
    const QRgb mark = Rgb(image, pos, L / 2);
    EXPECT_GT(qRed(mark), 200) << QColor(mark).name().toStdString();
    EXPECT_LT(qGreen(mark), 60);
}

TEST_F(MapAndRulerTest, MapAndMapRulerJumpToThePointClicked)
{
    InstallLevels(4000);
    Grab(map());
    Press(map(), QPoint(map()->width() / 2, 10));
    EXPECT_NEAR(controller->scrollFrame(), 2000, 10);
    OxFrameRulerView* ruler = ui()->widgetMP3MapRuler;
    Press(ruler, QPoint(ruler->width() / 4, 5));
    EXPECT_NEAR(controller->scrollFrame(), 1000, 10);
    // A short document: one frame per device pixel from the left.
    InstallLevels(300);
    Grab(map());
    Press(map(), QPoint(100, 10));
    EXPECT_EQ(controller->scrollFrame(), 100 * Ratio());
}

TEST_F(MapAndRulerTest, CaretRulerStartsUnderTheCaretAndEndsAfterTheDocument)
{
    controller->setHZoom(4);
    InstallLevels(100);
    OxFrameRulerView* ruler = ui()->widgetMP3CaretRuler;
    const QImage image = Grab(ruler);
    const int z = controller->hZoom();
    const int W = frameView()->width() * Ratio();
    const int caret = int(frameView()->GetPlayStartFrame(W)) * z;
    const int tick = caret + controller->playPosWidth() / 2;
    // The "0" tick under the middle of the caret runs the full height;
    // nothing is drawn left of it.
    for (int y = 0; y < image.height(); ++y)
        EXPECT_TRUE(IsInk(Rgb(image, tick, y))) << y;
    EXPECT_EQ(InkColumns(image, 0, tick - 1), 0);
    // Labels and ticks over the document, then one more step, then nothing.
    const int end = caret + 100 * z;
    EXPECT_GT(InkColumns(image, tick + 1, end), 10);
    const double step = ruler->rulerPainter().step().pixelsPerStep;
    ASSERT_GT(step, 0);
    EXPECT_EQ(InkColumns(image, int(end + step + ruler->rulerPainter().step().pixelsPerStep / 2 + 40), W), 0);
}

TEST_F(MapAndRulerTest, RulerDragMovesThePositionAndMapRulerLabels)
{
    controller->setHZoom(4);
    InstallLevels(3000);
    controller->setScrollFrame(1000);
    OxFrameRulerView* ruler = ui()->widgetMP3CaretRuler;
    QWindow* window = form->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, ruler->mapTo(form, QPoint(240, 5)));
    QTest::mouseMove(window, ruler->mapTo(form, QPoint(200, 5)));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, ruler->mapTo(form, QPoint(200, 5)));
    EXPECT_EQ(controller->scrollFrame(), 1000 + 40 / controller->effectiveHZoom());
    EXPECT_EQ(model->m_pUndoStack->count(), 0);

    // The map ruler labels the whole document.
    const QImage image = Grab(ui()->widgetMP3MapRuler);
    EXPECT_GT(InkColumns(image, 0, image.width()), 20);
}

TEST_F(MapAndRulerTest, WithoutAFormatTheRulersShowOnlyTheirBackground)
{
    Install(OxAudioFragmentListPtr(new NoFormat(SilentList(500))));
    for (QWidget* ruler : {static_cast<QWidget*>(ui()->widgetMP3CaretRuler), static_cast<QWidget*>(ui()->widgetMP3MapRuler)}) {
        const QImage image = Grab(ruler);
        EXPECT_EQ(InkColumns(image, 0, image.width()), 0);
        // A gradient from the window colour at the top down to it darker(120):
        // each row one colour, each a little darker than the row above.
        const QColor top = controller->uiWindowColor();
        const QColor bottom = top.darker(120);
        const int last = image.height() - 1;
        EXPECT_TRUE(std::abs(QColor(Rgb(image, 0, 0)).value() - top.value()) <= 2);
        EXPECT_TRUE(std::abs(QColor(Rgb(image, 0, last)).value() - bottom.value()) <= 2)
            << QColor(Rgb(image, 0, last)).name().toStdString() << " " << bottom.name().toStdString();
        for (int y = 0; y <= last; ++y) {
            for (int x : {1, image.width() / 2, image.width() - 1})
                ASSERT_EQ(Rgb(image, x, y), Rgb(image, 0, y)) << "row " << y;
            if (y > 0)
                ASSERT_LE(QColor(Rgb(image, 0, y)).value(), QColor(Rgb(image, 0, y - 1)).value()) << "row " << y;
        }
    }
}
