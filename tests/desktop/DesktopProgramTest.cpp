// The program itself on a virtual X display that the test starts (Xvfb), driven the way a user's
// desktop would drive it (xdotool presses keys and finds windows). Skipped, saying why, only where Xvfb
// cannot start.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"
#include "protections/SanitizerHUD.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DesktopProgram : public ::testing::Test {
protected:
    // One virtual display for the whole suite.
    static void SetUpTestSuite() { screen = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { screen.reset(); }

    void SetUp() override {
        if (!screen->problem().empty()) GTEST_SKIP() << "no virtual display: " << screen->problem();
        home = freshProgramHome("qc-desktop-");
    }
    void TearDown() override {
        if (!home.empty()) fs::remove_all(home);
    }

    fs::path defaultsFile() const { return home / "config" / "quietcurtain" / "defaults.json"; }

    std::vector<std::string> environment() const { return programEnvironment(screen->display(), home); }

    std::unique_ptr<ChildProcess> start() {
        auto program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, environment());
        EXPECT_TRUE(program->started());
        return program;
    }

    // xdotool against the virtual display; its output.
    std::optional<std::string> xdotool(const std::vector<std::string>& args) {
        return xdotoolOn(screen->display(), args);
    }

    // The first window of the program whose title is exactly title.
    std::string windowTitled(const std::string& title) {
        auto found = xdotool({"search", "--sync", "--name", "^" + title + "$"});
        if (!found) return {};
        return found->substr(0, found->find('\n'));
    }

    // The program's windows on screen now.
    std::vector<std::string> windowsOf(const ChildProcess& program) {
        // xdotool says "not found" with a failure.
        const auto found = xdotool({"search", "--onlyvisible", "--pid", std::to_string(program.pid())});
        std::vector<std::string> windows;
        std::istringstream lines(found ? *found : std::string());
        for (std::string line; std::getline(lines, line);)
            windows.push_back(line);
        return windows;
    }
    std::size_t windowsShownBy(const ChildProcess& program) { return windowsOf(program).size(); }

    // Whether one of the program's windows on screen now is the held-paste notice, known by its size:
    // the covers come up one by one, so a count of windows cannot tell the notice from a late cover.
    bool showsPasteNotice(const ChildProcess& program) {
        const auto windows = windowsOf(program);
        return std::any_of(windows.begin(), windows.end(), [&](const std::string& window) {
            const auto box = windowBoxOn(screen->display(), window);
            return box && box->width == static_cast<int>(SanitizerHUD::width) &&
                   box->height == static_cast<int>(SanitizerHUD::height);
        });
    }

    // Asks again until done() holds; false when twenty seconds pass first.
    static bool eventually(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            ::poll(nullptr, 0, 50);
        }
        return false;
    }

    // The defaults file parses and holds what the launch wrote.
    void expectDefaultsIntact() {
        const auto parsed = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << readFile(defaultsFile());
        EXPECT_TRUE(parsed.contains("appBlurRules"));
        EXPECT_TRUE(parsed.contains("offeredDefaultBlurRules"));
    }

    static std::unique_ptr<VirtualDisplay> screen;
    fs::path home;
};

std::unique_ptr<VirtualDisplay> DesktopProgram::screen;

TEST_F(DesktopProgram, ShowsItsSettingsWindowAndQuitsFromTheMenu) {
    if (onPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    // A bare X server has no tray: the status item cannot be reached, so the settings window opens.
    const std::string window = windowTitled("Quietcurtain Preferences");
    ASSERT_FALSE(window.empty()) << program->output();

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    expectDefaultsIntact();
}

TEST_F(DesktopProgram, ASecondLaunchBringsTheFirstForwardAndEnds) {
    auto first = start();
    ASSERT_TRUE(first->waitForLine("quietcurtain: shown", 20s)) << first->output();
    auto second = start();
    EXPECT_EQ(second->waitForExit(20s), 0) << second->output();
    EXPECT_FALSE(second->output().find("quietcurtain: launched") != std::string::npos)
        << "the second launch never starts an application of its own";
    EXPECT_FALSE(first->waitForExit(0ms)) << "the first keeps running";

    // The system asks it to end: the quit sequence runs and the status is 0.
    first->signal(SIGTERM);
    EXPECT_EQ(first->waitForExit(20s), 0) << first->output();
    expectDefaultsIntact();
}

// How many lines the file holds now.
std::size_t linesIn(const fs::path& file) {
    const std::string text = readFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Whether a process of that id runs (a zombie has ended).
bool runs(int pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The user's "Quietcurtain DND Off" never ends. The quit does not wait for it: a launch made while the
// quit runs starts a program of its own, the quit ends within its two seconds (not the ten it took when
// it waited for the action), and the action and what it started end with the program.
TEST_F(DesktopProgram, AQuitEndsPromptlyAndLeavesNothingRunningWhenTheFocusActionHangs) {
    const fs::path actions = home / "config" / "quietcurtain" / "shortcuts";
    fs::create_directories(actions);
    fs::permissions(actions, fs::perms::owner_all);
    const fs::path pids = home / "action-pids";
    // Notes its own id and that of a child of its own, then waits for that child.
    std::ofstream(actions / "Quietcurtain DND Off")
        << "#!/bin/sh\nsleep 300 &\necho $$ $! >> '" + pids.string() + "'\nwait\n";
    fs::permissions(actions / "Quietcurtain DND Off", fs::perms::owner_all);
    // An earlier run left the Focus on: the launch switches it off, and so does the quit.
    std::ofstream(defaultsFile()) << nlohmann::json{{"focusTurnedOnByQuietcurtain", true}}.dump();

    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    ASSERT_TRUE(eventually([&] { return linesIn(pids) == 1; })) << "the launch's Off run hangs";
    // A launch at once: the quit, under way by the time the launch asks, must not hold it off.
    program->signal(SIGTERM);
    auto second = start();
    EXPECT_TRUE(second->waitForLine("quietcurtain: shown", 20s))
        << "a launch during the quit starts a program of its own: " << second->output();
    EXPECT_EQ(program->waitForExit(5s), 0) << "the quit waits for no action: " << program->output();
    second->signal(SIGTERM);
    EXPECT_EQ(second->waitForExit(20s), 0) << second->output();

    std::ifstream noted(pids);
    std::size_t seen = 0;
    for (int action = 0, child = 0; noted >> action >> child; ++seen) {
        SCOPED_TRACE("action " + std::to_string(action));
        // An orphaned child is reaped by whoever adopted it, in its own time.
        EXPECT_TRUE(eventually([&] { return !runs(action) && !runs(child); }))
            << "what the program started ends with it";
    }
    EXPECT_GE(seen, 2u);
}

TEST_F(DesktopProgram, StartsOnADefaultsFileItCannotReadAndKeepsIt) {
    const std::string corrupt = "{\"hideWidgets\": tru";
    std::ofstream(defaultsFile(), std::ios::binary) << corrupt;
    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    // Nothing was changed, so nothing was written: the lists it could not read are not put over the
    // file (a change would keep the file aside as ".unreadable" before anything is written).
    EXPECT_EQ(readFile(defaultsFile()), corrupt) << "the user's file is kept as it is";
    EXPECT_FALSE(fs::exists(defaultsFile().string() + ".unreadable"));
}

TEST_F(DesktopProgram, StartsWithStoredHotKeysOutsideTheirRange) {
    std::ofstream(defaultsFile()) << R"({"globalHotkeyKeyCode": 99999999999, "peekHotkeyModifiers": -5})";
    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    program->signal(SIGINT);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    EXPECT_NE(readFile(defaultsFile()).find("99999999999"), std::string::npos)
        << "the stored value is left alone";
}

// The toggle hot key (Control-Shift-P here, Command-Shift-P in the stored settings) pressed on the X server
// reaches the program whichever window has the focus: the covers come up, and go again on the second press.
TEST_F(DesktopProgram, TheToggleHotKeyPressedOnTheServerSwitchesPrivacyMode) {
    if (onPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    const std::size_t off = windowsShownBy(*program);

    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    EXPECT_TRUE(eventually([&] { return windowsShownBy(*program) > off; }))
        << "Privacy Mode covers the screen";
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    EXPECT_TRUE(eventually([&] { return windowsShownBy(*program) == off; })) << "and lets it go again";

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
    EXPECT_NE(readFile(defaultsFile()).find("privacySessions"), std::string::npos)
        << "the session is recorded";
}

// With a token on the clipboard, Control-V into another application's field is held and the notice shows;
// the same keys again within four seconds paste it.
TEST_F(DesktopProgram, AHeldPasteStaysOutOfTheFieldAndTheRepeatArrives) {
    if (onPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    const std::size_t off = windowsShownBy(*program);
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    ASSERT_TRUE(eventually([&] { return windowsShownBy(*program) > off; })) << "Privacy Mode is on";
    EXPECT_FALSE(showsPasteNotice(*program));

    // A code-host token of the published form, made from pieces so that no file holds one.
    const std::string token = std::string("gh") + "p_" + std::string(36, 'a');
    ChildProcess field(QC_TEST_FIELD, {token}, environment());
    ASSERT_TRUE(field.waitForLine("field: ready", 20s)) << field.output();
    const std::string window = windowTitled("Quietcurtain test field");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    EXPECT_TRUE(eventually([&] { return showsPasteNotice(*program); })) << "the held-paste notice shows";
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    // The first change of the field is the repeat's paste: the held one never arrived.
    EXPECT_TRUE(field.waitForLine("field: pasted", 10s)) << field.output();
    EXPECT_EQ(field.output().find("field: other"), std::string::npos) << field.output();

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

} // namespace
} // namespace qc::test

namespace qc::test {
namespace {

// Without a home folder (HOME unset, empty or relative, and no entry in the password database for the
// user) the program does not start: it would keep the settings below whatever folder it was started
// from.
TEST(DesktopProgramStart, WithoutAHomeFolderItRefusesToStartAndSaysWhy) {
    namespace fs = std::filesystem;
    constexpr int kUnknownUser = 54321;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as a user unknown to the system";
    if (::getpwuid(kUnknownUser)) GTEST_SKIP() << "user " << kUnknownUser << " is known here";
    const std::string setpriv = onPath("setpriv"), env = onPath("env");
    if (setpriv.empty() || env.empty()) GTEST_SKIP() << "setpriv (util-linux) or env is not installed";
    // The working folder, open to that user: nothing may be made there.
    const fs::path folder = fs::temp_directory_path() / ("qc-nohome-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    const std::string user = std::to_string(kUnknownUser);
    const std::vector<std::optional<std::string>> homes{std::nullopt, "", "relative"};
    for (const std::optional<std::string>& home : homes) {
        SCOPED_TRACE(home ? "HOME \"" + *home + "\"" : "HOME unset");
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "PATH=/usr/local/bin:/usr/bin:/bin",
                                             "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
        if (home) environment.push_back("HOME=" + *home);
        std::string output;
        const auto status = runToEnd(
            setpriv,
            {"--reuid=" + user, "--regid=" + user, "--clear-groups", env, "-C", folder.string(), QC_PROGRAM},
            environment, 20s, &output);
        EXPECT_EQ(status, 2) << output;
        EXPECT_NE(output.find("there is no home folder to keep the settings in"), std::string::npos)
            << output;
        EXPECT_TRUE(fs::is_empty(folder)) << "nothing is kept below the working folder";
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace qc::test
