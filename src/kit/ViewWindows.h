#pragma once

#include "kit/Component.h"
#include "platform/WindowServer.h"

#include <memory>
#include <string>

namespace qc {

// A size in points.
struct WindowSize {
    double width = 0;
    double height = 0;

    bool operator==(const WindowSize&) const = default;
};

// How a standard window is built. The window is centred at its initial content size, then given its
// content size from where it was centred, so it grows up and to the right of that place.
struct WindowStyle {
    WindowSize initialContent;
    WindowSize minimumContent;
    WindowSize content;
    std::string title;
    bool titleVisible = true;
    bool transparentTitleBar = false;
    bool movableByBackground = false;
    bool closable = true;
    bool miniaturizable = true;
    bool resizable = true;
};

// A transient popover showing a root component under an anchor (the status item's button): it is as
// large as the view asks, and it closes by itself when the user clicks elsewhere.
class PopoverWindow {
public:
    virtual ~PopoverWindow() = default;
    // Shows the root below the anchor (screen coordinates), or above it where there is no room below.
    virtual void show(const ScreenRect& anchor) = 0;
    virtual void close() = 0;
    virtual bool isShown() const = 0;
    // Keyboard input goes to the popover.
    virtual void makeKey() = 0;
};

// A window showing a root component, kept when closed: closing only hides it, and showing it again
// brings back the same window at its size and place.
class StandardWindow {
public:
    virtual ~StandardWindow() = default;
    // Shows the window if hidden, brings it to the front and gives it the keyboard.
    virtual void orderFront() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
};

// Makes the windows that host views on this desktop. The roots are not owned: they must outlive their
// windows.
class ViewWindows {
public:
    virtual ~ViewWindows() = default;
    virtual std::unique_ptr<PopoverWindow> makePopover(Component& root) = 0;
    virtual std::unique_ptr<StandardWindow> makeWindow(Component& root, const WindowStyle& style) = 0;
};

} // namespace qc
