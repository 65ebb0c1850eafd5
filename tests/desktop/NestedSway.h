#pragma once

// sway, a wlroots compositor that offers the layer shell, for the tests: nested in a window of a virtual
// X display of its own (its X11 backend), so that a test clicks with XTest on the X display and reads
// the screen from the X root window. sway refuses to run as root: it runs as nobody with a runtime
// folder of that user's, and clients of any user reach it through its socket's full path.

#include "ChildProcess.h"
#include "VirtualDisplay.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc::test {

class NestedSway {
public:
    // config: the lines of sway's configuration (no bar, no wallpaper unless given).
    explicit NestedSway(const std::string& config);
    // Ends sway, then the X display, and removes the runtime folder.
    ~NestedSway();
    NestedSway(const NestedSway&) = delete;
    NestedSway& operator=(const NestedSway&) = delete;

    // Why there is no compositor; empty when it runs.
    const std::string& problem() const { return problem_; }
    // The X display its output's window is on (at the display's top left corner).
    const std::string& xDisplay() const { return x_->display(); }
    // WAYLAND_DISPLAY for its clients: the socket's full path.
    const std::string& waylandDisplay() const { return socket_; }
    // Ends sway as a compositor that goes would, leaving the X display.
    void end();
    // swaymsg with args against it; its output, none when it failed.
    std::optional<std::string> message(const std::vector<std::string>& args) const;

private:
    std::unique_ptr<VirtualDisplay> x_;
    std::filesystem::path runtime_;
    std::unique_ptr<ChildProcess> sway_;
    std::string socket_;
    std::string ipc_;
    std::string problem_;
};

} // namespace qc::test
