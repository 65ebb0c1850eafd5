#pragma once

#include "adapters/x11/X11Events.h"
#include "adapters/x11/X11Panels.h"
#include "adapters/x11/X11WindowServer.h"
#include "adapters/x11/X11Workspace.h"

#include <memory>
#include <string>

namespace qc {

// The window server, workspace and panels of an X11 desktop, with the connections they share and the
// root window's change events wired to their signals.
class X11Desktop {
public:
    // What the X11 adapters leave to the toolkit.
    struct Toolkit {
        WindowServer& screens;
        Workspace& workspace;
        Panels& drawing;
        // The connection the drawing panels' windows are made on; null: they are made on this display
        // through a connection of their own.
        xcb_connection_t* drawingConnection = nullptr;
        X11WindowServer::MainOrigin mainOrigin = {};
    };

    // None when the display (empty: $DISPLAY) does not answer.
    static std::unique_ptr<X11Desktop> open(Toolkit toolkit, const std::string& display = {});
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    WindowServer& windowServer() { return *windowServer_; }
    Workspace& workspace() { return *workspace_; }
    Panels& panels() { return *panels_; }
    const X11Panels& x11Panels() const { return *panels_; }
    // Whether a compositing manager runs on the screen now. One round trip.
    bool compositing() const { return queries_->compositing(); }
    // Readable when change events wait; the event loop then calls dispatchEvents().
    int eventDescriptor() const { return events_->descriptor(); }
    void dispatchEvents() { events_->dispatch(); }

private:
    X11Desktop() = default;

    std::unique_ptr<XcbConnection> queries_;
    std::unique_ptr<XcbConnection> drawing_;
    std::unique_ptr<X11Events> events_;
    std::unique_ptr<X11WindowServer> windowServer_;
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<X11Panels> panels_;
    std::vector<Connection> wiring_;
};

} // namespace qc
