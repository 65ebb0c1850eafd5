/*
 * Runs a private PulseAudio daemon out of a temporary folder that holds its startup script, socket
 * and home. Construction builds the folder and starts the daemon; client() then launches programs
 * with an environment that directs them to it. A failed mkdtemp, program lookup or launch leaves
 * server_ null and the reason in problem_, which exitReport() returns. stop() keeps the folder, so
 * start() can follow it and reuse the same script.
 */
#include "SoundServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace qc::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr const char* kPath = "PATH=/usr/local/bin:/usr/bin:/bin";
}

SoundServer::SoundServer() {
    std::string pattern = (fs::temp_directory_path() / "qc-sound-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real path afterwards. On
    // failure folder_ stays empty, which start() and the destructor both check.
    if (!::mkdtemp(pattern.data())) {
        problem_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    fs::create_directories(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    // Only what the tests need: an output that plays into nothing, a microphone that hears silence, and
    // the socket. Anonymous access is safe here: the socket sits in a folder only this user can enter.
    std::ofstream(folder_ / "server.pa") << "load-module module-null-sink sink_name=speakers\n"
                                         << "load-module module-null-source source_name=microphone\n"
                                         << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                         << (folder_ / "run" / "native").string() << "\n";
    // The result is dropped here; a caller learns of a failure through exitReport().
    start();
}

SoundServer::~SoundServer() {
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::vector<std::string> SoundServer::serverEnvironment() const {
    const std::string run = (folder_ / "run").string();
    return {"HOME=" + folder_.string(), "XDG_RUNTIME_DIR=" + run, "PULSE_RUNTIME_PATH=" + run,
            "XDG_CONFIG_HOME=" + (folder_ / "config").string(), kPath, "LANG=C.UTF-8",
            // No session bus is wanted, nor started for it.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
}

std::vector<std::string> SoundServer::clientEnvironment() const {
    auto env = serverEnvironment();
    env.push_back("PULSE_SERVER=" + address());
    return env;
}

bool SoundServer::start() {
    if (folder_.empty()) return false;
    const std::string program = onPath("pulseaudio");
    if (program.empty()) {
        problem_ = "pulseaudio is not installed (scripts/setup installs it)";
        return false;
    }
    // Staying in the foreground keeps the daemon our direct child, so signals and the exit status
    // work. With -n the default script is skipped and only server.pa loads; an idle time of -1
    // stops it quitting between clients.
    server_ = std::make_unique<ChildProcess>(
        program,
        std::vector<std::string>{"--daemonize=no", "-n", "-F", (folder_ / "server.pa").string(),
                                 "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                                 "--high-priority=no", "--log-target=stderr", "--log-level=warning"},
        serverEnvironment());
    if (!server_->started()) {
        problem_ = "pulseaudio could not be started";
        // Without this reset, exitReport() would ask the dead child instead of returning problem_.
        server_.reset();
        return false;
    }
    problem_.clear();
    return true;
}

void SoundServer::stop() {
    if (!server_) return;
    server_->signal(SIGTERM);
    server_->waitForExit(5s);
    server_.reset();
}

std::string SoundServer::exitReport() {
    if (!server_) return problem_;
    // A zero wait only polls: no status means the daemon still runs, reported as an empty string.
    const auto status = server_->waitForExit(0ms);
    if (!status) return {};
    return "pulseaudio ended with status " + std::to_string(*status) + ": " + server_->output();
}

std::unique_ptr<ChildProcess> SoundServer::client(const std::string& program,
                                                  const std::vector<std::string>& args) const {
    return std::make_unique<ChildProcess>(onPath(program), args, clientEnvironment(), false);
}

} // namespace qc::test
