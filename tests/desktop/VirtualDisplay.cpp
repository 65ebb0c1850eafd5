#include "VirtualDisplay.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace qc::test {

using namespace std::chrono_literals;

VirtualDisplay::VirtualDisplay(int width, int height, bool openToEveryUser) {
    const std::string xvfb = onPath("Xvfb");
    if (xvfb.empty()) {
        problem_ = "Xvfb is not installed (scripts/setup installs it)";
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = "no pipe for Xvfb";
        return;
    }
    // Xvfb picks a free display and writes its number to the descriptor we give it. It keeps running
    // between clients (-noreset): a server that resets when its last client leaves refuses the next one
    // for a moment.
    std::vector<std::string> args{"-displayfd",
                                  std::to_string(fds[1]),
                                  "-screen",
                                  "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24",
                                  "-nolisten",
                                  "tcp",
                                  "-noreset"};
    if (openToEveryUser) args.push_back("-ac");
    server_ = std::make_unique<ChildProcess>(xvfb, args, std::vector<std::string>{}, false, fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (!server_->started() || number.empty()) {
        problem_ = "Xvfb did not start";
        server_.reset();
        return;
    }
    display_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (server_) {
        server_->signal(SIGTERM);
        server_->waitForExit(5s);
    }
}

} // namespace qc::test
