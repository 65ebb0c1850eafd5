/*
 * Converts dismissed phases between dates in memory and stored JSON bytes, dropping ended meetings
 * on load and non-finite dates on save.
 */
#include "detection/DismissedPhases.h"

#include "core/Json.h"

#include <cmath>

namespace qc {

PhaseDates unexpiredDismissedPhases(const std::optional<DefaultsValue>& stored, Date now) {
    if (!stored || !std::holds_alternative<Bytes>(*stored)) return {};
    auto parsed = json::parse(std::get<Bytes>(*stored));
    if (!parsed || !parsed->is_object()) return {};
    PhaseDates entries;
    for (const auto& [key, value] : parsed->items()) {
        if (!value.is_number()) return {};
        const Date end = Date::since2001(value.get<double>());
        // The comparison is strict: with now at 100, an end of 100 is dropped and 101 is kept.
        if (end > now) entries.emplace(key, end);
    }
    return entries;
}

DefaultsValue dismissedPhasesValue(const PhaseDates& entries) {
    // Starting from an explicit object makes an empty map encode as {} instead of null.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, end] : entries) {
        const double seconds = end.secondsSince2001();
        if (std::isfinite(seconds)) object[key] = seconds;
    }
    return json::encodeBytes(object);
}

} // namespace qc
