#pragma once

#include "platform/Date.h"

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

} // namespace qc
