#pragma once

#include <limits>

namespace qc {

// Every measure in the kit is in points.

// An unbounded maximum, as in a frame that may grow to fill what its parent offers.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class Axis { horizontal, vertical };

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstTextBaseline, lastTextBaseline };

// Two-dimensional alignment, used by layered stacks, frames, backgrounds and overlays.
struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;

    bool operator==(const Alignment&) const = default;

    static const Alignment center, leading, trailing, top, bottom;
    static const Alignment topLeading, topTrailing, bottomLeading, bottomTrailing;
};

inline constexpr Alignment Alignment::center{};
inline constexpr Alignment Alignment::leading{HAlign::leading, VAlign::center};
inline constexpr Alignment Alignment::trailing{HAlign::trailing, VAlign::center};
inline constexpr Alignment Alignment::top{HAlign::center, VAlign::top};
inline constexpr Alignment Alignment::bottom{HAlign::center, VAlign::bottom};
inline constexpr Alignment Alignment::topLeading{HAlign::leading, VAlign::top};
inline constexpr Alignment Alignment::topTrailing{HAlign::trailing, VAlign::top};
inline constexpr Alignment Alignment::bottomLeading{HAlign::leading, VAlign::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HAlign::trailing, VAlign::bottom};

// A point in a view's own bounds in fractions of its size: (0, 0) the top leading corner, (1, 1) the
// bottom trailing one. Gradients run between two of them; scaling is anchored on one.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;

    bool operator==(const UnitPoint&) const = default;

    static const UnitPoint center, top, bottom, leading, trailing;
    static const UnitPoint topLeading, topTrailing, bottomLeading, bottomTrailing;
};

inline constexpr UnitPoint UnitPoint::center{};
inline constexpr UnitPoint UnitPoint::top{0.5, 0};
inline constexpr UnitPoint UnitPoint::bottom{0.5, 1};
inline constexpr UnitPoint UnitPoint::leading{0, 0.5};
inline constexpr UnitPoint UnitPoint::trailing{1, 0.5};
inline constexpr UnitPoint UnitPoint::topLeading{0, 0};
inline constexpr UnitPoint UnitPoint::topTrailing{1, 0};
inline constexpr UnitPoint UnitPoint::bottomLeading{0, 1};
inline constexpr UnitPoint UnitPoint::bottomTrailing{1, 1};

// A set of edges, for padding.
enum class Edges : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};

constexpr Edges operator|(Edges a, Edges b) {
    return static_cast<Edges>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(Edges set, Edges edge) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(edge)) == static_cast<unsigned>(edge);
}

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    bool operator==(const EdgeInsets&) const = default;

    static constexpr EdgeInsets all(double amount) { return {amount, amount, amount, amount}; }
    static constexpr EdgeInsets on(Edges edges, double amount) {
        return {contains(edges, Edges::top) ? amount : 0, contains(edges, Edges::leading) ? amount : 0,
                contains(edges, Edges::bottom) ? amount : 0, contains(edges, Edges::trailing) ? amount : 0};
    }
};

} // namespace qc
