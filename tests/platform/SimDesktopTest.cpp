/*
 * Drives a simulated desktop in which the workspace, the window server and the panels share one
 * stack of windows. Launching, activating or quitting an application changes that stack, and a
 * shown panel joins it as a window of the program's own process. Windows are measured from the top
 * of the display and panels from its bottom, so the tests convert between the two. The last test
 * carries the desktop over to a fresh platform, as after a restart.
 */
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc {
namespace {

// Lists the window numbers from front to back, so that a whole stack can be compared at once.
std::vector<std::uint32_t> order(const SimWindowServer& ws) {
    std::vector<std::uint32_t> out;
    for (const WindowInfo& w : ws.windows())
        out.push_back(w.number);
    return out;
}

TEST(SimDesktop, WindowsStackByLayerThenByRecencyAndActivationRaisesAnApplicationsWindows) {
    SimPlatform sim;
    // The process number is passed as 0, and the number handed back names the application from
    // here on. Windows are opened in the same way.
    const auto a = sim.workspace.launch({0, "com.example.a", "A", ActivationPolicy::regular});
    const auto b = sim.workspace.launch({0, "com.example.b", "B", ActivationPolicy::regular});
    const auto a1 = sim.windowServer.openWindow({0, a, "A", {0, 0, 100, 100}, 0, 2});
    const auto a2 = sim.windowServer.openWindow({0, a, "A", {0, 0, 100, 100}, 0, 2});
    const auto floating = sim.windowServer.openWindow({0, b, "B", {0, 0, 100, 100}, 3, 2});
    const auto b1 = sim.windowServer.openWindow({0, b, "B", {0, 0, 100, 100}, 0, 2});
    // Layer 3 lies in front although a window was opened after it; within layer 0 the newest comes
    // first.
    EXPECT_EQ(order(sim.windowServer), (std::vector<std::uint32_t>{floating, b1, a2, a1}));

    int activations = 0;
    Connection c = sim.workspace.applicationActivated.connect([&] { ++activations; });
    sim.workspace.activate(a);
    // Activation lifts both windows of the application over b1 and keeps their order, but does not
    // lift them past the higher layer.
    EXPECT_EQ(order(sim.windowServer), (std::vector<std::uint32_t>{floating, a2, a1, b1}));
    EXPECT_EQ(sim.workspace.frontmostApplication()->pid, a);
    EXPECT_EQ(activations, 1);

    sim.workspace.quit(a);
    EXPECT_EQ(order(sim.windowServer), (std::vector<std::uint32_t>{floating, b1}));
    // Quitting the frontmost application does not pass that role to the other one.
    EXPECT_FALSE(sim.workspace.frontmostApplication());
}

TEST(SimDesktop, APanelCoversTheWindowItSitsDirectlyInFrontOfWhenItHoldsAllOfIt) {
    SimPlatform sim;
    const auto pid = sim.workspace.launch({0, "com.example.a", "A", ActivationPolicy::regular});
    // 100 from the top of the 900-high main display: 700 to 800 from its bottom.
    const auto w = sim.windowServer.openWindow({0, pid, "A", {50, 100, 200, 100}, 0, 2});
    auto panel = sim.panels.makePanel({}, {});
    EXPECT_EQ(sim.panels.coverOf(w), nullptr) << "made, not shown";
    panel->setFrame({50, 700, 200, 100}, false);
    panel->orderAbove(w);
    ASSERT_NE(sim.panels.coverOf(w), nullptr);
    // The panel's frame is turned over for the window server: 900 - 700 - 100 puts its top 100
    // below the top of the display.
    EXPECT_EQ(sim.windowServer.window(panel->windowNumber())->bounds, (DisplayRect{50, 100, 200, 100}));
    EXPECT_EQ(sim.windowServer.window(panel->windowNumber())->ownerPid, SimWorkspace::ownPid);

    // From 690 to 790 the panel misses the strip between 790 and 800.
    panel->setFrame({50, 690, 200, 100}, true);
    EXPECT_EQ(sim.panels.coverOf(w), nullptr) << "a panel that leaves part of the window uncovered";
    // Now it spans 40 to 260 across and 690 to 810 up, which holds the window's 50 to 250 and 700
    // to 800.
    panel->setFrame({40, 690, 220, 120}, true);
    EXPECT_NE(sim.panels.coverOf(w), nullptr);
    sim.windowServer.raiseWindow(w);
    EXPECT_EQ(sim.panels.coverOf(w), nullptr) << "the window in front of its panel";

    panel->orderAbove(w);
    // Destroying the panel also takes its window out of the server's list.
    panel.reset();
    EXPECT_EQ(sim.panels.coverOf(w), nullptr) << "a destroyed panel is gone";
    EXPECT_EQ(order(sim.windowServer), (std::vector<std::uint32_t>{w}));
}

TEST(SimDesktop, TheWindowListCanLeaveOutTheDesktopAndARestartKeepsEverythingButTheApplicationsPanels) {
    SimPlatform sim;
    const auto pid = sim.workspace.launch({0, "com.example.a", "A", ActivationPolicy::regular});
    const auto w = sim.windowServer.openWindow({0, pid, "A", {0, 0, 100, 100}, 0, 2});
    auto cover = sim.panels.makePanel({.level = SimWindowServer::iconLevel}, {});
    cover->orderFront();
    // A level of -1 is below ordinary windows but not at the icons' level, so this panel stays
    // when the desktop is left out.
    auto widgets = sim.panels.makePanel({.level = -1}, {});
    widgets->orderFront();
    EXPECT_EQ(sim.windowServer.onScreenWindows(false)->size(), 3u);
    EXPECT_EQ(sim.windowServer.onScreenWindows(true)->size(), 2u)
        << "the cover at the icons' level is left out";

    sim.windowServer.addDisplay(ScreenInfo{{1440, 0, 800, 600}, {}, 2});
    sim.workspace.files.insert("/a.jpg");
    sim.workspace.desktopPictures[2] = "/a.jpg";
    SimPlatform next;
    next.carryDesktopFrom(sim);
    // Both panels are still alive on the old platform, yet neither is carried over.
    EXPECT_EQ(order(next.windowServer), (std::vector<std::uint32_t>{w}));
    EXPECT_EQ(next.windowServer.screens().size(), 2u);
    // The display was added without a visible frame and gets one 25 shorter than its full height
    // of 600.
    EXPECT_EQ(next.windowServer.display(2)->visibleFrame, (ScreenRect{1440, 0, 800, 575}));
    EXPECT_EQ(next.workspace.desktopPicture(2), "/a.jpg");
    EXPECT_NE(next.workspace.application(pid), nullptr);
    EXPECT_NE(next.windowServer.openWindow({0, pid, "A", {}, 0, 2}), w) << "numbers are not handed out twice";
}

} // namespace
} // namespace qc
