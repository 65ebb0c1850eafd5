#pragma once

#include "kit/Color.h"
#include "kit/Geometry.h"

#include <variant>
#include <vector>

namespace qc {

struct GradientStop {
    Color color{};
    double location = 0; // 0 at the start point .. 1 at the end point

    bool operator==(const GradientStop&) const = default;
};

// A linear gradient between two unit points of the shape or area it fills.
struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint start = UnitPoint::top;
    UnitPoint end = UnitPoint::bottom;

    LinearGradient() = default;
    // Colours spread evenly from start to end.
    LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint);
    static LinearGradient withStops(std::vector<GradientStop> stops, UnitPoint startPoint,
                                    UnitPoint endPoint);

    bool operator==(const LinearGradient&) const = default;
};

// What fills or strokes a shape: a flat colour or a gradient.
using Paint = std::variant<Color, LinearGradient>;

} // namespace qc
