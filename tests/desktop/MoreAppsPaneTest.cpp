// The More Apps pane of the program itself on a virtual X display (Xvfb) that the test starts, opened
// with a click as a user opens it. The web engine is loaded only then, shows the page where it can
// start, and where it cannot the pane offers the browser while the program goes on. Skipped, saying why,
// only where Xvfb or xdotool is missing.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The processes the engine forked from its zygotes below pid (its pages' processes, which keep the
// zygote's command line).
std::vector<int> pageProcessesBelow(int pid) {
    std::map<int, int> parentOf;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (state != 'Z') parentOf[std::atoi(name.c_str())] = parent;
    }
    const auto isZygoteBelow = [&](int p) {
        return parentOf.count(p) && parentOf[p] == pid &&
               readFile("/proc/" + std::to_string(p) + "/cmdline").find("--type=zygote") != std::string::npos;
    };
    std::vector<int> found;
    for (const auto& [child, parent] : parentOf)
        if (isZygoteBelow(parent)) found.push_back(child);
    return found;
}

// Whether the process has the engine's library mapped.
bool loadedTheEngine(int pid) {
    return readFile("/proc/" + std::to_string(pid) + "/maps").find("libQt6WebEngineCore") !=
           std::string::npos;
}

class MoreAppsPane : public XdotoolOnVirtualDisplay {
protected:
    void SetUp() override {
        XdotoolOnVirtualDisplay::SetUp();
        if (IsSkipped()) return;
        home = freshProgramHome("qc-moreapps-");
        // The desktop's opener of addresses, as Qt asks it: it notes what it was given.
        fs::create_directories(home / "bin");
        std::ofstream(home / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (home / "opened").string() + "\"\n";
        fs::permissions(home / "bin" / "xdg-open", fs::perms::owner_all);
        probe = xcb_connect(screen->display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(probe));
    }
    void TearDown() override {
        if (probe) xcb_disconnect(probe);
        if (!home.empty()) fs::remove_all(home);
    }

    // The program with the More Apps page at url, and extra environment.
    std::unique_ptr<ChildProcess> start(const std::string& url, const std::vector<std::string>& extra = {}) {
        std::ofstream(home / "config" / "quietcurtain" / "defaults.json")
            << nlohmann::json{{"quietcurtain.hubURL", url}}.dump();
        std::vector<std::string> env{
            "DISPLAY=" + screen->display(), "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
            "PATH=" + (home / "bin").string() + ":/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
            "QT_QPA_PLATFORM=xcb", "QC_STARTUP_PROBE=1",
            // A bare X server has no session bus; none is started for it.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
        env.insert(env.end(), extra.begin(), extra.end());
        auto program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, env);
        EXPECT_TRUE(program->waitForLine("quietcurtain: shown", 30s)) << program->output();
        return program;
    }

    // The settings window (a bare X server has no tray, so it opens at launch) and where it is.
    WindowBox settingsWindow() {
        const auto found = xdotool({"search", "--sync", "--name", "^Quietcurtain Preferences$"});
        if (!found) return {};
        window = found->substr(0, found->find('\n'));
        return windowBoxOn(screen->display(), window).value_or(WindowBox{});
    }

    // A click at (x, y) of the settings window.
    bool click(int x, int y) {
        return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"})
            .has_value();
    }

    // The sidebar's More Apps row, where the sidebar puts it.
    bool openMoreApps() { return click(83, 448); }

    static bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            ::poll(nullptr, 0, 50);
        }
        return false;
    }

    fs::path home;
    std::string window;
    xcb_connection_t* probe = nullptr;
};

// The engine refuses to start as root with its sandbox on, and ends the process it starts in. Here that
// is only the program's check: the pane offers the browser, the button opens the page there, and the
// program goes on and ends normally.
TEST_F(MoreAppsPane, AsRootWithTheSandboxOnThePaneOffersTheBrowserAndTheProgramGoesOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a process running as root meets the sandbox's refusal";
    const std::string url = "https://apps.example/hub.html";
    auto program = start(url);
    ASSERT_FALSE(loadedTheEngine(program->pid())) << "nothing of the engine is loaded at launch";
    const WindowBox at = settingsWindow();
    ASSERT_GT(at.width, 0) << program->output();
    ASSERT_TRUE(openMoreApps());

    ASSERT_TRUE(program->waitForLine("quietcurtain: the web engine cannot start here", 60s))
        << program->output();
    EXPECT_NE(program->output().find("--no-sandbox"), std::string::npos) << "it says why";
    // "Open in Browser", in the middle of the pane below the window's header.
    const int paneMiddle = (106 + at.height) / 2;
    const fs::path opened = home / "opened";
    ASSERT_TRUE(eventually([&] {
        click((212 + at.width) / 2, paneMiddle + 11);
        return eventually([&] { return fs::exists(opened); }, 2s);
    })) << program->output();
    EXPECT_EQ(readFile(opened), url + "\n");

    EXPECT_FALSE(program->waitForExit(0ms)) << "the program goes on";
    EXPECT_FALSE(loadedTheEngine(program->pid()));
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

// Where the engine can start, opening the pane loads it and the page shows on the screen; where the
// page's process then ends, the pane offers the browser and the program goes on.
TEST_F(MoreAppsPane, ThePageShowsOnceThePaneOpensAndItsEndLeavesTheBrowserOffered) {
    httplib::Server server;
    std::atomic<int> served{0};
    // A page of one colour, to be found on the screen.
    server.Get("/apps.html", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("<html><body style='margin:0;background:#008060'></body></html>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.listen_after_bind(); });
    struct Stop {
        httplib::Server& server;
        std::thread& thread;
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{server, listening};

    // The sandbox refuses root, as tests in containers run; the page is the test's own.
    std::vector<std::string> extra;
    if (::geteuid() == 0) extra.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/apps.html";
    auto program = start(url, extra);
    ASSERT_FALSE(loadedTheEngine(program->pid())) << "nothing of the engine is loaded at launch";
    const WindowBox at = settingsWindow();
    ASSERT_GT(at.width, 0) << program->output();
    ASSERT_TRUE(openMoreApps());

    const int x = at.x + 213 + 40, y = at.y + at.height - 40;
    EXPECT_TRUE(eventually([&] { return screenPixel(probe, x, y) == 0x008060; }, 60s))
        << std::hex << "the screen shows " << screenPixel(probe, x, y) << std::dec << " after " << served
        << " requests; " << program->output();
    EXPECT_GT(served, 0);
    EXPECT_TRUE(loadedTheEngine(program->pid()));

    // The page's process ends under it (a crash, the system killing it): the pane offers the browser.
    std::vector<int> pages;
    ASSERT_TRUE(eventually([&] { return !(pages = pageProcessesBelow(program->pid())).empty(); }));
    for (int page : pages)
        ::kill(page, SIGKILL);
    ASSERT_TRUE(program->waitForLine("quietcurtain: the web engine's process for a page ended", 30s))
        << program->output();
    ASSERT_TRUE(eventually([&] { return screenPixel(probe, x, y) != 0x008060; })) << "the page is gone";
    // The engine's view has the window made anew, under another id.
    ASSERT_GT(settingsWindow().width, 0);
    const fs::path opened = home / "opened";
    ASSERT_TRUE(eventually([&] {
        click((212 + at.width) / 2, (106 + at.height) / 2 + 11);
        return eventually([&] { return fs::exists(opened); }, 2s);
    })) << program->output();
    EXPECT_EQ(readFile(opened), url + "\n");
    EXPECT_FALSE(program->waitForExit(0ms)) << "the program goes on";
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

// On a desktop with no browser (the opener complains at length and gives up, as xdg-open does), "Open in
// Browser" says so in the window, under the pane, with the page's address; the program writes one line
// about it and nothing of the opener's.
TEST_F(MoreAppsPane, APageNoBrowserOpensIsSaidInTheWindowWithItsAddress) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a process running as root meets the sandbox's refusal";
    std::ofstream(home / "bin" / "xdg-open")
        << "#!/bin/sh\nfor n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do echo \"xdg-open: $n: browser not "
           "found\" >&2; done\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    const std::string url = "https://apps.example/hub.html";
    auto program = start(url);
    const WindowBox at = settingsWindow();
    ASSERT_GT(at.width, 0) << program->output();
    ASSERT_TRUE(openMoreApps());
    ASSERT_TRUE(program->waitForLine("quietcurtain: the web engine cannot start here", 60s))
        << program->output();

    // The band under the pane, right of the message's words.
    const int x = at.x + at.width - 60, y = at.y + at.height - 8;
    const auto tinted = [&] {
        const std::uint32_t p = screenPixel(probe, x, y);
        return p != 0xffffffffu && static_cast<int>(p >> 16) > static_cast<int>(p & 0xff) + 12;
    };
    ASSERT_FALSE(tinted()) << std::hex << screenPixel(probe, x, y);
    const int paneMiddle = (106 + at.height) / 2;
    ASSERT_TRUE(eventually([&] {
        click((212 + at.width) / 2, paneMiddle + 11);
        return program->waitForLine("quietcurtain: nothing opened", 2s).has_value();
    })) << program->output();
    EXPECT_TRUE(eventually(tinted)) << std::hex << "the screen shows " << screenPixel(probe, x, y);

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    std::size_t ours = 0;
    std::istringstream lines(program->output());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("xdg-open:"), std::string::npos) << "the opener's own words: " << line;
        ours += line == "quietcurtain: nothing opened " + url + " (xdg-open ended with status 3)";
    }
    EXPECT_GE(ours, 1u) << program->output();
}

} // namespace
} // namespace qc::test
