/*
 * Copies each X11 window from a scratch buffer kept between calls into a WindowInfo measured from
 * the main display's corner, and passes the wrapped server's screen changes on to its own
 * listeners.
 */
#include "adapters/x11/X11WindowServer.h"

namespace qc {

X11WindowServer::X11WindowServer(const XcbConnection& connection, WindowServer& screens,
                                 MainOrigin mainOrigin)
    : list_(connection), screens_(screens), mainOrigin_(std::move(mainOrigin)) {
    screensChanged_ = screens_.screenParametersChanged.connect([this] { screenParametersChanged.emit(); });
}

bool X11WindowServer::readOnScreenWindows(std::vector<WindowInfo>& into, bool excludeDesktopElements) const {
    // Emptied before the read, so a failure returns false with an empty list and not the previous
    // one.
    into.clear();
    if (!list_.read(scratch_)) return false;
    const ScreenPoint origin = mainOrigin_ ? mainOrigin_() : ScreenPoint{};
    into.reserve(scratch_.size());
    for (const X11Window& w : scratch_) {
        if (excludeDesktopElements && w.layer <= X11WindowList::iconLevel) continue;
        // With the main display at (1920, 0) on the root window, a window at x 2000 is reported at
        // x 80.
        into.push_back(WindowInfo{
            .number = w.id,
            .ownerPid = w.pid,
            .ownerName = w.ownerName(),
            .bounds =
                DisplayRect{w.bounds.x - origin.x, w.bounds.y - origin.y, w.bounds.width, w.bounds.height},
            .layer = w.layer,
            .storeType = 2,
        });
    }
    return true;
}

int X11WindowServer::windowLevel(DesktopLevel level) const {
    return level == DesktopLevel::wallpaper ? X11WindowList::wallpaperLevel : X11WindowList::iconLevel;
}

} // namespace qc
