#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// Frees what xcb allocates (replies, events, errors) with free(), as xcb asks.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbPtr = std::unique_ptr<T, XcbFree>;

// The atoms the window adapters read and write, interned once per connection.
struct XcbAtoms {
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t currentDesktop = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    xcb_atom_t wmName = XCB_ATOM_NONE;
    xcb_atom_t wmWindowType = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
    // _NET_WM_CM_S<screen>: owned by the compositing manager of the connection's screen, when one runs.
    xcb_atom_t compositorSelection = XCB_ATOM_NONE;
    // The window types, in the order of X11WindowList::Type.
    std::vector<xcb_atom_t> windowTypes;
};

// One connection to the X server with its default screen's root window and the atoms; owned (closed
// when destroyed) or borrowed from a toolkit that keeps it.
class XcbConnection {
public:
    // A connection of its own to the display (empty: $DISPLAY); none when no X server answers.
    static std::unique_ptr<XcbConnection> open(const std::string& display = {});
    // Someone else's connection, left open when this is destroyed; none when it is null or broken.
    static std::unique_ptr<XcbConnection> borrow(xcb_connection_t* connection);
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    const XcbAtoms& atoms() const { return atoms_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

    // A property's reply, or null (no such window, no such property, a broken connection). Errors are
    // taken here so that they never wait in the event queue.
    XcbPtr<xcb_get_property_reply_t> property(xcb_get_property_cookie_t cookie) const;
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                          std::uint32_t longs = 64) const;
    // The window a window hangs from at the root (itself when it is a child of the root, a window
    // manager's frame otherwise); none when it is gone.
    std::optional<xcb_window_t> topLevelOf(xcb_window_t window) const;
    // Whether a compositing manager runs on the screen (someone owns its selection): only then do the
    // clear pixels of a translucent window show what lies behind it. One round trip.
    bool compositing() const;

private:
    XcbConnection(xcb_connection_t* connection, bool owned, int screen);

    xcb_connection_t* connection_;
    bool owned_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    XcbAtoms atoms_;
};

// A reply to a request, with any error freed rather than queued as an event.
template <class Reply, class Fn, class Cookie>
XcbPtr<Reply> xcbReply(xcb_connection_t* c, Fn fn, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    XcbPtr<Reply> reply(fn(c, cookie, &error));
    std::free(error);
    return reply;
}

} // namespace qc
