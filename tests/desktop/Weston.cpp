/*
 * Launches a nested weston and holds back until it can be used, recording the first obstacle as
 * text in problem_. The constructor does all the work in order: it checks the display and the
 * installed programs, writes the configuration, starts the process, waits for XWayland if asked,
 * then waits for the desktop to appear on the outer display. Both waits draw on one deadline. The
 * destructor ends whatever process was started, even after a failed wait.
 */
#include "Weston.h"

#include "XDisplayTools.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace qc::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Weston::Weston(const VirtualDisplay& screen, const fs::path& folder, int width, int height, bool xwayland) {
    if (!screen.problem().empty()) {
        problem_ = "no virtual display: " + screen.problem();
        return;
    }
    const std::string weston = onPath("weston");
    if (weston.empty()) {
        problem_ = "weston is not installed (scripts/setup installs it)";
        return;
    }
    if (xwayland && onPath("Xwayland").empty()) {
        problem_ = "Xwayland is not installed (scripts/setup installs xwayland)";
        return;
    }
    // A plain desktop with no panel, no animations, no screen lock and no keyboard on the screen (which
    // would come up over the windows whenever a text field has the focus).
    const fs::path config = folder / "weston.ini";
    // The colour is desktopColour with a leading ff for alpha; the two must agree, since the last
    // wait compares screen pixels with desktopColour. The temporary stream closes at the end of
    // this statement, so the file is complete before weston reads it.
    std::ofstream(config) << "[core]\nidle-time=0\n\n[shell]\nbackground-color=0xff336699\n"
                             "panel-position=none\nlocking=false\nanimation=none\nstartup-animation=none\n\n"
                             "[input-method]\npath=\n";
    const std::string name = "qc-weston";
    // weston gets only the bare name and creates the socket in XDG_RUNTIME_DIR, which is set to
    // folder below, so this path matches.
    socket_ = (folder / name).string();
    std::vector<std::string> args{
        "--config=" + config.string(),      "--backend=x11-backend.so",           "--use-pixman",
        "--width=" + std::to_string(width), "--height=" + std::to_string(height), "--socket=" + name};
    if (xwayland) args.push_back("--xwayland");
    process_ = std::make_unique<ChildProcess>(
        weston, args,
        std::vector<std::string>{"DISPLAY=" + screen.display(), "XDG_RUNTIME_DIR=" + folder.string(),
                                 "HOME=" + folder.string(), "PATH=/usr/local/bin:/usr/bin:/bin"});
    if (!process_->started()) {
        problem_ = "weston did not start";
        return;
    }
    // XWayland's display is known once weston says where it listens.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Time left of the shared 20 seconds: if XWayland takes 15, drawing gets 5. It turns negative
    // after the deadline, hence the > 0ms test in the loop.
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
    };
    const std::string listening = "xserver listening on display ";
    while (xwayland && xDisplay_.empty() && left() > 0ms) {
        const auto line = process_->waitForLine("[", left());
        if (!line) break;
        if (const auto at = line->find(listening); at != std::string::npos) {
            // The rest of the line is the display name: "xserver listening on display :1" gives
            // ":1", once line ends are stripped.
            xDisplay_ = line->substr(at + listening.size());
            while (!xDisplay_.empty() && (xDisplay_.back() == '\n' || xDisplay_.back() == '\r'))
                xDisplay_.pop_back();
        }
    }
    if (xwayland && xDisplay_.empty()) {
        problem_ = "weston started no XWayland:\n" + process_->output();
        return;
    }
    // Serving once its desktop is drawn across its output.
    xcb_connection_t* probe = xcb_connect(screen.display().c_str(), nullptr);
    const bool drawn = !xcb_connection_has_error(probe) &&
                       waitFor(
                           [&] {
                               // Two opposite corners, (2, 2) and (1597, 997) for 1600 × 1000, so
                               // a half-drawn output does not count.
                               return fs::exists(socket_) && screenPixel(probe, 2, 2) == desktopColour &&
                                      screenPixel(probe, width - 3, height - 3) == desktopColour;
                           },
                           [&] { (void)process_->waitForLine("[", 100ms); }, -1, left());
    xcb_disconnect(probe);
    if (!drawn) problem_ = "weston did not draw its desktop:\n" + process_->output();
}

Weston::~Weston() {
    // An early return in the constructor leaves process_ null.
    if (!process_ || !process_->started()) return;
    process_->signal(SIGTERM);
    if (!process_->waitForExit(10s)) process_->signal(SIGKILL);
}

} // namespace qc::test
