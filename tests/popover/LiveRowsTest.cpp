/*
 * Checks the popover rows whose text depends on the clock, the countdown after a call goes quiet
 * and that of a peek, along with the call and Present Mode rows. State holds the moment at which a
 * countdown ends, and the row works out the seconds left from the current time. After a change of
 * state a test settles before it inspects the popover. Where it only advances the run loop, a
 * changed number must come from the row's own tick.
 */
#include "PopoverFixture.h"

#include "popover/MeetingDetectorRow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qc::test {
namespace {

bool shows(const Inspector& in, const std::string& text) {
    auto texts = in.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string quietLine(long long seconds) {
    return "Call went quiet — protection stays for " + std::to_string(seconds) + "s";
}

TEST(MeetingDetectorRowTest, QuietCountdownRoundsUpAndVanishesOnceDue) {
    const Date now = Date::since1970(1767603600.0);
    struct Case {
        double secondsLeft;
        std::optional<std::string> line;
    };
    // Seconds are rounded up, so 9.2 reads 10 and 0.3 still reads 1. At exactly 0 the line is
    // gone, so it does not read 0s.
    const std::vector<Case> cases{
        {9.2, quietLine(10)}, {0.3, quietLine(1)}, {10, quietLine(10)}, {0, std::nullopt}, {-4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLeft);
        EXPECT_EQ(MeetingDetectorRow::quietCountdown(now + c.secondsLeft, now), c.line);
    }
    EXPECT_EQ(MeetingDetectorRow::quietCountdown(std::nullopt, now), std::nullopt);
}

TEST_F(PopoverTest, CallRowNamesTheCallWhileChipAndDotFollowTheDetector) {
    EXPECT_TRUE(shows(in(), "Monitoring Zoom, Teams & Meet…"));
    EXPECT_NE(in().find(Query::symbol("video.slash.fill")), nullptr);
    EXPECT_NE(in().find(Query::label("No call detected")), nullptr);

    // The name and the detection are separate state: the name alone changes the text, while the
    // symbol and its label wait for isMeetingActive.
    state.activeMeetingApp = std::string("Zoom");
    settle();
    EXPECT_TRUE(shows(in(), "In meeting: Zoom"));
    EXPECT_NE(in().find(Query::symbol("video.slash.fill")), nullptr) << "named, but no call detected";
    EXPECT_NE(in().find(Query::label("No call detected")), nullptr);

    state.isMeetingActive = true;
    settle();
    EXPECT_NE(in().find(Query::symbol("video.fill")), nullptr);
    EXPECT_NE(in().find(Query::label("Call detected")), nullptr);
}

TEST_F(PopoverTest, QuietCountdownTicksWhileTheRestOfThePopoverIsEvaluatedAgainAndAgain) {
    state.isMeetingActive = true;
    state.callEndingAt = sim.runLoop.now() + 9.2;
    settle();
    EXPECT_TRUE(shows(in(), quietLine(10)));
    // Something else changes every half second: each change evaluates the whole popover again, and the
    // row's own tick must keep its pace through them.
    for (int half = 1; half <= 8; ++half) {
        // Eight halves take 4 s off 9.2, leaving 5.2, which rounds up to 6. A tick started afresh
        // by each of these evaluations could be put off again and again, and the number would lag.
        sim.runLoop.advance(0.5);
        state.set(Settings::changeWallpaper, half % 2 == 0);
        state.isPrivacyActive = half % 2 == 0;
        settle();
    }
    EXPECT_TRUE(shows(in(), quietLine(6)));
    // No settle from here on: 5 s more leaves 0.2, read as 1, and another second passes the end,
    // so the tick alone must remove the line.
    sim.runLoop.advance(5);
    EXPECT_TRUE(shows(in(), quietLine(1))) << "0.2 s left";
    sim.runLoop.advance(1);
    const auto texts = in().texts();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.starts_with("Call went quiet"); }));
}

TEST_F(PopoverTest, ACountdownShownAgainStartsFromTheClockNotFromWhenItWasLastShown) {
    state.callEndingAt = sim.runLoop.now() + 30;
    settle();
    EXPECT_TRUE(shows(in(), quietLine(30)));
    host.hide();
    // 30 less 12.5 leaves 17.5, read as 18. A row that resumed from its last shown value would
    // still read 30.
    sim.runLoop.advance(12.5);
    host.show(view);
    settle();
    EXPECT_TRUE(shows(in(), quietLine(18)));
}

TEST_F(PopoverTest, PresentModeRowFollowsItsSwitch) {
    const std::string footnote =
        "Covers the full display share only. Sharing a single window bypasses these covers.";
    EXPECT_EQ(in().isOn(Query::label("Present Mode")), true);
    EXPECT_TRUE(shows(in(), "Only this window is visible"));
    EXPECT_TRUE(shows(in(), "Click a window to make it the visible one"));
    EXPECT_NE(in().find(Query::symbol("rectangle.inset.filled.badge.record")), nullptr);
    EXPECT_TRUE(shows(in(), footnote));

    ASSERT_TRUE(in().toggle(Query::label("Present Mode")));
    EXPECT_FALSE(state.get(Settings::presentModeEngaged));
    settle();
    EXPECT_TRUE(shows(in(), "Cover everything but this window"));
    EXPECT_TRUE(shows(in(), "For sharing your screen — covers apps not on your list"));
    EXPECT_EQ(in().find(Query::symbol("eye")), nullptr) << "no peek hint while disengaged";
    EXPECT_TRUE(shows(in(), footnote));
}

TEST_F(PopoverTest, PeekHintCountsARunningPeekDownTruncatingElseNamesTheHotKey) {
    struct Case {
        const char* name;
        std::optional<double> peekSecondsAhead;
        bool windows;
        std::string hint;
        Color colour;
    };
    const std::string press = "Press \u2318\u21E7E to show the current window for 8s";
    const std::vector<Case> cases{
        {"no peek", std::nullopt, true, press, Color::secondary},
        {"7.9 s left", 7.9, true, "Showing this window for 7s", Color::orange},
        {"under a second left", 0.6, true, "Showing this window for 0s", Color::orange},
        {"no window to show", 5, false, press, Color::secondary},
        {"over by the clock", -1, true, press, Color::secondary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A peek counts only with both a window and an end still ahead: 5 s without a window, or
        // an end 1 s past, falls back to the hot key hint. Unlike the quiet countdown, this one
        // drops fractions, so 7.9 reads 7 and 0.6 reads 0.
        state.peekWindowIDs = c.windows ? std::set<std::uint32_t>{7} : std::set<std::uint32_t>{};
        state.peekUntil =
            c.peekSecondsAhead ? std::optional(sim.runLoop.now() + *c.peekSecondsAhead) : std::nullopt;
        settle();
        const Node* hint = in().find(Query::text(c.hint));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(in().foreground(*hint), c.colour);
    }
    // The hint takes its key from this setting, so a changed hot key must show up in it.
    state.set(Settings::peekHotkeyDisplay, "\u2303E");
    state.peekUntil = std::nullopt;
    settle();
    EXPECT_TRUE(shows(in(), "Press \u2303E to show the current window for 8s"));
}

TEST_F(PopoverTest, RunningPeekCountsDownOnTheRowsTick) {
    state.peekWindowIDs = {7};
    state.peekUntil = sim.runLoop.now() + 8;
    settle();
    // As fractions are dropped, a full 8 here means that settling has used up none of the peek's
    // time.
    EXPECT_TRUE(shows(in(), "Showing this window for 8s"));
    sim.runLoop.advance(3);
    EXPECT_TRUE(shows(in(), "Showing this window for 5s"));
}

} // namespace
} // namespace qc::test
