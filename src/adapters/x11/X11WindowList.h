#pragma once

#include "adapters/x11/XcbConnection.h"
#include "platform/WindowServer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qc {

// One top-level window as the X server and its owner describe it.
struct X11Window {
    xcb_window_t id = XCB_WINDOW_NONE;
    std::optional<std::int32_t> pid;
    std::string instanceName; // the first part of its class hint
    std::string className;    // the second part, the application's own name
    std::string title;
    std::string desktopEntry; // the desktop entry its toolkit names, when it names one
    bool overrideRedirect = false;
    int layer = 0;
    // From the top left of the root window, border included; a framed client's are its frame's.
    DisplayRect bounds;

    // The name the window list gives its owner: the class, else the instance name, else the title.
    const std::string& ownerName() const {
        if (!className.empty()) return className;
        if (!instanceName.empty()) return instanceName;
        return title;
    }
};

// Reads the viewable top-level windows of an X server, front to back, in the order the root window's
// children stack: where a window manager publishes its stacking client list, each of its frames stands
// for the client inside it, and the windows it does not manage (pop-ups, this program's panels) keep
// their own places; without one, the root's children are the windows. Every property of every window is
// asked for at once, so a read costs three round trips whatever the number of windows (and one more
// for each new client's frame).
class X11WindowList {
public:
    // The window types, in the order of XcbAtoms::windowTypes.
    enum class Type {
        normal,
        dialog,
        utility,
        toolbar,
        menu,
        splash,
        desktop,
        dock,
        dropdownMenu,
        popupMenu,
        tooltip,
        notification,
        combo,
        dnd,
    };
    // The levels of the desktop's own windows; every other level is at least 0.
    static constexpr int wallpaperLevel = -20;
    static constexpr int iconLevel = -10;

    explicit X11WindowList(const XcbConnection& connection) : connection_(connection) {}

    // The windows into `into` (its storage reused); false (empty) when the server did not answer.
    bool read(std::vector<X11Window>& into) const;
    // The window level a window of these types has: the first type it names that is known decides;
    // without one an override-redirect window is a pop-up, any other an ordinary window.
    static int layerOf(const std::vector<Type>& types, bool overrideRedirect);
    // The owner process of one window, or of the nearest window above it that names one.
    std::optional<std::int32_t> pidOf(xcb_window_t window) const;

private:
    // The top-level windows, bottom to top.
    bool stacking(std::vector<xcb_window_t>& into) const;

    const XcbConnection& connection_;
    mutable std::vector<xcb_window_t> ids_;
    // The frames of the window manager's clients, as last read.
    mutable std::unordered_map<xcb_window_t, xcb_window_t> frameOf_;
    mutable std::unordered_map<xcb_window_t, xcb_window_t> clientOfFrame_;
};

} // namespace qc
