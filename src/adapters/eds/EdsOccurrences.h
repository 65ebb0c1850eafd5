#pragma once

#include "adapters/eds/EdsEventMapping.h"

#include <ctime>
#include <string>
#include <vector>

using ECalClient = struct _ECalClient;
using GCancellable = struct _GCancellable;

namespace qc {

// Every occurrence of the events of one open calendar that falls between start and end, in the
// calendar's order, repeating events expanded. An occurrence stored apart (an exception: same UID, its
// own RECURRENCE-ID) replaces the one it names, wherever either of them falls; the occurrences removed
// with EXDATE are left out. False, with problem set, when the calendar could not be read.
bool readOccurrences(ECalClient* client, std::time_t start, std::time_t end,
                     const std::string& calendarIdentifier, const OwnAddresses& own,
                     GCancellable* cancellable, std::vector<CalendarEvent>& out, std::string* problem);

} // namespace qc
