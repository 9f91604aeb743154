// The guide window on a real X server: the desktop shows outside its shape,
// and its body has the colours of its type. Screenshots are kept in the build
// folder for a look.
#include "OxGuideDialog.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

TEST(OxGuideDialogScreenTest, ShapeAndColoursOnTheScreen)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    static int argc = 1;
    static char name[] = "framelace-guide-screen-test";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Framelace");
    OxGuideDialog::AddMessages("Preferences");

    // A plain magenta window stands for the desktop behind the guide.
    const QColor desktopColour(255, 0, 255);
    const QRect area(0, 0, 1000, 800);
    QWidget desktop;
    QPalette palette = desktop.palette();
    palette.setColor(QPalette::Window, desktopColour);
    desktop.setPalette(palette);
    desktop.setAutoFillBackground(true);
    desktop.setGeometry(area);
    desktop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop));

    struct Case
    {
        const char* id;
        QColor body;
    };
    const Case cases[] = {{"welcome", QColor(129, 247, 243)}, {"options", QColor(170, 220, 130)}};
    for (const Case& c : cases) {
        OxGuideDialog guide(c.id, &desktop);
        const QRect target(300, 100, 40, 30); // the guide goes below, to the right
        guide.PointToAction(target, area);
        guide.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&guide));
        QTest::qWait(300);

        const QRect on = guide.geometry();
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0, on.x(), on.y(), on.width(), on.height()).toImage();
        shot.save(QString("%1/guide_%2.png").arg(FRAMELACE_SCREENSHOT_DIR, c.id));
        ASSERT_EQ(shot.size(), on.size());

        const int w = on.width();
        const int h = on.height();
        // Outside the shape: the corners away from the tip and the margins.
        for (const QPoint& outside : {QPoint(w - 3, 3), QPoint(3, h - 3), QPoint(w - 3, h - 3), QPoint(w / 2, 10)})
            EXPECT_TRUE(Near(shot.pixelColor(outside), desktopColour)) << c.id << " " << outside.x() << "," << outside.y();
        // The tip reaches into the target, towards the window's centre.
        const QPoint nearTip = (QPoint(w, h) / 2) / 10;
        EXPECT_FALSE(Near(shot.pixelColor(nearTip), desktopColour)) << c.id;
        EXPECT_EQ(on.topLeft(), QPoint(target.right() - 5, target.bottom() - 5)) << c.id;
        // The body at 60% of its height has the type's own colour.
        EXPECT_TRUE(Near(shot.pixelColor(50, h * 6 / 10), c.body))
            << c.id << " " << shot.pixelColor(50, h * 6 / 10).name().toStdString();
    }
}

} // namespace
