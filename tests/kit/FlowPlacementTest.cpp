/*
 * Runs FlowPlacement::arrange over a table of child sizes with a spacing of 6 and compares the
 * exact origins and total size.
 */
#include "kit/FlowPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qc {
namespace {

using Size = FlowPlacement::Size;
using Point = FlowPlacement::Point;

TEST(FlowPlacementTest, WrapsAtTheWidthWithRowsTopAlignedAndSpacingApart) {
    struct Case {
        const char* name;
        std::vector<Size> children;
        std::optional<double> width;
        std::vector<Point> origins;
        Size size;
    };
    // A given width is also the reported width, even when one child is wider. Wrapping turns on a
    // single unit: 97 + 6 + 97 = 200 still fits, while 97 + 6 + 98 = 201 moves the second child
    // down to y = 20 + 6 = 26. Without a width the reported width is 0.
    const std::vector<Case> cases{
        {"no children", {}, 200, {}, {200, 0}},
        {"one row", {{50, 20}, {60, 24}}, 200, {{0, 0}, {56, 0}}, {200, 24}},
        {"exactly fills the width", {{97, 20}, {97, 20}}, 200, {{0, 0}, {103, 0}}, {200, 20}},
        {"wraps behind the gap",
         {{97, 20}, {98, 18}, {30, 10}},
         200,
         {{0, 0}, {0, 26}, {104, 26}},
         {200, 44}},
        {"wider than the width: a row of its own, not shrunk",
         {{40, 20}, {260, 22}, {40, 16}},
         200,
         {{0, 0}, {0, 26}, {0, 54}},
         {200, 70}},
        {"no width: one row", {{150, 20}, {150, 30}}, std::nullopt, {{0, 0}, {156, 0}}, {0, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowPlacement placement = FlowPlacement::arrange(c.children, c.width, 6);
        EXPECT_EQ(placement.origins, c.origins);
        EXPECT_EQ(placement.size, c.size);
    }
}

} // namespace
} // namespace qc
