#pragma once

// A PulseAudio server of the test's own: a silent output and a silent microphone, reachable only through
// a socket in a temporary folder, started and ended by the test. Clients (parecord, pacat) are started
// against it with clientEnvironment().

#include "ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qc::test {

class SoundServer {
public:
    // Starts the server in a new temporary folder; problem() says why when it could not start.
    SoundServer();
    // Ends the server and removes its folder.
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    const std::string& problem() const { return problem_; }
    // "unix:<folder>/run/native"
    std::string address() const { return "unix:" + (folder_ / "run" / "native").string(); }
    std::vector<std::string> clientEnvironment() const;
    // Ends the server (a lost connection for its clients); start() brings a new one up at the same
    // address. start() is false, with problem() set, when it did not come up.
    void stop();
    bool start();
    // The server ended by itself: what it said.
    std::string exitReport();

    // A client program (parecord, pacat) on this server with these arguments.
    std::unique_ptr<ChildProcess> client(const std::string& program,
                                         const std::vector<std::string>& args) const;

private:
    std::vector<std::string> serverEnvironment() const;

    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> server_;
    std::string problem_;
};

} // namespace qc::test
