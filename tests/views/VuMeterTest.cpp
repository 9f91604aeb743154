// The level meter at scale 1 and 2: lit cells and their colours read back
// from its picture, the cell layout, repaints of changed cells only, dark
// mode, and the levels the editing form feeds it from position reports.
#include "ViewTestTools.h"

#include "OxFrameEditForm.h"
#include "OxQmlController.h"
#include "OxVuMeter.h"
#include "ui_OxFrameEditForm.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

namespace {

const QColor kOff = QColor(Qt::white).darker(150).lighter(110);
const QColor kOn[] = {QColor(0, 250, 0), QColor(250, 235, 0), QColor(250, 0, 0)};
const QColor kDarkOn[] = {QColor(0, 210, 0), QColor(210, 205, 0), QColor(210, 0, 0)};

// Counts the meter's paints and the rectangles they cover.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRect region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region = static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

} // namespace

class VuMeterTest : public FormTest
{
protected:
    // The meter as the editing form lays it out: 98 by 34, a frame of 1.
    void SetUp() override
    {
        FormTest::SetUp();
        meter.reset(new OxVuMeter(nullptr));
        meter->setFrameStyle(QFrame::Box | QFrame::Plain);
        meter->setLineWidth(1);
        meter->resize(98, 34);
        meter->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(meter.get()));
    }
    void TearDown() override
    {
        meter.reset();
        FormTest::TearDown();
    }

    // The colour in the middle of cell j of a row, in logical pixels:
    // cells 7 wide, 2 apart, from x 4; rows from y 4 to 14 and 19 to 29.
    QColor Cell(const QImage& image, int row, int j) const
    {
        const int r = Ratio();
        return QColor(Rgb(image, (4 + j * 9 + 3) * r, (row == 0 ? 9 : 24) * r));
    }
    // Lit cells of a row, checking each cell's colour.
    int Lit(const QImage& image, int row, const QColor (&on)[3], const QColor& off = kOff) const
    {
        int lit = 0;
        for (int j = 0; j < 10; ++j) {
            const QColor expected = on[j < 5 ? 0 : j < 8 ? 1 : 2];
            const QColor shown = Cell(image, row, j);
            if (shown == expected)
                ++lit;
            else
                EXPECT_EQ(shown.name(), off.name()) << "row " << row << " cell " << j;
        }
        return lit;
    }

    std::unique_ptr<OxVuMeter> meter;
};

TEST_F(VuMeterTest, CellsLightFromTheLeftOverSixtyDecibels)
{
    const std::tuple<short, short, int, int> cases[] = {
        {32767, 32767, 10, 10}, {1037, 32767, 5, 10}, {1036, 0, 4, 0}, {66, 65, 1, 0}, {0, 0, 0, 0}, {-1, 32, 0, 0},
    };
    for (auto [left, right, litLeft, litRight] : cases) {
        meter->setVolume(left, right);
        const QImage image = Grab(meter.get());
        EXPECT_EQ(Lit(image, 0, kOn), litLeft) << left;
        EXPECT_EQ(Lit(image, 1, kOn), litRight) << right;
    }
}

TEST_F(VuMeterTest, LayoutAndSizes)
{
    meter->setVolume(32767, 32767);
    const QImage image = Grab(meter.get());
    const int r = Ratio();
    // Cell 0 runs from x 4 to 10; the spacing is background; cell 1 from 13.
    EXPECT_EQ(QColor(Rgb(image, 4 * r, 4 * r)), kOn[0]);
    EXPECT_EQ(QColor(Rgb(image, 10 * r + r - 1, 14 * r + r - 1)), kOn[0]);
    EXPECT_NE(QColor(Rgb(image, 11 * r, 9 * r)), kOn[0]);
    EXPECT_EQ(QColor(Rgb(image, 13 * r, 9 * r)), kOn[0]);
    EXPECT_NE(QColor(Rgb(image, 9 * r, 16 * r)), kOn[0]);
    EXPECT_EQ(QColor(Rgb(image, 4 * r, 19 * r)), kOn[0]);
    EXPECT_EQ(QColor(Rgb(image, (4 + 9 * 9 + 6) * r, 29 * r)), kOn[2]);
    // The hint of frame width 1: 98 by 34 plus 8; the minimum was set when
    // the meter was made, without a frame: 58 by 18.
    EXPECT_EQ(meter->sizeHint(), QSize(106, 42));
    EXPECT_EQ(meter->minimumSize(), QSize(58, 18));
}

TEST_F(VuMeterTest, RepaintsOnlyTheCellsThatChanged)
{
    PaintCounter counter(meter.get());
    meter->setVolume(1037, 1037);
    QTest::qWait(20);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(counter.region, QRect(0, 0, 4 + 4 * 9 + 7, 34));
    counter.paints = 0;
    meter->setVolume(1037, 1037);
    meter->setVolume(1100, 1037);
    QTest::qWait(20);
    EXPECT_EQ(counter.paints, 0);
    // One more cell: from the cell before it to its right edge.
    meter->setVolume(2200, 1037);
    QTest::qWait(20);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(counter.region, QRect(QPoint(4 + 4 * 9, 0), QPoint(4 + 5 * 9 + 6, 33)));
}

TEST_F(VuMeterTest, DarkModeColours)
{
    const QPalette light = qApp->palette();
    qApp->setPalette(DarkPalette(light));
    meter->setVolume(32767, 11603);
    const QImage image = Grab(meter.get());
    const QColor off = controller->darkModeColor(kOff);
    qApp->setPalette(light);
    EXPECT_NE(off, kOff);
    EXPECT_EQ(Lit(image, 0, kDarkOn, off), 10);
    EXPECT_EQ(Lit(image, 1, kDarkOn, off), 8);
}

TEST_F(VuMeterTest, FormFeedsItsMeterFromPositionReports)
{
    InstallLevels(1000);
    OxVuMeter* formMeter = form->ui->frameVUParent;
    // Lit pixels along the left row, whatever the meter's size in the form.
    auto litLeft = [&] {
        const QImage image = Grab(formMeter);
        int lit = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(Rgb(image, x, image.height() / 4));
            lit += c == kOn[0] || c == kOn[1] || c == kOn[2];
        }
        return lit;
    };
    emit controller->playPositionChangedViewUpdate(10.5, 32767, 32767);
    const int all = litLeft();
    EXPECT_GT(all, 50);
    // No levels in a report: the meter keeps what it shows.
    emit controller->playPositionChangedViewUpdate(11.5, -1, -1);
    EXPECT_EQ(litLeft(), all);
    emit controller->playPositionChangedViewUpdate(12.5, 1037, 0);
    EXPECT_NEAR(litLeft(), all / 2, all / 10);
    // A change of the play state turns it off.
    controller->setPlayState(OxQmlController::OxPlaying);
    EXPECT_EQ(litLeft(), 0);
    controller->setPlayState(OxQmlController::OxStopped);
}
