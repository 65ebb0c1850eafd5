/*
 * Turns the events read from the store into candidates, cancelled ids, counts, a status line and
 * the phases due now. The events pass through one filter and one sort by start, and later steps
 * rely on that order: the next meeting is simply the first match, and due phases with equal starts
 * keep it. A single `now` serves the whole scan, so its results agree on what has ended.
 */
#include "detection/CalendarScan.h"

#include <algorithm>
#include <cmath>

namespace qc {

DateRange calendarScanWindow(Date now) {
    return {now - 900.0, now + 14400.0};
}

DateRange surroundingWindow(Date now) {
    return {now - 604800.0, now + 604800.0};
}

DateRange earlierTodayWindow(Date startOfToday, Date now) {
    return {startOfToday, now};
}

std::vector<CalendarInfo> includedCalendars(const std::vector<CalendarInfo>& all,
                                            const std::set<std::string>& excluded) {
    std::vector<CalendarInfo> included;
    for (const auto& calendar : all) {
        if (!excluded.contains(calendar.identifier)) included.push_back(calendar);
    }
    return included;
}

std::vector<std::string> calendarIdentifiers(const std::vector<CalendarInfo>& calendars) {
    std::vector<std::string> ids;
    ids.reserve(calendars.size());
    for (const auto& calendar : calendars)
        ids.push_back(calendar.identifier);
    return ids;
}

bool isAttended(const CalendarEvent& event) {
    if (event.status == CalendarEventStatus::canceled) return false;
    auto me = std::find_if(event.attendees.begin(), event.attendees.end(),
                           [](const CalendarAttendee& a) { return a.isCurrentUser; });
    return me == event.attendees.end() || me->status != ParticipantStatus::declined;
}

CalendarScanResult scanCalendarEvents(const CalendarScanInput& input) {
    const Date now = input.now;
    std::vector<const CalendarEvent*> current;
    current.reserve(input.events.size());
    for (const auto& event : input.events) {
        // The negated comparison also rejects an end that is not a number, and a meeting that ends
        // exactly now.
        if (event.isAllDay || !event.end || !(*event.end > now)) continue;
        // The store never hands out an event without a start, but one without it could neither be ordered
        // nor named, so it is left out like an ended one.
        if (!event.start || std::isnan(event.start->secondsSince1970())) continue;
        current.push_back(&event);
    }
    // The filter above ensures that each start exists and is a number; the comparison dereferences
    // it, and a NaN would break the ordering the sort requires.
    std::stable_sort(current.begin(), current.end(),
                     [](const CalendarEvent* a, const CalendarEvent* b) { return *a->start < *b->start; });

    CalendarScanResult result;
    std::size_t notAttending = 0;
    for (const CalendarEvent* event : current) {
        if (!isAttended(*event)) {
            ++notAttending;
            // Built by the same function as the candidates' ids, so refreshedSessionEvents() can
            // match a covered meeting that has since been declined and drop it.
            result.cancelledIDs.insert(occurrenceID(event->identifier, event->title, *event->start));
        } else if (auto candidate = candidateFor(*event)) {
            result.candidates.push_back(std::move(*candidate));
        }
    }

    // The order must follow the fields of CalendarStatusCounts. Five events, of which one is
    // all-day, one declined and two have links, give 5, 4, 1 and 2 after the calendar count.
    result.counts = {input.calendarCount, input.events.size(), current.size(), notAttending,
                     result.candidates.size()};
    std::string note;
    // Surroundings supplied along with events are ignored.
    if (input.events.empty() && input.surroundings) {
        note = emptyWindowNote(input.calendarCount, *input.surroundings, input.timeOfDay);
    }
    result.status = calendarStatusLine(result.counts, note);

    auto next = std::find_if(result.candidates.begin(), result.candidates.end(),
                             [&](const CalendarCandidate& c) { return c.start >= now; });
    if (next != result.candidates.end()) result.nextMeeting = *next;

    result.duePhases = armablePhases(result.candidates, now, calendarLeadSeconds(input.leadMinutes),
                                     input.unavailablePhaseKeys);
    return result;
}

} // namespace qc
