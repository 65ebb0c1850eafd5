/*
 * Checks which windows get a privacy panel and how the panels keep up with the desktop. The two
 * table tests call the pure decisions directly: activeGroup picks the front windows, and masks
 * applies the covering rules to them. The MaskingTest cases run the whole overlay against
 * simulated windows, applications and time. There updateAppBlurs(true) arms it, passes then follow
 * from a timer or an application's activation, and updateAppBlurs(false) takes everything down. A
 * change made while it is armed shows only after the next pass, hence the 0.2 second steps before
 * most checks.
 */
#include "ProtectionFixture.h"

#include "protections/WindowBlurOverlay.h"

#include <map>
#include <set>
#include <string>

namespace qc::test {
namespace {

using Sample = WindowBlurOverlay::WindowSample;
using Ids = std::set<std::uint32_t>;

// The position is fixed because these decisions depend on size, layer and owner only. The default
// size is well above the 40 by 40 minimum.
Sample win(std::uint32_t id, std::int32_t pid, int layer, double width = 400, double height = 300) {
    return Sample{id, pid, layer, DisplayRect{0, 0, width, height}};
}

// The windows are listed front to back. The group is the front application's first window on layer
// 0 together with its floating windows ahead of it; without a window on layer 0 it is the first
// floating one alone.
TEST(WindowBlurOverlay, TheActiveGroupIsTheFrontWindowWithWhatFloatsInFrontOfIt) {
    struct Case {
        const char* name;
        std::vector<Sample> windows;
        std::optional<std::int32_t> front;
        Ids group;
    };
    // In the palette row, window 2 belongs to another process and window 4 comes after document
    // window 3, which leaves 1 and 3. In the row with the window 30 high, that window drops out,
    // no window on layer 0 remains, and 2 is the first panel.
    const std::vector<Case> cases{
        {"no front application", {win(1, 10, 0)}, std::nullopt, {}},
        {"a palette in front of the document window joins it; the second document does not",
         {win(1, 10, 3), win(2, 20, 0), win(3, 10, 0), win(4, 10, 0)},
         10,
         {1, 3}},
        {"only floating panels: the first alone", {win(1, 10, 3), win(2, 10, 3)}, 10, {1}},
        {"a window 30 high is no candidate", {win(1, 10, 0, 400, 30), win(2, 10, 3), win(3, 10, 5)}, 10, {2}},
        {"layers above 8 and below 0 are no candidates",
         {win(1, 10, 9), win(2, 10, -1), win(3, 10, 0)},
         10,
         {3}},
        {"no eligible window", {win(1, 10, 0, 39, 500), win(2, 20, 0)}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowBlurOverlay::activeGroup(c.windows, c.front), c.group);
    }
}

// The order of the rules matters. This application's own windows, layers above 8, small windows,
// unknown processes and peeked windows are ruled out before the list is looked at. A listed
// application is then covered even in the front group. Only after that does presenting cover other
// regular applications, except for the front group.
TEST(WindowBlurOverlay, TheFirstRuleThatAppliesDecidesWhetherAWindowIsCovered) {
    // Keyed by process id; the last field tells a regular application from an accessory. Process
    // 50 is left out on purpose, to stand for one without a bundle identifier.
    const WindowBlurOverlay::Apps apps{
        {10, {"com.tinyspeck.slackmacgap", "Slack", true}},
        {20, {"com.apple.Safari", "Safari", true}},
        {30, {"com.example.helper", "Helper", false}},
        {40, {"com.example.listedhelper", "Listed Helper", false}},
    };
    const std::set<std::string> listed{"com.tinyspeck.slackmacgap", "com.example.listedhelper"};
    struct Case {
        const char* name;
        Sample window;
        bool presenting = false;
        Ids group;
        Ids peeking;
        bool covered;
    };
    // Layer -1 is covered here although activeGroup rejects it: covering has an upper limit for
    // layers but no lower one. The rows of 39 and 40 mark the smallest size that counts.
    const std::vector<Case> cases{
        {"a listed window", win(1, 10, 0), false, {}, {}, true},
        {"this application's own window", win(1, 99, 0), true, {}, {}, false},
        {"a listed window on layer 9", win(1, 10, 9), false, {}, {}, false},
        {"a listed window on layer -1", win(1, 10, -1), false, {}, {}, true},
        {"a listed window 39 wide", win(1, 10, 0, 39, 500), false, {}, {}, false},
        {"a listed window of 40 by 40", win(1, 10, 0, 40, 40), false, {}, {}, true},
        {"a process without a bundle identifier", win(1, 50, 0), true, {}, {}, false},
        {"a peeked listed window", win(1, 10, 0), true, {}, {1}, false},
        {"a listed window in the front group, presenting", win(1, 10, 0), true, {1}, {}, true},
        {"an unlisted window, not presenting", win(1, 20, 0), false, {}, {}, false},
        {"an unlisted regular window, presenting", win(1, 20, 0), true, {}, {}, true},
        {"an unlisted window in the front group", win(1, 20, 0), true, {1}, {}, false},
        {"an unlisted accessory, presenting", win(1, 30, 0), true, {}, {}, false},
        {"a listed accessory", win(1, 40, 0), false, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The final argument, 99, is this application's own process id, which the second row uses
        // as its window's owner.
        auto wanted =
            WindowBlurOverlay::masks({c.window}, apps, listed, c.presenting, c.group, c.peeking, 99);
        EXPECT_EQ(wanted.count(1) == 1, c.covered);
    }
    // The result maps each covered window to the name its panel will show.
    auto named = WindowBlurOverlay::masks({win(1, 10, 0)}, apps, listed, false, {}, {}, 99);
    EXPECT_EQ(named.at(1), "Slack");
}

// A desktop with a listed application (Slack), a regular one (Safari, in front) and an accessory.
class MaskingTest : public ProtectionTest {
protected:
    // Leaves the regular application in front and privacy mode on; without privacy mode a pass
    // changes nothing. Tests that do not call listedOnly run with Present Mode on.
    void SetUp() override {
        slack = sim.workspace.launch({0, "com.tinyspeck.slackmacgap", "Slack", ActivationPolicy::regular});
        safari = sim.workspace.launch({0, "com.apple.Safari", "Safari", ActivationPolicy::regular});
        helper = sim.workspace.launch({0, "com.example.helper", "Helper", ActivationPolicy::accessory});
        chat = open(slack, {100, 50, 400, 300});
        page = open(safari, {0, 30, 1200, 800});
        sim.workspace.activate(safari);
        state().isPrivacyActive = true;
    }
    // The window number is passed as 0 and the one the simulation assigned is returned, for use
    // with cover.
    std::uint32_t open(std::int32_t pid, DisplayRect bounds, int layer = 0) {
        return sim.windowServer.openWindow(WindowInfo{0, pid, "", bounds, layer, 2});
    }
    // Null if no panel lies directly over the window. That includes a panel that still exists but
    // has fallen behind its window.
    const SimPanels::Record* cover(std::uint32_t window) const { return sim.panels.coverOf(window); }
    // Present Mode off, so that only listed applications are covered.
    void listedOnly() { sim.defaults.set("presentModeEngaged", false); }

    WindowBlurOverlay& overlay = services.get<WindowBlurOverlay>();
    std::int32_t slack = 0, safari = 0, helper = 0;
    std::uint32_t chat = 0, page = 0;
};

TEST_F(MaskingTest, APanelSitsDirectlyOverEachCoveredWindowInScreenCoordinates) {
    listedOnly();
    overlay.updateAppBlurs(true);
    const SimPanels::Record* panel = cover(chat);
    ASSERT_NE(panel, nullptr);
    // The main display is 900 high: a window at (100, 50) of 400 × 300 from the top left has its panel at
    // (100, 550) from the bottom left.
    EXPECT_EQ(panel->frame, (ScreenRect{100, 550, 400, 300}));
    // The panel takes over the layer of its window, 0 here.
    EXPECT_EQ(panel->level, 0);
    EXPECT_EQ(panel->content, WindowBlurOverlay::overlayContent("Slack"));
    EXPECT_EQ(panel->content.notice->title, "Slack Hidden for Privacy");
    EXPECT_EQ(panel->content.notice->caption, "Content covered by Quietcurtain during screen share.");
    EXPECT_EQ(panel->style, (PanelStyle{.level = 0,
                                        .shownInCaptures = true,
                                        .onAllSpaces = true,
                                        .inWindowCycle = true,
                                        .hasShadow = true}));
    EXPECT_EQ(cover(page), nullptr);
    EXPECT_EQ(overlay.panelCount(), 1u);
}

TEST_F(MaskingTest, PanelsAreKeptPerWindowAndFollowItsFrameLayerAndPlace) {
    listedOnly();
    overlay.updateAppBlurs(true);
    // The number identifies the panel, so an equal number later proves that it was moved and not
    // replaced.
    const std::uint32_t panel = cover(chat)->number;

    sim.windowServer.moveWindow(chat, {200, 100, 500, 400});
    sim.windowServer.window(chat)->layer = 3;
    sim.runLoop.advance(0.2);
    ASSERT_NE(cover(chat), nullptr);
    EXPECT_EQ(cover(chat)->number, panel) << "the same panel, moved";
    // Measured from the bottom, the lower edge is 900 - 100 - 400 = 400.
    EXPECT_EQ(cover(chat)->frame, (ScreenRect{200, 400, 500, 400}));
    EXPECT_EQ(cover(chat)->level, 3);

    sim.windowServer.raiseWindow(chat); // in front of its panel, as a click through it does
    // Raising the window uncovers it at once, and it stays uncovered until the next pass puts the
    // panel back in front.
    EXPECT_EQ(cover(chat), nullptr);
    sim.runLoop.advance(0.2);
    EXPECT_NE(cover(chat), nullptr);

    sim.windowServer.closeWindow(chat);
    sim.runLoop.advance(0.2);
    EXPECT_EQ(overlay.panelCount(), 0u);
    EXPECT_TRUE(sim.panels.all().empty());
}

TEST_F(MaskingTest, APassOverAnUnchangedDesktopMakesNoPanelCall) {
    // Odd numbers go to the listed application and even ones to the front one, so covered and
    // uncovered windows overlap and alternate in the stacking order.
    for (int i = 0; i < 20; ++i)
        open(i % 2 ? slack : safari, {10.0 * i, 40, 300, 200});
    overlay.updateAppBlurs(true);
    sim.runLoop.advance(0.2); // sees its own panels in the window list for the first time
    const std::size_t calls = sim.panels.callCount();
    // Long enough for several passes. One that set frames or order again without need would raise
    // the call count.
    sim.runLoop.advance(2);
    EXPECT_EQ(sim.panels.callCount(), calls);

    // A change brings back exactly the calls it needs: one window moved, one frame set.
    sim.windowServer.moveWindow(chat, {110, 50, 400, 300});
    sim.runLoop.advance(0.2);
    EXPECT_EQ(sim.panels.callCount(), calls + 1);
    // Further passes add no call, so the new frame has been remembered.
    sim.runLoop.advance(1);
    EXPECT_EQ(sim.panels.callCount(), calls + 1);
}

TEST_F(MaskingTest, PassesRunOnlyWhileArmed) {
    // The baseline is taken before arming, so tasks that were already pending are not counted
    // against the overlay.
    const std::size_t idle = sim.runLoop.pendingTaskCount();
    overlay.updateAppBlurs(true);
    EXPECT_TRUE(overlay.isTracking());
    overlay.updateAppBlurs(false);
    EXPECT_FALSE(overlay.isTracking());
    EXPECT_EQ(sim.runLoop.pendingTaskCount(), idle) << "no timer left behind";
    EXPECT_EQ(sim.workspace.applicationActivated.slotCount(), 0u) << "no observer left behind";
    EXPECT_TRUE(sim.panels.all().empty());

    // A new window of a listed application and its activation would both lead to a panel if a
    // timer or an observer were still at work.
    open(slack, {0, 0, 300, 300});
    sim.workspace.activate(slack);
    sim.runLoop.advance(1);
    EXPECT_TRUE(sim.panels.all().empty());
}

TEST_F(MaskingTest, ArmingAgainRebuildsThePanelsAndKeepsOneObserver) {
    const std::size_t idle = sim.runLoop.pendingTaskCount();
    overlay.updateAppBlurs(true);
    const std::uint32_t first = cover(chat)->number;
    overlay.updateAppBlurs(true);
    ASSERT_NE(cover(chat), nullptr);
    EXPECT_NE(cover(chat)->number, first);
    // Panels of the first arming must be gone from the screen too, not merely forgotten by the
    // overlay.
    EXPECT_EQ(sim.panels.all().size(), overlay.panelCount());
    EXPECT_EQ(sim.workspace.applicationActivated.slotCount(), 1u);
    sim.runLoop.advance(0.2);
    // If the first arming's timer were still running, this would be idle + 2.
    EXPECT_EQ(sim.runLoop.pendingTaskCount(), idle + 1) << "one timer";
}

TEST_F(MaskingTest, PresentModeCoversEveryRegularApplicationButTheFrontGroupAndFollowsActivation) {
    const std::uint32_t tool = open(helper, {0, 0, 300, 300});
    overlay.updateAppBlurs(true);
    EXPECT_NE(cover(chat), nullptr);
    EXPECT_EQ(cover(page), nullptr) << "Safari is in front";
    EXPECT_EQ(cover(tool), nullptr) << "an accessory is never covered unless listed";

    sim.workspace.activate(slack);
    // Runs what is due without advancing the clock by a timer interval, so the result comes from
    // the activation alone.
    sim.runLoop.runUntilIdle(); // an activation runs a pass without waiting for the timer
    EXPECT_NE(cover(page), nullptr);
    EXPECT_NE(cover(chat), nullptr) << "a listed application stays covered in front";
}

TEST_F(MaskingTest, SettingsListsAndApplicationsTakeEffectAtTheNextPass) {
    overlay.updateAppBlurs(true);
    listedOnly();
    sim.runLoop.advance(0.2);
    EXPECT_EQ(overlay.panelCount(), 1u);

    // The rules are copied, edited and assigned back as a whole. The list has to contain the rule
    // already, since the loop only switches it on.
    auto rules = state().appBlurRules();
    for (auto& rule : rules) {
        if (rule.bundleId == "com.apple.Safari") rule.isEnabled = true;
    }
    state().appBlurRules = rules;
    sim.runLoop.advance(0.2);
    EXPECT_NE(cover(page), nullptr) << "an enabled rule covers its application";

    // Launched without a name, so the panel's title falls back to "Confidential App".
    const std::int32_t mail =
        sim.workspace.launch({0, "com.apple.mail", std::nullopt, ActivationPolicy::regular});
    const std::uint32_t inbox = open(mail, {300, 300, 500, 500});
    sim.runLoop.advance(0.2);
    ASSERT_NE(cover(inbox), nullptr) << "an application launched while armed";
    EXPECT_EQ(cover(inbox)->content.notice->title, "Confidential App Hidden for Privacy");

    // Switches off covering by list. Present Mode is already off, so nothing is left that could
    // cover a window.
    sim.defaults.set("blurConfidentialApps", false);
    sim.runLoop.advance(0.2);
    EXPECT_EQ(overlay.panelCount(), 0u) << "neither rule left: every panel goes";
    EXPECT_TRUE(sim.panels.all().empty());
}

// A window list that cannot be had is not the same as an empty one. An empty list would remove the
// panels and expose windows that are still on screen.
TEST_F(MaskingTest, WithoutAWindowListOrPrivacyModeAPassChangesNothing) {
    overlay.updateAppBlurs(true);
    const std::size_t panels = overlay.panelCount();
    sim.windowServer.listUnavailable = true;
    sim.windowServer.closeWindow(chat);
    sim.runLoop.advance(0.2);
    EXPECT_EQ(overlay.panelCount(), panels) << "the panels stay as they were";
    EXPECT_TRUE(overlay.frontWindowGroup().empty());

    // The list is back and no longer has the closed window, yet its panel remains, because a pass
    // stops early without privacy mode.
    sim.windowServer.listUnavailable = false;
    state().isPrivacyActive = false; // the observer would stop masking; here it goes to a recorder
    sim.runLoop.advance(0.2);
    EXPECT_EQ(overlay.panelCount(), panels);
}

// A peek is a set of windows plus an end time. It lifts the cover even from a listed window, but
// only for the windows in the set.
TEST_F(MaskingTest, APeekExemptsItsWindowsUntilItEndsOrTheyAreGone) {
    // Brings the listed application forward so that its window forms the front group. The other
    // one, now behind, is covered by Present Mode and shows that the peek does not reach it.
    sim.workspace.activate(slack);
    overlay.updateAppBlurs(true);
    EXPECT_EQ(overlay.frontWindowGroup(), Ids{chat});
    state().peekWindowIDs = {chat};
    state().peekUntil = sim.runLoop.now() + 8;
    sim.runLoop.advance(0.2);
    EXPECT_EQ(cover(chat), nullptr);
    EXPECT_NE(cover(page), nullptr);

    // Past its end the peek exempts nothing, and the pass leaves its fields alone.
    sim.runLoop.advance(8);
    // By now 8.2 seconds have passed since the peek was given 8.
    EXPECT_NE(cover(chat), nullptr);
    EXPECT_TRUE(state().peekUntil().has_value());
    EXPECT_EQ(state().peekWindowIDs, Ids{chat});

    // A peek whose windows have all closed is ended by the next pass.
    state().peekUntil = sim.runLoop.now() + 8;
    sim.runLoop.advance(0.2);
    sim.windowServer.closeWindow(chat);
    sim.runLoop.advance(0.2);
    // About 7.6 of the 8 seconds remain, so the closed window ended the peek and not the clock.
    EXPECT_FALSE(state().peekUntil().has_value());
    EXPECT_TRUE(state().peekWindowIDs.empty());
}

} // namespace
} // namespace qc::test

namespace qc::test {
namespace {

// Identifiers are compared with their letter case, and a disabled rule covers nothing.
TEST_F(MaskingTest, BuiltInRulesCoverTheirApplicationsUnderTheirLinuxNames) {
    overlay.updateAppBlurs(true);
    // Has to be off here: Present Mode would cover regular applications whatever their rules say,
    // and the rows that expect no cover would fail.
    listedOnly();
    struct Case {
        const char* id;
        bool covered;
    };
    // A desktop entry, a window class and a Flatpak id of listed applications; a disabled rule's; and a
    // name that only differs in letter case.
    for (const Case& c :
         {Case{"org.keepassxc.KeePassXC", true}, Case{"TelegramDesktop", true},
          Case{"org.signal.Signal", true}, Case{"spotify", false}, Case{"Org.KeePassXC.KeePassXC", false}}) {
        SCOPED_TRACE(c.id);
        const std::int32_t pid = sim.workspace.launch({0, c.id, "App", ActivationPolicy::regular});
        const std::uint32_t window = open(pid, {500, 400, 300, 200});
        sim.runLoop.advance(0.2);
        EXPECT_EQ(cover(window) != nullptr, c.covered);
        // Each application quits before the next row, so a row starts without the previous one's
        // window.
        sim.workspace.quit(pid);
        sim.runLoop.advance(0.2);
    }
}

} // namespace
} // namespace qc::test
