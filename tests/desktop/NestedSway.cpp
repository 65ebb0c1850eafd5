/*
 * Sets up a private X display, writes sway's configuration into a fresh runtime folder, starts
 * sway there and waits until its sockets answer. A constructor that gives up leaves the reason in
 * problem_, so problem() has to be read first: xDisplay() dereferences x_, which is still null
 * when sway is not installed. Afterwards message() relies on ipc_ and end() on sway_.
 */
#include "NestedSway.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

namespace qc::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

NestedSway::NestedSway(const std::string& config) {
    const std::string sway = onPath("sway");
    if (sway.empty()) {
        problem_ = "sway is not installed (scripts/setup installs it)";
        return;
    }
    x_ = std::make_unique<VirtualDisplay>(1280, 800, true);
    if (!x_->problem().empty()) {
        problem_ = "no virtual X display for sway's window: " + x_->problem();
        return;
    }
    runtime_ = fs::temp_directory_path() / ("qc-sway-" + std::to_string(::getpid()));
    // Sockets left by an earlier run with the same process id would pass for the new sway's in the
    // wait below.
    fs::remove_all(runtime_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    std::ofstream(runtime_ / "config") << config << "\n";

    // Pixman renders in software, so no GPU is needed, and wlroots accepts having no input
    // devices.
    std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin",
                                 "HOME=" + runtime_.string(),
                                 "XDG_RUNTIME_DIR=" + runtime_.string(),
                                 "DISPLAY=" + x_->display(),
                                 "WLR_BACKENDS=x11",
                                 "WLR_RENDERER=pixman",
                                 "WLR_LIBINPUT_NO_DEVICES=1"};
    std::string program = sway;
    std::vector<std::string> args{"-c", (runtime_ / "config").string()};
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const std::string setpriv = onPath("setpriv");
        if (!nobody || setpriv.empty()) {
            problem_ = "sway refuses root, and there is no user nobody or no setpriv to run it as another";
            return;
        }
        // Done after the config is written, so that the file changes hands too.
        bool given = ::chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
        // The chown stands before "&& given", so it runs for each entry and one failure sticks.
        for (const auto& entry : fs::recursive_directory_iterator(runtime_))
            given = ::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) == 0 && given;
        if (!given) {
            problem_ = "the runtime folder cannot be given to nobody";
            return;
        }
        // The command becomes setpriv, its options, sway, -c, config. setpriv replaces itself with
        // sway, so the signal in end() reaches sway.
        args.insert(args.begin(), {"--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", sway});
        program = setpriv;
    }
    sway_ = std::make_unique<ChildProcess>(program, args, env);
    // Ready once both its sockets are there: the clients' and the one swaymsg talks to.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && (socket_.empty() || ipc_.empty())) {
        // A sway that has exited makes no more sockets; waiting out the deadline would be
        // pointless.
        if (sway_->waitForExit(0ms)) break;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(runtime_, error)) {
            const std::string name = entry.path().filename().string();
            // The socket check passes over the lock file beside it, such as wayland-1.lock.
            if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) socket_ = entry.path().string();
            if (name.rfind("sway-ipc.", 0) == 0 && entry.is_socket()) ipc_ = entry.path().string();
        }
        ::poll(nullptr, 0, 50);
    }
    // A socket can exist before sway answers on it, hence the real request.
    if (socket_.empty() || ipc_.empty() || !message({"-t", "get_outputs"})) {
        problem_ = "sway did not start: " + sway_->output();
        socket_.clear();
    }
}

NestedSway::~NestedSway() {
    // sway goes first because its window lives on the X display.
    end();
    x_.reset();
    if (!runtime_.empty()) {
        // An exception must not leave a destructor.
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }
}

void NestedSway::end() {
    // Null when sway never started or a test already ended it.
    if (!sway_) return;
    sway_->signal(SIGTERM);
    sway_->waitForExit(5s);
    sway_.reset();
}

std::optional<std::string> NestedSway::message(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"-s", ipc_};
    all.insert(all.end(), args.begin(), args.end());
    std::string out;
    const auto status = runToEnd(onPath("swaymsg"), all, {"PATH=/usr/bin:/bin"}, 15s, &out);
    if (!status || *status != 0) return std::nullopt;
    return out;
}

} // namespace qc::test
