/*
 * Drives the popover through shared app state and reads back what it shows, to pin down when its
 * conditional cards appear, where they stand and what they say. The popover tests follow one path:
 * change state, settle so that the popover is evaluated again, then inspect the result. Taps go
 * the other way, from a button into state and the privacy history. The wording of the missed
 * notifications card is checked apart from the popover, on summaries built by hand.
 */
#include "PopoverFixture.h"

#include "core/PrivacyHistory.h"
#include "popover/MissedNotificationsCard.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qc::test {
namespace {

// Where text first shows among the popover's texts; -1 when it does not.
long positionOf(const Inspector& in, const std::string& text) {
    // Matches a whole text exactly, so a title that is only part of a longer line is not found.
    auto texts = in.texts();
    auto found = std::find(texts.begin(), texts.end(), text);
    return found == texts.end() ? -1 : found - texts.begin();
}

const UpcomingMeeting standup{"Standup", Date::since1970(1767603600.0 + 1800), "Zoom"}; // 10:30 AM local

// Adds to the popover fixture the two states these cards depend on: a session armed by the
// calendar, and a summary of a sharing period that has ended. Neither helper settles, so a test
// must do that before it inspects the popover.
class CardsTest : public PopoverTest {
protected:
    // Arms Privacy Mode for the calendar ahead of the meeting, as calendar arming does.
    void armEarlyFor(const UpcomingMeeting& meeting) {
        // The session label and the event id are fixed; only the event carries the meeting's
        // title, service and start, with an end 1800 s later.
        state.armAutomatically({"Standup", PrivacySession::Source::calendar});
        state.addCalendarSessionEvent(
            {"standup-1", meeting.title, meeting.service, meeting.start, meeting.start + 1800});
    }
    void summarise(std::vector<std::string> apps = {"Slack"}) {
        // One reading of the clock gives both ends, so the period is exactly 600 s and ends now.
        // The confirmed outcome gives the card the title the tests search for.
        const Date now = sim.runLoop.now();
        state.suppressionSummary =
            SuppressionSummary{now - 600, now, std::move(apps), FocusOutcome::confirmed()};
    }
};

TEST_F(CardsTest, SectionsShowAlwaysAndCardsInTheirOrderOnlyUnderTheirConditions) {
    const std::vector<std::string> sections{"PRE-MEETING CHECKLIST", "PRESENT MODE",
                                            "ACTIVE MEETING DETECTOR"};
    // Starting at -1 makes the strict comparison catch a missing title as well as a misplaced one,
    // since -1 is not greater than -1.
    long last = -1;
    for (const auto& title : sections) {
        SCOPED_TRACE(title);
        EXPECT_GT(positionOf(in(), title), last);
        last = positionOf(in(), title);
    }
    EXPECT_EQ(positionOf(in(), "Notifications held while sharing"), -1);
    EXPECT_EQ(in().find(Query::symbol("calendar.badge.clock")), nullptr);

    summarise();
    state.set(Settings::calendarAutoArm, true);
    state.nextMeeting = standup;
    settle();
    const long missed = positionOf(in(), "Notifications held while sharing");
    const long hint = positionOf(in(), "Auto-arm in 15 min");
    // This check anchors the chain: once the card is known to be present, each later position must
    // be greater, which gives the order missed card, hint, checklist.
    EXPECT_GE(missed, 0);
    EXPECT_GT(hint, missed);
    EXPECT_GT(positionOf(in(), "PRE-MEETING CHECKLIST"), hint);
}

TEST_F(CardsTest, CalendarSlotShowsTheSnoozeCardElseTheHintWhileCalendarArmingIsOn) {
    struct Case {
        const char* name;
        bool calendarAutoArm;
        bool nextMeetingKnown;
        bool armedEarly;
        const char* shown; // the card's first line, or none
    };
    const std::vector<Case> cases{
        {"calendar arming off", false, true, false, nullptr},
        {"on, no meeting ahead", true, false, false, nullptr},
        {"on, a meeting ahead", true, true, false, "Auto-arm in 15 min"},
        {"armed early: the snooze card wins", true, true, true, "Armed early for Zoom"},
        {"armed early with calendar arming since switched off", false, false, true, "Armed early for Zoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the session an earlier case may have armed, so that early arming does not leak into
        // the next case.
        state.isPrivacyActive = false;
        state.set(Settings::calendarAutoArm, c.calendarAutoArm);
        state.nextMeeting = c.nextMeetingKnown ? std::optional(standup) : std::nullopt;
        if (c.armedEarly) armEarlyFor(standup);
        settle();
        // Both cards carry this symbol, so a count of one also proves that the hint gives way when
        // the snooze card shows.
        auto cards = in().findAll(Query::symbol("calendar.badge.clock"));
        EXPECT_EQ(cards.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_GE(positionOf(in(), c.shown), 0);
        }
    }
}

TEST_F(CardsTest, HintCountsToTheArmingMomentInMinutesThenHours) {
    state.set(Settings::calendarAutoArm, true);
    struct Case {
        double secondsToArming;
        const char* firstLine;
    };
    const std::vector<Case> cases{
        {20, "Auto-arm now"},       {-300, "Auto-arm now"},       {90, "Auto-arm in 2 min"},
        {3600, "Auto-arm in 1 hr"}, {4800, "Auto-arm in 1.3 hr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        UpcomingMeeting meeting = standup;
        // Works back from the wanted delay: the arming moment is the start less the lead, so a
        // start of now + lead + 90 leaves 90 s, which reads 2 min. 20 s already reads now rather
        // than 1 min, and 4800 s is 1.33 hr, shown as 1.3.
        meeting.start = sim.runLoop.now() + state.calendarLeadSeconds() + c.secondsToArming;
        state.nextMeeting = meeting;
        settle();
        EXPECT_GE(positionOf(in(), c.firstLine), 0);
        EXPECT_GE(positionOf(in(), "Zoom · Standup"), 0);
    }
}

TEST_F(CardsTest, SnoozeSaysWhichMeetingArmedAndHandsTheMinutesBackAsTheUsersSwitchOff) {
    armEarlyFor(standup);
    settle();
    ASSERT_TRUE(state.isPreMeetingArm());
    EXPECT_GE(positionOf(in(), "Armed early for Zoom"), 0);
    EXPECT_GE(positionOf(in(), "Standup starts at 10:30 AM"), 0);
    const std::string button = "Not now — protection returns at 10:30 AM";
    EXPECT_EQ(
        in().help(Query::text(button)),
        "Gives back only the minutes before the meeting. Protection comes back on when the call starts, "
        "and a live microphone or camera still arms it at any time.");

    ASSERT_TRUE(in().tap(Query::text(button)));
    EXPECT_FALSE(state.isPrivacyActive());
    // The test does not advance the clock between the tap and this check, so the recorded moment
    // must equal now exactly.
    EXPECT_EQ(state.lastUserDisarmAt, sim.runLoop.now());
    // The session is closed, not removed: the history keeps its one entry, now with an end.
    ASSERT_EQ(PrivacyHistory::shared().sessions().size(), 1u);
    EXPECT_TRUE(PrivacyHistory::shared().sessions().front().end.has_value());
    settle();
    EXPECT_EQ(positionOf(in(), "Armed early for Zoom"), -1);
}

TEST(MissedNotificationsCardTest, TitleAndParagraphFollowTheFocusOutcomeAndTheHeldTime) {
    const Date start = Date::since1970(1767603600.0);
    struct Case {
        const char* name;
        double seconds;
        std::optional<FocusOutcome> outcome;
        std::vector<std::string> apps;
        const char* title;
        std::string detail;
    };
    // The leading space joins this to the outcome's paragraph. The app names are not part of the
    // text; the popover shows them as chips.
    const std::string appsSentence = " These comms apps were running — check them for missed messages:";
    const std::vector<Case> cases{
        {"confirmed, 29 s",
         29,
         FocusOutcome::confirmed(),
         {},
         "Notifications held while sharing",
         "Banners were held for under a minute by your Focus. Anything it did not allow through is waiting "
         "in "
         "Notification Center."},
        {"unverified, 30 s",
         30,
         FocusOutcome::unverified(),
         {},
         "Focus requested while sharing",
         "Quietcurtain asked Shortcuts to turn a Focus on for 1 min. This edition cannot see whether it did; "
         "if your Shortcuts ran, anything that arrived is in Notification Center."},
        {"none, 89 s, with apps",
         89,
         std::nullopt,
         {"Mail", "Slack"},
         "Focus result unconfirmed",
         "Quietcurtain could not confirm whether a Focus was on during the 1 min you were sharing. Banners "
         "may "
         "have appeared." +
             appsSentence},
        {"failed, 90 s",
         90,
         FocusOutcome::failed("The Shortcuts command-line tool is missing."),
         {},
         "Focus did not turn on",
         "The Shortcuts command-line tool is missing. Banners could appear during the 2 min you were "
         "sharing."},
        {"failed, 20 s",
         20,
         FocusOutcome::failed("The Shortcuts command-line tool is missing."),
         {},
         "Focus did not turn on",
         "The Shortcuts command-line tool is missing. Banners could appear during the under a minute you "
         "were sharing."},
        {"none, 10 s",
         10,
         std::nullopt,
         {},
         "Focus result unconfirmed",
         "Quietcurtain could not confirm whether a Focus was on during the under a minute you were sharing. "
         "Banners may have appeared."},
        {"end before start",
         -120,
         FocusOutcome::confirmed(),
         {},
         "Notifications held while sharing",
         "Banners were held for under a minute by your Focus. Anything it did not allow through is waiting "
         "in "
         "Notification Center."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held time is rounded to the nearest minute with halves going up: 29 s gives 0 and reads
        // as under a minute, 30 s gives 1, 89 s gives 1 and 90 s gives 2. An end 120 s before the
        // start also reads as under a minute, not as a negative count.
        const SuppressionSummary summary{start, start + c.seconds, c.apps, c.outcome};
        EXPECT_EQ(missedNotificationsTitle(summary), c.title);
        EXPECT_EQ(missedNotificationsDetail(summary), c.detail);
    }
}

TEST_F(CardsTest, MissedNotificationsShowsAChipPerAppInAFlowAndDismissesForEveryone) {
    summarise({"Mail", "Messages", "Slack"});
    settle();
    const Node* flow = in().find(Query::kind(NodeKind::flow));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->props.spacing, 6);
    std::vector<std::string> chips;
    for (const Node& chip : flow->children)
        chips.push_back(chip.text);
    EXPECT_EQ(chips, (std::vector<std::string>{"Mail", "Messages", "Slack"}));
    EXPECT_GE(
        positionOf(in(), "Open Notification Center (click the date & time in the menu bar) to review them."),
        0);

    // Without apps the flow is left out altogether, while the pointer to Notification Center
    // stays.
    summarise({});
    settle();
    EXPECT_EQ(in().find(Query::kind(NodeKind::flow)), nullptr);
    EXPECT_GE(
        positionOf(in(), "Open Notification Center (click the date & time in the menu bar) to review them."),
        0);

    EXPECT_EQ(in().help(Query::label("Dismiss")), "Dismiss");
    ASSERT_TRUE(in().tap(Query::label("Dismiss")));
    // Dismissing clears the summary in the shared state itself, and the card goes at the next
    // evaluation.
    EXPECT_FALSE(state.suppressionSummary().has_value());
    settle();
    EXPECT_EQ(positionOf(in(), "Notifications held while sharing"), -1);
}

} // namespace
} // namespace qc::test
