// The editing form inside the main window, offscreen at scale 1 and 2: the
// controller's requests to repaint reach the frame view's cached picture of
// the bars, so a new level range redraws them at once.
#include "WindowTestTools.h"

#include "OxFrameEditForm.h"
#include "OxFramePainter.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "ui_OxFrameEditForm.h"

#include <QToolBar>

namespace {

// Rows of a column of the bar area that are not the background above the
// bars, from the bottom of the bar area up: the height of the bar.
int BarHeight(const QImage& image, int x, int top, int bottom)
{
    const QRgb background = image.pixel(x, top);
    int y = bottom - 1;
    while (y >= top && image.pixel(x, y) != background)
        --y;
    return bottom - 1 - y;
}

} // namespace

class WindowViewsTest : public WindowTest
{
};

TEST_F(WindowViewsTest, ALevelRangeChangeRedrawsTheBars)
{
    MakeWindow();
    for (QToolBar* bar : mainWindow->findChildren<QToolBar*>())
        bar->hide();
    mainWindow->resize(1000, 800);
    InstallDocument(listOf(openSource(fixturePath("views", "thirty.mp3")), {{380, 400}}));
    mainWindow->updateDesktopViews(true);
    controller->setCeilingAndFloor(180, 140);
    const double ceiling = controller->ceiling();
    const double floor = controller->floor();
    OxFrameWidget* frames = mainWindow->findChild<OxFrameEditForm*>()->ui->widgetMP3Frames;
    QCoreApplication::processEvents();

    const int r = int(frames->devicePixelRatioF());
    const int top = r * frames->framePainter().caretBandHeight();
    const int bottom = r * (frames->height() - frames->framePainter().trackInfoHeight());
    // A column of the noise right of the caret, which stands in the middle.
    const int x = r * frames->width() / 2 + 10 * controller->hZoom();
    const int before = BarHeight(frames->grab().toImage(), x, top, bottom);
    ASSERT_GT(bottom - top, 100 * r);
    ASSERT_GT(before, 0);

    // Lifting the floor leaves less of each level above it.
    for (int i = 0; i < 10; ++i)
        controller->verticalShiftUpDown(false);
    ASSERT_GT(controller->floor(), floor);
    const int after = BarHeight(frames->grab().toImage(), x, top, bottom);
    const double level = floor + before * (ceiling - floor) / (bottom - top);
    const double expected =
        (bottom - top) * (level - controller->floor()) / (controller->ceiling() - controller->floor());
    EXPECT_LT(after, before);
    EXPECT_NEAR(after, expected, 2);
}
