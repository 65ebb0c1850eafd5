// The settings window of the program itself on a virtual display, at the size it opens at, with a
// calendar meeting ahead in the desktop's calendar service of the test's own: the sidebar shows the
// meeting's card ("Arms in N min") above the Privacy Mode card, and every tab can still be reached, More
// Apps, the last, too. Read from the root window's image and clicked, as the user would.
#include "CalendarTest.h"
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include "adapters/eds/EdsHelpers.h"
#include "adapters/qt/QtPaint.h"
#include "kit/Color.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QColor>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSidebarWidth = 212;

std::uint32_t rgbOf(Color color) {
    return toQColor(color, Appearance::light).rgb() & 0xFFFFFFu;
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    }
    return true;
}

struct Point {
    int x = 0, y = 0;
};

// Where the pixels near a colour gather in an area of the screen (their centre), when there are at least
// `least` of them.
std::optional<Point> gathering(const ScreenArea& area, std::uint32_t colour, int least) {
    long sumX = 0, sumY = 0, count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (!near(area.at(x, y), colour, 40)) continue;
            sumX += x;
            sumY += y;
            ++count;
        }
    }
    if (count < least) return std::nullopt;
    return Point{static_cast<int>(sumX / count), static_cast<int>(sumY / count)};
}

class SettingsSidebarOnDisplay : public CalendarServiceTest {
protected:
    void SetUp() override {
        CalendarServiceTest::SetUp();
        if (IsSkipped()) return;
        if (const std::string why = drivingProblem(screen); !why.empty()) GTEST_SKIP() << why;
        home = freshProgramHome("qc-sidebar-");
        probe = xcb_connect(screen.display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(probe));
    }
    void TearDown() override {
        if (probe) xcb_disconnect(probe);
        if (!home.empty()) fs::remove_all(home);
    }

    static bool eventually(const std::function<bool()>& done) {
        return waitFor(
            done, [] { ::poll(nullptr, 0, 100); }, -1, 30s);
    }

    // The settings window's client area on the screen (a bare X server has no tray, so the window opens
    // at launch).
    std::optional<WindowBox> settingsWindow() {
        const auto found =
            xdotoolOn(screen.display(), {"search", "--sync", "--name", "^Quietcurtain Preferences$"});
        if (!found) return std::nullopt;
        window = found->substr(0, found->find('\n'));
        return windowBoxOn(screen.display(), window);
    }

    VirtualDisplay screen;
    fs::path home;
    std::string window;
    xcb_connection_t* probe = nullptr;
};

TEST_F(SettingsSidebarOnDisplay, MoreAppsStaysReachableWhileTheMeetingAndPrivacyCardsShow) {
    // Calendar Auto-Arm on with the usual fifteen minutes' lead; the More Apps page on a port where
    // nothing answers, so that opening the pane reaches for no other host.
    std::ofstream(home / "config" / "quietcurtain" / "defaults.json") << nlohmann::json{
        {"calendarAutoArm", true},
        {"quietcurtain.hubURL", "http://127.0.0.1:9/apps.html"}}.dump();
    CalendarWriter work("qc-sidebar", "Work", "me@example.org");
    ASSERT_EQ(work.problem(), "");
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(work.add("BEGIN:VEVENT\r\nDTSTAMP:" + utcText(now) +
                         "\r\nUID:review\r\nSUMMARY:Design review\r\nDTSTART:" + utcText(now + 40 * 60) +
                         "\r\nDTEND:" + utcText(now + 70 * 60) +
                         "\r\nLOCATION:https://acme.zoom.us/j/8812345\r\nEND:VEVENT\r\n"))
        << work.problem();

    ChildProcess program(QC_PROGRAM, {}, programEnvironment(screen.display(), home, service->address()));
    ASSERT_TRUE(program.waitForLine("quietcurtain: shown", 30s)) << program.output();
    std::optional<WindowBox> at;
    ASSERT_TRUE(eventually([&] { return (at = settingsWindow()).has_value() && at->width > kSidebarWidth; }))
        << program.output();
    const auto sidebar = [&] { return screenArea(probe, at->x, at->y, kSidebarWidth, at->height); };

    // The meeting's card: its faint red fill, a run down the sidebar near its right edge, where only
    // the cards and the rows' backgrounds reach.
    const auto meetingCardShows = [&] {
        const ScreenArea shot = sidebar();
        int run = 0;
        for (int y = at->y; y < at->y + at->height; ++y) {
            const std::uint32_t p = shot.at(at->x + 190, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            run = p != 0xFFFFFFFFu && r - g >= 12 && r - b >= 12 ? run + 1 : 0;
            if (run >= 25) return true;
        }
        return false;
    };
    ASSERT_TRUE(eventually(meetingCardShows)) << "the sidebar shows the meeting's card\n" << program.output();

    // More Apps' symbol among the rows' tiles, scrolled to where the list holds more than it shows.
    const std::uint32_t indigo = rgbOf(Color::indigo);
    const auto moreAppsTile = [&]() -> std::optional<Point> {
        return gathering(screenArea(probe, at->x + 10, at->y, 40, at->height), indigo, 6);
    };
    std::optional<Point> tile = moreAppsTile();
    if (!tile) {
        // Not shown: the list's scroller shows instead, at the sidebar's right edge, darker than the
        // sidebar beside it; dragged down, it brings the last row into view.
        const auto scroller = [&]() -> std::optional<Point> {
            const ScreenArea shot = sidebar();
            const int x = at->x + kSidebarWidth - 5;
            int run = 0;
            for (int y = at->y; y < at->y + at->height; ++y) {
                const QColor handle(shot.at(x, y)), beside(shot.at(at->x + kSidebarWidth - 1, y));
                run = handle.lightness() + 30 <= beside.lightness() ? run + 1 : 0;
                if (run >= 20) return Point{x, y - 10};
            }
            return std::nullopt;
        };
        std::optional<Point> handle;
        eventually([&] { return (handle = scroller()).has_value(); });
        ASSERT_TRUE(handle) << "the More Apps row shows, or the list's scroller does";
        ASSERT_TRUE(xdotoolOn(screen.display(),
                              {"mousemove", std::to_string(handle->x), std::to_string(handle->y), "mousedown",
                               "1", "sleep", "0.2", "mousemove", std::to_string(handle->x),
                               std::to_string(handle->y + 300), "sleep", "0.2", "mouseup", "1"}));
        eventually([&] { return (tile = moreAppsTile()).has_value(); });
    }
    ASSERT_TRUE(tile) << "the More Apps row shows in the window";

    // A click on it opens its pane: the header shows its symbol.
    ASSERT_TRUE(xdotoolOn(screen.display(),
                          {"mousemove", std::to_string(tile->x), std::to_string(tile->y), "click", "1"}));
    EXPECT_TRUE(eventually([&] {
        return gathering(screenArea(probe, at->x + kSidebarWidth + 1, at->y, 120, 110), indigo, 20)
            .has_value();
    })) << "the More Apps pane opens";

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), 0) << program.output();
}

} // namespace
} // namespace qc::test
