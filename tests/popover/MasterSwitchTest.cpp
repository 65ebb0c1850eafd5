/*
 * Checks Privacy Mode as the popover shows and switches it: the master switch, the footer button,
 * the hot key reminders and the status line. The switch and the button lead to the same change of
 * shared state, which opens or closes a session in the history at once, while the popover's texts
 * are read after a settle. The status line depends on the settings, so tests that need a different
 * line switch protections off before they switch the mode on.
 */
#include "PopoverFixture.h"

#include "core/PrivacyHistory.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qc::test {
namespace {

bool shows(const Inspector& in, const std::string& text) {
    auto texts = in.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(PopoverTest, OffSaysHowToSwitchOn) {
    EXPECT_TRUE(shows(in(), "Privacy Mode Off"));
    EXPECT_TRUE(shows(in(), "Toggle or press \u2318\u21E7P to protect your screen."));
    EXPECT_TRUE(shows(in(), "\u2318\u21E7P")); // the footer's hot key reminder
    EXPECT_TRUE(shows(in(), "Protect Now"));
    EXPECT_NE(in().find(Query::symbol("shield.slash")), nullptr);
    EXPECT_EQ(in().isOn(Query::label("Privacy Mode")), false);

    // The key appears in both the status text and the footer, so this one setting must change
    // both.
    state.set(Settings::globalHotkeyDisplay, "\u2303\u2325Q");
    host.evaluateNow();
    EXPECT_TRUE(shows(in(), "Toggle or press \u2303\u2325Q to protect your screen."));
    EXPECT_TRUE(shows(in(), "\u2303\u2325Q"));
}

TEST_F(PopoverTest, MasterSwitchAndFooterButtonSwitchPrivacyModeAlike) {
    struct Way {
        const char* name;
        std::function<bool(const Inspector&)> switchOn;
        std::function<bool(const Inspector&)> switchOff;
    };
    const std::vector<Way> ways{
        {"master switch", [](const Inspector& in) { return in.toggle(Query::label("Privacy Mode")); },
         [](const Inspector& in) { return in.toggle(Query::label("Privacy Mode")); }},
        {"footer button", [](const Inspector& in) { return in.tap(Query::text("Protect Now")); },
         [](const Inspector& in) { return in.tap(Query::text("End Protection")); }},
    };
    // Held by reference, so it follows the history as sessions are added. The newest is at the
    // front, so front() is the session just started in the second round too.
    const auto& sessions = PrivacyHistory::shared().sessions();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(way.switchOn(in()));
        EXPECT_TRUE(state.isPrivacyActive());
        ASSERT_FALSE(sessions.empty());
        EXPECT_EQ(sessions.front().label, "Turned on manually");
        EXPECT_EQ(sessions.front().source, PrivacySession::Source::manual);
        EXPECT_FALSE(sessions.front().end.has_value());
        settle();
        EXPECT_TRUE(shows(in(), "Privacy Mode Active"));
        EXPECT_TRUE(shows(in(),
                          "Desktop hidden \u00B7 wallpaper covered \u00B7 every window but the one in front "
                          "covered \u00B7 Focus requested."));
        EXPECT_TRUE(shows(in(), "End Protection"));
        EXPECT_FALSE(shows(in(), "Protect Now"));
        EXPECT_NE(in().find(Query::symbol("shield.lefthalf.filled")), nullptr);
        EXPECT_EQ(in().isOn(Query::label("Privacy Mode")), true);

        sim.runLoop.advance(30);
        ASSERT_TRUE(way.switchOff(in()));
        EXPECT_FALSE(state.isPrivacyActive());
        EXPECT_TRUE(sessions.front().end.has_value());
        settle();
        EXPECT_TRUE(shows(in(), "Privacy Mode Off"));
        EXPECT_TRUE(shows(in(), "Protect Now"));
        EXPECT_EQ(in().isOn(Query::label("Privacy Mode")), false);
    }
    // One session for each way: switching off ends an entry and adds none.
    EXPECT_EQ(sessions.size(), 2u);
}

TEST_F(PopoverTest, SwitchMadeElsewhereReachesThePopoverInOneEvaluation) {
    const auto before = host.evaluationCount();
    state.toggleMasterState(); // the hot key
    settle();
    // Exactly one: whatever the toggle changes must be gathered into a single evaluation, not one
    // for each change.
    EXPECT_EQ(host.evaluationCount(), before + 1);
    EXPECT_TRUE(shows(in(), "Privacy Mode Active"));
    EXPECT_TRUE(shows(in(), "End Protection"));
}

// While on, the status line keeps the room of the longest line the checklist can make, and that line is
// measured only: the status line is the one text there is to read.
TEST_F(PopoverTest, TheStatusLineKeepsItsRoomWithoutASecondText) {
    // With both desktop settings off the line loses its opening part, so it differs from the
    // longest line and the two can be told apart.
    for (const auto* setting : {&Settings::hideDesktopIcons, &Settings::hideWidgets}) {
        state.set(*setting, false);
    }
    ASSERT_TRUE(in().toggle(Query::label("Privacy Mode")));
    settle();
    const std::string line =
        "wallpaper covered \u00B7 every window but the one in front covered \u00B7 Focus requested.";
    const std::string longest =
        "Desktop hidden \u00B7 wallpaper covered \u00B7 every window but the one in front "
        "covered \u00B7 notifications held.";
    const Node* status = in().find(Query::text(line));
    ASSERT_NE(status, nullptr);
    // Room is kept for the longest wording, which has the desktop part and ends in "notifications
    // held" where the shown line has "Focus requested".
    EXPECT_EQ(status->props.roomFor, longest);
    const auto texts = in().texts();
    // Both lines contain this word, so a count of one shows that the longest is not among the
    // texts.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("covered") != std::string::npos; }),
              1);
    EXPECT_EQ(in().findAll(Query::textContaining("Desktop hidden")).size(), 0u);
}

TEST_F(PopoverTest, OnWithNothingInForceSaysSo) {
    // All eight settings go off first, since one left on could put a protection in force and into
    // the status line.
    for (const auto* setting : {&Settings::hideDesktopIcons, &Settings::hideWidgets,
                                &Settings::enableDoNotDisturb, &Settings::changeWallpaper,
                                &Settings::blurConfidentialApps, &Settings::blockNotificationsWhileSharing,
                                &Settings::blockSensitivePaste, &Settings::presentModeEngaged}) {
        state.set(*setting, false);
    }
    // Privacy Mode still turns on with nothing to apply, and the status line says so in place of a
    // list.
    ASSERT_TRUE(in().toggle(Query::label("Privacy Mode")));
    settle();
    EXPECT_TRUE(shows(in(), "Privacy Mode Active"));
    EXPECT_TRUE(shows(in(), "No protections are switched on."));
}

} // namespace
} // namespace qc::test
