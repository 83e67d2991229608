/*
 * Tests that CanvasScale holds its value between 0.015625 (1/64) and 128, clamping on creation and
 * after every in-place operation. The mixed operations at the end show that multiplying or
 * comparing a CanvasScale with a plain number gives an ordinary double that is not clamped.
 */
#include "lanternox/core/ui/canvas_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using lanternox::CanvasScale;

TEST(CanvasScaleTest, DoublingStopsAt128AndHalvingAtOneSixtyFourth) {
    CanvasScale scale(1);
    // 1 doubled seven times is 2^7 = 128, the ceiling, so the eighth doubling stays there.
    for (int i = 0; i < 7; ++i) scale *= 2;
    EXPECT_EQ(scale, 128.0);
    scale *= 2;
    EXPECT_EQ(scale, 128.0);

    CanvasScale small(1);
    for (int i = 0; i < 6; ++i) small /= 2;
    EXPECT_EQ(small, 0.015625);
    small /= 2;
    EXPECT_EQ(small, 0.015625);
    // Back up from the floor in the steps the zoom buttons take.
    small *= 2;
    EXPECT_EQ(small, 0.03125);
}

TEST(CanvasScaleTest, CreationClamps) {
    struct Case {
        double given;
        double expected;
    };
    // Infinity clamps to the ceiling, but NaN lands on the floor.
    for (auto c : {Case{0, 0.015625}, Case{-3, 0.015625}, Case{1000, 128}, Case{0.5, 0.5}, Case{128, 128},
                   Case{0.015625, 0.015625}, Case{std::numeric_limits<double>::infinity(), 128},
                   Case{std::numeric_limits<double>::quiet_NaN(), 0.015625}}) {
        EXPECT_EQ(CanvasScale(c.given).value(), c.expected) << c.given;
    }
}

TEST(CanvasScaleTest, EveryInPlaceOperationClampsButPlainArithmeticDoesNot) {
    CanvasScale scale(100);
    scale += 100;
    EXPECT_EQ(scale, 128.0);
    scale -= 1000;
    EXPECT_EQ(scale, 0.015625);

    CanvasScale ten(10);
    ten.floor_divide(4);
    EXPECT_EQ(ten, 2.0);
    ten.floor_divide(3);  // floor(2/3) = 0, clamped up
    EXPECT_EQ(ten, 0.015625);

    // The floor editor zooms by ten.
    CanvasScale floor_zoom(1);
    // 1, 10, 100, then 1000, which clamps to 128.
    floor_zoom *= 10;
    floor_zoom *= 10;
    floor_zoom *= 10;
    EXPECT_EQ(floor_zoom, 128.0);

    const CanvasScale top(128);
    // Yields a double of 256, above the ceiling, because no CanvasScale is built from it.
    const double doubled = top * 2;
    EXPECT_EQ(doubled, 256.0);
    EXPECT_EQ(12 * CanvasScale(0.5), 6.0);
    EXPECT_TRUE(CanvasScale(2) > 1.5);
}

}  // namespace
