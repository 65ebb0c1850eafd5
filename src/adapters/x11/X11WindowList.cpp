/*
 * Builds the front-to-back list of viewable top-level windows and finds the process that owns a
 * window. read() lets stacking() fill ids_ from bottom to top and refresh the maps between clients
 * and frames, then sends its requests for each window, takes the replies and hands windows without
 * kept properties to learn(). ids_ and asked_ run in parallel by index, and reads_ stamps the
 * entries of lasting_ so that those not viewable in this read are dropped. The const methods share
 * this mutable state without a lock, so reads must not overlap. pidOf() tries what earlier reads
 * left in lasting_ before it asks the server.
 */
#include "adapters/x11/X11WindowList.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qc {

namespace {

// Only zeros at the end are cut; one inside stays, and learn() needs it to split the class hint:
// "kate\0Kate\0" comes out as "kate\0Kate".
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
    // The length is in bytes whatever the format, so one 32-bit value needs at least 4.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    // A value above 0x7fffffff would turn negative in the signed result.
    if (value == 0 || value > 0x7fffffffu) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

// Each case returns, so only the first entry counts: {utility, normal} gives 3. learn() has
// already left out atoms it does not know, and overrideRedirect matters only when the list is
// empty.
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
    // Both asked before either is taken: one round trip.
    const auto listCookie =
        connection_.askProperty(connection_.root(), atoms.clientListStacking, XCB_ATOM_WINDOW, 65536);
    const auto treeCookie = xcb_query_tree(c, connection_.root());
    auto list = connection_.property(listCookie);
    auto tree = xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, treeCookie);
    // Without the tree there is no order at all, so the read fails; a missing client list only
    // means that the children are taken as they are.
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    into.assign(children, children + xcb_query_tree_children_length(tree.get()));
    if (!list || list->format != 32) return true; // no window manager: the root's children are the windows

    // A window manager stacks frames, and its list leaves out the windows it does not manage (pop-ups,
    // this program's own panels): the root's children give the order, each frame standing for its
    // client. A client's frame is looked up once.
    const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // Four bytes for each window id, as the length is in bytes.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    std::unordered_map<xcb_window_t, xcb_window_t> frames;
    frames.reserve(static_cast<std::size_t>(count));
    std::vector<xcb_window_t> unknown;
    for (int i = 0; i < count; ++i) {
        if (auto known = frameOf_.find(clients[i]); known != frameOf_.end()) {
            frames.emplace(clients[i], known->second);
        } else {
            unknown.push_back(clients[i]);
        }
    }
    // Moving in the rebuilt map forgets clients that left the list. It must come before
    // findFrames(), which adds the newly found frames to frameOf_ itself.
    frameOf_ = std::move(frames);
    findFrames(unknown);
    clientOfFrame_.clear();
    for (const auto& [client, frame] : frameOf_)
        clientOfFrame_[frame] = client;
    // With root children 10, 20, 30 and client 7 inside frame 20, the result is 10, 7, 30. A
    // client that sits directly on the root is its own frame and is replaced by itself.
    for (xcb_window_t& w : into) {
        if (auto client = clientOfFrame_.find(w); client != clientOfFrame_.end()) w = client->second;
    }
    return true;
}

void X11WindowList::findFrames(std::vector<xcb_window_t>& clients) const {
    // Every client climbs one level per round, all asked at once; window managers nest a client at most
    // a few frames deep, and a longer chain is not followed.
    xcb_connection_t* c = connection_.get();
    // at[i] is the ancestor reached so far for clients[i]; the two must stay the same length and
    // order. For client 7 in frame 20, round one moves at from 7 to 20, and round two finds the
    // root above 20 and records 7 -> 20.
    std::vector<xcb_window_t> at = clients;
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (int depth = 0; depth < 16 && !clients.empty(); ++depth) {
        cookies.clear();
        for (xcb_window_t w : at)
            cookies.push_back(xcb_query_tree(c, w));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            auto tree = xcbReply<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookies[i]);
            // No entry is made, so a client still listed at the next read is looked up again.
            if (!tree) continue; // gone
            if (tree->parent == connection_.root() || tree->parent == XCB_WINDOW_NONE) {
                frameOf_.emplace(clients[i], at[i]);
                continue;
            }
            // kept never passes i, so packing the unfinished clients to the front overwrites no
            // entry still to be read.
            clients[kept] = clients[i];
            at[kept] = tree->parent;
            ++kept;
        }
        clients.resize(kept);
        at.resize(kept);
    }
}

// `fresh` holds indexes into ids_ and asked_, not window ids. Every request is sent before the
// first reply is taken, so many new windows wait no longer in turn than one.
void X11WindowList::learn(const std::vector<std::size_t>& fresh) const {
    struct Properties {
        xcb_get_property_cookie_t pid, wmClass, type, gtkId, kdeFile, netName, name;
    };
    const XcbAtoms& atoms = connection_.atoms();
    std::vector<Properties> cookies;
    cookies.reserve(fresh.size());
    for (std::size_t i : fresh) {
        const xcb_window_t id = ids_[i];
        // The title is asked along with the rest because whether the window has a class is known
        // only from these same replies. The braces send the requests from left to right, the order
        // in which they are taken below.
        cookies.push_back(Properties{
            connection_.askProperty(id, atoms.wmPid, XCB_ATOM_CARDINAL, 1),
            connection_.askProperty(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
            connection_.askProperty(id, atoms.wmWindowType, XCB_ATOM_ATOM, 16),
            connection_.askProperty(id, atoms.gtkApplicationId, atoms.utf8String),
            connection_.askProperty(id, atoms.kdeDesktopFile, XCB_ATOM_ANY),
            connection_.askProperty(id, atoms.wmName, atoms.utf8String),
            connection_.askProperty(id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY),
        });
    }
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        const Properties& p = cookies[k];
        auto pid = connection_.property(p.pid);
        auto wmClass = connection_.property(p.wmClass);
        auto type = connection_.property(p.type);
        auto gtkId = connection_.property(p.gtkId);
        auto kdeFile = connection_.property(p.kdeFile);
        auto netName = connection_.property(p.netName);
        auto name = connection_.property(p.name);

        Lasting w;
        w.pid = processId(pid.get());
        if (wmClass && wmClass->format == 8) {
            // "kate\0Kate" gives instance "kate" and class "Kate". Without an inner zero the whole
            // text is the instance name and the class stays empty.
            const std::string both = text(wmClass.get());
            const std::size_t split = both.find('\0');
            w.instanceName = both.substr(0, split);
            if (split != std::string::npos) w.className = both.substr(split + 1);
            if (auto end = w.className.find('\0'); end != std::string::npos) w.className.resize(end);
        }
        w.desktopEntry = gtkId ? text(gtkId.get()) : text(kdeFile.get());
        // The suffix is 8 characters long: "org.kde.kate.desktop" becomes "org.kde.kate".
        if (w.desktopEntry.ends_with(".desktop")) w.desktopEntry.resize(w.desktopEntry.size() - 8);
        if (type && type->format == 32) {
            const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
            const int count = xcb_get_property_value_length(type.get()) / 4;
            for (int n = 0; n < count; ++n) {
                // The position in windowTypes is cast straight to Type, so a change to the order
                // of either must be made in both. A zero atom is refused even if the table holds
                // one.
                auto known = std::find(atoms.windowTypes.begin(), atoms.windowTypes.end(), list[n]);
                if (known != atoms.windowTypes.end() && list[n] != XCB_ATOM_NONE)
                    w.types.push_back(static_cast<Type>(known - atoms.windowTypes.begin()));
            }
        }
        // Without this stamp the clean-up at the end of read() would drop the entry just learned.
        w.seenInRead = reads_;
        Asked& a = asked_[fresh[k]];
        a.title = netName ? text(netName.get()) : text(name.get());
        // Pointers to unordered_map elements survive a rehash, so those already held in asked_
        // stay valid while more windows are added.
        a.lasting = &(lasting_[ids_[fresh[k]]] = std::move(w));
    }
}

bool X11WindowList::read(std::vector<X11Window>& into) const {
    if (events_ && last_ && events_->changes() == lastChanges_ && !connection_.broken()) {
        into = *last_;
        return true;
    }
    into.clear();
    // Dropped before asking, so that a failed read leaves no old list for the next call to hand
    // out.
    last_.reset();
    if (connection_.broken() || !stacking(ids_)) return false;
    xcb_connection_t* c = connection_.get();
    const XcbAtoms& atoms = connection_.atoms();
    // Counted up before any stamp is set, so the current read is at least 1 and a stamp of 0 marks
    // an entry as not seen.
    ++reads_;

    asked_.resize(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const xcb_window_t id = ids_[i];
        Asked& a = asked_[i];
        // The vector is reused between reads, so each slot is cleared of the last read's pointer,
        // title and flags.
        a = Asked{};
        // A framed client's bounds are its frame's: the title bar shows what the window is about. The
        // frame is a child of the root, so its geometry is where it stands on the screen.
        const auto frame = frameOf_.find(id);
        // The program's own panels are shown, override-redirect and drawn: only their place is asked.
        a.ownPanel = frame == frameOf_.end() && ownShown_ && ownShown_(id);
        // The same ownPanel flag decides below whether this reply is awaited; the two tests must
        // agree, or a cookie that was never sent would be waited on.
        if (!a.ownPanel) a.attributes = xcb_get_window_attributes(c, id);
        a.geometry = xcb_get_geometry(c, frame != frameOf_.end() ? frame->second : id);
        if (auto known = lasting_.find(id); known != lasting_.end()) {
            a.lasting = &known->second;
            a.lasting->seenInRead = reads_;
            // The title changes; it is asked only where it names the owner.
            a.askedTitle = a.lasting->className.empty() && a.lasting->instanceName.empty();
            if (a.askedTitle) {
                a.netName = connection_.askProperty(id, atoms.wmName, atoms.utf8String);
                a.name = connection_.askProperty(id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
            }
        }
    }

    // Taken in the order asked: xcb finds each reply at the front of its queue.
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        Asked& a = asked_[i];
        XcbPtr<xcb_get_window_attributes_reply_t> attributes;
        if (!a.ownPanel)
            attributes =
                xcbReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, a.attributes);
        auto geometry = xcbReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, a.geometry);
        if (a.askedTitle) {
            auto netName = connection_.property(a.netName);
            auto name = connection_.property(a.name);
            a.title = netName ? text(netName.get()) : text(name.get());
        }
        // For an own panel a geometry reply is proof enough that it still exists. Any other window
        // must also be viewable and not input-only, as an input-only window shows nothing.
        a.viewable = a.ownPanel ? geometry != nullptr
                                : attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                                      attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
        // The zero stamp makes the clean-up below erase the entry, and the pointer is cleared so
        // that it cannot outlive it.
        if (!a.viewable) {
            // Hidden or gone: what it keeps is asked again if it shows again.
            if (a.lasting) a.lasting->seenInRead = 0;
            a.lasting = nullptr;
            continue;
        }
        // ownPanel is tested first because attributes is null for such a window.
        a.overrideRedirect = a.ownPanel || attributes->override_redirect != 0;
        // The border is part of what the window shows.
        const double border = geometry->border_width;
        // X gives the outer corner as the position but leaves the border out of the size: 100 wide
        // with a border of 2 gives 104.
        a.bounds = DisplayRect{static_cast<double>(geometry->x), static_cast<double>(geometry->y),
                               geometry->width + 2 * border, geometry->height + 2 * border};
        if (!a.lasting) fresh.push_back(i);
    }
    if (!fresh.empty()) learn(fresh);
    // Must follow learn() and the loop above, which stamp what is to stay. Every viewable window's
    // entry carries this read's number, so the pointers used below remain valid.
    std::erase_if(lasting_, [this](const auto& entry) { return entry.second.seenInRead != reads_; });

    // Front to back; the stacking is bottom to top.
    for (std::size_t i = ids_.size(); i-- > 0;) {
        Asked& a = asked_[i];
        if (!a.viewable) continue;
        X11Window& w = into.emplace_back();
        w.id = ids_[i];
        // lasting is set for every viewable window by now, either found in lasting_ or filled in
        // by learn().
        w.pid = a.lasting->pid;
        w.instanceName = a.lasting->instanceName;
        w.className = a.lasting->className;
        w.desktopEntry = a.lasting->desktopEntry;
        w.title = std::move(a.title);
        w.overrideRedirect = a.overrideRedirect;
        w.layer = layerOf(a.lasting->types, w.overrideRedirect);
        w.bounds = a.bounds;
    }
    if (events_) {
        last_ = into;
        // The count grows only in dispatch(), which a read does not call. A change that arrives
        // during the read is therefore counted later and causes a new read.
        lastChanges_ = events_->changes();
    }
    return true;
}

std::optional<std::int32_t> X11WindowList::pidOf(xcb_window_t window) const {
    // An entry kept without a process id does not end the search: the windows above may still name
    // one.
    if (auto known = lasting_.find(window); known != lasting_.end() && known->second.pid)
        return known->second.pid;
    xcb_connection_t* c = connection_.get();
    // Climbs one parent at a time and waits for each reply, stopping before the root so that a
    // process id set there is not taken for the owner's.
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
