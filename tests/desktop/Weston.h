#pragma once

// weston, a Wayland compositor without layer shell, nested in a virtual X display through its X11
// backend: its output is a window at the display's origin, so the screen is read from the X root window
// and clicked with XTest, as on X11. Its desktop is one plain colour with no panel. With XWayland it
// also serves X11 programs on an X display of its own.

#include "ChildProcess.h"
#include "VirtualDisplay.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qc::test {

class Weston {
public:
    // The colour of weston's desktop wherever no window stands.
    static constexpr std::uint32_t desktopColour = 0x336699;

    // Starts weston on screen with an output of width × height; its socket and files go in folder,
    // which must exist.
    Weston(const VirtualDisplay& screen, const std::filesystem::path& folder, int width, int height,
           bool xwayland);
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Why weston is not serving; empty when it is and its desktop is on the screen.
    const std::string& problem() const { return problem_; }
    // The full path of its socket, for WAYLAND_DISPLAY.
    const std::string& socket() const { return socket_; }
    // ":N", XWayland's display; empty without XWayland.
    const std::string& xDisplay() const { return xDisplay_; }
    // What weston said.
    std::string output() const { return process_ ? process_->output() : std::string(); }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string socket_;
    std::string xDisplay_;
    std::string problem_;
};

} // namespace qc::test
