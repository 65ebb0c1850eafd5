/*
 * Covers the general settings pane, chiefly the switch for launching at login, which has to agree
 * with the login item kept by the system. On appearing, the pane copies the system's status into
 * the switch and the stored setting; on a flip it registers or unregisters, then shows the
 * resulting status with a note if something is left to do or went wrong. The simulated login items
 * count the calls and can refuse them or ask for approval. The badge and sound switches are
 * checked for what they store and for the shell action they trigger.
 */
#include "SettingsFixture.h"

#include "settings/GeneralSettingsView.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kWaiting =
    "Waiting for your approval in System Settings \u25B8 General \u25B8 Login Items.";
constexpr const char* kApprove =
    "Approve Quietcurtain in System Settings \u25B8 General \u25B8 Login Items to finish.";
constexpr const char* kEnableFailed =
    "Couldn't enable this. Move Quietcurtain to your Applications folder and try again.";

class GeneralPaneTest : public SettingsTest {
protected:
    void open() {
        state.pendingSettingsTab = "General";
        show();
    }
    // A switch that cannot be found reads as off.
    bool launchSwitch() { return in().isOn(Query::label("Launch at login")).value_or(false); }
    // The note lives in the view itself, so the pane must be showing when this is called.
    const std::optional<std::string>& note() {
        return in().component<GeneralSettingsView>()->launchAtLoginNote();
    }
};

TEST_F(GeneralPaneTest, ShowsItsCardsWithTheirDefaults) {
    open();
    for (const char* text :
         {"STARTUP & BEHAVIOR", "Launch at login", "Start Quietcurtain automatically when you sign in",
          "Show privacy badge in menu bar",
          "Shows whether Privacy Mode is on, plus a countdown before a scheduled arm",
          "AUDIO & NOTIFICATIONS", "Play sound on mode toggle",
          "A subtle chime when protection turns on or off", "DO NOT DISTURB", "Focus control"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    EXPECT_EQ(in().isOn(Query::label("Launch at login")), false);
    EXPECT_EQ(in().isOn(Query::label("Show privacy badge in menu bar")), true);
    // Of the three switches only the badge starts on, which is why flipping it in the last test
    // stores false while flipping the sound switch stores true.
    EXPECT_EQ(in().isOn(Query::label("Play sound on mode toggle")), false);
}

TEST_F(GeneralPaneTest, TheLaunchSwitchMirrorsTheLoginItemWhenThePaneAppears) {
    struct Case {
        const char* name;
        LoginItemStatus status;
        bool stored;
        bool on;
        std::optional<std::string> note;
    };
    // The system's status wins over the stored value in both directions. Waiting for approval
    // counts as on, and it is the only status here that brings a note; notRegistered and notFound
    // both count as off.
    const std::vector<Case> cases{
        {"waiting for approval though the setting is off", LoginItemStatus::requiresApproval, false, true,
         kWaiting},
        {"removed by the user though the setting is on", LoginItemStatus::notRegistered, true, false,
         std::nullopt},
        {"enabled", LoginItemStatus::enabled, false, true, std::nullopt},
        {"not found", LoginItemStatus::notFound, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is mirrored on appearing, so the pane is hidden before the case is arranged
        // and opened afterwards. In the first round there is nothing to hide yet.
        host.hide();
        sim.loginItems.current = c.status;
        state.set(GeneralSettings::launchAtLogin, c.stored);
        open();
        EXPECT_EQ(launchSwitch(), c.on);
        // The stored setting is corrected along with the switch: with true stored and the item not
        // registered, opening the pane writes false.
        EXPECT_EQ(state.get(GeneralSettings::launchAtLogin), c.on);
        EXPECT_EQ(note(), c.note);
        EXPECT_EQ(shows(kWaiting), c.note.has_value());
    }
    // Showing is not registering.
    EXPECT_EQ(sim.loginItems.registrations + sim.loginItems.unregistrations, 0);
}

TEST_F(GeneralPaneTest, FlippingTheLaunchSwitchRegistersAndFailuresPutItBack) {
    open();
    struct Step {
        const char* name;
        // Run just before the flip to set how the simulated login items will answer it.
        std::function<void()> arrange;
        bool on;
        std::optional<std::string> note;
        LoginItemStatus status;
    };
    // The steps share one pane and build on each other, so their order matters. The switch goes
    // from off to off (refused), on (awaiting approval), on (removal refused), off and on again,
    // and each flip starts from where the last one left it.
    const std::vector<Step> steps{
        {"register refused", [this] { sim.loginItems.registerFailure = "no"; }, false, kEnableFailed,
         LoginItemStatus::notRegistered},
        {"register waits for approval",
         [this] {
             // Takes back the refusal set by the step before, which would otherwise block this
             // registration too.
             sim.loginItems.registerFailure.reset();
             sim.loginItems.approvalNeeded = true;
         },
         true, kApprove, LoginItemStatus::requiresApproval},
        {"unregister refused", [this] { sim.loginItems.unregisterFailure = "Operation not permitted."; },
         true, "Couldn't turn this off: Operation not permitted.", LoginItemStatus::requiresApproval},
        {"unregister", [this] { sim.loginItems.unregisterFailure.reset(); }, false, std::nullopt,
         LoginItemStatus::notRegistered},
        {"register", [this] { sim.loginItems.approvalNeeded = false; }, true, std::nullopt,
         LoginItemStatus::enabled},
    };
    int calls = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.arrange();
        ASSERT_TRUE(in().toggle(Query::label("Launch at login")));
        settle();
        // Refused attempts are counted as well. When a failure puts the switch back, that change
        // must not be taken for another flip, or the total would rise by two in one step.
        EXPECT_EQ(sim.loginItems.registrations + sim.loginItems.unregistrations, ++calls)
            << "one call per flip";
        EXPECT_EQ(launchSwitch(), step.on);
        EXPECT_EQ(state.get(GeneralSettings::launchAtLogin), step.on);
        // A step that succeeds outright expects no note, so the message from an earlier failure
        // has to be cleared.
        EXPECT_EQ(note(), step.note);
        EXPECT_EQ(sim.loginItems.status(), step.status);
        if (step.note) {
            EXPECT_TRUE(shows(*step.note));
        }
    }
}

TEST_F(GeneralPaneTest, TheBadgeSwitchRefreshesTheStatusItemAndTheSoundSwitchOnlyStores) {
    open();
    ASSERT_TRUE(in().toggle(Query::label("Show privacy badge in menu bar")));
    // The setting is read without settling first, so the switch has to write it during the flip
    // itself.
    EXPECT_FALSE(state.get(Settings::showMenuBarBadge));
    EXPECT_EQ(sim.shell.actions, std::vector<std::string>{ShellActions::refreshStatusItemBadge});
    ASSERT_TRUE(in().toggle(Query::label("Play sound on mode toggle")));
    EXPECT_TRUE(state.get(Settings::playNotificationSound));
    // The count is still one from the badge switch, so the sound switch sent no action to the
    // shell.
    EXPECT_EQ(sim.shell.actions.size(), 1u);
}

} // namespace
} // namespace qc::test
