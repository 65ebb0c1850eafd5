#pragma once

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

// One screen: its whole frame, and the part left for windows once the menu bar and the Dock are taken.
struct ScreenInfo {
    ScreenRect frame;
    ScreenRect visibleFrame;

    bool operator==(const ScreenInfo&) const = default;
};

// The application shell around the views: what they ask of the application and of the desktop it runs
// on. Grows with what the views need.
class Shell {
public:
    virtual ~Shell() = default;

    // Sends a named action to the application, with no target and no sender: the first object in the
    // responder chain that answers it runs it (the application delegate answers "openPreferences").
    virtual void sendAction(const std::string& name) = 0;
    // The confirming quit of the popover and the settings sidebar: while Privacy Mode is on the user is
    // asked first, and only a confirmation goes on to end the application; otherwise it ends at once.
    virtual void quitConfirmingIfProtected() = 0;

    // Where the pointer is now.
    virtual ScreenPoint mouseLocation() const = 0;
    // The screens, in the order the system gives them.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen that holds the focused window; none when there is no screen at all.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
};

} // namespace qc
