/*
 * Checks that aspectFillRect covers a view with a picture by taking the larger of the two side
 * ratios, and that it answers nothing for the zero and negative sizes tried here.
 */
#include "platform/Panels.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(AspectFill, ScalesByTheLargerRatioAndCentres) {
    // A 1600 × 900 picture in a 1000 × 1000 view is drawn at 1000 / 900: about 1777.8 × 1000, its left
    // edge about 388.9 outside the view.
    auto drawn = aspectFillRect({0, 0, 1000, 1000}, 1600, 900);
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(drawn->width, 1777.78, 0.01);
    EXPECT_NEAR(drawn->height, 1000, 1e-9);
    EXPECT_NEAR(drawn->x, -388.89, 0.01);
    EXPECT_NEAR(drawn->y, 0, 1e-9);

    // The ratios are 4 across and 1 down, so the square grows to 400 × 400; its top then lies at
    // 50 + (100 - 400) / 2 = -100.
    auto tall = aspectFillRect({100, 50, 400, 100}, 100, 100);
    ASSERT_TRUE(tall);
    EXPECT_EQ(*tall, (ScreenRect{100, -100, 400, 400})) << "centred on the view, wherever it lies";
    // With equal shapes both ratios are 0.5 and the picture fits exactly, with nothing outside the
    // view.
    EXPECT_EQ(aspectFillRect({0, 0, 800, 500}, 1600, 1000), (ScreenRect{0, 0, 800, 500}));
}

TEST(AspectFill, APictureWithoutAreaDrawsNothing) {
    EXPECT_FALSE(aspectFillRect({0, 0, 100, 100}, 0, 0));
    EXPECT_FALSE(aspectFillRect({0, 0, 100, 100}, 100, 0));
    EXPECT_FALSE(aspectFillRect({0, 0, 100, 100}, -5, 10));
}

} // namespace
} // namespace qc
