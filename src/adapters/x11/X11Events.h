#pragma once

#include "adapters/x11/XcbConnection.h"
#include "platform/Signal.h"

#include <memory>

namespace qc {

// What changes on the desktop, heard from the root window rather than found by reading the window list
// again: its properties (the window manager's client list, active window and current workspace) and the
// windows that appear on it or leave it (a server without a window manager publishes no list, so a
// window mapped or unmapped at the root is the change). Events arrive on a connection of its own, which
// nothing else reads, so its descriptor is readable exactly when events wait.
class X11Events {
public:
    // None when no connection could be made or the root refused the selection.
    static std::unique_ptr<X11Events> open(const std::string& display = {});

    // Readable when events wait; the owner watches it in its event loop and calls dispatch().
    int descriptor() const;
    // Takes every waiting event and sends each signal at most once for them.
    void dispatch();

    // The windows or applications changed (a window appeared, went, or the client list changed).
    Signal<> windowsChanged;
    // The active window changed.
    Signal<> activeWindowChanged;
    // The current workspace changed.
    Signal<> workspaceChanged;
    // A window that the window manager or its owner stacks (not override-redirect) was restacked, moved
    // or mapped, or the window manager published a new stacking: whatever keeps its own windows in a
    // place of the stacking must look again. The program's own panels are override-redirect, so putting
    // them back does not tell of a change again.
    Signal<> stackingChanged;

    // How many events that can change what the window list reads have been taken so far: a window on
    // the root appeared, went, moved, changed size or stacking, or a property of the root changed. While
    // it stands still, the list read last still holds.
    std::uint64_t changes() const { return changes_; }

private:
    explicit X11Events(std::unique_ptr<XcbConnection> connection) : connection_(std::move(connection)) {}

    std::unique_ptr<XcbConnection> connection_;
    std::uint64_t changes_ = 0;
};

} // namespace qc
