// The frame view's cursors as the X server shows them (the test runs on
// the Xvfb display, at scale 1 and 2): each is 22 logical pixels square
// with its hot spot in logical pixels, whatever the scale.
#include "ViewTestTools.h"

#include "OxFrameEditForm.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "ui_OxFrameEditForm.h"

#include <QCursor>
#include <QTest>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cmath>

namespace {

struct ScreenCursor
{
    int width = 0, height = 0, hotX = 0, hotY = 0;
};

// The cursor image the X server shows now.
ScreenCursor CurrentCursor()
{
    ScreenCursor shown;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        shown = {image->width, image->height, image->xhot, image->yhot};
        XFree(image);
    }
    XCloseDisplay(display);
    return shown;
}

} // namespace

class CursorOnScreenTest : public FormTest
{
protected:
    // Puts the pointer over a point of a widget and lets the cursor follow.
    static void PointAt(QWidget* widget, QPoint p)
    {
        QCursor::setPos(widget->mapToGlobal(p));
        QTest::qWait(200);
    }
    // The cursor on the screen once it has the size and hot spot expected (a
    // busy server may take longer than the wait above), or after five
    // seconds; the caller compares.
    static ScreenCursor CursorOnceItIs(const ScreenCursor& expected)
    {
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const ScreenCursor c = CurrentCursor();
                return c.width == expected.width && c.height == expected.height && c.hotX == expected.hotX &&
                       c.hotY == expected.hotY;
            },
            5000));
        return CurrentCursor();
    }
};

TEST_F(CursorOnScreenTest, CursorsKeepTheirLogicalSizeAndHotSpot)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    form->raise();
    form->activateWindow();
    controller->setHZoom(4);
    InstallLevels(2000);
    // Frame 0 at the left edge, a selection of frames 40 to 60.
    controller->setScrollFrame(double(frameView()->GetPlayStartFrame(0)));
    controller->setSelectionStart(40);
    controller->setSelectionEnd(60);
    const int ratio = Ratio();
    const int y = frameView()->framePainter().caretBandHeight() + 10;
    const int x = int(std::floor(20 * controller->effectiveHZoom()));

    // The right-adjust cursor over the selection's end: centre hot spot.
    PointAt(frameView(), QPoint(x + 1, y));
    PointAt(frameView(), QPoint(int(std::floor(60 * controller->effectiveHZoom())) + 1, y));
    ASSERT_EQ(frameView()->cursor().shape(), Qt::BitmapCursor);
    ScreenCursor shown = CursorOnceItIs({22 * ratio, 22 * ratio, 11 * ratio, 11 * ratio});
    EXPECT_EQ(shown.width, 22 * ratio);
    EXPECT_EQ(shown.height, 22 * ratio);
    EXPECT_EQ(shown.hotX, 11 * ratio);
    EXPECT_EQ(shown.hotY, 11 * ratio);

    // The arrow-scrub cursor over the map while playing: hot spot (1, 2).
    controller->setPlayState(OxQmlController::OxPlaying);
    PointAt(form->ui->widgetFrameMap, QPoint(50, 10));
    shown = CursorOnceItIs({22 * ratio, 22 * ratio, 1 * ratio, 2 * ratio});
    EXPECT_EQ(shown.width, 22 * ratio);
    EXPECT_EQ(shown.hotX, 1 * ratio);
    EXPECT_EQ(shown.hotY, 2 * ratio);
    controller->setPlayState(OxQmlController::OxStopped);
}
