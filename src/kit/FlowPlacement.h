#pragma once

#include <optional>
#include <vector>

namespace qc {

// Where a flow layout puts its children: in rows from the leading edge, wrapping before a child that
// would pass the available width (unless it is the first of its row, which is then as wide as it is,
// never shrunk), rows aligned at their top and `spacing` apart, each as tall as its tallest child.
struct FlowPlacement {
    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };

    std::vector<Point> origins; // the top leading corner of each child, in order
    // The proposed width (0 when none was proposed), and the rows' height.
    Size size;

    // Without a width nothing wraps: every child stands in one row.
    static FlowPlacement arrange(const std::vector<Size>& children, std::optional<double> availableWidth,
                                 double spacing);
};

} // namespace qc
