/*
 * Computes a session's length and converts sessions to and from JSON. Writing and reading use the
 * same keys and source words, so the two sides have to change together. Neither direction yields a
 * partial session: one unusable field makes the whole result absent.
 */
#include "core/PrivacySession.h"

#include "core/Json.h"

#include <cmath>

namespace qc {

std::optional<double> PrivacySession::duration() const {
    if (!end) return std::nullopt;
    double d = *end - start;
    // NaN is not below 0, so it needs its own test; a start of 100 with an end of 90 gives 0, not
    // -10.
    return (std::isnan(d) || d < 0) ? 0.0 : d;
}

std::string_view rawValue(PrivacySession::Source source) {
    switch (source) {
    case PrivacySession::Source::manual:
        return "manual";
    case PrivacySession::Source::calendar:
        return "calendar";
    case PrivacySession::Source::detected:
        return "detected";
    }
    return "manual";
}

std::optional<PrivacySession::Source> sourceFromRaw(std::string_view raw) {
    if (raw == "manual") return PrivacySession::Source::manual;
    if (raw == "calendar") return PrivacySession::Source::calendar;
    if (raw == "detected") return PrivacySession::Source::detected;
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> toJson(const PrivacySession& session) {
    double start = session.start.secondsSince2001();
    // JSON has no form for NaN or infinity, so such a date leaves the whole session without a
    // stored form.
    if (!std::isfinite(start)) return std::nullopt;
    nlohmann::ordered_json object;
    object["start"] = start;
    if (session.end) {
        double end = session.end->secondsSince2001();
        if (!std::isfinite(end)) return std::nullopt;
        object["end"] = end;
    }
    object["label"] = session.label;
    object["source"] = std::string(rawValue(session.source));
    return object;
}

std::optional<PrivacySession> privacySessionFromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto start = json::numberField(object, "start");
    auto label = json::stringField(object, "label");
    auto sourceText = json::stringField(object, "source");
    if (!start || !label || !sourceText) return std::nullopt;
    auto source = sourceFromRaw(*sourceText);
    if (!source) return std::nullopt;
    PrivacySession session{Date::since2001(*start), std::nullopt, *label, *source};
    // A missing or null end means the session is still open; an end of another type rejects the
    // whole session.
    if (auto it = object.find("end"); it != object.end() && !it->is_null()) {
        if (!it->is_number()) return std::nullopt;
        session.end = Date::since2001(it->get<double>());
    }
    return session;
}

} // namespace qc
