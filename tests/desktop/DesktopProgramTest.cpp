// The program itself on a virtual X display that the test starts (Xvfb), driven the way a user's
// desktop would drive it (xdotool presses keys and finds windows). Skipped, saying why, only where Xvfb
// cannot start.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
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

    // How many of the program's windows are on screen now.
    std::size_t windowsShownBy(const ChildProcess& program) {
        // xdotool says "not found" with a failure.
        const auto found = xdotool({"search", "--onlyvisible", "--pid", std::to_string(program.pid())});
        if (!found) return 0;
        return static_cast<std::size_t>(std::count(found->begin(), found->end(), '\n'));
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
    const std::size_t on = windowsShownBy(*program);

    // A code-host token of the published form, made from pieces so that no file holds one.
    const std::string token = std::string("gh") + "p_" + std::string(36, 'a');
    ChildProcess field(QC_TEST_FIELD, {token}, environment());
    ASSERT_TRUE(field.waitForLine("field: ready", 20s)) << field.output();
    const std::string window = windowTitled("Quietcurtain test field");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    EXPECT_TRUE(eventually([&] { return windowsShownBy(*program) > on; })) << "the held-paste notice shows";
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    // The first change of the field is the repeat's paste: the held one never arrived.
    EXPECT_TRUE(field.waitForLine("field: pasted", 10s)) << field.output();
    EXPECT_EQ(field.output().find("field: other"), std::string::npos) << field.output();

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

} // namespace
} // namespace qc::test
