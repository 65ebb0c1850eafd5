#pragma once

#include "platform/Date.h"
#include "platform/EventStore.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// The one-line result of a calendar check, shown by the calendar pane. Each check ends in exactly one.
inline constexpr std::string_view kCalendarOffStatus = "Calendar Auto-Arm is switched off.";
inline constexpr std::string_view kCalendarNoAccessStatus =
    "No Calendar access \u2014 Quietcurtain cannot see any events. Reinstalling the app can revoke this; "
    "re-grant it under Calendars in System Settings.";
inline constexpr std::string_view kNoCalendarsStatus = "Access granted, but no calendars are subscribed.";
inline constexpr std::string_view kEveryCalendarExcludedStatus =
    "Every calendar is switched off in the list below, so nothing is being read.";

// The status when no calendar is left to read: the store has none, or the user switched every one off.
std::string_view noCalendarsStatus(bool storeHasCalendars);

// What a check that read events saw.
struct CalendarStatusCounts {
    std::size_t calendars = 0;    // calendars read
    std::size_t events = 0;       // events in the scan window
    std::size_t current = 0;      // of those, timed and not yet ended
    std::size_t notAttending = 0; // of those, cancelled or declined
    std::size_t withLinks = 0;    // of the attended ones, with a recognised join link

    bool operator==(const CalendarStatusCounts&) const = default;
};

// The events read around an empty scan window, to tell a mistyped start time from stale access.
struct CalendarSurroundings {
    std::vector<CalendarEvent> fortnight;    // seven days either side of now, all-day events included
    std::vector<CalendarEvent> earlierToday; // from the start of today to now
    // A read these depend on (the scan window's or the surroundings') has not ended yet: what was found
    // so far cannot tell that access is stale.
    bool stillReading = false;
};

// Writes a date as its time of day alone, the way the user's locale writes short times.
using TimeOfDayFormat = std::function<std::string(Date)>;

// The status line of a check that read events, with the note (empty unless the window held no event).
std::string calendarStatusLine(const CalendarStatusCounts& counts, std::string_view note);

// What a meeting needs to be recognised, ending the line when attended meetings have no recognised link.
std::string joinLinkHint();

// The note for an empty scan window; none that calls access stale while a read is still running. A
// missing time format writes 24-hour UTC times.
std::string emptyWindowNote(std::size_t calendars, const CalendarSurroundings& surroundings,
                            const TimeOfDayFormat& timeOfDay);

} // namespace qc
