#pragma once

#include "platform/Signal.h"

#include <optional>
#include <vector>

namespace qc {

// A point in screen coordinates: the origin at the bottom left of the main screen, y growing upwards.
struct ScreenPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

// A rectangle in screen coordinates; contains() is half open, as the platform's point-in-rectangle test
// is (a point on the top or right edge lies outside).
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(ScreenPoint p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const ScreenRect&) const = default;
};

// One screen: its whole frame, and the part left for windows once the menu bar and the Dock are taken.
struct ScreenInfo {
    ScreenRect frame;
    ScreenRect visibleFrame;

    bool operator==(const ScreenInfo&) const = default;
};

// Windows, displays, the pointer and Spaces. Grows with what window masking and the covers need.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Where the pointer is now.
    virtual ScreenPoint mouseLocation() const = 0;
    // The screens, in the order the system gives them.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen that holds the focused window; none when there is no screen at all.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;

    // Sent after the screen layout changed (a display added, removed, moved or resized).
    Signal<> screenParametersChanged;
    // Sent after the active Space changed.
    Signal<> activeSpaceChanged;
};

} // namespace qc
