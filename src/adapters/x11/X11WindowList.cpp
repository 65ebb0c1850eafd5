#include "adapters/x11/X11WindowList.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qc {

namespace {

struct Pending {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t pid;
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t gtkId;
    xcb_get_property_cookie_t kdeFile;
};

std::string text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    if (length <= 0) return {};
    std::string out(data, static_cast<std::size_t>(length));
    // Some clients count the terminating zero in the length.
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// A process id as _NET_WM_PID holds it; none for a missing or impossible value.
std::optional<std::int32_t> processId(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    if (value == 0 || value > 0x7fffffffu) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

int X11WindowList::layerOf(const std::vector<Type>& types, bool overrideRedirect) {
    for (Type type : types) {
        switch (type) {
        case Type::normal:
        case Type::dialog:
        case Type::splash:
            return 0;
        case Type::utility:
        case Type::toolbar:
        case Type::menu:
            return 3; // palettes float in front of ordinary windows
        case Type::desktop:
            return iconLevel;
        case Type::dock:
            return 20;
        case Type::notification:
            return 23;
        case Type::dropdownMenu:
        case Type::popupMenu:
        case Type::combo:
            return 101;
        case Type::tooltip:
        case Type::dnd:
            return 102;
        }
    }
    return overrideRedirect ? 101 : 0;
}

bool X11WindowList::stacking(std::vector<xcb_window_t>& into) const {
    into.clear();
    const XcbAtoms& atoms = connection_.atoms();
    xcb_connection_t* c = connection_.get();
    auto list = connection_.property(
        connection_.askProperty(connection_.root(), atoms.clientListStacking, XCB_ATOM_WINDOW, 65536));
    auto tree =
        xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, connection_.root()));
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    into.assign(children, children + xcb_query_tree_children_length(tree.get()));
    if (!list || list->format != 32) return true; // no window manager: the root's children are the windows

    // A window manager stacks frames, and its list leaves out the windows it does not manage (pop-ups,
    // this program's own panels): the root's children give the order, each frame standing for its
    // client. A client's frame is looked up once.
    const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    std::unordered_map<xcb_window_t, xcb_window_t> frames;
    frames.reserve(static_cast<std::size_t>(count));
    clientOfFrame_.clear();
    for (int i = 0; i < count; ++i) {
        auto known = frameOf_.find(clients[i]);
        xcb_window_t frame = known != frameOf_.end() ? known->second : xcb_window_t{XCB_WINDOW_NONE};
        if (frame == XCB_WINDOW_NONE) {
            if (auto found = connection_.topLevelOf(clients[i])) frame = *found;
        }
        if (frame == XCB_WINDOW_NONE) continue; // gone
        frames.emplace(clients[i], frame);
        clientOfFrame_[frame] = clients[i];
    }
    frameOf_ = std::move(frames);
    for (xcb_window_t& w : into) {
        if (auto client = clientOfFrame_.find(w); client != clientOfFrame_.end()) w = client->second;
    }
    return true;
}

bool X11WindowList::read(std::vector<X11Window>& into) const {
    into.clear();
    if (connection_.broken() || !stacking(ids_)) return false;
    xcb_connection_t* c = connection_.get();
    const XcbAtoms& atoms = connection_.atoms();
    const xcb_window_t root = connection_.root();
    std::vector<Pending> pending;
    pending.reserve(ids_.size());
    for (xcb_window_t id : ids_) {
        // A framed client's bounds are its frame's: the title bar shows what the window is about.
        const auto framed = frameOf_.find(id);
        const xcb_window_t outer = framed != frameOf_.end() ? framed->second : id;
        pending.push_back(Pending{
            xcb_get_window_attributes(c, id),
            xcb_get_geometry(c, outer),
            xcb_translate_coordinates(c, outer, root, 0, 0),
            connection_.askProperty(id, atoms.wmPid, XCB_ATOM_CARDINAL, 1),
            connection_.askProperty(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
            connection_.askProperty(id, atoms.wmName, atoms.utf8String),
            connection_.askProperty(id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY),
            connection_.askProperty(id, atoms.wmWindowType, XCB_ATOM_ATOM, 16),
            connection_.askProperty(id, atoms.gtkApplicationId, atoms.utf8String),
            connection_.askProperty(id, atoms.kdeDesktopFile, XCB_ATOM_ANY),
        });
    }
    std::vector<Type> types;
    // Bottom to top in the stacking order; the list is front to back.
    for (std::size_t i = ids_.size(); i-- > 0;) {
        const Pending& p = pending[i];
        auto attributes =
            xcbReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, p.attributes);
        auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, p.geometry);
        auto origin =
            xcbReply<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, p.origin);
        auto pid = connection_.property(p.pid);
        auto wmClass = connection_.property(p.wmClass);
        auto netName = connection_.property(p.netName);
        auto name = connection_.property(p.name);
        auto type = connection_.property(p.type);
        auto gtkId = connection_.property(p.gtkId);
        auto kdeFile = connection_.property(p.kdeFile);
        if (!attributes || !geometry || !origin) continue; // gone since the list was read
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;

        X11Window& w = into.emplace_back();
        w.id = ids_[i];
        w.pid = processId(pid.get());
        if (wmClass && wmClass->format == 8) {
            const std::string both = text(wmClass.get());
            const std::size_t split = both.find('\0');
            w.instanceName = both.substr(0, split);
            if (split != std::string::npos) w.className = both.substr(split + 1);
            if (auto end = w.className.find('\0'); end != std::string::npos) w.className.resize(end);
        }
        w.title = netName ? text(netName.get()) : text(name.get());
        w.desktopEntry = gtkId ? text(gtkId.get()) : text(kdeFile.get());
        if (w.desktopEntry.ends_with(".desktop")) w.desktopEntry.resize(w.desktopEntry.size() - 8);
        types.clear();
        if (type && type->format == 32) {
            const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
            const int count = xcb_get_property_value_length(type.get()) / 4;
            for (int k = 0; k < count; ++k) {
                auto known = std::find(atoms.windowTypes.begin(), atoms.windowTypes.end(), list[k]);
                if (known != atoms.windowTypes.end() && list[k] != XCB_ATOM_NONE)
                    types.push_back(static_cast<Type>(known - atoms.windowTypes.begin()));
            }
        }
        w.overrideRedirect = attributes->override_redirect != 0;
        w.layer = layerOf(types, w.overrideRedirect);
        // The border is part of what the window shows; the origin lies inside it.
        const double border = geometry->border_width;
        w.bounds = DisplayRect{origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                               geometry->height + 2 * border};
    }
    return true;
}

std::optional<std::int32_t> X11WindowList::pidOf(xcb_window_t window) const {
    xcb_connection_t* c = connection_.get();
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE && window != connection_.root(); ++depth) {
        auto pid = connection_.property(
            connection_.askProperty(window, connection_.atoms().wmPid, XCB_ATOM_CARDINAL, 1));
        if (auto found = processId(pid.get())) return found;
        auto tree = xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, window));
        if (!tree) return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

} // namespace qc
