#pragma once

#include "detection/CalendarPhase.h"
#include "platform/Date.h"
#include "platform/Defaults.h"

#include <optional>

namespace qc {

// The phases the user switched Privacy Mode off during, kept across launches until their meetings end.
// Stored as a data value holding a compact JSON object: each phase key with the end of its meeting in
// seconds since 2001-01-01 00:00:00 UTC, for example {"abc@1709542800#lead":731239200}.
inline constexpr const char* kDismissedPhasesKey = "calendarDismissedKeys";
// An older record of armed phases, no longer read; removed at start-up.
inline constexpr const char* kRetiredArmedPhasesKey = "calendarArmedKeys";

// The stored entries whose meeting ends after `now`. Empty when nothing is stored, or what is stored is not
// data holding a JSON object whose every value is a number: one bad value discards the whole record, which
// the next save then replaces.
PhaseDates unexpiredDismissedPhases(const std::optional<DefaultsValue>& stored, Date now);

// The stored form of the entries. An entry whose date is not finite is left out: no JSON number holds it,
// and one unreadable value would cost every other entry at the next load.
DefaultsValue dismissedPhasesValue(const PhaseDates& entries);

} // namespace qc
