#pragma once

#include "platform/EventStore.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// Calendars and events in memory, edited by a test the way the user's calendar application would edit
// them. Every edit sends `changed`, as the real store does after another application's change.
//
// The store serves what it holds whatever the authorisation says, as a real store with cached data can:
// checking the status is the caller's job.
//
// Access requests wait until the test answers them, so a test can look at the moment in between; the
// answer follows `accessScript`, and under `never` they wait for ever.
class SimEventStore final : public EventStore {
public:
    // A handle on one stored event; stays valid until the event is removed. Occurrences of a repeating
    // event share their identifier, so the handle, not the identifier, names one of them.
    using EventRef = std::size_t;

    enum class AccessScript {
        grant,               // status becomes full access; answered granted
        decline,             // status becomes denied; answered not granted, no error
        refuseWithError,     // status unchanged; answered not granted with `refusalDescription`
        returnWithoutAsking, // status unchanged; answered not granted, no error
        never,               // no answer
    };

    CalendarAuthorization authorizationStatus() const override { return status; }
    void requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) override;
    std::vector<CalendarInfo> calendars() const override { return calendars_; }
    std::vector<CalendarEvent> events(Date from, Date to,
                                      const std::vector<std::string>& calendarIdentifiers) const override;
    void reset() override { ++resets; }
    bool hasRead(Date, Date, const std::vector<std::string>&) const override { return !readsRunning; }

    // Answers every waiting request by `accessScript` (nothing under `never`), in the order asked.
    void answerAccessRequests();
    std::size_t waitingRequests() const { return waiting_.size(); }

    void addCalendar(CalendarInfo calendar);
    // False when no calendar has the identifier.
    bool renameCalendar(const std::string& identifier, const std::string& title);
    // Removes the calendar and its events.
    bool removeCalendar(const std::string& identifier);

    EventRef addEvent(CalendarEvent event);
    // Each returns false, and sends nothing, when the handle names no stored event.
    bool editEvent(EventRef ref, const std::function<void(CalendarEvent&)>& edit);
    bool moveEvent(EventRef ref, Date start, Date end);
    // The user declines: their first attendee entry becomes declined (added when they are not invited).
    bool declineEvent(EventRef ref);
    bool cancelEvent(EventRef ref);
    bool removeEvent(EventRef ref);
    const CalendarEvent* event(EventRef ref) const;

    // Takes over another store's calendars and events (handles included), its authorisation and its script:
    // the same system as a new process sees it. Waiting requests and the records of what was asked stay
    // behind, and nothing is sent.
    void carryOver(const SimEventStore& from);

    // Sends `changed` without an edit (the system coalesces and repeats its notifications).
    void fireChanged() const { changed.emit(); }

    CalendarAuthorization status = CalendarAuthorization::notDetermined;
    AccessScript accessScript = AccessScript::grant;
    std::string refusalDescription = "The operation couldn\u2019t be completed.";

    // What was asked of the store.
    struct Query {
        Date from;
        Date to;
        std::vector<std::string> calendarIdentifiers;
        bool operator==(const Query&) const = default;
    };
    mutable std::vector<Query> queries;
    int requests = 0;
    int resets = 0;
    // The store answers with what it holds, but says its reads have not ended (as a store that reads
    // apart from the main thread does until they have).
    bool readsRunning = false;

private:
    CalendarEvent* find(EventRef ref);

    std::vector<CalendarInfo> calendars_;
    std::vector<std::pair<EventRef, CalendarEvent>> events_; // in the store's order
    EventRef nextRef_ = 1;
    std::deque<std::function<void(CalendarAccessAnswer)>> waiting_;
};

} // namespace qc
