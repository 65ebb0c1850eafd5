/*
 * Derives applications from windows: the window list is read into a reused buffer and folded into
 * one entry per process id. The front application is found the other way, from the active or
 * focused window to its process id and then to an entry of the applications last read, which are
 * read afresh when it is missing. Both answers are cached in mutable members, so const queries can
 * fill them.
 */
#include "adapters/x11/X11Workspace.h"

#include <algorithm>

namespace qc {

X11Workspace::X11Workspace(const XcbConnection& connection, Workspace& rest)
    : connection_(connection), list_(connection), rest_(rest) {}

std::vector<RunningApplication> X11Workspace::applicationsOf(const std::vector<X11Window>& windows) {
    std::vector<RunningApplication> apps;
    for (const X11Window& w : windows) {
        if (!w.pid) continue;
        auto app = std::find_if(apps.begin(), apps.end(),
                                [&](const RunningApplication& a) { return a.pid == *w.pid; });
        if (app == apps.end()) {
            // A process starts as an accessory; one ordinary window at layer 0 raises it to
            // regular, and no later window lowers it again.
            app = apps.insert(apps.end(), RunningApplication{*w.pid, std::nullopt, std::nullopt,
                                                             ActivationPolicy::accessory});
        }
        // The first window with either name decides: a desktop entry on a later window does not
        // replace a class name already taken.
        if (!app->bundleId) {
            if (!w.desktopEntry.empty()) {
                app->bundleId = w.desktopEntry;
            } else if (!w.className.empty()) {
                app->bundleId = w.className;
            }
        }
        if (!app->name && !w.className.empty()) app->name = w.className;
        if (w.layer == 0 && !w.overrideRedirect) app->activationPolicy = ActivationPolicy::regular;
    }
    return apps;
}

std::vector<RunningApplication> X11Workspace::runningApplications() const {
    if (!list_.read(scratch_)) {
        known_.reset();
        return {};
    }
    known_ = applicationsOf(scratch_);
    return *known_;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    // The outer optional says whether an answer is kept, the inner one whether there is a front
    // application, so "none" is cached as well.
    if (events_ && lastFront_ && events_->changes() == lastFrontChanges_ && !connection_.broken())
        return *lastFront_;
    lastFront_.reset();
    // Taken before the requests, so a change counted after this point makes the kept answer out of
    // date and the next call asks again.
    const std::uint64_t changes = events_ ? events_->changes() : 0;
    xcb_connection_t* c = connection_.get();
    xcb_window_t window = XCB_WINDOW_NONE;
    auto active = connection_.property(
        connection_.askProperty(connection_.root(), connection_.atoms().activeWindow, XCB_ATOM_WINDOW, 1));
    // The value is read below as one 32-bit window id, so the reply must have that format and hold
    // at least four bytes.
    const bool named = active && active->format == 32 && xcb_get_property_value_length(active.get()) >= 4;
    // What the window manager names stays until the root says otherwise.
    const auto kept = [&](std::optional<RunningApplication> front) {
        if (named && events_) {
            lastFront_ = front;
            lastFrontChanges_ = changes;
        }
        return front;
    };
    if (named) {
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    } else if (auto focus = xcbReply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus_reply,
                                                                  xcb_get_input_focus(c))) {
        // No window manager names an active window: the window with the keyboard focus is in front.
        window = focus->focus;
    }
    // None and PointerRoot (0 and 1) name no window.
    if (window <= 1 || window == connection_.root()) return kept(std::nullopt);
    const std::optional<std::int32_t> pid = list_.pidOf(window);
    if (!pid) return kept(std::nullopt);
    // The front application is asked for on every covering pass: the applications last read serve while
    // they hold its process.
    const auto find = [&](const std::vector<RunningApplication>& apps) -> std::optional<RunningApplication> {
        auto app = std::find_if(apps.begin(), apps.end(),
                                [&](const RunningApplication& a) { return a.pid == *pid; });
        if (app == apps.end()) return std::nullopt;
        return *app;
    };
    if (known_) {
        if (auto app = find(*known_)) return kept(app);
    }
    return kept(find(runningApplications()));
}

} // namespace qc
