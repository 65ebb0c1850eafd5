#include "adapters/x11/X11Events.h"

namespace qc {

std::unique_ptr<X11Events> X11Events::open(const std::string& display) {
    auto connection = XcbConnection::open(display);
    if (!connection) return nullptr;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection->get(), xcb_change_window_attributes_checked(connection->get(), connection->root(),
                                                                XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        return nullptr;
    }
    return std::unique_ptr<X11Events>(new X11Events(std::move(connection)));
}

int X11Events::descriptor() const {
    return xcb_get_file_descriptor(connection_->get());
}

void X11Events::dispatch() {
    const XcbAtoms& atoms = connection_->atoms();
    bool windows = false;
    bool active = false;
    bool workspace = false;
    bool stacking = false;
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->get())}) {
        // Every event selected on the root tells of a change to its windows or its properties.
        ++changes_;
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (e->atom == atoms.clientList || e->atom == atoms.clientListStacking) windows = true;
            if (e->atom == atoms.clientListStacking) stacking = true;
            if (e->atom == atoms.activeWindow) active = true;
            if (e->atom == atoms.currentDesktop) workspace = true;
            break;
        }
        // Override-redirect windows (menus, tooltips, this program's own panels) come and go all the
        // time and belong to no new application: only managed windows count.
        case XCB_MAP_NOTIFY:
            if (!reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->override_redirect) {
                windows = true;
                stacking = true;
            }
            break;
        // A window manager raises the desktop window within its layer when it is clicked, in front of
        // the windows it does not manage.
        case XCB_CONFIGURE_NOTIFY:
            if (!reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->override_redirect)
                stacking = true;
            break;
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            windows = true;
            break;
        default:
            break;
        }
    }
    if (windows) windowsChanged.emit();
    if (active) activeWindowChanged.emit();
    if (workspace) workspaceChanged.emit();
    if (stacking) stackingChanged.emit();
}

} // namespace qc
