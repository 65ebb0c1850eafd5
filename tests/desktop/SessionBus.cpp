/*
 * Runs a dbus-daemon as a child process and learns from its output where it listens. Both
 * constructors go through start(), which ends with either address_ set or the reason in problem_.
 */
#include "SessionBus.h"

namespace qc::test {

using namespace std::chrono_literals;

// The daemon picks a socket of its own in the temporary folder and prints where it listens.
SessionBus::SessionBus() {
    start("unix:tmpdir=/tmp");
}

SessionBus::SessionBus(const std::string& socketPath) {
    start("unix:path=" + socketPath);
}

void SessionBus::start(const std::string& listenAddress) {
    const std::string program = onPath("dbus-daemon");
    if (program.empty()) {
        problem_ = "dbus-daemon is not installed";
        return;
    }
    // Without forking, the daemon stays this direct child, so pid() is the one to signal. The 1 is
    // the descriptor the address is printed to, standard output.
    daemon_ = std::make_unique<ChildProcess>(program,
                                             std::vector<std::string>{"--session", "--nofork", "--nopidfile",
                                                                      "--address=" + listenAddress,
                                                                      "--print-address=1"},
                                             std::vector<std::string>{"PATH=/usr/bin:/bin"});
    if (!daemon_->started()) {
        problem_ = "dbus-daemon did not start";
        return;
    }
    auto line = daemon_->waitForLine("unix:", 10s);
    if (!line) {
        problem_ = "dbus-daemon printed no address: " + daemon_->output();
        return;
    }
    // A line ending left on would become part of the address: "unix:path=/tmp/bus\r\n" loses two
    // characters.
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
    address_ = *line;
}

} // namespace qc::test
