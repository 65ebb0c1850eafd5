#pragma once

#include "platform/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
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

// A rectangle in global display coordinates, as the window list gives window bounds: the origin at the
// top left of the main display, y growing downwards. Kept apart from ScreenRect so that a bound is never
// used as a frame without its conversion.
struct DisplayRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const DisplayRect&) const = default;
};

// One screen: its whole frame, the part left for windows once the menu bar and the Dock are taken, and
// its display number (absent when the system gives none; such a screen cannot be told apart from others
// across changes).
struct ScreenInfo {
    // A constructor rather than an aggregate, so that screens written as {frame, visibleFrame} before
    // displays had numbers still read as they did.
    ScreenInfo(ScreenRect whole = {}, ScreenRect visible = {}, std::optional<std::uint32_t> display = {})
        : frame(whole), visibleFrame(visible), number(display) {}

    ScreenRect frame;
    ScreenRect visibleFrame;
    std::optional<std::uint32_t> number;

    bool operator==(const ScreenInfo&) const = default;
};

// One on-screen window as the window list gives it.
struct WindowInfo {
    std::uint32_t number = 0;
    // The owning process; absent when the window server does not know it.
    std::optional<std::int32_t> ownerPid;
    std::string ownerName;
    DisplayRect bounds;
    // 0 for ordinary windows; windows of a higher layer lie in front of those of a lower one. A window
    // whose layer the server does not give counts as 0.
    int layer = 0;
    // The backing store: 0 retained, 1 non-retained, 2 buffered.
    int storeType = 2;

    bool operator==(const WindowInfo&) const = default;
};

// The levels of the desktop itself, which the covers are placed against.
enum class DesktopLevel {
    wallpaper, // the desktop picture
    icons,     // the desktop icons, in front of the wallpaper and behind every ordinary window
};

// Windows, displays, the pointer and Spaces.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Where the pointer is now.
    virtual ScreenPoint mouseLocation() const = 0;
    // The screens, in the order the system gives them; the first is the main display.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen that holds the focused window; none when there is no screen at all.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;

    // The on-screen windows of every application (this one's included), front to back; none when the
    // window server gives no list. With excludeDesktopElements the wallpaper and the desktop icons, and
    // whatever lies at their levels, are left out.
    std::optional<std::vector<WindowInfo>> onScreenWindows(bool excludeDesktopElements) const {
        std::vector<WindowInfo> list;
        if (!readOnScreenWindows(list, excludeDesktopElements)) return std::nullopt;
        return list;
    }
    // The same list written into `into`, reusing its storage, for a caller that reads it several times a
    // second; false (`into` left empty) when the window server gives no list.
    virtual bool readOnScreenWindows(std::vector<WindowInfo>& into, bool excludeDesktopElements) const = 0;
    // The window level of a part of the desktop.
    virtual int windowLevel(DesktopLevel level) const = 0;
    // Every display is asleep.
    virtual bool isDisplayAsleep() const = 0;

    // Sent after the screen layout changed (a display added, removed, moved or resized).
    Signal<> screenParametersChanged;
    // Sent after the active Space changed.
    Signal<> activeSpaceChanged;
};

} // namespace qc
