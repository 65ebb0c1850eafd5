// The program on sway, a compositor that offers the layer shell, nested on a virtual X display: Privacy
// Mode switched on from the settings window's sidebar puts the backdrop under every window (another
// application's window shows as before, the backdrop where no window is, and sway's layout holds no
// window of the program's for it), and switched off takes it away. Clicked with XTest on the X display
// and read from its root window. Skipped, saying why, where sway cannot start.
#include "ChildProcess.h"
#include "NestedSway.h"
#include "ProgramOnDisplay.h"
#include "XDisplayTools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// sway's own background where nothing else is drawn, and the other application's window.
constexpr std::uint32_t kWallpaper = 0x204060;
constexpr std::uint32_t kOther = 0xff00ff;

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24)
            return false;
    }
    return true;
}

// One output's picture as grim takes it from the compositor (PPM): 0xRRGGBB per pixel, row by row.
struct OutputShot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<std::size_t>(y * width + x)]
                                                           : 0xFFFFFFFFu;
    }
};

std::optional<OutputShot> takeShot(const std::string& waylandDisplay, const std::string& output,
                                   const fs::path& folder) {
    const fs::path file = folder / "shot.ppm";
    fs::remove(file);
    const auto status =
        runToEnd(onPath("grim"), {"-t", "ppm", "-o", output, file.string()},
                 {"WAYLAND_DISPLAY=" + waylandDisplay, "XDG_RUNTIME_DIR=" + folder.string()}, 15s);
    if (!status || *status != 0) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    OutputShot shot;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0) return std::nullopt;
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    for (std::uint32_t& p : shot.pixels) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3)) return std::nullopt;
        p = (static_cast<std::uint32_t>(rgb[0]) << 16) | (static_cast<std::uint32_t>(rgb[1]) << 8) | rgb[2];
    }
    return shot;
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The windows of a process in sway's layout, tiled or floating: where their content lies.
void collectWindows(const nlohmann::json& node, int pid, std::vector<Box>& into) {
    if (node.value("pid", 0) == pid && node.contains("window_rect")) {
        const auto& rect = node["rect"];
        const auto& content = node["window_rect"];
        into.push_back(Box{rect.value("x", 0) + content.value("x", 0),
                           rect.value("y", 0) + content.value("y", 0), content.value("width", 0),
                           content.value("height", 0)});
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (node.contains(children)) {
            for (const auto& child : node[children])
                collectWindows(child, pid, into);
        }
    }
}

class LayerShellOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        if (onPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
        // Every window floats at its own size, so that the desktop shows around them; no bar.
        sway = std::make_unique<NestedSway>("output * bg #204060 solid_color\n"
                                            "default_border none\n"
                                            "default_floating_border none\n"
                                            "for_window [app_id=\".*\"] floating enable\n"
                                            "focus_follows_mouse no");
        if (!sway->problem().empty()) GTEST_SKIP() << "no sway: " << sway->problem();
        home = freshProgramHome("qc-sway-");
        probe = xcb_connect(sway->xDisplay().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(probe));
    }
    void TearDown() override {
        if (probe) xcb_disconnect(probe);
        sway.reset();
        if (!home.empty()) fs::remove_all(home);
    }

    // The program's environment as on a Wayland session: Qt's Wayland platform on sway's socket.
    std::vector<std::string> environment() const {
        std::vector<std::string> env = programEnvironment(sway->xDisplay(), home);
        std::erase_if(env, [](const std::string& v) {
            return v.rfind("DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0;
        });
        env.push_back("QT_QPA_PLATFORM=wayland");
        env.push_back("WAYLAND_DISPLAY=" + sway->waylandDisplay());
        return env;
    }

    std::vector<Box> windowsOf(int pid) const {
        std::vector<Box> boxes;
        const auto tree = sway->message({"-t", "get_tree"});
        if (!tree) return boxes;
        const auto parsed = nlohmann::json::parse(*tree, nullptr, false);
        if (!parsed.is_discarded()) collectWindows(parsed, pid, boxes);
        return boxes;
    }

    static bool eventually(const std::function<bool()>& done) {
        return waitFor(
            done, [] { ::poll(nullptr, 0, 100); }, -1, 30s);
    }

    std::uint32_t pixel(int x, int y) const { return screenPixel(probe, x, y); }

    // Clicks the Privacy Mode pill at the foot of the settings window's sidebar. The pointer goes there
    // first, and the click follows once the pill shows the pointer over it (its fill darkens): a click
    // that reaches a window before the pointer has entered it may be lost.
    bool clickThePill(const Box& window) const {
        const int x = window.x + 106, y = window.y + window.height - 35;
        const int fillX = window.x + 17;
        const std::uint32_t before = pixel(fillX, y);
        if (!xdotoolOn(sway->xDisplay(), {"mousemove", std::to_string(x), std::to_string(y)})) return false;
        waitFor([&] { return pixel(fillX, y) != before; }, [] { ::poll(nullptr, 0, 100); }, -1, 10s);
        return xdotoolOn(sway->xDisplay(), {"click", "1"}).has_value();
    }

    std::unique_ptr<NestedSway> sway;
    fs::path home;
    xcb_connection_t* probe = nullptr;
};

TEST_F(LayerShellOnSway, PrivacyModePutsTheBackdropUnderAnotherApplicationsWindowAndTakesItAway) {
    ChildProcess other(QC_TEST_FIELD, {"--color", "ff00ff", "text"}, environment());
    ASSERT_TRUE(other.waitForLine("field: ready", 30s)) << other.output();
    std::vector<Box> others;
    ASSERT_TRUE(eventually([&] { return (others = windowsOf(other.pid())).size() == 1; }));
    ASSERT_TRUE(sway->message({"[pid=" + std::to_string(other.pid()) + "]", "move", "position", "0", "0"}));

    ChildProcess program(QC_PROGRAM, {}, environment());
    ASSERT_TRUE(program.waitForLine("quietcurtain: shown", 30s)) << program.output();
    std::vector<Box> settings;
    ASSERT_TRUE(eventually([&] { return (settings = windowsOf(program.pid())).size() == 1; }))
        << program.output();
    // The settings window away from the other one, its bottom left corner in view.
    ASSERT_TRUE(
        sway->message({"[pid=" + std::to_string(program.pid()) + "]", "move", "position", "360", "20"}));
    Box window;
    Box field;
    ASSERT_TRUE(eventually([&] {
        settings = windowsOf(program.pid());
        others = windowsOf(other.pid());
        if (settings.size() != 1 || others.size() != 1) return false;
        window = settings[0];
        field = others[0];
        return window.x == 360 && field.x == 0 && near(pixel(field.x + 160, field.y + 100), kOther);
    })) << program.output();
    // Where no window is: below the other window, left of the settings window.
    const int emptyX = 100, emptyY = field.y + field.height + 100;
    ASSERT_FALSE(window.holds(emptyX, emptyY));
    ASSERT_TRUE(eventually([&] { return near(pixel(emptyX, emptyY), kWallpaper); }))
        << "the desktop shows sway's background before Privacy Mode";

    ASSERT_TRUE(clickThePill(window));
    EXPECT_TRUE(eventually([&] { return !near(pixel(emptyX, emptyY), kWallpaper); }))
        << "the backdrop shows where no window is\n"
        << program.output();
    EXPECT_TRUE(near(pixel(field.x + 160, field.y + 100), kOther)) << "the other window stays in front";
    EXPECT_EQ(windowsOf(program.pid()).size(), 1u) << "the backdrop is no window in sway's layout";

    ASSERT_TRUE(clickThePill(window));
    EXPECT_TRUE(eventually([&] { return near(pixel(emptyX, emptyY), kWallpaper); }))
        << "switched off, the backdrop goes\n"
        << program.output();
    EXPECT_TRUE(near(pixel(field.x + 160, field.y + 100), kOther));

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), 0) << program.output();
}

// An output that comes while Privacy Mode is on gets the backdrop too; one that goes takes its surface
// along, and the program runs on with the backdrop on the output that is left.
TEST_F(LayerShellOnSway, TheBackdropFollowsOutputsThatComeAndGo) {
    if (onPath("grim").empty()) GTEST_SKIP() << "grim is not installed (scripts/setup installs it)";
    ChildProcess program(QC_PROGRAM, {}, environment());
    ASSERT_TRUE(program.waitForLine("quietcurtain: shown", 30s)) << program.output();
    std::vector<Box> settings;
    ASSERT_TRUE(eventually([&] { return (settings = windowsOf(program.pid())).size() == 1; }))
        << program.output();
    ASSERT_TRUE(
        sway->message({"[pid=" + std::to_string(program.pid()) + "]", "move", "position", "360", "20"}));
    Box window;
    ASSERT_TRUE(eventually([&] {
        settings = windowsOf(program.pid());
        if (settings.size() != 1) return false;
        window = settings[0];
        return window.x == 360 && near(pixel(100, 400), kWallpaper);
    })) << program.output();
    ASSERT_TRUE(clickThePill(window));
    ASSERT_TRUE(eventually([&] { return !near(pixel(100, 400), kWallpaper); })) << "Privacy Mode is on";

    // The new output's window on the X display lies over the first one's: both are read through grim.
    ASSERT_TRUE(sway->message({"create_output"}));
    const auto shows = [&](const std::string& output, bool backdrop) {
        return eventually([&] {
            const auto shot = takeShot(sway->waylandDisplay(), output, home / "run");
            return shot && near(shot->at(20, shot->height - 20), kWallpaper) != backdrop;
        });
    };
    EXPECT_TRUE(shows("X11-2", true)) << "the new output gets the backdrop\n" << program.output();

    ASSERT_TRUE(sway->message({"output", "X11-2", "disable"}));
    EXPECT_TRUE(shows("X11-1", true)) << "the first output keeps it";
    EXPECT_FALSE(program.waitForExit(0ms)) << "the program runs on\n" << program.output();

    // The compositor goes with the backdrop shown: the program ends as Qt ends it, by no signal.
    sway->end();
    const auto status = program.waitForExit(20s);
    ASSERT_TRUE(status.has_value()) << program.output();
    EXPECT_GE(*status, 0) << "ended by signal " << -*status << "\n" << program.output();
}

} // namespace
} // namespace qc::test
