#pragma once

#include "platform/EventStore.h"

#include <string>
#include <vector>

using ICalComponent = struct _ICalComponent;
using ICalTime = struct _ICalTime;
using ICalTimezone = struct _ICalTimezone;

namespace qc {

// The addresses that are the user's own in one calendar, lower case, without "mailto:".
struct OwnAddresses {
    std::vector<std::string> addresses;
    bool contains(const std::string& address) const;
};

// "mailto:Ann@Example.org" and "ann@example.org" are the same address.
std::string normalizedAddress(const char* calendarAddress);

// One occurrence of an iCalendar event as the port hands it over. start and end are the occurrence's
// own (its DTSTART and DTEND, or DTSTART plus DURATION, moved to the occurrence); a DATE value is an
// all-day event starting at midnight in `localZone`, as are floating times. Attendees keep their order;
// one is the user where its address is among `own`, or, where the calendar has no address of its own,
// the event's organiser's.
CalendarEvent eventFromComponent(ICalComponent* component, const ICalTime* start, const ICalTime* end,
                                 const std::string& calendarIdentifier, const OwnAddresses& own,
                                 ICalTimezone* localZone);

} // namespace qc
