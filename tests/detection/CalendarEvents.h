/*
 * Builds the dates and calendar events that the detection tests feed in. A test calls meeting with
 * an identifier and two dates, chains setters that each change the builder's own event and return
 * the builder, and lets the result convert to a CalendarEvent. Dates are offsets from one fixed
 * day, so results don't depend on the clock.
 */
#pragma once

#include "platform/Date.h"
#include "platform/EventStore.h"

#include <optional>
#include <string>
#include <utility>

namespace qc::test {

// 2024-03-04 00:00:00 UTC; tests speak in hours and minutes of that day.
inline constexpr double kDay = 1709510400.0;

// Hours and minutes are not range-checked, just added up: at(9, 15, 1) is kDay + 33301.
inline Date at(int hour, int minute, double second = 0) {
    return Date::since1970(kDay + hour * 3600.0 + minute * 60.0 + second);
}

// A timed, attended event in calendar "work", readied field by field with the chained setters.
struct EventBuilder {
    CalendarEvent event;

    // Both dates are required here; a test that needs one missing removes it afterwards with
    // noStart or noEnd. No attendees are added, which isAttended counts as attended.
    EventBuilder(std::string identifier, Date start, Date end) {
        event.identifier = std::move(identifier);
        event.calendarIdentifier = "work";
        event.title = "Planning";
        event.start = start;
        event.end = end;
    }
    EventBuilder& title(std::optional<std::string> t) {
        event.title = std::move(t);
        return *this;
    }
    EventBuilder& url(std::string u) {
        event.url = std::move(u);
        return *this;
    }
    EventBuilder& notes(std::string n) {
        event.notes = std::move(n);
        return *this;
    }
    EventBuilder& location(std::string l) {
        event.location = std::move(l);
        return *this;
    }
    EventBuilder& calendar(std::string c) {
        event.calendarIdentifier = std::move(c);
        return *this;
    }
    EventBuilder& allDay() {
        event.isAllDay = true;
        return *this;
    }
    EventBuilder& cancelled() {
        event.status = CalendarEventStatus::canceled;
        return *this;
    }
    // Appends and never replaces, so the order of calls is the order of the attendee list. That
    // matters when the user is listed twice, as the first entry decides.
    EventBuilder& me(ParticipantStatus s) {
        event.attendees.push_back({true, s});
        return *this;
    }
    EventBuilder& other(ParticipantStatus s) {
        event.attendees.push_back({false, s});
        return *this;
    }
    EventBuilder& noStart() {
        event.start.reset();
        return *this;
    }
    EventBuilder& noEnd() {
        event.end.reset();
        return *this;
    }
    // Returns a copy, so one builder can yield several independent events. It is implicit so that
    // builders can stand directly in a list of CalendarEvent.
    operator CalendarEvent() const { return event; }
};

inline EventBuilder meeting(std::string identifier, Date start, Date end) {
    return EventBuilder(std::move(identifier), start, end);
}

} // namespace qc::test
