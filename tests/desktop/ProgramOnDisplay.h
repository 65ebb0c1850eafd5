#pragma once

// Tools of the tests that run the program on a virtual display and drive it as a user's desktop would.

#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc::test {

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A home folder of the running test's own, made afresh below the temporary folder under a name that
// starts with prefix: with the program's settings folder (config/quietcurtain) and a runtime folder
// (run) only its owner may enter.
std::filesystem::path freshProgramHome(const std::string& prefix);

// The environment the program runs in on display, with home (see freshProgramHome) as its home and
// busAddress as its session bus (none by default: a bare X server has no session bus).
std::vector<std::string> programEnvironment(const std::string& display, const std::filesystem::path& home,
                                            const std::string& busAddress = "unix:path=/nonexistent");

// xdotool with args on display; its output, none when it could not run or failed.
std::optional<std::string> xdotoolOn(const std::string& display, const std::vector<std::string>& args);

// Why the program cannot be driven on screen: the virtual display did not start, or xdotool is
// missing; empty when it can.
std::string drivingProblem(const VirtualDisplay& screen);

// Where a window stands on display and its size, as xdotool reads them; none when they cannot be read.
struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowBox> windowBoxOn(const std::string& display, const std::string& window);

// One virtual display for the whole suite, driven with xdotool; a test is skipped, saying why, where
// the display cannot start or xdotool is missing.
class XdotoolOnVirtualDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    std::optional<std::string> xdotool(const std::vector<std::string>& args) {
        return xdotoolOn(screen->display(), args);
    }

    static std::unique_ptr<VirtualDisplay> screen;
};

} // namespace qc::test
