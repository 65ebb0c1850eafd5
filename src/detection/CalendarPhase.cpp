/*
 * Decides which meeting phases may arm, and carries phase and session records forward from one
 * scan to the next. A phase key is built from an occurrence id and a suffix; cutting the suffix
 * off again finds the meeting in a later scan, so that its new end can be taken over. The
 * functions keep no state between calls.
 */
#include "detection/CalendarPhase.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace qc {

namespace {

// The first candidate of each id.
std::unordered_map<std::string_view, const CalendarCandidate*>
candidatesByID(const std::vector<CalendarCandidate>& candidates) {
    // Keys and pointers refer into `candidates`, so the map is valid only while that vector is
    // unchanged.
    std::unordered_map<std::string_view, const CalendarCandidate*> byID;
    for (const auto& c : candidates)
        byID.try_emplace(c.id, &c);
    return byID;
}

} // namespace

double calendarLeadSeconds(std::int64_t leadMinutes) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t seconds = 0;
    // Tested by division before multiplying, because signed overflow is undefined: 15 gives 900,
    // while anything above kMax / 60 takes the upper limit.
    if (leadMinutes > kMax / 60) {
        seconds = kMax;
    } else if (leadMinutes < kMin / 60) {
        seconds = kMin;
    } else {
        seconds = leadMinutes * 60;
    }
    return static_cast<double>(seconds);
}

std::vector<CalendarPhase> armablePhases(const std::vector<CalendarCandidate>& candidates, Date now,
                                         double leadSeconds, const std::set<std::string>& unavailable) {
    std::vector<const CalendarCandidate*> due;
    for (const auto& c : candidates) {
        // Written so that a start or end that is not a number is never due.
        if (c.end > now && c.start - now <= leadSeconds) due.push_back(&c);
    }
    std::stable_sort(due.begin(), due.end(), [](const CalendarCandidate* a, const CalendarCandidate* b) {
        return a->start < b->start;
    });
    std::vector<CalendarPhase> phases;
    for (const CalendarCandidate* c : due) {
        std::string key = c->id;
        // With a lead of 900 seconds, a meeting 900 seconds away gets the lead key; at a distance
        // of exactly 0 it gets the start key. The keys are looked up separately, so a used lead
        // phase does not block the start phase.
        key += c->start - now > 0 ? kLeadPhaseSuffix : kStartPhaseSuffix;
        if (unavailable.contains(key)) continue;
        phases.push_back({*c, std::move(key)});
    }
    return phases;
}

std::set<std::string> unavailablePhaseKeys(const PhaseDates& used, const PhaseDates& dismissed) {
    std::set<std::string> keys;
    for (const auto& entry : used)
        keys.insert(entry.first);
    for (const auto& entry : dismissed)
        keys.insert(entry.first);
    return keys;
}

// The returned view points into `key` and must not outlive its text.
std::optional<std::string_view> occurrenceIDOfPhaseKey(std::string_view key) {
    for (std::string_view suffix : {kLeadPhaseSuffix, kStartPhaseSuffix}) {
        if (key.ends_with(suffix)) return key.substr(0, key.size() - suffix.size());
    }
    return std::nullopt;
}

PhaseDatesUpdate refreshedPhaseDates(const PhaseDates& entries,
                                     const std::vector<CalendarCandidate>& candidates, Date now) {
    const auto byID = candidatesByID(candidates);
    PhaseDatesUpdate update;
    for (const auto& [key, stored] : entries) {
        Date date = stored;
        // The date is raised before the expiry test: an entry stored for 11:00 whose meeting now
        // ends at 11:30 survives a scan at 11:05. An earlier end never lowers it.
        if (const auto id = occurrenceIDOfPhaseKey(key)) {
            if (auto it = byID.find(*id); it != byID.end() && it->second->end > date) {
                date = it->second->end;
                update.changed = true;
            }
        }
        if (date > now) {
            update.entries.emplace_hint(update.entries.end(), key, date);
        } else {
            update.changed = true;
        }
    }
    return update;
}

std::vector<CalendarCandidate> refreshedSessionEvents(const std::vector<CalendarCandidate>& covered,
                                                      const std::vector<CalendarCandidate>& candidates,
                                                      const std::set<std::string>& cancelledIDs, Date now) {
    const auto byID = candidatesByID(candidates);
    std::vector<CalendarCandidate> refreshed;
    for (const auto& event : covered) {
        // Tested first, so a cancellation wins even when a candidate has the same id.
        if (cancelledIDs.contains(event.id)) continue;
        if (auto it = byID.find(event.id); it != byID.end()) {
            // There is no end test here; scanCalendarEvents() already leaves ended meetings out of
            // its candidates.
            refreshed.push_back(*it->second);
        } else if (event.end > now) {
            refreshed.push_back(event);
        }
    }
    return refreshed;
}

} // namespace qc
