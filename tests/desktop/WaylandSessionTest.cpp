// The program on a Wayland session whose compositor keeps no window under the others: weston, nested in
// a virtual X display, read from the X root window and clicked with XTest. Another client's window (a
// magenta field) stands on the desktop. Privacy Mode switched on from the settings window leaves the
// settings window, the other window and the desktop on screen (no backdrop or desktop cover over them),
// the switch can be clicked off again, and a second launch brings the settings window in front of the
// other window. The same holds where the program runs through XWayland. Skipped, saying why, where
// Xvfb or weston cannot start.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"
#include "Weston.h"
#include "XDisplayTools.h"

#include "adapters/qt/QtPaint.h"
#include "kit/Color.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr std::uint32_t kMagenta = 0xFF00FF;
// The other client's window: big enough that wherever weston places the two windows, they overlap.
constexpr int kFieldWidth = 700;
constexpr int kFieldHeight = 500;
constexpr int kSidebarWidth = 212;

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    }
    return true;
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

// The desktop's colour, or that colour in the shadow weston draws around a framed window (darker, in the
// same proportions).
bool desktopOrItsShadow(std::uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return b > 0 && std::abs(2 * r - g) <= 6 && std::abs(3 * r - b) <= 9 && b <= 0x99 + 8;
}

bool magentaOrItsShadow(std::uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return r > 0x40 && std::abs(r - b) <= 8 && g <= 8;
}

// What the screen shows: how many pixels are the desktop, the other client's window and anything else
// (the program's windows), and where that else stands (leaving out the pointer: only rows and columns
// with more of it than the pointer could make count).
struct Shot {
    long desktop = 0, magenta = 0, other = 0;
    Box others;
    std::optional<std::pair<int, int>> magentaPixel; // one well inside the other window's visible part
};

Shot look(xcb_connection_t* probe) {
    const ScreenArea area = screenArea(probe, 0, 0, kWidth, kHeight);
    Shot shot;
    if (area.pixels.empty()) return shot;
    std::vector<int> columns(kWidth, 0), rows(kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = area.at(x, y);
            if (desktopOrItsShadow(p)) {
                ++shot.desktop;
            } else if (magentaOrItsShadow(p)) {
                ++shot.magenta;
                if (!shot.magentaPixel && p == kMagenta && area.at(x + 20, y + 20) == kMagenta &&
                    area.at(x + 40, y + 40) == kMagenta)
                    shot.magentaPixel = std::pair{x + 30, y + 30};
            } else {
                ++shot.other;
                ++columns[static_cast<std::size_t>(x)];
                ++rows[static_cast<std::size_t>(y)];
            }
        }
    }
    constexpr int kPointer = 40;
    const auto first = [](const std::vector<int>& counts) {
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > kPointer) return static_cast<int>(i);
        return -1;
    };
    const auto last = [](const std::vector<int>& counts) {
        for (std::size_t i = counts.size(); i-- > 0;)
            if (counts[i] > kPointer) return static_cast<int>(i);
        return -1;
    };
    const int left = first(columns), right = last(columns), top = first(rows), bottom = last(rows);
    if (left >= 0 && top >= 0) shot.others = Box{left, top, right - left + 1, bottom - top + 1};
    return shot;
}

std::uint32_t rgbOf(Color color) {
    return toQColor(color, Appearance::light).rgb() & 0xFFFFFFu;
}

class WaylandSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (screen.problem().empty() && onPath("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
        home = freshProgramHome("qc-wl-");
        // A short path: a socket's path must fit in 108 bytes.
        static int tests = 0;
        westonFolder = fs::temp_directory_path() /
                       ("qc-weston-" + std::to_string(::getpid()) + "-" + std::to_string(++tests));
        fs::remove_all(westonFolder);
        fs::create_directories(westonFolder);
        fs::permissions(westonFolder, fs::perms::owner_all);
    }
    void TearDown() override {
        program.reset();
        field.reset();
        weston.reset();
        if (probe) xcb_disconnect(probe);
        if (!home.empty()) fs::remove_all(home);
        if (!westonFolder.empty()) fs::remove_all(westonFolder);
    }

    // Starts weston; false (the test then skips) where it cannot start.
    bool startWeston(bool xwayland) {
        weston = std::make_unique<Weston>(screen, westonFolder, kWidth, kHeight, xwayland);
        if (!weston->problem().empty()) return false;
        probe = xcb_connect(screen.display().c_str(), nullptr);
        return !xcb_connection_has_error(probe);
    }

    std::vector<std::string> waylandClient() const {
        return {"WAYLAND_DISPLAY=" + weston->socket(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                "HOME=" + home.string(), "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
                "QT_QPA_PLATFORM=wayland",
                // Windows without Qt's own title bar: every pixel of a window is its content.
                "QT_WAYLAND_DISABLE_WINDOWDECORATION=1"};
    }

    // The other client: a magenta field on weston itself.
    void startField() {
        const fs::path style = home / "field.qss";
        std::ofstream(style) << "QLineEdit { background: #ff00ff; border: none; min-width: " << kFieldWidth
                             << "px; min-height: " << kFieldHeight << "px; }\n";
        field = std::make_unique<ChildProcess>(
            QC_TEST_FIELD, std::vector<std::string>{"not a secret", "-stylesheet", style.string()},
            waylandClient());
        ASSERT_TRUE(field->waitForLine("field: ready", 30s)) << field->output();
        ASSERT_TRUE(eventually([&] { return look(probe).magenta >= kFieldWidth * kFieldHeight * 9 / 10; }))
            << "the other window shows\n"
            << field->output();
    }

    // The program's environment on weston: through its Wayland plugin, or through XWayland.
    std::vector<std::string> programOnWeston(bool xwayland) const {
        std::vector<std::string> env = programEnvironment(weston->xDisplay(), home);
        for (std::string& entry : env) {
            if (entry.starts_with("QT_QPA_PLATFORM="))
                entry = xwayland ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=wayland";
        }
        if (!xwayland) std::erase_if(env, [](const std::string& e) { return e.starts_with("DISPLAY="); });
        env.push_back("WAYLAND_DISPLAY=" + weston->socket());
        env.push_back("QT_WAYLAND_DISABLE_WINDOWDECORATION=1");
        return env;
    }

    static bool eventually(const std::function<bool()>& done) {
        return waitFor(
            done, [] { ::poll(nullptr, 0, 100); }, -1, 30s);
    }

    // Clicks at a point of the screen, with XTest on the X display weston runs in.
    void click(int x, int y) {
        ASSERT_TRUE(
            xdotoolOn(screen.display(), {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    }

    // Where the program's settings window stands: everything on screen that is neither the desktop nor
    // the other window, once it has its full size.
    Box settingsWindow() {
        Shot shot;
        EXPECT_TRUE(eventually([&] {
            shot = look(probe);
            return shot.others.width >= 700 && shot.others.height >= 480;
        })) << "the settings window shows\n"
            << (program ? program->output() : "");
        return shot.others;
    }

    // Whether the Privacy Mode switch at the foot of the sidebar shows it on (green).
    bool switchShowsOn(const Box& window) {
        // The switch stands at the foot of the sidebar, 14 points in; a frame around the window (XWayland)
        // moves it a few pixels.
        const ScreenArea foot =
            screenArea(probe, window.x + 14, window.bottom() - 72, kSidebarWidth - 20, 64);
        const std::uint32_t green = rgbOf(Color::green);
        int count = 0;
        for (std::uint32_t p : foot.pixels)
            count += near(p, green, 40) ? 1 : 0;
        return count >= 12;
    }
    void clickSwitch(const Box& window) { click(window.x + 70, window.bottom() - 40); }

    VirtualDisplay screen{kWidth, kHeight};
    fs::path home;
    fs::path westonFolder;
    std::unique_ptr<Weston> weston;
    std::unique_ptr<ChildProcess> field;
    std::unique_ptr<ChildProcess> program;
    xcb_connection_t* probe = nullptr;
};

TEST_F(WaylandSession, NoPanelOverAnyWindowAndASecondLaunchRaises) {
    if (!startWeston(false)) GTEST_SKIP() << weston->problem();
    startField();
    program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, programOnWeston(false));
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 30s)) << program->output();
    EXPECT_NE(program->output().find("the desktop cover and the backdrop are not shown"), std::string::npos)
        << "the launch line says what happens\n"
        << program->output();
    const Box window = settingsWindow();
    const Shot before = look(probe);
    ASSERT_GT(before.desktop, 0);
    ASSERT_GT(before.magenta, 0);

    // On from the settings window: the screen still shows the desktop, the other window and the
    // settings window as they were, with the switch on.
    clickSwitch(window);
    ASSERT_TRUE(eventually([&] { return switchShowsOn(window); })) << program->output();
    for (int frame = 0; frame < 5; ++frame) {
        const Shot on = look(probe);
        EXPECT_GE(on.desktop, before.desktop * 98 / 100) << "the desktop is not covered";
        EXPECT_GE(on.magenta, before.magenta * 98 / 100) << "the other window is not covered";
        EXPECT_GE(on.others.width, window.width);
        ::poll(nullptr, 0, 100);
    }

    // And off again.
    clickSwitch(window);
    ASSERT_TRUE(eventually([&] { return !switchShowsOn(window); })) << program->output();

    // The other window comes over the settings window; a second launch brings the settings window back
    // in front of it and ends.
    ASSERT_TRUE(before.magentaPixel);
    click(before.magentaPixel->first, before.magentaPixel->second);
    const long whole = before.other;
    ASSERT_TRUE(eventually([&] { return look(probe).other < whole * 95 / 100; }))
        << "the other window lies over part of the settings window";
    ChildProcess second(QC_PROGRAM, {}, programOnWeston(false));
    EXPECT_EQ(second.waitForExit(30s), 0) << second.output();
    EXPECT_TRUE(eventually([&] { return look(probe).other >= whole * 98 / 100; }))
        << "the settings window is in front again\n"
        << program->output();

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

TEST_F(WaylandSession, ThroughXWaylandNoPanelOverAnyWindow) {
    if (!startWeston(true)) GTEST_SKIP() << weston->problem();
    startField();
    program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, programOnWeston(true));
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 30s)) << program->output();
    EXPECT_NE(program->output().find("the desktop cover and the backdrop are not shown"), std::string::npos)
        << program->output();
    const Box window = settingsWindow();
    const Shot before = look(probe);

    clickSwitch(window);
    ASSERT_TRUE(eventually([&] { return switchShowsOn(window); })) << program->output();
    for (int frame = 0; frame < 5; ++frame) {
        const Shot on = look(probe);
        EXPECT_GE(on.desktop, before.desktop * 98 / 100) << "no panel over the desktop";
        EXPECT_GE(on.magenta, before.magenta * 98 / 100) << "no panel over the other window";
        ::poll(nullptr, 0, 100);
    }
    clickSwitch(window);
    EXPECT_TRUE(eventually([&] { return !switchShowsOn(window); })) << program->output();

    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();
}

} // namespace
} // namespace qc::test
