/*
 * Checks how the indicator is told from other windows, and when it is looked for at all.
 * isIndicator judges a single window against the tops of the displays, displayTops works those
 * tops out from the screens, and isOnScreen puts the question to a window server, which may be
 * asleep, without screens or unable to list its windows.
 */
#include "detection/PrivacyIndicator.h"
#include "platform/sim/SimPorts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// The indicator as the window server draws it: its own 20-point window, high above every ordinary level.
WindowInfo indicatorAt(double y) {
    // Only the height on screen varies. The layer is one above the 2000000000 that a case below
    // refuses.
    return WindowInfo{7, 88, "Window Server", DisplayRect{1380, y, 20, 20}, 2000000001, 1};
}

TEST(PrivacyIndicatorTest, RecognisesOnlyTheWindowServersSmallTopWindow) {
    struct Case {
        std::string name;
        WindowInfo window;
        std::vector<double> tops;
        bool indicator;
    };
    // Starts from an accepted window and changes one property, so a refusal can only be due to
    // that property.
    auto with = [](auto change) {
        WindowInfo w = indicatorAt(2);
        change(w);
        return w;
    };
    // Distance is taken from any of the tops: -178 lies 2 points under the second display's top of
    // -180. With no tops given, position isn't held against the window.
    const std::vector<Case> cases{
        {"2 points under a display's top", indicatorAt(2), {0}, true},
        {"4 points above it", indicatorAt(-4), {0}, true},
        {"5 points under it", indicatorAt(5), {0}, false},
        {"at the top of the second display", indicatorAt(-178), {0, -180}, true},
        {"anywhere when no display top is known", indicatorAt(500), {}, true},
        {"another owner", with([](WindowInfo& w) { w.ownerName = "window server"; }), {0}, false},
        {"layer 2000000000", with([](WindowInfo& w) { w.layer = 2000000000; }), {0}, false},
        {"a retained store", with([](WindowInfo& w) { w.storeType = 0; }), {0}, false},
        {"7.5 points wide", with([](WindowInfo& w) { w.bounds.width = 7.5; }), {0}, false},
        {"64.5 points high", with([](WindowInfo& w) { w.bounds.height = 64.5; }), {0}, false},
        {"8 by 64 points",
         with([](WindowInfo& w) {
             // The narrowest width and the greatest height that pass; 7.5 and 64.5 above fall just
             // outside.
             w.bounds = {0, 0, 8, 64};
         }),
         {0},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrivacyIndicator::isIndicator(c.window, c.tops), c.indicator);
    }
}

TEST(PrivacyIndicatorTest, DisplayTopsAreMeasuredDownFromTheMainDisplaysTop) {
    // A leftover value, to show that the list is replaced and not added to.
    std::vector<double> tops{42};
    PrivacyIndicator::displayTops(
        {ScreenInfo{{0, 0, 1440, 900}}, ScreenInfo{{1440, 0, 1920, 1080}}, ScreenInfo{{0, 900, 1440, 900}}},
        tops);
    // Screen frames count upwards from the main display's bottom, so a top is 900 - (y + height):
    // 900 - 1080 = -180 for the second, 900 - 1800 = -900 for the third.
    EXPECT_EQ(tops, (std::vector<double>{0, -180, -900}));
    PrivacyIndicator::displayTops({}, tops);
    EXPECT_TRUE(tops.empty());
}

TEST(PrivacyIndicatorTest, LooksAtTheWindowListOnlyWhileSomethingCanBeSeen) {
    SimWindowServer ws;
    PrivacyIndicator::Scratch scratch;
    ws.openWindow(indicatorAt(2));
    // Must hold first, so that each refusal below is due to the one condition switched on for it.
    EXPECT_TRUE(PrivacyIndicator::isOnScreen(ws, scratch));

    ws.asleep = true;
    EXPECT_TRUE(PrivacyIndicator::nothingOnScreen(ws));
    EXPECT_FALSE(PrivacyIndicator::isOnScreen(ws, scratch));
    ws.asleep = false;

    ws.listUnavailable = true;
    EXPECT_FALSE(PrivacyIndicator::isOnScreen(ws, scratch));
    ws.listUnavailable = false;

    ws.screenList.clear();
    EXPECT_TRUE(PrivacyIndicator::nothingOnScreen(ws));
    EXPECT_FALSE(PrivacyIndicator::isOnScreen(ws, scratch));
}

} // namespace
} // namespace qc
