#include "detection/CalendarCandidate.h"

#include "detection/JoinLink.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qc {

namespace {

std::int64_t wholeSeconds(double seconds) {
    // 2^63 as a double; every double below it (and at or above -2^63) converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(seconds)) return 0;
    if (seconds >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (seconds < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds); // truncates toward zero
}

} // namespace

std::string occurrenceID(const std::optional<std::string>& eventIdentifier,
                         const SharedText& title, Date start) {
    std::string id = eventIdentifier ? *eventIdentifier : title ? *title : std::string("meeting");
    id += '@';
    id += std::to_string(wholeSeconds(start.secondsSince1970()));
    return id;
}

std::optional<CalendarCandidate> candidateFor(const CalendarEvent& event) {
    // The cheap tests first: an event without dates needs no link search.
    if (!event.start || std::isnan(event.start->secondsSince1970()) || !event.end) return std::nullopt;
    const auto service = joinLinkService(event);
    if (!service) return std::nullopt;
    return CalendarCandidate{
        occurrenceID(event.identifier, event.title, *event.start),
        event.title ? *event.title : std::string(kUntitledMeetingTitle),
        std::string(service->name),
        *event.start,
        *event.end,
    };
}

} // namespace qc
