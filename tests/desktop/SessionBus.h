#pragma once

// A D-Bus session bus of the test's own (dbus-daemon), so that notification servers and the programs
// that talk to them meet nobody else's; problem() says why there is none.

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace qc::test {

class SessionBus {
public:
    SessionBus();
    // Listening at this socket: a bus started again at the same path is the same address to a client.
    explicit SessionBus(const std::string& socketPath);
    ~SessionBus() = default;
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // "unix:path=...,guid=..."; empty when there is no bus.
    const std::string& address() const { return address_; }
    const std::string& problem() const { return problem_; }
    // The daemon's process, to stop and go on with (SIGSTOP, SIGCONT) as a bus that hangs.
    int pid() const { return daemon_ ? daemon_->pid() : -1; }

private:
    void start(const std::string& listenAddress);

    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
    std::string problem_;
};

} // namespace qc::test
