// The program itself on a virtual X display that the test starts (Xvfb), driven the way a user's
// desktop would drive it (xdotool presses keys and finds windows). Skipped, saying why, only where Xvfb
// cannot start.
#include "ChildProcess.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DesktopProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { screen.reset(); }

    void SetUp() override {
        if (!screen->problem().empty()) GTEST_SKIP() << "no virtual display: " << screen->problem();
        home = fs::temp_directory_path() / ("qc-desktop-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home / "config" / "quietcurtain");
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
    }
    void TearDown() override {
        if (!home.empty()) fs::remove_all(home);
    }

    fs::path defaultsFile() const { return home / "config" / "quietcurtain" / "defaults.json"; }

    std::vector<std::string> environment() const {
        return {"DISPLAY=" + screen->display(), "HOME=" + home.string(),
                "XDG_CONFIG_HOME=" + (home / "config").string(),
                "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "QT_QPA_PLATFORM=xcb",
                "QC_STARTUP_PROBE=1",
                // A bare X server has no session bus; none is started for it.
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    }

    std::unique_ptr<ChildProcess> start() {
        auto program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, environment());
        EXPECT_TRUE(program->started());
        return program;
    }

    // xdotool against the virtual display; its output.
    std::optional<std::string> xdotool(const std::vector<std::string>& args) {
        std::string out;
        auto status = runToEnd(onPath("xdotool"), args, {"DISPLAY=" + screen->display()}, 15s, &out);
        if (!status || *status != 0) return std::nullopt;
        return out;
    }

    // The first window of the program whose title is exactly title.
    std::string windowTitled(const std::string& title) {
        auto found = xdotool({"search", "--sync", "--name", "^" + title + "$"});
        if (!found) return {};
        return found->substr(0, found->find('\n'));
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
    expectDefaultsIntact();
    EXPECT_EQ(readFile(defaultsFile().string() + ".unreadable"), corrupt) << "the user's file is kept aside";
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

} // namespace
} // namespace qc::test
