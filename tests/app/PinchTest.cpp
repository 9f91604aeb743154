// The pinch gesture's arithmetic: the zoom a scale step asks for, and how the
// base keeps a reversed pinch working at once after an overshoot.
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct PinchCase
{
    const char* name;
    float baseZoom;
    float scale;
    double factor;
    bool taken;
    float newScale;
    int hZoom;
    float newBase;
};

std::ostream& operator<<(std::ostream& out, const PinchCase& c) { return out << c.name; }

// At zoom 4 the base is 7.5 (4 + 3.5).
const PinchCase kCases[] = {
    {"NoChange", 7.5f, 1.0f, 1.0, true, 1.0f, 4, 7.5f},
    {"Widen", 7.5f, 1.0f, 1.2, true, 1.2f, 5, 7.5f},
    {"Narrow", 7.5f, 1.0f, 0.5, true, 0.5f, 0, 9.0f},
    // Far past zoom 16: the zoom asked for is large (the controller clamps
    // it), and the base drops to what the scale can reach.
    {"OvershootWide", 7.5f, 1.0f, 4.0, true, 4.0f, 26, 4.875f},
    {"Accumulates", 7.5f, 2.0f, 1.5, true, 3.0f, 19, 6.5f},
    {"ZeroIgnored", 7.5f, 2.0f, 0.0, false, 0, 0, 0},
    {"NegativeIgnored", 7.5f, 2.0f, -1.0, false, 0, 0, 0},
    {"InfinityIgnored", 7.5f, 2.0f, std::numeric_limits<double>::infinity(), false, 0, 0, 0},
    {"NaNIgnored", 7.5f, 2.0f, std::nan(""), false, 0, 0, 0},
};

class Pinch : public ::testing::TestWithParam<PinchCase>
{
};

} // namespace

TEST_P(Pinch, Step)
{
    const PinchCase& c = GetParam();
    MainWindow::PinchStep step{-1, -1, -1};
    ASSERT_EQ(MainWindow::PinchZoomStep(c.baseZoom, c.scale, c.factor, step), c.taken);
    if (!c.taken)
        return;
    EXPECT_FLOAT_EQ(step.scale, c.newScale);
    EXPECT_EQ(step.hZoom, c.hZoom);
    EXPECT_FLOAT_EQ(step.baseZoom, c.newBase);
}

INSTANTIATE_TEST_SUITE_P(All, Pinch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PinchCase>& info) { return info.param.name; });

// Once the pinch has driven the zoom past 16, reversing it lowers the zoom
// at the first step back, without first undoing the overshoot.
TEST(PinchSequence, ReversingAfterAnOvershootActsAtOnce)
{
    float base = 4.0f + 3.5f;
    float scale = 1.0f;
    MainWindow::PinchStep step{};
    for (double factor : {2.0, 2.0, 2.0}) {
        ASSERT_TRUE(MainWindow::PinchZoomStep(base, scale, factor, step));
        base = step.baseZoom;
        scale = step.scale;
    }
    EXPECT_GE(step.hZoom, 16);
    ASSERT_TRUE(MainWindow::PinchZoomStep(base, scale, 0.9, step));
    EXPECT_EQ(step.hZoom, 14);
}
