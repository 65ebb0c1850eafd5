#pragma once

#include "platform/Date.h"
#include "platform/EventStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace qc {

// One occurrence of a calendar meeting with a recognised join link: what may arm Privacy Mode.
// CalendarSessionEvent (a covered meeting) and UpcomingMeeting (title, start, service) are built from it
// field by field.
struct CalendarCandidate {
    std::string id; // the occurrence id
    std::string title;
    std::string service; // the meeting service's display name
    Date start;
    Date end;

    bool operator==(const CalendarCandidate&) const = default;
};

// The title of a meeting whose event has none.
inline constexpr std::string_view kUntitledMeetingTitle = "Scheduled call";

// Names one occurrence of one event, the same across scans while the event keeps its identifier and start:
// the identifier (an empty one too), else the title, else "meeting"; then "@" and the start in whole
// seconds since 1970, truncated toward zero. The occurrences of a repeating event share the identifier and
// differ in their start. A start beyond the 64-bit range is written as the nearest end of it, and one that
// is not a number as 0, so that no stored date can break the id.
std::string occurrenceID(const std::optional<std::string>& eventIdentifier,
                         const SharedText& title, Date start);

// The candidate of an event the user attends; none when it has no join link, no start or no end.
std::optional<CalendarCandidate> candidateFor(const CalendarEvent& event);

} // namespace qc
