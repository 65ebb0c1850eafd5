/*
 * Runs short scenario scripts about the clock and the calendar, and compares the message of the
 * line that stopped them with an exact text. Each script gets a fresh ScenarioRunner, so no clock
 * setting, calendar or event passes from one case to the next. One test expects a script to run to
 * its end; the two tables expect every script to stop, the second using the failure itself to show
 * which moment was read.
 */
#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>
#include <sstream>

namespace qc {
namespace {

// An empty result means the script ran to its end; otherwise the text is the stopping line's
// message. The failure is read only after run() has returned false.
std::string failureOf(const std::string& text) {
    std::ostringstream log;
    ScenarioRunner runner(log);
    std::istringstream in(text);
    if (runner.run(in, "inline.scn")) return "";
    return runner.failure()->message;
}

TEST(CalendarCommands, WallClockTimesAreTheUsersOwn) {
    // Times written without a zone are read in the zone the first line sets. With the clock at
    // 09:40, now+30m puts the event's end at 10:10, and now+20m names the same moment as its
    // start, 10:00. Both relative times depend on the clock still standing at 09:40, so the
    // advance to 09:45 comes after them. The hold is then expected to last to the event's end.
    EXPECT_EQ(failureOf("clock set 2026-03-02 09:40 -05:00 America/New_York\n"
                        "calendar add work Work\n"
                        "event add m start 10:00 end now+30m url zoom.us/j/1\n"
                        "calendar on\ncalendar answer grant\n"
                        "expect nextMeeting m 2026-03-02T10:00 Zoom\n"
                        "expect nextMeeting m now+20m Zoom\n"
                        "advance to 09:45\nexpect hold 10:10\n"),
              "");
}

TEST(CalendarCommands, RejectsWhatItCannotRead) {
    struct Case {
        const char* name;
        // A std::string, since one case is put together at run time from 400 digits.
        std::string text;
        const char* message;
    };
    // A case that sets no clock starts at 2026-01-05 10:00, so 09:00 is an hour past and
    // 2026-01-07T12:00 is 50 hours ahead. The 400 nines exceed what a double can hold, and the
    // message then has no date to print.
    const Case cases[] = {
        {"bad date", "clock set 2026-13-02 09:40\n", "not a date and time: 2026-13-02 09:40"},
        {"bad zone", "clock set 2026-03-02 09:40 CET\n", "not a zone: CET (UTC, +HH:MM or -HH:MM)"},
        {"time past", "advance to 09:00\n", "advance to a time already past: 2026-01-05 09:00:00"},
        {"over a day ahead", "advance to 2026-01-07T12:00\n",
         "advance to a time more than one day ahead: 2026-01-07 12:00:00"},
        {"beyond the clock", "advance to now+" + std::string(400, '9') + "d\n",
         "advance to a time more than one day ahead: (no date)"},
        {"no calendar", "event add m start 10:00 end 11:00\n",
         "no calendar to add the event to (calendar add first)"},
        {"unknown field", "calendar add w W\nevent add m colour red\n",
         "unknown event field colour (calendar, title, start, end, url, notes, location, identifier, "
         "allday)"},
        {"unknown event", "event decline m\n", "no event named m"},
        {"unknown phase", "calendar add w W\nevent add m start 10:00 end 11:00\nexpect phase m middle free\n",
         "a phase is lead or start, not middle"},
        {"a failed expectation says what it saw", "expect hold 10:00\n",
         "expected 2026-01-05 10:00:00, saw none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.text), c.message);
    }
}

// The forms of a time and a zone, read through an expectation whose failure names the moment it read:
// the clock starts at 10:00 on the user's wall clock (UTC+01:00).
TEST(CalendarCommands, ReadsTimesAndZonesExactly) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A well-formed time fails too, because a fresh runner has no hold: now+1.5h is read as
    // 11:30:00 and now-90s as 09:58:30. A malformed one gets the other message, with the word
    // quoted as written. An hour may have one digit, but minutes and seconds need two, and an
    // offset after now needs exactly one unit letter. For zones, +14:00 is taken and +14:01 is
    // not.
    const Case cases[] = {
        {"expect hold now\n", "expected 2026-01-05 10:00:00, saw none"},
        {"expect hold now+1.5h\n", "expected 2026-01-05 11:30:00, saw none"},
        {"expect hold now-90s\n", "expected 2026-01-05 09:58:30, saw none"},
        {"expect hold now+2d\n", "expected 2026-01-07 10:00:00, saw none"},
        {"expect hold 7:05\n", "expected 2026-01-05 07:05:00, saw none"},
        {"expect hold 2026-03-02T07:05:09\n", "expected 2026-03-02 07:05:09, saw none"},
        {"expect hold now+5\n", "not a time: now+5"},
        {"expect hold now+1.h\n", "not a time: now+1.h"},
        {"expect hold now+5x\n", "not a time: now+5x"},
        {"expect hold now+5mm\n", "not a time: now+5mm"},
        {"expect hold nowadays\n", "not a time: nowadays"},
        {"expect hold 7:5\n", "not a time: 7:5"},
        {"expect hold 123:45\n", "not a time: 123:45"},
        {"expect hold 07:05:9\n", "not a time: 07:05:9"},
        {"expect hold 07:05x\n", "not a time: 07:05x"},
        {"expect hold 2026-3-02T07:05\n", "not a time: 2026-3-02T07:05"},
        {"expect hold 2026-03-02T\n", "not a time: 2026-03-02T"},
        {"clock set 2026-03-02 09:40 +14:00\nexpect hold 09:40\n", "expected 2026-03-02 09:40:00, saw none"},
        {"clock set 2026-03-02 09:40 +14:01\n", "not a zone: +14:01 (UTC, +HH:MM or -HH:MM)"},
        {"clock set 2026-03-02 09:40 +5:00\n", "not a zone: +5:00 (UTC, +HH:MM or -HH:MM)"},
        {"clock set 2026-03-02 09:40 05:00\n", "not a zone: 05:00 (UTC, +HH:MM or -HH:MM)"},
        {"clock set 2026-03-02 09:40 +05:30x\n", "not a zone: +05:30x (UTC, +HH:MM or -HH:MM)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failureOf(c.text), c.message);
    }
}

} // namespace
} // namespace qc
