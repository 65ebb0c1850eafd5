#pragma once

#include "kit/Paint.h"

namespace qc {

enum class ShapeKind { rectangle, roundedRectangle, circle, capsule, ellipse };

// Circular corners are quarter circles; continuous corners blend into the straight edges (a squircle).
enum class CornerStyle { circular, continuous };

// The outline of a shape node, a clip or a hit area. Circles fit the largest centred circle into the
// frame; capsules round the shorter side fully.
struct Shape {
    ShapeKind kind = ShapeKind::rectangle;
    double cornerRadius = 0; // rounded rectangles only
    CornerStyle cornerStyle = CornerStyle::circular;

    bool operator==(const Shape&) const = default;
};

struct Stroke {
    Paint paint = Color::primary;
    double lineWidth = 1;
    // False: centred on the outline, half of it outside the frame. True: drawn inside the outline (the
    // shape inset by half the line width, then stroked), so nothing leaves the frame.
    bool inside = false;

    bool operator==(const Stroke&) const = default;
};

const char* name(ShapeKind kind);

} // namespace qc
