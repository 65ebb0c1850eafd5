#pragma once

#include "platform/EventStore.h"

#include <cstddef>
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

// Texts longer than this are cut where they are read (at a character's start): a join link sits near the
// top of a description, and an invitation with megabytes of text would otherwise be held in full.
constexpr std::size_t kLongestEventText = 64 * 1024;

// What every occurrence of one event shares (identifier, texts, status, attendees), read once; its start
// and end are left empty. See eventFromComponent for the attendees.
CalendarEvent eventDetails(ICalComponent* component, const std::string& calendarIdentifier,
                           const OwnAddresses& own);
// One occurrence of the event whose details are given: a copy that shares their texts.
CalendarEvent occurrenceOf(const CalendarEvent& details, const ICalTime* start, const ICalTime* end,
                           ICalTimezone* localZone);

// One occurrence of an iCalendar event as the port hands it over. start and end are the occurrence's
// own (its DTSTART and DTEND, or DTSTART plus DURATION, moved to the occurrence); a DATE value is an
// all-day event starting at midnight in `localZone`, as are floating times. Attendees keep their order;
// one is the user where its address is among `own`, or, where the calendar has no address of its own,
// the event's organiser's.
CalendarEvent eventFromComponent(ICalComponent* component, const ICalTime* start, const ICalTime* end,
                                 const std::string& calendarIdentifier, const OwnAddresses& own,
                                 ICalTimezone* localZone);

} // namespace qc
