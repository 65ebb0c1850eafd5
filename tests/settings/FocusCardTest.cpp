/*
 * Tests the card that helps a user set up the two Shortcuts for Do Not Disturb. A simulated
 * command line tool answers "list" with the Shortcuts that exist and runs them with a chosen exit
 * status, each run taking simulated time that advance() lets pass. The card lists on appearing, on
 * its button and when the application becomes active again, and its form follows the latest
 * answer. The run log of the simulated processes shows what the card started and in which order.
 */
#include "SettingsFixture.h"

#include "settings/DoNotDisturbSetupCard.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kChecking = "Checking for your Shortcuts\u2026";
constexpr const char* kDetected = "Shortcuts detected \u2014 Do Not Disturb is wired up.";
constexpr const char* kNotFound = "Shortcuts not found yet.";

class FocusCardTest : public SettingsTest {
protected:
    // The tool is installed before any test body runs, because the card starts its first listing
    // as soon as it appears.
    FocusCardTest() { tool.install(sim); }
    void open() {
        state.pendingSettingsTab = "General";
        show();
    }
    // Use this only after open(), since the card has to be on screen to be found.
    DoNotDisturbSetupCard& card() { return *in().component<DoNotDisturbSetupCard>(); }
    // Counts the listings started so far. Only runs whose sole argument is "list" match, so runs
    // of the Shortcuts themselves, which carry a name as second argument, are left out.
    int lists() const {
        int n = 0;
        for (const auto& run : sim.processes.runs())
            n += run.arguments == std::vector<std::string>{"list"};
        return n;
    }

    ShortcutsTool tool;
};

TEST_F(FocusCardTest, ChecksOnAppearingThenShowsTheVerifiedForm) {
    // A listing of two seconds leaves time to look at the card before the answer is in; advance(2)
    // then delivers it.
    tool.listSeconds = 2;
    open();
    EXPECT_TRUE(shows(kChecking));
    EXPECT_TRUE(in().isDisabled(Query::text("Open Shortcuts")));
    EXPECT_NE(in().find(Query::symbol("moon.fill")), nullptr);
    EXPECT_FALSE(shows("Test"));

    advance(2);
    EXPECT_TRUE(shows(kDetected));
    EXPECT_EQ(in().foreground(*in().find(Query::text(kDetected))), Color::green);
    EXPECT_FALSE(in().isDisabled(Query::text("Re-check")));
    EXPECT_EQ(in().help(Query::text("Test")), "Runs both Shortcuts once: Focus turns on, then off again");
    EXPECT_NE(in().find(Query::symbol("checkmark.seal.fill")), nullptr);
    EXPECT_TRUE(shows("DO NOT DISTURB"));
    EXPECT_TRUE(shows(
        "macOS only lets apps toggle Focus through Shortcuts. Create two Shortcuts named \u201CQuietcurtain "
        "DND On\u201D and \u201CQuietcurtain DND Off\u201D that turn a Focus on and off \u2014 Quietcurtain "
        "runs them automatically, and only ever runs \u201COff\u201D after it ran \u201COn\u201D. macOS "
        "gives apps no way to see which Focus was on before, so a Focus you had on yourself ends with the "
        "session; a Focus that lets some people or apps through lets their banners through too."));

    // Re-checking keeps the verified form, greyed, and opens nothing.
    ASSERT_TRUE(in().tap(Query::text("Re-check")));
    settle();
    EXPECT_TRUE(shows(kChecking));
    EXPECT_EQ(in().foreground(*in().find(Query::text(kChecking))), Color::secondary);
    // During the first check the greyed button was "Open Shortcuts". Here it is "Re-check", so the
    // form last reached stays in place while a new answer is pending.
    EXPECT_TRUE(in().isDisabled(Query::text("Re-check")));
    EXPECT_TRUE(sim.workspace.openedURLs.empty());
}

TEST_F(FocusCardTest, OpenShortcutsOpensTheApplicationOrItsAddressAndChecks) {
    // With no Shortcuts made, the listing ends in the form for not found, which offers "Open
    // Shortcuts" as an enabled button.
    tool.made.clear();
    open();
    EXPECT_TRUE(shows(kNotFound));
    EXPECT_EQ(lists(), 1);

    ASSERT_TRUE(in().tap(Query::text("Open Shortcuts")));
    settle();
    // The workspace knows no Shortcuts application yet, so its address is opened instead.
    EXPECT_EQ(sim.workspace.openedURLs, std::vector<std::string>{"shortcuts://"});
    EXPECT_EQ(lists(), 2);

    // Once the application has a known path, that path is opened and the count of opened addresses
    // stays at one.
    sim.workspace.installedApplications["com.apple.shortcuts"] = "/Applications/Shortcuts.app";
    ASSERT_TRUE(in().tap(Query::text("Open Shortcuts")));
    settle();
    EXPECT_EQ(sim.workspace.openedApplications, std::vector<std::string>{"/Applications/Shortcuts.app"});
    EXPECT_EQ(sim.workspace.openedURLs.size(), 1u);

    // The user comes back from the Shortcuts application having made them.
    tool.made = {NotificationShield::onShortcutName, NotificationShield::offShortcutName};
    sim.shell.resignActive();
    sim.shell.becomeActive();
    settle();
    // Four listings: one on appearing, one for each of the two taps, and one on coming back.
    EXPECT_EQ(lists(), 4);
    EXPECT_TRUE(shows(kDetected));
}

TEST_F(FocusCardTest, OnlyTheLatestCheckWritesItsAnswer) {
    // The first listing is slow and finds both; the second, started later, is quick and finds none.
    tool.listSeconds = 5;
    open();
    // The first listing is still running when the tool changes, so the second one starts with
    // different contents and a shorter duration. Both start at 0 seconds and end at 5 and 1.
    tool.made.clear();
    tool.listSeconds = 1;
    sim.shell.resignActive();
    sim.shell.becomeActive();
    advance(1);
    EXPECT_TRUE(shows(kNotFound));
    // The check counts as finished once the latest listing has answered, although the older one
    // runs for another four seconds.
    EXPECT_FALSE(card().checking());
    advance(4); // the first answer arrives late and is dropped
    EXPECT_TRUE(shows(kNotFound));
    EXPECT_FALSE(card().configured());
}

TEST_F(FocusCardTest, TheTestRunsBothShortcutsAndSaysHowTheyWent) {
    struct Case {
        const char* name;
        int onStatus;
        int offStatus;
        const char* result;
    };
    // A non-zero exit status counts as a failure. Off runs even when On has failed, so each case
    // expects two runs, and the message names the Shortcut that went wrong.
    const std::vector<Case> cases{
        {"both ran", 0, 0,
         "Both Shortcuts ran. If a Focus came on for a moment and went off again, Do Not Disturb is set up."},
        {"On failed; Off still ran", 1, 0,
         "\u201CQuietcurtain DND On\u201D did not run cleanly \u2014 open it in Shortcuts and check it sets "
         "a Focus on."},
        {"Off failed", 0, 1,
         "\u201CQuietcurtain DND Off\u201D did not run cleanly, so the Focus may still be on \u2014 check it "
         "in Shortcuts."},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.runStatus[NotificationShield::onShortcutName] = c.onStatus;
        tool.runStatus[NotificationShield::offShortcutName] = c.offStatus;
        // The log already holds the listing from opening and the runs of earlier cases, so
        // positions are taken relative to this count: On is at before, Off at before + 1.
        const std::size_t before = sim.processes.runs().size();
        ASSERT_TRUE(in().tap(Query::text("Test")));
        settle();
        EXPECT_TRUE(in().isDisabled(Query::text("Testing\u2026")));
        advance(3); // On (1 s), the pause (1 s), Off (1 s)
        ASSERT_EQ(sim.processes.runs().size(), before + 2);
        EXPECT_EQ(sim.processes.runs()[before].arguments[1], NotificationShield::onShortcutName);
        EXPECT_EQ(sim.processes.runs()[before + 1].arguments[1], NotificationShield::offShortcutName);
        EXPECT_TRUE(shows(c.result));
        EXPECT_FALSE(in().isDisabled(Query::text("Test")));
    }
}

TEST_F(FocusCardTest, TheTestWaitsWhilePrivacyModeIsOn) {
    open();
    state.isPrivacyActive = true;
    settle();
    // The button stays visible but greyed while Privacy Mode is on, and its help text gives the
    // reason in place of describing the two runs.
    EXPECT_TRUE(in().isDisabled(Query::text("Test")));
    EXPECT_EQ(in().help(Query::text("Test")), "Available while Privacy Mode is off");
}

TEST_F(FocusCardTest, TheSandboxedEditionShowsAReducedForm) {
    // The variable is set before open(), so the card comes up in its reduced form from the start.
    // The tool still has both Shortcuts, yet the card keeps the moon symbol and offers no test,
    // since it claims no verified result here.
    sim.environment.variables["APP_SANDBOX_CONTAINER_ID"] = "x";
    open();
    EXPECT_TRUE(
        shows("Requires both correctly configured Shortcuts. Quietcurtain cannot verify their result in this "
              "edition."));
    EXPECT_FALSE(in().isDisabled(Query::text("Open Shortcuts")));
    EXPECT_FALSE(shows("Test"));
    EXPECT_NE(in().find(Query::symbol("moon.fill")), nullptr);
    EXPECT_TRUE(shows(
        "Focus features are opt-in. Before enabling Do Not Disturb or Notification Blocker, create "
        "\u201CQuietcurtain DND On\u201D to turn a Focus on and \u201CQuietcurtain DND Off\u201D to turn "
        "it off. Running them opens the Shortcuts app."));
}

} // namespace
} // namespace qc::test
