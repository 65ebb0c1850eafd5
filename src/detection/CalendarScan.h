#pragma once

#include "detection/CalendarCandidate.h"
#include "detection/CalendarPhase.h"
#include "detection/CalendarStatus.h"
#include "platform/Date.h"
#include "platform/EventStore.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qc {

// What one calendar check makes of the events it read. Everything here is a function of its input; the
// caller reads the store, publishes the results, arms and keeps the phase bookkeeping.
//
// A check goes: includedCalendars() of the store's calendars; when none is left, noCalendarsStatus();
// otherwise read the events of calendarScanWindow(now) (and, when there are none, the surroundings over
// surroundingWindow(now) and earlierTodayWindow()) and hand them to scanCalendarEvents().

struct DateRange {
    Date from;
    Date to;

    bool operator==(const DateRange&) const = default;
};

// 15 minutes back, so a meeting that has just begun still arms, and 4 hours ahead.
DateRange calendarScanWindow(Date now);
// Seven days either side of now.
DateRange surroundingWindow(Date now);
// From the start of today (the caller knows the user's time zone) to now.
DateRange earlierTodayWindow(Date startOfToday, Date now);

// The store's calendars without those the user switched off, in the store's order.
std::vector<CalendarInfo> includedCalendars(const std::vector<CalendarInfo>& all,
                                            const std::set<std::string>& excluded);
std::vector<std::string> calendarIdentifiers(const std::vector<CalendarInfo>& calendars);

// An event the user takes part in: not cancelled, and not declined by the first attendee entry that is the
// user (one entry only is looked at; without one the event counts as attended).
bool isAttended(const CalendarEvent& event);

struct CalendarScanInput {
    Date now;
    std::size_t calendarCount = 0;                    // the calendars read
    std::vector<CalendarEvent> events;                // the scan window's events, in the store's order
    std::optional<CalendarSurroundings> surroundings; // read only when `events` is empty
    TimeOfDayFormat timeOfDay;                        // for the note about events earlier today
    std::int64_t leadMinutes = 15;                    // the setting, as stored
    std::set<std::string> unavailablePhaseKeys;       // used and dismissed phases
};

struct CalendarScanResult {
    // The attended meetings with a join link that have not ended, earliest start first (equal starts keep
    // the store's order).
    std::vector<CalendarCandidate> candidates;
    // The occurrence ids of the cancelled and declined meetings that have not ended.
    std::set<std::string> cancelledIDs;
    // The first candidate that has not started yet (one starting now counts); a running one never does.
    std::optional<CalendarCandidate> nextMeeting;
    CalendarStatusCounts counts;
    std::string status;
    // The phases due now, in arming order (see armablePhases).
    std::vector<CalendarPhase> duePhases;
};

// Events without a start date, all-day events and events that have ended (an end that is missing counts
// as ended) are not meetings; they are counted as "all-day or already ended".
CalendarScanResult scanCalendarEvents(const CalendarScanInput& input);

} // namespace qc
