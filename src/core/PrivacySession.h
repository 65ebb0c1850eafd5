#pragma once

#include "platform/Date.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// One logged period of Privacy Mode.
struct PrivacySession {
    enum class Source { manual, calendar, detected };

    Date start; // also the session's identity
    std::optional<Date> end;
    std::string label;
    Source source = Source::manual;

    const Date& id() const { return start; }
    // Absent while open; otherwise end - start, or 0 when negative.
    std::optional<double> duration() const;
    bool operator==(const PrivacySession&) const = default;
};

std::string_view rawValue(PrivacySession::Source source);
// Exactly "manual", "calendar" or "detected" (case-sensitive); absent otherwise.
std::optional<PrivacySession::Source> sourceFromRaw(std::string_view raw);

// Stored form: "start", "end" (left out while open) in seconds since 2001, "label", "source".
// Absent when a date is not finite (no JSON number can hold it).
std::optional<nlohmann::ordered_json> toJson(const PrivacySession& session);
std::optional<PrivacySession> privacySessionFromJson(const nlohmann::json& object);

} // namespace qc
