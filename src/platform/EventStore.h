#pragma once

#include "platform/Date.h"
#include "platform/SharedText.h"
#include "platform/Signal.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// What the user allowed this application to do with their calendars. The numbers are the system's own.
enum class CalendarAuthorization {
    notDetermined = 0, // never asked
    restricted = 1,
    denied = 2,
    fullAccess = 3,
    writeOnly = 4,
};

// The answer to a request for full access.
struct CalendarAccessAnswer {
    bool granted = false;
    // The system's own description of why the request failed; none when it just said no.
    std::optional<std::string> errorDescription;

    bool operator==(const CalendarAccessAnswer&) const = default;
};

// One event calendar.
struct CalendarInfo {
    std::string identifier;
    std::string title;
    // The title of the account (source) the calendar belongs to; none when it has no source.
    std::optional<std::string> account;

    bool operator==(const CalendarInfo&) const = default;
};

enum class CalendarEventStatus { none = 0, confirmed = 1, tentative = 2, canceled = 3 };

enum class ParticipantStatus {
    unknown = 0,
    pending = 1,
    accepted = 2,
    declined = 3,
    tentative = 4,
    delegated = 5,
    completed = 6,
    inProcess = 7,
};

struct CalendarAttendee {
    bool isCurrentUser = false;
    ParticipantStatus status = ParticipantStatus::unknown;

    bool operator==(const CalendarAttendee&) const = default;
};

// One occurrence of an event as the store returns it. Every optional field may be missing in what the
// store hands over, so readers must not assume any of them. The texts are shared: the occurrences of a
// repeating event hold one copy of its description, however many of them there are.
struct CalendarEvent {
    // Shared by the occurrences of a repeating event.
    std::optional<std::string> identifier;
    std::string calendarIdentifier;
    SharedText title;
    std::optional<Date> start;
    std::optional<Date> end;
    bool isAllDay = false;
    // The event's URL field as absolute text.
    SharedText url;
    SharedText notes;
    SharedText location;
    CalendarEventStatus status = CalendarEventStatus::none;
    // In the order the store gives them; the user may appear among them (isCurrentUser).
    std::vector<CalendarAttendee> attendees;

    bool operator==(const CalendarEvent&) const = default;
};

// The user's calendars, read only. Reads are meant for the main thread and never wait: a store that must
// ask a service answers with what its last completed reads found, asks again apart from the main thread,
// and sends `changed` when the new reads found something else.
class EventStore {
public:
    virtual ~EventStore() = default;

    virtual CalendarAuthorization authorizationStatus() const = 0;
    // Asks the user for full access to events. The completion may come later on any thread, or never (a
    // system that does not show its prompt); callers hand it to the main run loop themselves.
    virtual void requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) = 0;

    // The event calendars, in the store's order.
    virtual std::vector<CalendarInfo> calendars() const = 0;
    // The events of the given calendars that the store counts as falling between from and to, in the
    // store's order. Which events fall in the range is the store's decision.
    virtual std::vector<CalendarEvent> events(Date from, Date to,
                                              const std::vector<std::string>& calendarIdentifiers) const = 0;
    // Whether what events() answers for this range comes from reads that took in the whole of it; false
    // while such a read has not ended, in a store that reads apart (its answer may still grow). Asked
    // after events() for the same range.
    virtual bool hasRead(Date from, Date to, const std::vector<std::string>& calendarIdentifiers) const {
        (void)from, (void)to, (void)calendarIdentifiers;
        return true;
    }
    // Lets the store read the calendars afresh: the next reads (or, for a store that reads apart, the
    // reads they ask for) see the calendars as they are now.
    virtual void reset() = 0;
    // Runs `ready` on the main thread once the store can answer: at once where it always can. A store
    // that must first reach a service runs it when the service has answered, or has not in time; reads
    // made before then see no access and no calendars.
    virtual void whenReady(std::function<void()> ready) { ready(); }
    // At the end of the process: cancels the store's work and waits for what is left of it until the
    // deadline at most; whether it all ended. A store that works on the main thread alone has nothing
    // to end.
    virtual bool endWork(std::chrono::steady_clock::time_point) { return true; }

    // Sent on the main thread after the calendars or their events changed (here or in another application).
    Signal<> changed;
};

} // namespace qc
