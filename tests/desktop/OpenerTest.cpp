// The program's workspace opening addresses and folders with the desktop's opener, xdg-open, handed off:
// an opener the test puts first on the PATH, which finds no browser and no file manager (as the real one
// without them: seventeen lines of complaint, then status 3) or opens what it is given; and the real one,
// which on a desktop it does not know runs the browser itself and waits for it.
#include "ScopedEnvironment.h"
#include "support/CrossThreadLoop.h"

#include "adapters/posix/PosixProcesses.h"
#include "adapters/qt/QtWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;

// What this process writes to its standard error while it lives.
class CapturedError {
public:
    explicit CapturedError(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int into = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(into, 2);
        ::close(into);
    }
    ~CapturedError() { restore(); }
    std::string text() {
        restore();
        std::stringstream all;
        all << std::ifstream(file_).rdbuf();
        return all.str();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

class Opener : public ::testing::Test {
protected:
    Opener() : dir(fs::temp_directory_path() / ("qc-opener-" + std::to_string(::getpid()))) {
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "actions");
    }
    ~Opener() override { fs::remove_all(dir); }

    // The desktop's opener: one that finds nothing to open with, or one that notes what it opened.
    void installOpener(bool findsNothing) {
        std::ofstream script(dir / "bin" / "xdg-open");
        script << "#!/bin/sh\n";
        if (findsNothing) {
            script << "for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do echo \"xdg-open: $n: browser not "
                      "found\" >&2; done\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                      "exit 3\n";
        } else {
            script << "printf '%s\\n' \"$1\" >> '" << (dir / "opened").string() << "'\n";
        }
        script.close();
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    }

    fs::path dir;
    ScopedEnvironment path{{{"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}}};
    SimRunLoop sim;
    CrossThreadLoop loop{sim};
    PosixProcesses processes{loop};
    QtWorkspace workspace{processes, {{"com.apple.shortcuts", (dir / "actions").string()}}};
    std::vector<std::string> failed;
    Connection listening =
        workspace.openFailed.connect([this](const std::string& what) { failed.push_back(what); });
};

TEST_F(Opener, WhatTheOpenerCannotOpenIsAnnouncedAndWrittenInOneLine) {
    installOpener(true);
    const std::string page = "https://brookvane.app/apps.html";
    const std::string folder = (dir / "actions").string();
    CapturedError error(dir / "stderr");
    EXPECT_TRUE(workspace.openURL(page)) << "the opener runs";
    ASSERT_TRUE(loop.deliverUntil([&] { return failed.size() == 1; }));
    EXPECT_TRUE(workspace.openApplication(folder));
    ASSERT_TRUE(loop.deliverUntil([&] { return failed.size() == 2; }));
    const std::string written = error.text();

    EXPECT_EQ(failed, (std::vector<std::string>{page, folder}));
    std::vector<std::string> lines;
    std::istringstream in(written);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << written;
    EXPECT_EQ(lines[0], "quietcurtain: nothing opened " + page + " (xdg-open ended with status 3)");
    EXPECT_EQ(lines[1], "quietcurtain: nothing opened " + folder + " (xdg-open ended with status 3)");
}

TEST_F(Opener, WhatOpensIsNotAnnounced) {
    installOpener(false);
    EXPECT_TRUE(workspace.openURL("https://brookvane.app/apps.html"));
    EXPECT_TRUE(workspace.openApplication((dir / "actions").string()));
    const auto openedLines = [&] {
        std::stringstream all;
        all << std::ifstream(dir / "opened").rdbuf();
        const std::string text = all.str();
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (openedLines() < 2 && std::chrono::steady_clock::now() < deadline)
        loop.deliver(std::chrono::milliseconds(100));
    ASSERT_EQ(openedLines(), 2);
    // Both openers' ends reach the main loop before the test looks.
    loop.deliver(std::chrono::seconds(2));
    loop.deliver(std::chrono::seconds(2));
    EXPECT_TRUE(failed.empty());
}

// What /proc says of a process: its parent, whether it still runs (not a zombie, no kill on its way).
struct ProcessState {
    pid_t parent = 0;
    bool runs = false;
};
ProcessState stateOf(pid_t pid) {
    ProcessState state;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string pending;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name, value;
        fields >> name >> value;
        if (name == "State:") state.runs = value != "Z" && value != "X";
        if (name == "PPid:") state.parent = static_cast<pid_t>(std::stol(value));
        if (name == "SigPnd:" || name == "ShdPnd:") pending += value + " ";
    }
    // A kill is pending from the moment it was sent: the process is as good as gone.
    std::istringstream masks(pending);
    for (std::string mask; masks >> mask;) {
        if (std::stoull(mask, nullptr, 16) & (1ull << (SIGKILL - 1))) state.runs = false;
    }
    return state;
}

// The real xdg-open, on a desktop it does not recognise (no XDG_CURRENT_DESKTOP, as under openbox or
// i3), runs the browser itself and waits for it. The browser opened from the program is the user's: it
// runs on after the program's end has ended the program's own children, and neither it nor the opener
// is a descendant of the program.
TEST_F(Opener, ABrowserTheRealOpenerRunsLivesOnAfterTheQuit) {
    const std::string real = "/usr/bin/xdg-open";
    if (::access(real.c_str(), X_OK) != 0) GTEST_SKIP() << "xdg-utils is not installed";
    // The browser says who it and its opener are through a pipe the test reads, then stays open.
    const fs::path said = dir / "said";
    ASSERT_EQ(::mkfifo(said.c_str(), 0600), 0);
    {
        std::ofstream browser(dir / "browser");
        browser << "#!/bin/sh\necho $$ $PPID > '" << said.string() << "'\nexec sleep 300\n";
    }
    fs::permissions(dir / "browser", fs::perms::owner_all);
    ScopedEnvironment desktop{{{"PATH", "/usr/bin:/bin"},
                               {"BROWSER", (dir / "browser").string()},
                               {"XDG_CURRENT_DESKTOP", std::nullopt},
                               {"DESKTOP_SESSION", std::nullopt},
                               {"KDE_FULL_SESSION", std::nullopt},
                               {"GNOME_DESKTOP_SESSION_ID", std::nullopt},
                               {"MATE_DESKTOP_SESSION_ID", std::nullopt},
                               {"DISPLAY", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}};
    const int reading = ::open(said.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    ASSERT_TRUE(workspace.openURL("https://brookvane.app/apps.html"));
    pollfd arrived{reading, POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, 30000), 1) << "the browser did not start";
    char text[64] = {};
    ASSERT_GT(::read(reading, text, sizeof text - 1), 0);
    ::close(reading);
    pid_t browser = 0, opener = 0;
    std::istringstream(text) >> browser >> opener;
    ASSERT_GT(browser, 0);
    ASSERT_GT(opener, 0);

    // The quit ends every child of the program's own work, from the quit's last thread.
    std::thread([end = processes.ender()] { end(); }).join();

    EXPECT_TRUE(stateOf(browser).runs) << "the browser was ended with the program";
    EXPECT_TRUE(stateOf(opener).runs) << "the opener waiting for it was ended with the program";
    for (pid_t up = opener; up > 1; up = stateOf(up).parent)
        ASSERT_NE(up, ::getpid()) << "the opener is the program's descendant";
    ::kill(browser, SIGKILL);
}

TEST_F(Opener, WithoutAnOpenerNothingOpensAndThatIsAnnouncedAtOnce) {
    ScopedEnvironment bare{{{"PATH", (dir / "bin").string()}}};
    CapturedError error(dir / "stderr");
    EXPECT_FALSE(workspace.openURL("https://brookvane.app/apps.html"));
    EXPECT_FALSE(workspace.openURL("no address"));
    EXPECT_EQ(failed, (std::vector<std::string>{"https://brookvane.app/apps.html", "no address"}));
    EXPECT_EQ(error.text(),
              "quietcurtain: nothing opened https://brookvane.app/apps.html (xdg-open is not installed)\n"
              "quietcurtain: nothing opened no address (not an address)\n");
}

} // namespace
} // namespace qc::test
