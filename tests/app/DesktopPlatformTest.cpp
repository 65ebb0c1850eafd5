#include "app/desktop/DesktopPlatform.h"
#include "adapters/qt/SingleInstance.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "desktop/ScopedEnvironment.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qc {
namespace {

namespace fs = std::filesystem;

// Runs the Qt event loop until idle-ish: what the program posted gets its turn.
void spin() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(DesktopPlatform, TheProgramStartsOnATemporaryConfigFolderAndKeepsWhatItWrote) {
    const fs::path folder = fs::temp_directory_path() / ("qc-desktop-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        DesktopPlatform desktop(folder.string());
        // The do-not-disturb's runs share 1.2 seconds of the quit here, which ends within two.
        EXPECT_EQ(desktop.platform().processes.quitWaitLimitSeconds(), std::optional<double>(1.2));
        Services services(desktop.platform());
        Composition::registerServices(services);
        Composition::launch(services);
        auto& state = AppState::shared();
        state.toggleMasterState();
        spin();
        EXPECT_TRUE(state.isPrivacyActive());
        state.toggleMasterState();
        spin();
        EXPECT_EQ(PrivacyHistory::shared().sessions().size(), 1u);
    }
    std::ifstream in(folder / "defaults.json");
    ASSERT_TRUE(in.good()) << "the defaults file was written";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("offeredDefaultBlurRules"), std::string::npos);
    EXPECT_NE(text.str().find("privacySessions"), std::string::npos);

    // A second start on the same folder reads what the first wrote.
    {
        DesktopPlatform desktop(folder.string());
        Services services(desktop.platform());
        Composition::registerServices(services);
        Composition::launch(services);
        EXPECT_EQ(PrivacyHistory::shared().sessions().size(), 1u);
    }
    fs::remove_all(folder);
}

// A Wayland session is known by its plugin or, for Qt through XWayland, by the session's variables: there
// nothing keeps the desktop cover and the backdrop under the windows (the offscreen plugin opens no layer
// shell), so Privacy Mode switches on without them and runs the rest.
TEST(DesktopPlatform, OnAWaylandSessionPrivacyModeRunsWithoutTheCoverAndTheBackdrop) {
    using Lower = DesktopPlatform::LowerPanels;
    struct Case {
        const char* name;
        std::optional<std::string> sessionType, waylandDisplay;
        Lower expected;
    };
    const fs::path folder = fs::temp_directory_path() / ("qc-wayland-" + std::to_string(::getpid()));
    for (const Case& c : {Case{"an X11 session", "x11", std::nullopt, Lower::x11Stacking},
                          Case{"no session named", std::nullopt, std::nullopt, Lower::x11Stacking},
                          Case{"a Wayland session", "wayland", std::nullopt, Lower::none},
                          Case{"a compositor's socket", std::nullopt, "wayland-0", Lower::none}}) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnvironment session(
            {{"XDG_SESSION_TYPE", c.sessionType}, {"WAYLAND_DISPLAY", c.waylandDisplay}});
        EXPECT_EQ(DesktopPlatform::lowerPanels(), c.expected);
        fs::remove_all(folder);
        fs::create_directories(folder);
        DesktopPlatform desktop(folder.string());
        Services services(desktop.platform());
        Composition::registerServices(services);
        Composition::launch(services);
        auto& state = AppState::shared();
        state.toggleMasterState();
        spin();
        EXPECT_TRUE(state.isPrivacyActive());
        EXPECT_EQ(desktop.platform().panels.keepsBelowWindows(), c.expected != Lower::none);
        EXPECT_EQ(PrivacyEngine::shared().applied().desktopMask.has_value(), c.expected != Lower::none);
        EXPECT_EQ(PrivacyEngine::shared().applied().backdrop, c.expected != Lower::none);
        EXPECT_TRUE(PrivacyEngine::shared().applied().focus) << "the other protections run";
        state.toggleMasterState();
        spin();
        EXPECT_FALSE(state.isPrivacyActive());
    }
    fs::remove_all(folder);
}

// Another writer (a second copy of the program, an editor) changes the file: the running program takes
// the change in on a later turn of its main loop.
TEST(DesktopPlatform, AnotherWritersChangeIsSeenOnTheNextTurn) {
    const fs::path folder = fs::temp_directory_path() / ("qc-desktop-turn-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        DesktopPlatform desktop(folder.string());
        Defaults& defaults = desktop.platform().defaults;
        EXPECT_FALSE(defaults.value("edited").has_value());
        std::ofstream(folder / "defaults.json") << R"({"edited": "by hand"})";
        spin();
        EXPECT_EQ(defaults.stringValue("edited"), "by hand");
    }
    fs::remove_all(folder);
}

// A server that takes connections and never says a word: a request to it stays in flight (here in its
// secure handshake) until its own limit.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        for (int fd : accepted_)
            ::close(fd);
        if (fd_ >= 0) ::close(fd_);
    }
    // Waits for the next connection (at most twenty seconds) and keeps it open, silent.
    bool awaitConnection() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 20'000) != 1) return false;
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return false;
        accepted_.push_back(fd);
        return true;
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> accepted_;
};

// The quit, as main() ends the process: the lock goes first, so a second start right after is the
// program; an upload in flight is cancelled instead of waited for; and a job that cannot be cancelled
// (a read of a named pipe nobody writes) is left behind within the bound rather than waited for.
TEST(DesktopPlatform, TheQuitLetsGoOfTheLockAndEndsWhateverRuns) {
    const fs::path folder = fs::temp_directory_path() / ("qc-desktop-quit-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path pipe = folder / "attachment.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    const QString key = QStringLiteral("quit-test-%1").arg(::getpid());

    for (const bool withPipe : {false, true}) {
        SCOPED_TRACE(withPipe ? "an upload and a read of a pipe" : "an upload");
        SingleInstance first(key);
        ASSERT_EQ(first.claim(100), SingleInstance::Role::first);
        auto desktop = std::make_unique<DesktopPlatform>(folder.string());
        HttpRequest upload;
        upload.method = "PUT";
        upload.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/upload";
        upload.body = std::string(100'000, 'x');
        desktop->platform().http.send(upload, [](HttpResult) {});
        ASSERT_TRUE(server.awaitConnection()) << "the upload is in flight";
        std::promise<void> reading;
        if (withPipe) {
            desktop->platform().background.run(
                [&pipe, &reading] {
                    reading.set_value();
                    const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC); // waits for a writer
                    if (fd >= 0) ::close(fd);
                    return 0;
                },
                [](JobResult<int>) {});
            reading.get_future().wait();
        }

        first.release();
        SingleInstance second(key);
        EXPECT_EQ(second.claim(100), SingleInstance::Role::first) << "a start right after the quit runs";
        second.release();

        EXPECT_EQ(desktop->endWork(std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)),
                  !withPipe)
            << "the upload is cancelled; only the pipe's reader is left running";
        if (withPipe) {
            // The test's own clean-up: a writer comes and goes, the reader ends, the platform can go.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        desktop.reset();
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace qc
