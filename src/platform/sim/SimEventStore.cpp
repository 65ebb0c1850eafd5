/*
 * Keeps calendars and events in plain vectors and plays the answers to access requests from a
 * script. An edit of something stored looks its target up first and returns false without a signal
 * when nothing matches; otherwise it changes the data and then emits `changed`, so listeners read
 * the finished state. In-place edits of an event all pass through editEvent(). Access requests
 * queue in waiting_ until answerAccessRequests() drains them. events() returns copies and does not
 * consult the authorisation.
 */
#include "platform/sim/SimEventStore.h"

#include <algorithm>

namespace qc {

namespace {

// An event falls in [from, to) when it overlaps the range; one without duration when it starts inside.
// An event with only one of its dates is taken as lasting no time at that date; one with neither is
// never returned.
bool fallsIn(const CalendarEvent& event, Date from, Date to) {
    const std::optional<Date> lo = event.start ? event.start : event.end;
    const std::optional<Date> hi = event.end ? event.end : event.start;
    if (!lo || !hi) return false;
    // A reversed event, its end before its start, is treated like one without duration. For the
    // range 100 to 200, a point at 100 is in and one at 200 is out.
    if (*hi <= *lo) return *lo >= from && *lo < to;
    // Both comparisons are strict, so touching is not overlapping: with 100 to 200, an event of 50
    // to 100 is out and one of 50 to 101 is in.
    return *lo<to&& * hi> from;
}

} // namespace

void SimEventStore::requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) {
    ++requests;
    waiting_.push_back(std::move(completion));
}

void SimEventStore::answerAccessRequests() {
    if (accessScript == AccessScript::never) return;
    // The queue is checked anew each time round, so a completion that asks again is answered in
    // this same call.
    while (!waiting_.empty()) {
        auto completion = std::move(waiting_.front());
        waiting_.pop_front();
        CalendarAccessAnswer answer;
        switch (accessScript) {
        case AccessScript::grant:
            // Set before the completion runs, so that a completion reading authorizationStatus()
            // sees the outcome.
            status = CalendarAuthorization::fullAccess;
            answer.granted = true;
            break;
        case AccessScript::decline:
            status = CalendarAuthorization::denied;
            break;
        case AccessScript::refuseWithError:
            answer.errorDescription = refusalDescription;
            break;
        case AccessScript::returnWithoutAsking:
        case AccessScript::never:
            break;
        }
        if (completion) completion(answer);
    }
}

std::vector<CalendarEvent> SimEventStore::events(Date from, Date to,
                                                 const std::vector<std::string>& calendarIdentifiers) const {
    // Recorded even when nothing is found; `queries` is mutable because this method is const.
    queries.push_back({from, to, calendarIdentifiers});
    std::vector<CalendarEvent> found;
    for (const auto& [ref, event] : events_) {
        if (std::find(calendarIdentifiers.begin(), calendarIdentifiers.end(), event.calendarIdentifier) ==
            calendarIdentifiers.end())
            continue;
        if (fallsIn(event, from, to)) found.push_back(event);
    }
    return found;
}

void SimEventStore::carryOver(const SimEventStore& from) {
    calendars_ = from.calendars_;
    events_ = from.events_;
    // Copied with the events, or new handles here could repeat those of the events taken over.
    nextRef_ = from.nextRef_;
    status = from.status;
    accessScript = from.accessScript;
    refusalDescription = from.refusalDescription;
}

void SimEventStore::addCalendar(CalendarInfo calendar) {
    calendars_.push_back(std::move(calendar));
    changed.emit();
}

bool SimEventStore::renameCalendar(const std::string& identifier, const std::string& title) {
    auto it = std::find_if(calendars_.begin(), calendars_.end(),
                           [&](const CalendarInfo& c) { return c.identifier == identifier; });
    if (it == calendars_.end()) return false;
    it->title = title;
    changed.emit();
    return true;
}

bool SimEventStore::removeCalendar(const std::string& identifier) {
    const auto removed =
        std::erase_if(calendars_, [&](const CalendarInfo& c) { return c.identifier == identifier; });
    if (removed == 0) return false;
    // Done before the signal, so that no listener sees events of a calendar just removed.
    std::erase_if(events_, [&](const auto& entry) { return entry.second.calendarIdentifier == identifier; });
    changed.emit();
    return true;
}

SimEventStore::EventRef SimEventStore::addEvent(CalendarEvent event) {
    const EventRef ref = nextRef_++;
    events_.emplace_back(ref, std::move(event));
    // Listeners run before the caller has received the handle.
    changed.emit();
    return ref;
}

CalendarEvent* SimEventStore::find(EventRef ref) {
    auto it =
        std::find_if(events_.begin(), events_.end(), [&](const auto& entry) { return entry.first == ref; });
    return it == events_.end() ? nullptr : &it->second;
}

const CalendarEvent* SimEventStore::event(EventRef ref) const {
    auto it =
        std::find_if(events_.begin(), events_.end(), [&](const auto& entry) { return entry.first == ref; });
    return it == events_.end() ? nullptr : &it->second;
}

bool SimEventStore::editEvent(EventRef ref, const std::function<void(CalendarEvent&)>& edit) {
    CalendarEvent* stored = find(ref);
    if (!stored) return false;
    // `edit` works on the element inside the vector, so it must not add or remove events: that
    // could leave its reference dangling.
    edit(*stored);
    changed.emit();
    return true;
}

bool SimEventStore::moveEvent(EventRef ref, Date start, Date end) {
    return editEvent(ref, [&](CalendarEvent& e) {
        e.start = start;
        e.end = end;
    });
}

bool SimEventStore::declineEvent(EventRef ref) {
    return editEvent(ref, [](CalendarEvent& e) {
        auto me = std::find_if(e.attendees.begin(), e.attendees.end(),
                               [](const CalendarAttendee& a) { return a.isCurrentUser; });
        if (me == e.attendees.end()) {
            e.attendees.push_back({true, ParticipantStatus::declined});
        } else {
            me->status = ParticipantStatus::declined;
        }
    });
}

bool SimEventStore::cancelEvent(EventRef ref) {
    // A cancelled event stays stored and events() goes on returning it; removeEvent() takes it
    // out.
    return editEvent(ref, [](CalendarEvent& e) { e.status = CalendarEventStatus::canceled; });
}

bool SimEventStore::removeEvent(EventRef ref) {
    const auto removed = std::erase_if(events_, [&](const auto& entry) { return entry.first == ref; });
    if (removed == 0) return false;
    changed.emit();
    return true;
}

} // namespace qc
