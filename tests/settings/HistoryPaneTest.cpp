/*
 * Checks the History pane by putting sessions into the shared privacy log, or by switching Privacy
 * Mode on and off, and reading the texts, symbols and colours the settings window then draws. A
 * plain test covers the wording of durations; the others share a fixture that dates its sessions
 * back from the simulated clock. Sessions assigned before open() are there at the first draw,
 * while a change made with the pane open needs settle() before it is read. The expected dates rest
 * on a clock that starts at Jan 5, 2026, 10:00 AM.
 */
#include "SettingsFixture.h"

#include "core/PrivacyHistory.h"
#include "settings/HistorySettingsView.h"

#include <limits>
#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr double kHour = 3600;
constexpr double kDay = 24 * kHour;

class HistoryPaneTest : public SettingsTest {
protected:
    void open() {
        state.pendingSettingsTab = "History";
        show();
    }
    // A session that started `ago` seconds before now and lasted `length` seconds (open when none).
    PrivacySession session(std::string label, PrivacySession::Source source, double ago,
                           std::optional<double> length) {
        // The end is derived from the start, so a negative length gives a session that ends before
        // it began: 100 seconds ago with length -50 ends 150 seconds ago.
        const Date start = sim.runLoop.now() - ago;
        return PrivacySession{start, length ? std::optional(start + *length) : std::nullopt, std::move(label),
                              source};
    }
    // What the pane shows, read on its own tree.
    const Node& pane() const {
        // Finds the component whose mounted object is the History view. Reading below it keeps
        // texts and dividers drawn elsewhere in the window out of the results.
        const Node* node = in().find(Query::where([](const Node& n) {
            return n.kind == NodeKind::component && dynamic_cast<HistorySettingsView*>(n.mounted);
        }));
        EXPECT_NE(node, nullptr);
        return *node;
    }

    // The same log the pane reads, so assigning its sessions replaces what is listed. Tests that
    // assign none rely on it being empty when they start.
    PrivacyHistory& history = PrivacyHistory::shared();
};

TEST(HistoryDuration, KeepsAtMostTwoAdjacentUnitsOfHoursMinutesAndSeconds) {
    struct Case {
        double seconds;
        std::optional<std::string> text;
    };
    // Fractions are cut, not rounded, so 59.9 gives 59s. Hours are the largest unit, so three days
    // read 72h. 3605 is 1 hour, 0 minutes and 5 seconds: the minutes are zero, and the seconds are
    // dropped because they are not adjacent to the hours. Lengths that are negative, infinite or
    // not a number have no text.
    const std::vector<Case> cases{
        {0, "0s"},
        {1, "1s"},
        {59.9, "59s"},
        {60, "1m"},
        {125, "2m 5s"},
        {3600, "1h"},
        {3605, "1h"},
        {5400, "1h 30m"},
        {3 * kDay, "72h"},
        {-1, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(HistorySettingsView::durationText(c.seconds), c.text);
    }
}

TEST_F(HistoryPaneTest, AnEmptyLogSaysSoAndOffersNoClearing) {
    open();
    for (const char* text : {"LAST 7 DAYS", "No sessions in the last 7 days",
                             "Time still running is counted once the session ends.", "SESSIONS",
                             "Nothing yet. Turn Privacy Mode on and it will be logged here.",
                             "Kept on this Mac only \u2014 never uploaded \u2014 and limited to the 100 most "
                             "recent sessions."}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    EXPECT_FALSE(shows("Clear History\u2026"));
}

TEST_F(HistoryPaneTest, ListsSessionsNewestFirstWithSourceStartAndLength) {
    // The ages put four sessions inside the last seven days and one outside. The lengths 0.2 and
    // -50 both have to show as 1s, and the session without an end as Interrupted, since nothing is
    // recording.
    history.sessions = {
        session("Design review (Zoom)", PrivacySession::Source::calendar, 2 * kHour, 5400),
        session("zoom.us", PrivacySession::Source::detected, 3 * kDay, std::nullopt),
        session("Turned on manually", PrivacySession::Source::manual, 6 * kDay, 0.2),
        session("Clock set back", PrivacySession::Source::manual, 6.5 * kDay, -50),
        session("Last month", PrivacySession::Source::manual, 30 * kDay, kHour),
    };
    open();
    struct Row {
        const char* label;
        const char* symbol;
        std::string detail;
        const char* trailing;
        Color colour;
    };
    const std::vector<Row> rows{
        {"Design review (Zoom)", "calendar.badge.clock", "Calendar \u00B7 Jan 5, 2026 at 8:00 AM", "1h 30m",
         Color::secondary},
        {"zoom.us", "video.fill", "Auto-detected \u00B7 Jan 2, 2026 at 10:00 AM", "Interrupted",
         Color::orange},
        {"Turned on manually", "hand.tap.fill", "Manual \u00B7 Dec 30, 2025 at 10:00 AM", "1s",
         Color::secondary},
        {"Clock set back", "hand.tap.fill", "Manual \u00B7 Dec 29, 2025 at 10:00 PM", "1s", Color::secondary},
        {"Last month", "hand.tap.fill", "Manual \u00B7 Dec 6, 2025 at 10:00 AM", "1h", Color::secondary},
    };
    // The search for each label resumes at the previous row's label, so a row out of order is not
    // found and the assertion ends the test. The distance check keeps at[1] and at[2] inside the
    // list.
    const auto texts = Inspector(pane()).texts();
    auto at = texts.begin();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // In this order, each row's texts together.
        at = std::find(at, texts.end(), row.label);
        ASSERT_NE(at, texts.end());
        ASSERT_GE(std::distance(at, texts.end()), 3);
        EXPECT_EQ(at[1], row.detail);
        EXPECT_EQ(at[2], row.trailing);
        EXPECT_EQ(in().foreground(*in().find(Query::text(row.trailing))), row.colour);
    }
    EXPECT_EQ(in().findAll(Query::symbol("hand.tap.fill")).size(), 3u);
    // The summary counts the four sessions of the last seven days; the open one adds nothing.
    EXPECT_TRUE(shows("4 sessions \u00B7 1h 30m protected"));
    // Every row but the last draws a divider.
    EXPECT_EQ(Inspector(pane()).findAll(Query::kind(NodeKind::divider)).size(), rows.size() - 1);
}

TEST_F(HistoryPaneTest, TheSummaryCountsTheLastSevenDaysAndShowsAtLeastOneSecond) {
    struct Case {
        const char* name;
        std::vector<PrivacySession> sessions;
        const char* summary;
    };
    // The dates are fixed here, before the loop, so the clock must stand still across the cases
    // for the session exactly 7 days old to count; one second more leaves it out. In the second
    // case 65 + 60 = 125 seconds gives 2m 5s.
    const std::vector<Case> cases{
        {"one short session",
         {session("a", PrivacySession::Source::manual, kHour, 0.3)},
         "1 session \u00B7 1s protected"},
        {"two, one just inside the week",
         {session("a", PrivacySession::Source::manual, kHour, 65),
          session("b", PrivacySession::Source::manual, 7 * kDay, 60)},
         "2 sessions \u00B7 2m 5s protected"},
        {"only older ones",
         {session("a", PrivacySession::Source::manual, 7 * kDay + 1, kHour)},
         "No sessions in the last 7 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.sessions = c.sessions;
        open();
        EXPECT_TRUE(shows(c.summary));
        // Older sessions are still listed and can be cleared.
        EXPECT_TRUE(shows("Clear History\u2026"));
        host.hide();
    }
}

TEST_F(HistoryPaneTest, TheRunningSessionIsMarkedOnlyWhileTheLogRecordsAndPrivacyModeIsOn) {
    open();
    // Setting the flag is enough to log a session, with the manual source and the current time as
    // its start.
    state.isPrivacyActive = true;
    settle();
    EXPECT_TRUE(shows("Manual \u00B7 Jan 5, 2026 at 10:00 AM"));
    const Node* running = in().find(Query::text("In progress"));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(in().foreground(*running), Color::green);
    // Nothing ticks; drawn again, the live session counts up to now.
    advance(90);
    host.hide();
    open();
    EXPECT_TRUE(shows("1 session \u00B7 1m 30s protected"));
    EXPECT_TRUE(shows("In progress"));
    state.isPrivacyActive = false;
    settle();
    EXPECT_FALSE(shows("In progress"));
    EXPECT_TRUE(shows("1m 30s"));

    // A session a previous run left open is interrupted, not running.
    history.sessions = {session("Left open", PrivacySession::Source::manual, kHour, std::nullopt)};
    settle();
    const Node* interrupted = in().find(Query::text("Interrupted"));
    ASSERT_NE(interrupted, nullptr);
    EXPECT_EQ(in().foreground(*interrupted), Color::orange);
}

TEST_F(HistoryPaneTest, ClearingAsksInPlaceAndDeletesTheWholeLog) {
    history.sessions = {session("a", PrivacySession::Source::manual, kHour, 60),
                        session("b", PrivacySession::Source::calendar, 30 * kDay, 60)};
    open();
    // The button gives way to a question with Cancel and Delete in the pane itself, so each tap
    // needs settle() before the new texts can be read.
    ASSERT_TRUE(in().tap(Query::text("Clear History\u2026")));
    settle();
    // Counts every stored session, not only the last seven days.
    EXPECT_TRUE(shows("Delete all 2 records?"));
    EXPECT_FALSE(shows("Clear History\u2026"));
    ASSERT_TRUE(in().tap(Query::text("Cancel")));
    settle();
    EXPECT_TRUE(shows("Clear History\u2026"));
    EXPECT_EQ(history.sessions().size(), 2u);

    ASSERT_TRUE(in().tap(Query::text("Clear History\u2026")));
    settle();
    ASSERT_TRUE(in().tap(Query::text("Delete")));
    settle();
    EXPECT_TRUE(history.sessions().empty());
    // These bytes are an empty JSON array: clearing has to overwrite the stored log too, or the
    // deleted sessions could return at the next launch.
    EXPECT_EQ(sim.defaults.value("privacySessions"), DefaultsValue(Bytes{'[', ']'}));
    EXPECT_TRUE(shows("Nothing yet. Turn Privacy Mode on and it will be logged here."));
    EXPECT_FALSE(shows("Delete all 2 records?"));
    EXPECT_FALSE(shows("Clear History\u2026"));
}

TEST_F(HistoryPaneTest, ClearingWhileRecordingDropsTheRunningPeriodButNotTheNextSession) {
    state.isPrivacyActive = true;
    open();
    ASSERT_TRUE(in().tap(Query::text("Clear History\u2026")));
    settle();
    EXPECT_TRUE(shows("Delete all 1 records?"));
    ASSERT_TRUE(in().tap(Query::text("Delete")));
    settle();
    // Ending the period whose entry was deleted must not write it back. Switching on again then
    // starts exactly one new entry.
    state.isPrivacyActive = false;
    settle();
    EXPECT_TRUE(history.sessions().empty());
    state.isPrivacyActive = true;
    settle();
    EXPECT_EQ(history.sessions().size(), 1u);
    EXPECT_TRUE(shows("In progress"));
}

} // namespace
} // namespace qc::test
