/*
 * Drives the application delegate on a simulated platform from launch to quit. A launch restores,
 * makes the status item, registers the hot keys and starts monitoring; 0.3 seconds later it opens
 * the popover, or the settings window where the status item cannot be reached. A recording
 * Subsystems writes down what was already true at each call, which is how the tests check the
 * order of steps. Time moves only as the tests advance the simulated run loop, and many of them
 * also change the shared AppState to see the badge or the quit react.
 */
#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/Subsystems.h"
#include "app/desktop/LinuxWording.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "kit/Inspector.h"
#include "kit/SimViewWindows.h"
#include "permissions/PermissionsModel.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qc {
namespace {

// The least a settings view can be, so that building the window needs none of the real settings.
class PlainView final : public Component {
public:
    Node body() override { return Text("settings"); }
};

// Records the launch and quit steps the delegate asks of the other subsystems, with what the
// application looked like at each.
struct RecordingSubsystems final : Subsystems {
    // Keeps references to both, so the journal and the platform have to outlive the services that
    // own this object.
    RecordingSubsystems(std::vector<std::string>& j, SimPlatform& s) : journal(j), sim(s) {}

    void restoreIfInterrupted() override {
        journal.push_back(std::string("restore; status item ") +
                          (sim.shell.statusItem() ? "made" : "not made"));
    }
    void startMonitoring() override {
        journal.push_back(std::string("monitor; hot keys ") +
                          std::to_string(sim.hotKeys.registrations().size()));
    }
    Job relinquishBeforeQuit() override {
        // The first session is the one looked at. An empty history is written as open, so a quit
        // that recorded no session would not pass for one that ended it.
        const auto& sessions = PrivacyHistory::shared().sessions();
        journal.push_back(std::string("relinquish; privacy ") +
                          (AppState::shared().isPrivacyActive() ? "on" : "off") + "; session " +
                          (!sessions.empty() && sessions.front().end ? "ended" : "open"));
        // With no focusOff set, an empty Job tells the quit that there is nothing to wait for.
        return focusOff ? focusOff() : Job{};
    }
    std::unique_ptr<Component> makeSettingsView() override {
        journal.push_back("settings view");
        return std::make_unique<PlainView>();
    }

    std::vector<std::string>& journal;
    SimPlatform& sim;
    std::function<Job()> focusOff;
};

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest() {
        // The members are complete by now, so the delegate already holds the services, still
        // empty. They have to be filled before launch() is called.
        Composition::registerServices(services);
        // Put in after the application's own services, so that the launch and the quit find the
        // recorder.
        subsystems = &services.put<Subsystems>(std::make_unique<RecordingSubsystems>(journal, sim));
    }
    void launch() {
        delegate.applicationDidFinishLaunching();
        // Runs what is due at once. The popover is on a timer and still needs the clock to be
        // advanced.
        sim.runLoop.runUntilIdle();
    }
    AppState& state() { return AppState::shared(); }

    // The order of these members is also their order of construction: the services and windows are
    // built on the platform, and the delegate on both. Destruction runs backwards, so the delegate
    // goes first.
    SimPlatform sim;
    std::vector<std::string> journal;
    Services services{sim.platform()};
    RecordingSubsystems* subsystems = nullptr;
    SimViewWindows windows{sim.runLoop};
    AppDelegate delegate{services, windows};
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderAndOpensThePopoverAFewTenthsLater) {
    launch();
    // Restoring comes before there is a status item, and monitoring starts once both hot keys are
    // registered.
    EXPECT_EQ(journal, (std::vector<std::string>{"restore; status item not made", "monitor; hot keys 2"}));
    EXPECT_EQ(sim.hotKeys.combinationOf(1), (KeyCombination{35, 768}));
    EXPECT_EQ(sim.hotKeys.combinationOf(2), (KeyCombination{14, 768}));

    SimStatusItem* item = sim.shell.statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->image(), AppDelegate::statusImage(false));
    EXPECT_EQ(item->toolTip, "") << "the launch leaves the texts to the first change or tick";

    ASSERT_EQ(windows.popovers().size(), 1u);
    SimPopoverWindow& popover = *windows.popovers()[0];
    // Stops just short of the delay, so that the next hundredth, 0.30 in all, is what opens it.
    sim.runLoop.advance(0.29);
    EXPECT_FALSE(popover.isShown());
    sim.runLoop.advance(0.01);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.anchor, item->frame);
    EXPECT_TRUE(popover.isKey);
    EXPECT_EQ(sim.shell.activations, 1);

    // Nothing changed in the meantime, so it is the periodic tick that fills in the texts.
    sim.runLoop.advance(30);
    EXPECT_EQ(item->toolTip, "Quietcurtain \u2014 Privacy Mode is off");
    EXPECT_EQ(item->accessibilityLabel, item->toolTip);
}

TEST_F(AppDelegateTest, TheLaunchBuildsThePermissionsModelWithThePopoverAndReadsItOnce) {
    ASSERT_EQ(services.find<PermissionsModel>(), nullptr);
    delegate.applicationDidFinishLaunching();
    const PermissionsModel* model = services.find<PermissionsModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->items().size(), 3u) << "read once as it is built";
    EXPECT_EQ(sim.accessibility.checks, 1u);
    sim.runLoop.advance(0.29); // the check of the Shortcuts has answered
    // Counted right before the popover opens, so the difference of one is the read made by the
    // opening alone.
    const auto before = sim.accessibility.checks;
    sim.runLoop.advance(0.01); // the popover opens and reads the permissions again
    ASSERT_TRUE(windows.popovers()[0]->isShown());
    EXPECT_EQ(sim.accessibility.checks, before + 1);
}

TEST_F(AppDelegateTest, TheStatusItemOpensThePopoverOnlyWhereItCanBeReached) {
    struct Case {
        const char* name;
        SimShell::StatusBar bar;
        bool popover;
    };
    // Edits a default status bar, so each row departs from the reachable case in just the property
    // it names.
    auto bar = [](auto&& edit) {
        SimShell::StatusBar b;
        edit(b);
        return b;
    };
    const std::vector<Case> cases{
        {"on the menu bar", {}, true},
        {"hidden by the desktop", bar([](auto& b) { b.visible = false; }), false},
        {"without a button", bar([](auto& b) { b.button = false; }), false},
        {"in no window", bar([](auto& b) { b.frame.reset(); }), false},
        {"11 points high", bar([](auto& b) {
             b.frame = ScreenRect{1300, 878, 24, 11};
         }),
         false},
        {"11 points wide", bar([](auto& b) {
             b.frame = ScreenRect{1300, 878, 11, 22};
         }),
         false},
        {"12 by 12", bar([](auto& b) {
             b.frame = ScreenRect{1300, 878, 12, 12};
         }),
         true},
        {"beside the screen, touching it", bar([](auto& b) {
             // Starts at x 1440, where the screen ends: they share an edge but no area, so the
             // item counts as out of reach.
             b.frame = ScreenRect{1440, 878, 24, 22};
         }),
         false},
        {"no status bar at all", bar([](auto& b) { b.available = false; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row launches a delegate of its own on a platform of its own; the fixture's delegate
        // stays unlaunched.
        SimPlatform desktop;
        desktop.shell.statusBar = c.bar;
        Services s(desktop.platform());
        Composition::registerServices(s);
        SimViewWindows w(desktop.runLoop);
        AppDelegate d(s, w);
        d.applicationDidFinishLaunching();
        desktop.runLoop.advance(0.3);
        EXPECT_EQ(d.statusItemIsReachable(), c.popover);
        EXPECT_EQ(d.popover()->isShown(), c.popover);
        // Exactly one of the two windows shows in each row. The settings window is null until it
        // is first needed, hence the check before asking whether it is visible.
        EXPECT_EQ(d.preferencesWindow() != nullptr && d.preferencesWindow()->isVisible(), !c.popover);
    }
}

TEST_F(AppDelegateTest, TheSettingsWindowIsBuiltOnceAndBroughtBackEachTime) {
    launch();
    sim.runLoop.advance(0.3);
    delegate.openPreferences();
    EXPECT_FALSE(delegate.popover()->isShown()) << "the popover closes first";
    // Closing hides the window but keeps it, which the next two openings rely on.
    delegate.preferencesWindow()->close();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    sim.shell.sendAction(ShellActions::openPreferences);

    EXPECT_EQ(windows.windowsMade, 1);
    ASSERT_EQ(windows.windows().size(), 1u);
    const SimStandardWindow& window = *windows.windows()[0];
    EXPECT_TRUE(window.isVisible());
    // Brought to the front three times, by the direct call, the reopening and the menu action,
    // with one window and one view built.
    EXPECT_EQ(window.orderFrontCount, 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "settings view"), 1);
    EXPECT_EQ(window.style().title, "Quietcurtain Preferences");
    EXPECT_EQ(window.style().initialContent, (WindowSize{720, 500}));
    EXPECT_EQ(window.style().minimumContent, (WindowSize{720, 500}));
    EXPECT_EQ(window.style().content, (WindowSize{860, 620}));
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

// On Linux the popover's button that opens the settings window calls it by the title the window shows
// (as written, it opens the control panel).
TEST_F(AppDelegateTest, OnLinuxThePopoversSettingsButtonNamesTheSettingsWindow) {
    // Static because the environment keeps only a pointer to it, and the fixture that holds the
    // environment outlives this function.
    static const LinuxWording linuxWords({true, {}, "/f"});
    sim.environment.words = &linuxWords;
    launch();
    sim.runLoop.advance(0.3);
    ASSERT_EQ(windows.popovers().size(), 1u);
    const Inspector in = windows.popovers()[0]->host().inspector();
    const std::string name = "Open " + AppDelegate::settingsWindowStyle().title;
    EXPECT_EQ(in.help(Query::label(name)), name);
    EXPECT_FALSE(in.find(Query::label("Open the Control Panel")));
}

TEST_F(AppDelegateTest, TheBadgeHandsOverTheIconAndTitleOnlyWhenTheyChange) {
    launch();
    SimStatusItem& item = *sim.shell.statusItem();
    // The launch sets the icon itself, so later changes are counted from here.
    const int launched = item.imageChanges;
    delegate.refreshStatusItemBadge();
    delegate.refreshStatusItemBadge();
    EXPECT_EQ(item.imageChanges, launched) << "same state, same icon";

    state().isPrivacyActive = true;
    // A change of state reaches the badge through the run loop, so nothing may be checked before
    // the loop has run.
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(item.image(), AppDelegate::statusImage(true));
    EXPECT_EQ(item.imageChanges, launched + 1);
    state().isPrivacyActive = false;
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(item.imageChanges, launched + 2);

    // 1620 seconds are 27 minutes, and the title below reads 12m: it shows 15 minutes less than
    // the time left to the start.
    state().nextMeeting = UpcomingMeeting{"Standup", sim.runLoop.now() + 1620, "Zoom"};
    sim.runLoop.runUntilIdle();
    const int titled = item.titleChanges;
    EXPECT_EQ(item.title(), " 12m");
    delegate.refreshStatusItemBadge();
    EXPECT_EQ(item.titleChanges, titled);
}

TEST_F(AppDelegateTest, TheQuitSwitchesProtectionOffThenWaitsForTheFocusOnce) {
    launch();
    sim.background.setHolding(false);
    bool focusSwitchedOff = false;
    // Gives the quit a real job to wait for. Its work sets the flag, and the null function it
    // returns leaves nothing to run afterwards.
    subsystems->focusOff = [&] {
        return sim.background.run([&]() -> std::function<void()> {
            focusSwitchedOff = true;
            return nullptr;
        });
    };
    state().isPrivacyActive = true;
    // Drops the launch's entries, so that the journal holds the quit alone.
    journal.clear();

    sim.shell.terminate();
    // Privacy is already off and its session closed when the subsystems are asked to let go.
    EXPECT_EQ(journal, std::vector<std::string>{"relinquish; privacy off; session ended"});
    EXPECT_TRUE(focusSwitchedOff) << "the quit waited for the Focus work";
    EXPECT_TRUE(sim.shell.terminated);
    // A second notice of the end must not relinquish again, so the journal stays at one entry.
    delegate.applicationWillTerminate();
    EXPECT_EQ(journal.size(), 1u) << "the quit sequence runs once";
}

TEST_F(AppDelegateTest, TheConfirmingQuitAsksOnlyWhileProtected) {
    launch();
    delegate.quitConfirmingIfProtected();
    EXPECT_TRUE(sim.alerts.shown.empty());
    EXPECT_TRUE(sim.shell.terminated);
}

TEST_F(AppDelegateTest, TheConfirmingQuitIsCancelledByReturnAndGoesOnWithQuit) {
    launch();
    state().isPrivacyActive = true;
    // No answer is scripted, so the alert is answered by Return, the key that Cancel carries
    // below. Quit has no key and has to be chosen on purpose.
    sim.shell.quitConfirmingIfProtected(); // the popover's Quit button, answered with Return
    ASSERT_EQ(sim.alerts.shown.size(), 1u);
    const Alert& alert = sim.alerts.shown[0];
    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_EQ(alert.messageText, "Quit Quietcurtain?");
    EXPECT_EQ(alert.informativeText,
              "Privacy Mode is on. Quitting turns every protection off at once \u2014 the desktop cover, the "
              "window masks, Do Not Disturb and the paste guard.");
    ASSERT_EQ(alert.buttons.size(), 2u);
    EXPECT_EQ(alert.buttons[0].title, "Quit");
    EXPECT_EQ(alert.buttons[0].keyEquivalent, "");
    EXPECT_EQ(alert.buttons[1].title, "Cancel");
    EXPECT_EQ(alert.buttons[1].keyEquivalent, "\r");
    EXPECT_FALSE(sim.shell.terminated);
    EXPECT_TRUE(state().isPrivacyActive());

    // The scripted answer is used by the next alert. Quitting this way also switches privacy off.
    sim.alerts.script.push_back({"Quit", std::nullopt});
    sim.shell.quitConfirmingIfProtected();
    EXPECT_TRUE(sim.shell.terminated);
    EXPECT_FALSE(state().isPrivacyActive());
}

TEST(AppDelegateMenu, HasTheApplicationAndEditMenus) {
    const auto menus = AppDelegate::makeMainMenu("quietcurtain");
    // Flattens an item to title, action and key, so the whole menu compares as plain lines. An
    // item without a key ends in an empty field, as About does.
    auto line = [](const ShellMenuItem& item) {
        return item.isSeparator() ? std::string("---")
                                  : item.title + " | " + item.action + " | " + item.keyEquivalent;
    };
    std::vector<std::string> lines;
    for (const auto& menu : menus) {
        lines.push_back("[" + menu.title + "]");
        for (const auto& item : menu.items)
            lines.push_back(line(item));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[]",
                         "About quietcurtain | orderFrontStandardAboutPanel: | ",
                         "---",
                         "Settings\u2026 | openPreferences | ,",
                         "---",
                         "Hide quietcurtain | hide: | h",
                         "Quit quietcurtain | terminate: | q",
                         "[Edit]",
                         "Undo | undo: | z",
                         "Redo | redo: | Z",
                         "---",
                         "Cut | cut: | x",
                         "Copy | copy: | c",
                         "Paste | paste: | v",
                         "Select All | selectAll: | a",
                     }));
}

} // namespace
} // namespace qc
