/*
 * Drives the popover's pause row on a simulated desktop and checks the texts, alerts and state
 * that follow. A test either sets the pause on the state directly or picks an option from the
 * menu; the menu route raises a warning, answered from sim.alerts.script, until the stored
 * suppress key silences it. The answer has to be queued before the choice, because the outcome is
 * read as soon as the choice returns. State changes reach the visible row only after the run loop
 * has settled or advanced.
 */
#include "PopoverFixture.h"

#include "popover/PauseAutoArmRow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qc::test {
namespace {

// Compares whole texts, so a countdown that is one second off or carries extra words does not
// count as shown.
bool shows(const Inspector& in, const std::string& text) {
    auto texts = in.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class PauseRowTest : public PopoverTest {
protected:
    // The result tells whether the option could be chosen, not whether a pause began: it is true
    // after a cancelled warning as well.
    bool choose(const std::string& option) { return in().choose(Query::text("Pause…"), option); }
    bool warningSilenced() const {
        // A key that was never stored reads as false, so a fresh desktop counts as not silenced.
        return sim.defaults.boolValue(PauseAutoArmRow::suppressWarningKey).value_or(false);
    }
};

TEST_F(PauseRowTest, TimeLeftInMinutesThenHoursAndAPauseWithNoEnd) {
    struct Case {
        std::optional<double> seconds;
        const char* remaining;
    };
    // Fractions of a second are cut, not rounded: 59.9 gives 0:59, and 3599.5 stays at 59:59
    // instead of reaching 1:00:00. The hours field appears from 3600 on.
    const std::vector<Case> cases{
        {900, "15:00 left"},    {59.9, "0:59 left"},     {3599.5, "59:59 left"},
        {3600, "1:00:00 left"}, {14400, "4:00:00 left"}, {std::nullopt, "until you resume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remaining);
        // Nothing is resumed between cases, so each call has to replace the pause before it; the
        // last one swaps a timed pause for one without an end.
        state.pauseAutoArm(c.seconds);
        settle();
        EXPECT_TRUE(shows(in(), "Auto-arm paused"));
        EXPECT_TRUE(shows(in(), c.remaining));
        EXPECT_NE(in().find(Query::symbol("pause.circle.fill")), nullptr);
    }
}

TEST_F(PauseRowTest, CountsDownEachSecondAndTurnsBackWhenThePauseRunsOut) {
    state.pauseAutoArm(62);
    settle();
    EXPECT_TRUE(shows(in(), "1:02 left"));
    // 62 - 3 leaves 59 seconds. The next 60 bring the total to 63, one second past the end, where
    // the row must have returned to its first form without a tap.
    sim.runLoop.advance(3);
    EXPECT_TRUE(shows(in(), "0:59 left"));
    sim.runLoop.advance(60);
    EXPECT_TRUE(shows(in(), "Recording your screen?"));
    EXPECT_TRUE(shows(in(), "Pause auto-arm so it doesn't hide things mid-recording"));
}

TEST_F(PauseRowTest, MenuOffersEveryOptionAndResumeEndsThePause) {
    const Node* menu = in().find(Query::text("Pause…"));
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (const Node& item : menu->children)
        items.push_back(item.text);
    // The whole list is compared, so the order and number of the options matter as much as their
    // wording.
    EXPECT_EQ(items, (std::vector<std::string>{"15 minutes", "30 minutes", "1 hour", "2 hours", "4 hours",
                                               "Until I turn it back on"}));

    ASSERT_TRUE(choose("2 hours"));
    // The simulated clock stands still during the choice, so the end can be compared exactly: 2
    // hours are 7200 seconds.
    EXPECT_EQ(state.autoArmPausedUntil(), sim.runLoop.now() + 7200);
    settle();
    ASSERT_TRUE(in().tap(Query::text("Resume")));
    EXPECT_FALSE(state.isAutoArmPaused());
    settle();
    EXPECT_NE(in().find(Query::text("Pause…")), nullptr);
}

TEST_F(PauseRowTest, WarningExplainsThePauseAndOnlyItsFirstButtonPauses) {
    // This part is the same for every option. It ends in a space because the closing sentence of
    // the case is appended directly to it.
    const std::string common =
        "While paused, Quietcurtain will not turn Privacy Mode on by itself — not when a call starts, not "
        "when "
        "you share your screen, and not for a calendar meeting.\n\n"
        "Anything you record or share will look exactly as it does now: your desktop icons, your own "
        "wallpaper, and any Slack or Mail windows all visible to whoever is watching.\n\n"
        "If Privacy Mode is on right now because Quietcurtain armed it, pausing turns it off. Protection you "
        "switched on yourself stays on.\n\n"
        "You can still press \u2318\u21E7P at any time. ";
    struct Case {
        const char* option;
        const char* answer;
        std::string message;
        std::string closing;
        bool paused;
    };
    // The closing times assume a simulated clock at 10:00 AM: one hour gives 11:00 AM, fifteen
    // minutes give 10:15 AM. Advancing the clock inside the loop would break these texts.
    const std::vector<Case> cases{
        {"1 hour", "Pause Auto-Arm", "Pause auto-arm for 1 hour?",
         "Auto-arm switches itself back on at 11:00 AM.", true},
        {"Until I turn it back on", "Pause Auto-Arm", "Pause auto-arm for until i turn it back on?",
         "Auto-arm stays off until you turn it back on — it will not resume by itself.", true},
        {"15 minutes", "Cancel", "Pause auto-arm for 15 minutes?",
         "Auto-arm switches itself back on at 10:15 AM.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Ends the pause a confirmed case left behind, and settling brings the menu back before
        // the next choice.
        state.resumeAutoArm();
        settle();
        sim.alerts.script.push_back({c.answer, std::nullopt});
        ASSERT_TRUE(choose(c.option));
        ASSERT_FALSE(sim.alerts.shown.empty());
        // Shown alerts pile up over the cases, so the last one belongs to this choice.
        const Alert& alert = sim.alerts.shown.back();
        EXPECT_EQ(alert.style, AlertStyle::warning);
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_EQ(alert.informativeText, common + c.closing);
        ASSERT_EQ(alert.buttons.size(), 2u);
        EXPECT_EQ(alert.buttons[0].title, "Pause Auto-Arm");
        // Return confirms the pause and Escape, below, cancels it.
        EXPECT_EQ(alert.buttons[0].keyEquivalent, "\r");
        EXPECT_EQ(alert.buttons[1].title, "Cancel");
        EXPECT_EQ(alert.buttons[1].keyEquivalent, "\x1b");
        EXPECT_EQ(alert.checkBoxTitle, "Don't ask again");
        EXPECT_FALSE(alert.checkBoxOn);
        EXPECT_EQ(state.isAutoArmPaused(), c.paused);
    }
}

TEST_F(PauseRowTest, DontAskAgainSilencesTheWarningOnlyWhenThePauseIsConfirmed) {
    // The second value ticks the check box, here together with Cancel, to show that the tick alone
    // stores nothing.
    sim.alerts.script.push_back({"Cancel", true});
    ASSERT_TRUE(choose("30 minutes"));
    EXPECT_FALSE(warningSilenced()) << "a cancelled warning stores nothing";
    EXPECT_FALSE(state.isAutoArmPaused());

    sim.alerts.script.push_back({"Pause Auto-Arm", true});
    ASSERT_TRUE(choose("30 minutes"));
    EXPECT_TRUE(warningSilenced());
    EXPECT_TRUE(state.isAutoArmPaused());
    // The cancelled warning counts too: one from the first choice and one from the second.
    EXPECT_EQ(sim.alerts.shown.size(), 2u);

    state.resumeAutoArm();
    settle();
    ASSERT_TRUE(choose("4 hours"));
    EXPECT_EQ(sim.alerts.shown.size(), 2u) << "no warning any more";
    EXPECT_EQ(state.autoArmPausedUntil(), sim.runLoop.now() + 14400);
}

TEST_F(PauseRowTest, PausingSwitchesOffOnlyASessionTheApplicationArmed) {
    struct Case {
        const char* name;
        bool armedByApplication;
        bool onAfterwards;
    };
    for (const Case& c :
         {Case{"armed by a call", true, false}, Case{"switched on by the user", false, true}}) {
        SCOPED_TRACE(c.name);
        state.resumeAutoArm();
        // Both cases start with no pause and Privacy Mode off, whatever the case before left
        // behind.
        state.isPrivacyActive = false;
        if (c.armedByApplication) {
            // Both branches end with Privacy Mode on and differ only in how it got there, which is
            // what decides whether the pause turns it off.
            state.armAutomatically({"Zoom", PrivacySession::Source::detected});
        } else {
            state.isPrivacyActive = true;
        }
        settle();
        ASSERT_TRUE(choose("15 minutes"));
        EXPECT_EQ(state.isPrivacyActive(), c.onAfterwards);
    }
}

} // namespace
} // namespace qc::test
