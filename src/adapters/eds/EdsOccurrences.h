#pragma once

#include "adapters/eds/EdsEventMapping.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using ECalClient = struct _ECalClient;
using GCancellable = struct _GCancellable;

namespace qc {

// How far one event's expansion may go in one read: one bad event (a rule repeating every second,
// without end or a million times) costs only itself.
struct ExpansionLimits {
    // Occurrences of one event in one read; the earliest are kept.
    std::size_t occurrencesPerEvent = 1000;
    // Steps of one event's recurrence rules from its first occurrence to the range's end; an event that
    // needs more is read with its rules' iterators started at the range (a rule with a count cannot
    // start there), and left out when the range is still out of reach after as many steps.
    std::size_t stepsPerEvent = 50000;
};

// Every occurrence of the events of one open calendar that falls between start and end, in the
// calendar's order, repeating events expanded within the range only. An occurrence stored apart (an
// exception: same UID, its own RECURRENCE-ID) replaces the one it names, wherever either of them falls;
// the occurrences removed with EXDATE are left out. The occurrences of one event share its texts.
//
// The service is asked for the repeating events whatever their dates, so that it never expands a
// repeating event itself (a runaway rule would keep it busy for every client), and then for the single
// events of the range, a slice of time at a time: a slice that brings many events makes the next one
// shorter, so that no one answer is long in coming however full the calendar is. `progressed` is called
// at every answer and every event expanded. False, with problem set, when the calendar could not be
// read (or the read was cancelled): `out` then holds what was found, which is all there is before
// `*readUntil` (the range's start when the repeating events were not read).
bool readOccurrences(ECalClient* client, std::time_t start, std::time_t end,
                     const std::string& calendarIdentifier, const OwnAddresses& own,
                     GCancellable* cancellable, std::vector<CalendarEvent>& out, std::string* problem,
                     const ExpansionLimits& limits = {}, const std::function<void()>& progressed = {},
                     std::time_t* readUntil = nullptr);

} // namespace qc
