// The level meter, painted offscreen and read back pixel by pixel.
#include "ControllerHarness.h"

#include "OxQmlController.h"
#include "OxVuMeter.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The meter as the dialogs place it: a sunken panel of frame width 1,
// 98 by 34 pixels; the paint events it gets are noted.
class Meter : public OxVuMeter
{
public:
    Meter()
        : OxVuMeter(nullptr)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        resize(98, 34);
        show();
        flush();
    }
    void flush()
    {
        QApplication::processEvents();
        painted.clear();
    }
    std::vector<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted.push_back(event->rect());
        OxVuMeter::paintEvent(event);
    }
};

// Cell j of row r is 7 pixels wide from x = 4 + 9j; row 0 runs from y 4 to
// 14, row 1 from 19 to 29.
QColor cellColour(const QImage& image, int row, int cell)
{
    return image.pixelColor(4 + 9 * cell + 3, row == 0 ? 9 : 24);
}

const QColor kOff = QColor(Qt::white).darker(150).lighter(110);
const QColor kGreen(0, 250, 0);
const QColor kYellow(250, 235, 0);
const QColor kRed(250, 0, 0);

QColor onColour(int cell)
{
    return cell < 5 ? kGreen : cell < 8 ? kYellow : kRed;
}

// The lit cells of a row, or -1 when a cell has the wrong colour.
int litCells(const QImage& image, int row)
{
    int lit = 0;
    while (lit < 10 && cellColour(image, row, lit) == onColour(lit))
        ++lit;
    for (int j = lit; j < 10; ++j)
        if (cellColour(image, row, j) != kOff)
            return -1;
    return lit;
}

class OxVuMeterTest : public HarnessTest
{
};

TEST_F(OxVuMeterTest, CellsLitByLevel)
{
    struct Row
    {
        short left, right;
        int litLeft, litRight;
    };
    const Row rows[] = {
        {32767, 32767, 10, 10},
        {0, 0, 0, 0},
        {1037, 32767, 5, 10}, // -29.99 dB
        {1036, 0, 4, 0},      // -30.002 dB
        {66, 65, 1, 0},       // -53.9 dB and -54.05 dB
        {32, -5, 0, 0},       // below the floor; negative
        {16384, 3277, 8, 6},  // -6 dB, -20 dB
    };
    Meter meter;
    for (const Row& row : rows) {
        meter.setVolume(row.left, row.right);
        meter.repaint();
        const QImage image = meter.grab().toImage();
        EXPECT_EQ(litCells(image, 0), row.litLeft) << row.left;
        EXPECT_EQ(litCells(image, 1), row.litRight) << row.right;
    }
}

TEST_F(OxVuMeterTest, Geometry)
{
    Meter meter;
    EXPECT_EQ(meter.frameWidth(), 1);
    // The minimum size is set when the cells are: before the frame was.
    EXPECT_EQ(meter.minimumSize(), QSize(58, 18));
    EXPECT_EQ(meter.sizeHint(), QSize(98 + 8, 34 + 8));
    meter.setVolume(32767, 32767);
    meter.repaint();
    const QImage image = meter.grab().toImage();
    const QColor background = image.pixelColor(2, 2);
    // Cell 0: x 4..10 (10 * 7 + 9 * 2 = 88 of the inner 90), rows y 4..14
    // and 19..29; cell 9 ends at x 91.
    for (int y : {4, 14, 19, 29})
        for (int x : {4, 10, 85, 91})
            EXPECT_NE(image.pixelColor(x, y), background) << x << "," << y;
    for (int y : {3, 15, 18, 30})
        EXPECT_EQ(image.pixelColor(7, y), background) << y;
    for (int x : {3, 11, 12, 92})
        EXPECT_EQ(image.pixelColor(x, 9), background) << x;
}

TEST_F(OxVuMeterTest, RepaintsOnlyWhatChanged)
{
    Meter meter;
    meter.setVolume(1037, 1037); // 5 cells
    meter.flush();
    meter.setVolume(1037, 1037);
    QApplication::processEvents();
    EXPECT_TRUE(meter.painted.empty()) << "the same level again";

    meter.setVolume(16384, 1037); // left to 8 cells: cells 5..7 change
    QApplication::processEvents();
    ASSERT_EQ(meter.painted.size(), 1u);
    // From the left edge of cell 4 to the right edge of cell 7.
    EXPECT_EQ(meter.painted[0], QRect(QPoint(4 + 9 * 4, 0), QPoint(4 + 9 * 7 + 6, 33)));

    meter.flush();
    meter.setVolume(0, 0); // cells 0..7 go dark
    QApplication::processEvents();
    ASSERT_EQ(meter.painted.size(), 1u);
    EXPECT_EQ(meter.painted[0], QRect(QPoint(0, 0), QPoint(4 + 9 * 7 + 6, 33)));
}

class OxVuMeterDarkTest : public ControllerTest
{
};

TEST_F(OxVuMeterDarkTest, DarkAppearance)
{
    controller->setIsDarkMode(true);
    Meter meter;
    meter.setVolume(32767, 0);
    meter.repaint();
    const QImage image = meter.grab().toImage();
    EXPECT_EQ(cellColour(image, 0, 0), QColor(0, 210, 0));
    EXPECT_EQ(cellColour(image, 0, 6), QColor(210, 205, 0));
    EXPECT_EQ(cellColour(image, 0, 9), QColor(210, 0, 0));
    EXPECT_EQ(cellColour(image, 1, 0), controller->darkModeColor(kOff));
    EXPECT_NE(cellColour(image, 1, 0), kOff);
}

} // namespace
