/*
 * Gives the tests a home folder, an environment and a way to drive windows with xdotool. A test
 * makes its home first, hands it to programEnvironment() for the child process, then works through
 * xdotoolOn(), on which windowBoxOn() builds. The fixture shares one display through a static
 * pointer, made before the suite's first test and dropped after its last.
 */
#include "ProgramOnDisplay.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace qc::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path freshProgramHome(const std::string& prefix) {
    // Prefix "qc-", process 42 and test Opens give qc-42-Opens. There is no current test info
    // outside a running test, so call this only from within one.
    const fs::path home =
        fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home / "config" / "quietcurtain");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    return home;
}

std::vector<std::string> programEnvironment(const std::string& display, const fs::path& home,
                                            const std::string& busAddress) {
    // Settings, cache and runtime paths all lie below home, and the memory backend keeps GSettings
    // changes out of the user's own store.
    return {"DISPLAY=" + display,
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_RUNTIME_DIR=" + (home / "run").string(),
            "PATH=/usr/local/bin:/usr/bin:/bin",
            "LANG=C.UTF-8",
            "QT_QPA_PLATFORM=xcb",
            "QC_STARTUP_PROBE=1",
            "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
            "GSETTINGS_BACKEND=memory"};
}

std::optional<std::string> xdotoolOn(const std::string& display, const std::vector<std::string>& args) {
    std::string out;
    auto status = runToEnd(onPath("xdotool"), args, {"DISPLAY=" + display}, 15s, &out);
    if (!status || *status != 0) return std::nullopt;
    return out;
}

std::optional<WindowBox> windowBoxOn(const std::string& display, const std::string& window) {
    const auto shell = xdotoolOn(display, {"getwindowgeometry", "--shell", window});
    if (!shell) return std::nullopt;
    std::map<std::string, int> values;
    std::istringstream lines(*shell);
    // A line such as WIDTH=640 is stored as 640 under WIDTH; lines without an equals sign are
    // passed over.
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    // A key that xdotool did not print reads as 0, since the map creates it on access.
    return WindowBox{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

std::unique_ptr<VirtualDisplay> XdotoolOnVirtualDisplay::screen;

void XdotoolOnVirtualDisplay::SetUpTestSuite() {
    screen = std::make_unique<VirtualDisplay>();
}

void XdotoolOnVirtualDisplay::TearDownTestSuite() {
    screen.reset();
}

std::string drivingProblem(const VirtualDisplay& screen) {
    if (!screen.problem().empty()) return "no virtual display: " + screen.problem();
    if (onPath("xdotool").empty()) return "xdotool is not installed (scripts/setup installs it)";
    return {};
}

void XdotoolOnVirtualDisplay::SetUp() {
    // The skip returns from this SetUp only, so a derived SetUp has to check IsSkipped() before it
    // goes on.
    if (const std::string why = drivingProblem(*screen); !why.empty()) GTEST_SKIP() << why;
}

} // namespace qc::test
