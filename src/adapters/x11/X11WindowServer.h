#pragma once

#include "adapters/x11/X11WindowList.h"
#include "platform/WindowServer.h"

#include <functional>

namespace qc {

// Every application's windows as the X server stacks them. Screens, the pointer and display sleep are
// the toolkit's business and come from the window server this one is given; the window list, the
// desktop's levels and workspace changes come from X11.
class X11WindowServer final : public WindowServer {
public:
    // Where the main display's top-left corner lies on the root window (the window list is measured
    // from it); the root's origin when not given.
    using MainOrigin = std::function<ScreenPoint()>;

    X11WindowServer(const XcbConnection& connection, WindowServer& screens, MainOrigin mainOrigin = {});
    X11WindowServer(const X11WindowServer&) = delete;
    X11WindowServer& operator=(const X11WindowServer&) = delete;

    ScreenPoint mouseLocation() const override { return screens_.mouseLocation(); }
    std::vector<ScreenInfo> screens() const override { return screens_.screens(); }
    std::optional<ScreenInfo> mainScreen() const override { return screens_.mainScreen(); }
    bool readOnScreenWindows(std::vector<WindowInfo>& into, bool excludeDesktopElements) const override;
    int windowLevel(DesktopLevel level) const override;

    // Reads the server again only after `events` took a change (see X11WindowList::follow).
    void follow(const X11Events& events) { list_.follow(events); }
    // Tells the program's own panels apart (see X11WindowList::knowOwnPanels).
    void knowOwnPanels(std::function<bool(xcb_window_t)> shown) { list_.knowOwnPanels(std::move(shown)); }
    bool isDisplayAsleep() const override { return screens_.isDisplayAsleep(); }

private:
    X11WindowList list_;
    WindowServer& screens_;
    MainOrigin mainOrigin_;
    Connection screensChanged_;
    mutable std::vector<X11Window> scratch_;
};

} // namespace qc
