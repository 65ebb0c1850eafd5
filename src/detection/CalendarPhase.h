#pragma once

#include "detection/CalendarCandidate.h"
#include "platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// Each meeting occurrence may arm Privacy Mode at two moments: ahead of its start, within the lead time
// (its lead phase), and from its start until its end (its start phase). A phase is named by its key, the
// occurrence id followed by one of these suffixes.
inline constexpr std::string_view kLeadPhaseSuffix = "#lead";
inline constexpr std::string_view kStartPhaseSuffix = "#start";

// One phase that is due now.
struct CalendarPhase {
    CalendarCandidate candidate;
    std::string key;

    bool operator==(const CalendarPhase&) const = default;
};

// Phase keys with the end of their meeting: after that date an entry is of no more use.
using PhaseDates = std::map<std::string, Date>;

// The lead time in seconds for a lead time in minutes. The product is taken in 64 bits and saturates, so a
// stored value far out of range gives the longest (or shortest) lead time rather than a wrapped one.
double calendarLeadSeconds(std::int64_t leadMinutes);

// The phases due at `now`, in arming order: of the meetings that have not ended and start at most
// `leadSeconds` ahead, earliest start first (equal starts keep the candidates' order), the lead phase
// while the start lies ahead and the start phase from the start on; keys in `unavailable` are left out.
std::vector<CalendarPhase> armablePhases(const std::vector<CalendarCandidate>& candidates, Date now,
                                         double leadSeconds, const std::set<std::string>& unavailable);

// The keys of both maps: the phases that must not arm (used in this run, or dismissed by the user).
std::set<std::string> unavailablePhaseKeys(const PhaseDates& used, const PhaseDates& dismissed);

// The occurrence id a phase key names; none for a text that is no phase key.
std::optional<std::string_view> occurrenceIDOfPhaseKey(std::string_view key);

struct PhaseDatesUpdate {
    PhaseDates entries;
    bool changed = false; // an entry was dropped or its date raised
};

// Phase entries after one scan: each entry whose meeting is still a candidate takes that meeting's end
// when it is later than the entry's date (a meeting extended after its phase was used or dismissed keeps
// the phase unavailable until its new end); then entries whose date is not after `now` are dropped. With
// no candidates this only drops expired entries, as a load at start-up does.
PhaseDatesUpdate refreshedPhaseDates(const PhaseDates& entries,
                                     const std::vector<CalendarCandidate>& candidates, Date now);

// The meetings a calendar-armed session covers, after one scan: a covered meeting that was cancelled or
// declined is dropped; one that is still a candidate takes the candidate's values (the first candidate of
// that id), in its place; any other stays while it has not ended. The covered meetings are the session's
// CalendarSessionEvent records, which carry the same fields as a candidate.
std::vector<CalendarCandidate> refreshedSessionEvents(const std::vector<CalendarCandidate>& covered,
                                                      const std::vector<CalendarCandidate>& candidates,
                                                      const std::set<std::string>& cancelledIDs, Date now);

} // namespace qc
