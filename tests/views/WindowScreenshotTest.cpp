// The main window on the X server (the Xvfb of scripts/test.sh, at scale 1
// and 2) with a 30-second MP3 of 10 s digital silence, 10 s loud noise and
// 10 s silence, at zoom 1, 4 and 16, light and dark: read back from the
// screen, nearly every frame-view and map column of the loud part shows a
// bar and none of the silent parts does, and both rulers show time labels.
// LAME codes digital silence with a global gain just above the lowest level
// of the file, which the automatic range takes as its floor, so its frames
// show low bars (up to a sixth of the height): a "bar" here reaches into the
// upper half of the level area, as the noise's do. The tool bars are
// hidden and the window fills the screen, so that at scale 2 the views keep
// their room on the 1280 x 1024 screen. The screenshots are kept in the
// build tree (test-artifacts/views).
#include "WindowTestTools.h"

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameEditForm.h"
#include "OxFrameMapView.h"
#include "OxFrameRulerView.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "ui_MainWindow.h"
#include "ui_OxFrameEditForm.h"

#include <QDir>
#include <QToolBar>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace {

// Bars are blue in both appearances; backgrounds and shades are grey.
bool IsBar(QRgb pixel)
{
    return qBlue(pixel) - qRed(pixel) > 40;
}

struct Case
{
    int zoom;
    bool dark;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "zoom " << c.zoom << (c.dark ? ", dark" : ", light");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return "Zoom" + std::to_string(info.param.zoom) + (info.param.dark ? "Dark" : "Light");
}

} // namespace

class WindowScreenshotTest : public WindowTest, public ::testing::WithParamInterface<Case>
{
protected:
    // A widget's rectangle on the screen, in device pixels.
    QRect OnScreen(QWidget* widget) const
    {
        const int r = int(widget->devicePixelRatioF());
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        return QRect(origin * r, widget->size() * r);
    }
    // The share of the columns from x0 to x1 (clipped to the image) that
    // hold a bar pixel between the rows y0 and y1.
    static double BarColumns(const QImage& image, int x0, int x1, int y0, int y1)
    {
        int columns = 0;
        int bars = 0;
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            ++columns;
            for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
                if (IsBar(image.pixel(x, y))) {
                    ++bars;
                    break;
                }
        }
        return columns ? double(bars) / columns : -1;
    }
    // Pixels of the text colour in a rectangle (clipped to the image).
    int Ink(const QImage& image, const QRect& rect) const
    {
        const QColor text = controller->uiTextColor();
        int ink = 0;
        const QRect area = rect & image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                ink += std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                           std::abs(c.blue() - text.blue()) < 60;
            }
        return ink;
    }
};

TEST_P(WindowScreenshotTest, LoudFramesShowBarsAndSilentOnesNone)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    MakeWindow();
    for (QToolBar* bar : mainWindow->findChildren<QToolBar*>())
        bar->hide();
    mainWindow->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    controller->setIsDarkModeOption(GetParam().dark);
    controller->CheckIsDarkMode(QPalette());
    // The document as the file flows open it.
    const OxAudioFilePtr file = openSource(fixturePath("views", "thirty.mp3"));
    ASSERT_TRUE(file);
    OxRepackInfoPtr whole = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(whole);
    list->Append(whole);
    InstallDocument(list);
    controller->CalcInitialFramesViewPos();
    mainWindow->updateDesktopViews(true);

    // The caret at the left edge, the view centred on the end of the noise
    // (20 s: frame 766 of 1152 samples at 44.1 kHz).
    Ui::FrameEditForm* ui = mainWindow->findChild<OxFrameEditForm*>()->ui;
    const int z = GetParam().zoom;
    controller->setDisplayOffset(0);
    controller->setHZoom(z);
    const int r = int(mainWindow->devicePixelRatioF());
    const QRect frames = OnScreen(ui->widgetMP3Frames);
    const qint64 shown = frames.width() / z;
    const qint64 loudEnd = 766;
    const qint64 position = std::max<qint64>(0, loudEnd - shown / 2);
    controller->setScrollFrame(double(position));
    controller->RaiseUpdateWidget();
    QTest::qWait(300);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = QStringLiteral(FRAMELACE_ARTIFACTS) + "/views";
    QDir().mkpath(folder);
    screen.save(QString("%1/window_zoom%2_%3_scale%4.png")
                    .arg(folder)
                    .arg(z)
                    .arg(GetParam().dark ? "dark" : "light")
                    .arg(r));

    // The frame view: columns of frames well inside the noise, and of the
    // silence after it (3 frames away from the edges; the caret at column
    // 0 is left out).
    const int barTop = frames.top() + r * ui->widgetMP3Frames->framePainter().caretBandHeight();
    const int barBottom = frames.bottom() - r * ui->widgetMP3Frames->framePainter().trackInfoHeight() -
                          (frames.height() - r * ui->widgetMP3Frames->framePainter().caretBandHeight() -
                           r * ui->widgetMP3Frames->framePainter().trackInfoHeight()) / 2;
    ASSERT_GT(barBottom - barTop, 10 * r) << "room for the bars";
    auto frameX = [&](qint64 f) { return frames.left() + int((f - position) * z); };
    const double loud = BarColumns(screen, std::max(frameX(383 + 3), frames.left() + z * 2), frameX(loudEnd - 3),
                                   barTop, barBottom);
    const double silent = BarColumns(screen, frameX(loudEnd + 3), std::min(frameX(1145), frames.right()), barTop,
                                     barBottom);
    EXPECT_GT(loud, 0.95) << "frame view, noise";
    if (silent >= 0)
        EXPECT_EQ(silent, 0.0) << "frame view, silence";

    // The map: one column per frame from its left edge.
    const QRect map = OnScreen(ui->widgetFrameMap);
    const int mapTop = map.top();
    const int levelArea = int(map.height() - std::min(std::ceil(0.25 * map.height()),
                                                      double(OxQmlController::Code_Dp(15))));
    const int mapLevels = map.top() + levelArea / 2;
    const int markX = map.left() + int(position);
    auto mapColumns = [&](qint64 from, qint64 to) {
        // The position's red mark is left out.
        const double left = BarColumns(screen, map.left() + int(from), std::min(map.left() + int(to), markX - 1),
                                       mapTop, mapLevels);
        const double right = BarColumns(screen, std::max(map.left() + int(from), markX + 2 * r + 1),
                                        map.left() + int(to), mapTop, mapLevels);
        return std::max(left, right);
    };
    EXPECT_GT(mapColumns(386, 763), 0.95) << "map, noise";
    EXPECT_EQ(BarColumns(screen, map.left() + 2, map.left() + 380, mapTop, mapLevels), 0.0) << "map, silence";
    EXPECT_EQ(BarColumns(screen, map.left() + 770, map.left() + 1140, mapTop, mapLevels), 0.0) << "map, silence";

    // Time labels on both rulers.
    EXPECT_GT(Ink(screen, OnScreen(ui->widgetMP3CaretRuler)), 30);
    EXPECT_GT(Ink(screen, OnScreen(ui->widgetMP3MapRuler)), 30);
}

INSTANTIATE_TEST_SUITE_P(Views, WindowScreenshotTest,
                         ::testing::Values(Case{1, false}, Case{4, false}, Case{16, false}, Case{1, true}, Case{4, true},
                                           Case{16, true}),
                         CaseName);
