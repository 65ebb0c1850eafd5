/*
 * Builds the X11 window server, workspace and panels around one connection for queries and another
 * for change events, then passes those events on as the adapters' own signals. Signals flow only
 * while the event loop calls dispatchEvents().
 */
#include "adapters/x11/X11Desktop.h"

namespace qc {

std::unique_ptr<X11Desktop> X11Desktop::open(Toolkit toolkit, const std::string& display) {
    std::unique_ptr<X11Desktop> desktop(new X11Desktop());
    desktop->queries_ = XcbConnection::open(display);
    desktop->events_ = X11Events::open(display);
    // Both connections are required: if either is missing, returning destroys the half-built
    // desktop along with the one that opened.
    if (!desktop->queries_ || !desktop->events_) return nullptr;
    if (toolkit.drawingConnection) desktop->drawing_ = XcbConnection::borrow(toolkit.drawingConnection);
    // With no toolkit connection, panels draw through the query connection.
    const XcbConnection& drawing = desktop->drawing_ ? *desktop->drawing_ : *desktop->queries_;

    desktop->windowServer_ =
        std::make_unique<X11WindowServer>(*desktop->queries_, toolkit.screens, std::move(toolkit.mainOrigin));
    desktop->workspace_ = std::make_unique<X11Workspace>(*desktop->queries_, toolkit.workspace);
    desktop->panels_ = std::make_unique<X11Panels>(drawing, toolkit.drawing);
    X11Panels* panels = desktop->panels_.get();
    desktop->windowServer_->knowOwnPanels(
        [panels](xcb_window_t window) { return panels->isShownPanel(window); });

    // Reads that nothing on the root has changed since are answered from the last one.
    desktop->windowServer_->follow(*desktop->events_);
    desktop->workspace_->follow(*desktop->events_);
    desktop->panels_->follow(*desktop->events_);

    // The handlers can hold a bare pointer because returning the unique_ptr leaves the object at
    // its heap address. wiring_, the last member declared, is destroyed before the adapters these
    // handlers reach.
    X11Desktop* self = desktop.get();
    desktop->wiring_.push_back(self->events_->windowsChanged.connect(
        [self] { self->workspace_->runningApplicationsChanged.emit(); }));
    desktop->wiring_.push_back(self->events_->activeWindowChanged.connect(
        [self] { self->workspace_->applicationActivated.emit(); }));
    desktop->wiring_.push_back(
        self->events_->workspaceChanged.connect([self] { self->windowServer_->activeSpaceChanged.emit(); }));
    return desktop;
}

} // namespace qc
