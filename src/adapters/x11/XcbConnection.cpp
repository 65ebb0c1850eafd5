/*
 * Opens or borrows an X connection, then finds its screen's root window and interns the shared
 * atoms in the constructor, so an instance is ready as soon as open or borrow returns it. Both
 * refuse a connection that is already in error. Property reads come in two halves: askProperty
 * only sends the request and property waits for the reply, which lets a caller send several
 * requests before it waits. The window tree and compositor queries send and wait in one call.
 */
#include "adapters/x11/XcbConnection.h"

#include <array>
#include <string>

namespace qc {

namespace {

// The window type names, in the order of X11WindowList::Type.
constexpr std::array windowTypeNames{
    "_NET_WM_WINDOW_TYPE_NORMAL",     "_NET_WM_WINDOW_TYPE_DIALOG",  "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",    "_NET_WM_WINDOW_TYPE_MENU",    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DESKTOP",    "_NET_WM_WINDOW_TYPE_DOCK",    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",      "_NET_WM_WINDOW_TYPE_DND",
};

// Interns every name in one round trip.
std::vector<xcb_atom_t> intern(xcb_connection_t* c, const std::vector<const char*>& names) {
    // The requests are all sent before the first reply is awaited; waiting inside the sending loop
    // would cost a round trip per name.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    // The 0 asks the server to create a name it does not know yet, so a missing name is not
    // answered with XCB_ATOM_NONE.
    for (const char* name : names)
        cookies.push_back(
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (auto cookie : cookies) {
        auto reply = xcbReply<xcb_intern_atom_reply_t>(c, xcb_intern_atom_reply, cookie);
        // A failed request still fills its place, because the constructor picks the atoms by
        // position.
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

} // namespace

std::unique_ptr<XcbConnection> XcbConnection::open(const std::string& display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<XcbConnection>(new XcbConnection(c, true, screen));
}

std::unique_ptr<XcbConnection> XcbConnection::borrow(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    // A borrowed connection is on the toolkit's default screen, the first.
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, false, 0));
}

XcbConnection::XcbConnection(xcb_connection_t* connection, bool owned, int screen)
    : connection_(connection), owned_(owned) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Screens are reached by stepping the iterator. If it runs out first, root_ stays
    // XCB_WINDOW_NONE.
    for (int i = 0; i < screen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem > 0) root_ = it.data->root;

    std::vector<const char*> names{"UTF8_STRING",
                                   "_NET_CLIENT_LIST",
                                   "_NET_CLIENT_LIST_STACKING",
                                   "_NET_ACTIVE_WINDOW",
                                   "_NET_CURRENT_DESKTOP",
                                   "_NET_WM_PID",
                                   "_NET_WM_NAME",
                                   "_NET_WM_WINDOW_TYPE",
                                   "_GTK_APPLICATION_ID",
                                   "_KDE_NET_WM_DESKTOP_FILE"};
    // Needs a name of its own: the list holds only a pointer to its characters, which must stay
    // valid until intern returns.
    const std::string compositorSelection = "_NET_WM_CM_S" + std::to_string(screen);
    names.push_back(compositorSelection.c_str());
    // Eleven here, the ten names above and the compositor selection, so the window types start at
    // atoms[11].
    const std::size_t fixed = names.size();
    names.insert(names.end(), windowTypeNames.begin(), windowTypeNames.end());
    const std::vector<xcb_atom_t> atoms = intern(connection_, names);
    // These indexes follow the order of the names above; a name inserted there shifts those after
    // it.
    atoms_.utf8String = atoms[0];
    atoms_.clientList = atoms[1];
    atoms_.clientListStacking = atoms[2];
    atoms_.activeWindow = atoms[3];
    atoms_.currentDesktop = atoms[4];
    atoms_.wmPid = atoms[5];
    atoms_.wmName = atoms[6];
    atoms_.wmWindowType = atoms[7];
    atoms_.gtkApplicationId = atoms[8];
    atoms_.kdeDesktopFile = atoms[9];
    atoms_.compositorSelection = atoms[10];
    atoms_.windowTypes.assign(atoms.begin() + static_cast<std::ptrdiff_t>(fixed), atoms.end());
}

XcbConnection::~XcbConnection() {
    if (owned_) xcb_disconnect(connection_);
}

xcb_get_property_cookie_t XcbConnection::askProperty(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                                     std::uint32_t longs) const {
    // The first 0 keeps the property instead of deleting it, the second reads from its start.
    // Lengths count 32-bit units, so the default of 64 asks for at most 256 bytes.
    return xcb_get_property(connection_, 0, window, atom, type, 0, longs);
}

XcbPtr<xcb_get_property_reply_t> XcbConnection::property(xcb_get_property_cookie_t cookie) const {
    auto reply = xcbReply<xcb_get_property_reply_t>(connection_, xcb_get_property_reply, cookie);
    // The server reports a missing property as a reply of type None, not as an error; both cases
    // become null here.
    if (!reply || reply->type == XCB_ATOM_NONE) return nullptr;
    return reply;
}

std::optional<xcb_window_t> XcbConnection::topLevelOf(xcb_window_t window) const {
    // Window managers nest a client at most a few frames deep; a longer chain is not followed.
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = xcbReply<xcb_query_tree_reply_t>(connection_, xcb_query_tree_reply,
                                                     xcb_query_tree(connection_, window));
        if (!tree) return std::nullopt;
        // Only a root window has no parent, so asking for the root itself gives the root back.
        if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
    return std::nullopt;
}

bool XcbConnection::compositing() const {
    if (atoms_.compositorSelection == XCB_ATOM_NONE) return false;
    auto owner = xcbReply<xcb_get_selection_owner_reply_t>(
        connection_, xcb_get_selection_owner_reply,
        xcb_get_selection_owner(connection_, atoms_.compositorSelection));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace qc
