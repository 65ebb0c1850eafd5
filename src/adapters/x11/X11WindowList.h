#pragma once

#include "adapters/x11/X11Events.h"
#include "adapters/x11/XcbConnection.h"
#include "platform/WindowServer.h"

#include <cstdint>
#include <functional>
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
    std::string title;        // read only where it names the owner: a window without a class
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
// their own places; without one, the root's children are the windows.
//
// A read asks each window only what can change (whether it is viewable, where it is) and takes the
// replies in the order it asked, so its cost grows with the number of windows and nothing more; of the
// program's own panels, which it maps itself, only where they are. What a
// window keeps for its lifetime (its process, class, type and desktop entry, all set before it is
// first mapped) is asked once, when the window first shows, and kept until it goes or is hidden. A
// steady read costs two round trips whatever the number of windows; a new window or client adds one.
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
    // From now on a read asks the server only after `events` took a change since the last read, and
    // otherwise hands out the last list again: an idle desktop costs no round trip. (A title that
    // changes tells no one on the root; titles name only owners without a class.) `events` must be
    // dispatched by the owner's event loop and outlive this list.
    void follow(const X11Events& events) { events_ = &events; }
    // Tells the program's own panels apart: true for a window of one the program has shown (mapped,
    // override-redirect, a child of the root). A read takes such a window as shown, as it knows it to
    // be, and asks only where it stands; it must answer at once, without asking the server.
    void knowOwnPanels(std::function<bool(xcb_window_t)> shown) { ownShown_ = std::move(shown); }
    // The window level a window of these types has: the first type it names that is known decides;
    // without one an override-redirect window is a pop-up, any other an ordinary window.
    static int layerOf(const std::vector<Type>& types, bool overrideRedirect);
    // The owner process of one window, or of the nearest window above it that names one.
    std::optional<std::int32_t> pidOf(xcb_window_t window) const;

private:
    // What a window keeps while it shows.
    struct Lasting {
        std::optional<std::int32_t> pid;
        std::string instanceName;
        std::string className;
        std::string desktopEntry;
        std::vector<Type> types;
        std::uint64_t seenInRead = 0;
    };
    // One window's requests of a read, and what their replies said.
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes{};
        xcb_get_geometry_cookie_t geometry{};
        xcb_get_property_cookie_t netName{};
        xcb_get_property_cookie_t name{};
        bool askedTitle = false;
        bool ownPanel = false; // one of the program's own panels, shown: its attributes are not asked
        bool viewable = false;
        bool overrideRedirect = false;
        DisplayRect bounds;
        std::string title;
        Lasting* lasting = nullptr; // null until its lasting properties are known
    };

    // The top-level windows, bottom to top.
    bool stacking(std::vector<xcb_window_t>& into) const;
    // The frames of clients not seen before, all looked up together.
    void findFrames(std::vector<xcb_window_t>& clients) const;
    // Asks the lasting properties of the windows in `fresh` and keeps them.
    void learn(const std::vector<std::size_t>& fresh) const;

    const XcbConnection& connection_;
    const X11Events* events_ = nullptr;
    std::function<bool(xcb_window_t)> ownShown_;
    // The last list read while following events, and the changes taken when it was read.
    mutable std::optional<std::vector<X11Window>> last_;
    mutable std::uint64_t lastChanges_ = 0;
    mutable std::vector<xcb_window_t> ids_;
    mutable std::vector<Asked> asked_;
    mutable std::unordered_map<xcb_window_t, Lasting> lasting_;
    mutable std::uint64_t reads_ = 0;
    // The frames of the window manager's clients, as last read.
    mutable std::unordered_map<xcb_window_t, xcb_window_t> frameOf_;
    mutable std::unordered_map<xcb_window_t, xcb_window_t> clientOfFrame_;
};

} // namespace qc
