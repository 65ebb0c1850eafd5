#pragma once

#include "kit/Box.h"
#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Shape.h"

#include <optional>
#include <variant>

namespace qc {

struct Node;

// The modifiers whose order matters. A node keeps them in the order view code applied them; each one
// wraps everything before it: in `Text("a").padding(4).background(Capsule())` the capsule spans the
// padded text, while `.background(...).padding(4)` would leave the padding outside it.

// Space added around the content.
struct Padding {
    EdgeInsets insets{};
};

// A frame around the content. Fixed width or height replace the content's own; minimum and maximum
// bound it (a maximum of kInfinity takes all the room the parent offers). The content sits inside the
// frame by alignment. Unset fields leave that dimension to the content.
struct Frame {
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<double> minWidth{};
    std::optional<double> maxWidth{};
    std::optional<double> minHeight{};
    std::optional<double> maxHeight{};
    Alignment alignment{};
};

// A view drawn behind the content, sized to it. (Not "Background": that is the port for work off the main
// thread, and views include both.)
struct BackgroundLayer {
    Box<Node> content;
    Alignment alignment{};
};

// A view drawn over the content, sized to it.
struct Overlay {
    Box<Node> content;
    Alignment alignment{};
};

// Multiplies the opacity of everything drawn so far.
struct Opacity {
    double value = 1;
};

// Clips everything drawn so far to a shape.
struct Clip {
    Shape shape{};
};

// Moves the drawing without changing the layout (y grows downwards).
struct Offset {
    double x = 0;
    double y = 0;
};

// A shadow of everything drawn so far: blur radius and offset (y grows downwards).
struct Shadow {
    Color color = Color::black.opacity(0.33);
    double radius = 0;
    double x = 0;
    double y = 0;
};

// Scales the drawing about an anchor without changing the layout.
struct Scale {
    double x = 1;
    double y = 1;
    UnitPoint anchor{};
};

using Modifier = std::variant<Padding, Frame, BackgroundLayer, Overlay, Opacity, Clip, Offset, Shadow, Scale>;

} // namespace qc
