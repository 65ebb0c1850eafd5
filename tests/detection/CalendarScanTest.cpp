/*
 * Checks the full scan that turns a window of calendar events into a status sentence, counts,
 * candidates, cancelled IDs, the next meeting and due phases. Tests fill a CalendarScanInput,
 * mostly through the scan helper, and call scanCalendarEvents. Events drop out in stages: first
 * those that are all-day, ended or lack a date, then those not attended, then those without a
 * link. The wording of the status depends on where they dropped out. The last test covers the time
 * windows and calendar selection that surround a scan.
 */
#include "detection/CalendarScan.h"

#include "CalendarEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

using test::at;
using test::EventBuilder;
using test::meeting;
using Status = ParticipantStatus;

const std::string kDot = " \u00B7 ";

// Passing no title is fine here, because the identifier takes precedence over it in the ID.
std::string id(const std::string& identifier, Date start) {
    return occurrenceID(identifier, std::nullopt, start);
}

// Leaves the lead time, unavailable keys and surroundings at their defaults, so tests that need
// those fill the input themselves.
CalendarScanResult scan(std::vector<CalendarEvent> events, std::size_t calendars = 1, Date now = at(9, 0)) {
    CalendarScanInput input;
    input.now = now;
    input.calendarCount = calendars;
    input.events = std::move(events);
    return scanCalendarEvents(input);
}

std::vector<std::string> idsOf(const std::vector<CalendarCandidate>& candidates) {
    std::vector<std::string> ids;
    for (const auto& c : candidates)
        ids.push_back(c.id);
    return ids;
}

TEST(CalendarScan, StatusCountsWhatWasSkippedAndWhatHasALink) {
    // Five events go in. The all-day one and the one that ended at 8:50 leave 3, declining removes
    // 1 more, and of the remaining two only "zoom" has a link.
    const auto result = scan(
        {
            meeting("allday", at(0, 0), at(23, 59)).allDay().location("zoom.us/j/1"),
            meeting("ended", at(8, 0), at(8, 50)).location("zoom.us/j/1"),
            meeting("declined", at(9, 30), at(10, 0)).location("zoom.us/j/1").me(Status::declined),
            meeting("zoom", at(10, 0), at(11, 0)).location("https://zoom.us/j/1"),
            meeting("plain", at(11, 0), at(12, 0)),
        },
        2);
    EXPECT_EQ(result.status,
              "2 calendars" + kDot + "5 events in the next 4 hours (2 all-day or already ended)" + kDot +
                  "1 declined or cancelled, skipped" + kDot + "1 with a recognised meeting link.");
    // In order: calendars, events, events left after the all-day and ended ones, declined or
    // cancelled, and with a link. The third is 5 - 2 = 3.
    EXPECT_EQ(result.counts, (CalendarStatusCounts{2, 5, 3, 1, 1}));
    EXPECT_EQ(idsOf(result.candidates), (std::vector<std::string>{id("zoom", at(10, 0))}));
    // The declined meeting has a link too, but it is reported here and not as a candidate. The
    // all-day and ended events appear in neither list.
    EXPECT_EQ(result.cancelledIDs, (std::set<std::string>{id("declined", at(9, 30))}));
}

TEST(CalendarScan, StatusEndsInTheHintOnlyWhenAttendedMeetingsLackALink) {
    const std::string hint =
        ". A meeting needs a zoom.us / teams.microsoft.com / meet.google.com / webex.com join link "
        "in its URL, location or notes \u2014 the title, or the site's name on its own, is not "
        "enough.";
    // The link sits in the title, which is not searched, so the event is attended but lacks a link
    // and the hint appears. Parts of the sentence that would count zero skipped events are left
    // out.
    EXPECT_EQ(scan({meeting("plain", at(10, 0), at(11, 0)).title("https://zoom.us/j/1")}).status,
              "1 calendar" + kDot + "1 event in the next 4 hours" + kDot +
                  "0 with a recognised meeting link" + hint);
    // Both events have a link but neither is attended. With 2 - 2 = 0 meetings left to lack a
    // link, the hint would mislead, so the sentence just ends.
    EXPECT_EQ(scan({meeting("c", at(10, 0), at(11, 0)).cancelled().url("zoom.us/j/1"),
                    meeting("d", at(10, 0), at(11, 0)).me(Status::declined).url("zoom.us/j/1")})
                  .status,
              "1 calendar" + kDot + "2 events in the next 4 hours" + kDot +
                  "2 declined or cancelled, skipped" + kDot + "0 with a recognised meeting link.");
}

TEST(CalendarScan, AnEmptyWindowExplainsWhatItFoundAround) {
    struct Case {
        const char* name;
        CalendarSurroundings around;
        std::size_t calendars;
        std::string ending;
    };
    // Half an hour long. The explicit conversion makes the lambda return a finished event instead
    // of a builder.
    auto timed = [](const char* identifier, Date start) {
        return CalendarEvent(meeting(identifier, start, start + 1800));
    };
    const CalendarEvent allDay = meeting("allday", at(0, 0), at(23, 59)).allDay();
    // Surroundings hold the fortnight's events first and today's earlier ones second. All-day
    // events don't count as earlier today, so the first case reports 3 of its 4, and the most
    // recent is the latest start, 9:30, wherever it stands in the list. With only an all-day event
    // earlier today, the note falls back to the fortnight's count; with nothing there either, it
    // points to Calendar access.
    const std::vector<Case> cases{
        {"timed events earlier today",
         {{}, {timed("a", at(8, 0)), timed("b", at(9, 30)), allDay, timed("c", at(7, 0))}},
         1,
         ". 3 events earlier today (most recent 9.30h) \u2014 check the start time is the one you meant."},
        {"one event earlier today",
         {{}, {timed("a", at(8, 0))}},
         1,
         ". 1 event earlier today (most recent 8.00h) \u2014 check the start time is the one you meant."},
        {"events in the fortnight",
         {std::vector<CalendarEvent>(12, allDay), {allDay}},
         1,
         ". (12 events in the surrounding 14 days, so Calendar access is working.)"},
        {"one event in the fortnight is still events",
         {{allDay}, {}},
         1,
         ". (1 events in the surrounding 14 days, so Calendar access is working.)"},
        {"nothing at all",
         {},
         1,
         ". No events in the surrounding 14 days either, across 1 calendars \u2014 Calendar access is most "
         "likely "
         "stale. Turn Quietcurtain off and back on under System Settings \u25B8 Privacy & Security \u25B8 "
         "Calendars."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarScanInput input;
        input.now = at(10, 0);
        input.calendarCount = c.calendars;
        input.surroundings = c.around;
        // Writes 9:30 as "9.30h", unlike the built-in "9:05" style, so the expected text proves
        // that the supplied formatter was used. Minutes below ten get a zero: 480 minutes gives
        // "8.00h".
        input.timeOfDay = [](Date d) {
            const auto minutes = static_cast<long>(d - Date::since1970(test::kDay)) / 60;
            return std::to_string(minutes / 60) + "." + (minutes % 60 < 10 ? "0" : "") +
                   std::to_string(minutes % 60) + "h";
        };
        EXPECT_EQ(scanCalendarEvents(input).status, "1 calendar" + kDot + "0 events in the next 4 hours" +
                                                        kDot + "0 with a recognised meeting link" + c.ending);
    }
    // Without a formatter the built-in one is used. The note starts with a space because the
    // status sentence puts its full stop in front.
    EXPECT_EQ(emptyWindowNote(1, {{}, {timed("a", at(9, 5))}}, nullptr),
              " 1 event earlier today (most recent 9:05) \u2014 check the start time is the one you meant.");
}

TEST(CalendarScan, AttendanceLooksAtStatusAndTheFirstEntryOfTheUser) {
    struct Case {
        const char* name;
        CalendarEvent event;
        bool attended;
    };
    // Stored as a builder, not as an event, so each case can copy it and add attendees without
    // changing the others.
    const auto base = meeting("m", at(10, 0), at(11, 0)).location("zoom.us/j/1");
    // Cancelling the event overrides the user's acceptance. Otherwise only the user's first entry
    // counts, and only a decline there rules the meeting out; tentative, pending or no entry at
    // all still means attended.
    const std::vector<Case> cases{
        {"no attendees", base, true},
        {"accepted", EventBuilder(base).me(Status::accepted), true},
        {"declined", EventBuilder(base).me(Status::declined), false},
        {"tentative", EventBuilder(base).me(Status::tentative), true},
        {"cancelled though accepted", EventBuilder(base).me(Status::accepted).cancelled(), false},
        {"user listed twice, first accepted", EventBuilder(base).me(Status::accepted).me(Status::declined),
         true},
        {"user listed twice, first declined", EventBuilder(base).me(Status::declined).me(Status::accepted),
         false},
        {"someone else declined", EventBuilder(base).other(Status::declined).me(Status::pending), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isAttended(c.event), c.attended);
        // Runs the same event through the whole scan to check that it ends up in exactly one
        // place: a candidate if attended, a cancelled ID if not.
        const auto result = scan({c.event});
        EXPECT_EQ(result.candidates.size(), c.attended ? 1u : 0u);
        EXPECT_EQ(result.cancelledIDs.contains(id("m", at(10, 0))), !c.attended);
    }
}

TEST(CalendarScan, CandidatesComeInStartOrderAndTheNextMeetingHasNotStarted) {
    const Date now = at(9, 0);
    const auto result = scan({
        meeting("later", at(11, 0), at(12, 0)).url("https://zoom.us/j/1"),
        meeting("same-b", at(10, 0), at(10, 30)).notes("meet.google.com/x"),
        meeting("same-a", at(10, 0), at(10, 30)).notes("webex.com/x"),
        meeting("running", at(8, 55), at(9, 30)).location("zoom.us/j/2"),
        meeting("ends-now", at(8, 0), now).location("zoom.us/j/3"),
    });
    // same-b stays ahead of same-a because equal starts keep the order of the events. "ends-now"
    // is left out, as an end equal to now counts as ended.
    EXPECT_EQ(idsOf(result.candidates),
              (std::vector<std::string>{id("running", at(8, 55)), id("same-b", at(10, 0)),
                                        id("same-a", at(10, 0)), id("later", at(11, 0))}));
    // The next meeting is the first candidate that starts at or after now, so "running" is passed
    // over although it heads the list.
    ASSERT_TRUE(result.nextMeeting);
    EXPECT_EQ(result.nextMeeting->id, id("same-b", at(10, 0)));
    EXPECT_EQ(result.nextMeeting->service, "Google Meet");

    EXPECT_FALSE(scan({meeting("running", at(8, 55), at(9, 30)).location("zoom.us/j/2")}).nextMeeting);
    // The boundary is inclusive: a meeting that starts at this very moment still counts as next.
    const auto startsNow = scan({meeting("now", now, at(9, 30)).location("zoom.us/j/2")});
    ASSERT_TRUE(startsNow.nextMeeting);
    EXPECT_EQ(startsNow.nextMeeting->start, now);
}

TEST(CalendarScan, EventsWithoutAStartOrAnEndAreNotMeetings) {
    const auto result = scan({
        meeting("no-start", at(9, 0), at(10, 0)).noStart().location("zoom.us/j/1"),
        meeting("no-end", at(9, 30), at(10, 0)).noEnd().location("zoom.us/j/1"),
        meeting("untitled", at(9, 30), at(10, 0)).title(std::nullopt).location("zoom.us/j/1"),
    });
    // The two events with a missing date are counted among the 3 found but not among the usable
    // ones, leaving 1. They are not declined either, so the fourth number stays 0.
    EXPECT_EQ(result.counts, (CalendarStatusCounts{1, 3, 1, 0, 1}));
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.candidates[0].title, "Scheduled call");

    CalendarEvent anonymous = meeting("x", at(9, 30), at(10, 0)).title(std::nullopt).location("zoom.us/j/1");
    // Cleared on the event itself, since the builder has no setter for it. With the title gone as
    // well, the ID falls back to "meeting", and 9:30 is 34200 seconds into the day.
    anonymous.identifier.reset();
    ASSERT_EQ(scan({anonymous}).candidates.size(), 1u);
    EXPECT_EQ(scan({anonymous}).candidates[0].id,
              "meeting@" + std::to_string(static_cast<long long>(test::kDay) + 34200));
}

TEST(CalendarScan, DuePhasesFollowTheLeadTimeAndSkipUnavailableKeys) {
    CalendarScanInput input;
    input.now = at(9, 0);
    input.calendarCount = 1;
    input.events = {meeting("soon", at(9, 10), at(10, 0)).location("zoom.us/j/1"),
                    meeting("running", at(8, 50), at(9, 20)).location("zoom.us/j/2"),
                    meeting("later", at(9, 40), at(10, 0)).location("zoom.us/j/3")};
    input.leadMinutes = 15;
    // The key must match exactly, so it is built from the same occurrence ID that the scan
    // computes.
    input.unavailablePhaseKeys = {id("running", at(8, 50)) + "#start"};
    auto phases = scanCalendarEvents(input).duePhases;
    // 15 minutes are 900 seconds: "soon" is 600 ahead and due, "later" is 2400 ahead and not, and
    // "running" is held back by its key.
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].key, id("soon", at(9, 10)) + "#lead");
    EXPECT_EQ(phases[0].candidate.end, at(10, 0));

    // With 3600 seconds of lead and no key held back, all three are due, sorted by start: 8:50,
    // 9:10, 9:40.
    input.leadMinutes = 60;
    input.unavailablePhaseKeys.clear();
    phases = scanCalendarEvents(input).duePhases;
    ASSERT_EQ(phases.size(), 3u);
    EXPECT_EQ(phases[0].key, id("running", at(8, 50)) + "#start");
    EXPECT_EQ(phases[2].key, id("later", at(9, 40)) + "#lead");
}

TEST(CalendarScan, WindowsAndCalendarChoice) {
    const Date now = at(12, 0);
    // The window reaches from 15 minutes before now to 4 hours after it, matching the "next 4
    // hours" of the status. The surrounding window of 7 days each way gives its "14 days".
    EXPECT_EQ(calendarScanWindow(now), (DateRange{at(11, 45), at(16, 0)}));
    EXPECT_EQ(surroundingWindow(now), (DateRange{now - 7 * 86400.0, now + 7 * 86400.0}));
    EXPECT_EQ(earlierTodayWindow(at(0, 0), now), (DateRange{at(0, 0), now}));

    const std::vector<CalendarInfo> all{{"a", "Work", "A"}, {"b", "Home", std::nullopt}, {"c", "Team", "B"}};
    // The second argument lists the calendars to leave out. The unknown "zzz" has no effect, and
    // the rest keep their order.
    EXPECT_EQ(calendarIdentifiers(includedCalendars(all, {"b", "zzz"})),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(includedCalendars(all, {"a", "b", "c"}).empty());
    // True selects the text for calendars that exist but are all switched off, false the one for
    // having none, as an empty selection alone can't tell the two apart.
    EXPECT_EQ(noCalendarsStatus(true),
              "Every calendar is switched off in the list below, so nothing is being read.");
    EXPECT_EQ(noCalendarsStatus(false), "Access granted, but no calendars are subscribed.");
}

} // namespace
} // namespace qc
