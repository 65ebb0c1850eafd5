#pragma once

#include "platform/Date.h"
#include "protections/NotificationShield.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// An application whose windows are covered while Privacy Mode is on. Identified by bundleId.
struct AppBlurRule {
    std::string bundleId;
    std::string name;
    std::string iconName; // a symbol name drawn beside the rule
    bool isEnabled = true;

    const std::string& id() const { return bundleId; }
    bool operator==(const AppBlurRule&) const = default;
};

// An extra application whose microphone use counts as a call.
struct CustomMeetingApp {
    std::string bundleId;
    std::string name;

    const std::string& id() const { return bundleId; }
    bool operator==(const CustomMeetingApp&) const = default;
};

// An application whose microphone use never arms Privacy Mode.
struct IgnoredApp {
    std::string bundleId;
    std::string name;
    bool coversCamera = true; // absent in stored data reads as true

    const std::string& id() const { return bundleId; }
    bool operator==(const IgnoredApp&) const = default;
};

// A meeting covered by a calendar-armed session.
struct CalendarSessionEvent {
    std::string id; // the occurrence identifier
    std::string title;
    std::string service;
    Date start;
    Date end;
    bool operator==(const CalendarSessionEvent&) const = default;
};

// The next calendar meeting with a join link.
struct UpcomingMeeting {
    std::string title;
    Date start;
    std::string service;
    bool operator==(const UpcomingMeeting&) const = default;
};

// What happened while notifications were held.
struct SuppressionSummary {
    Date start;
    Date end;
    std::vector<std::string> commsApps; // display names, sorted
    std::optional<NotificationShield::Outcome> focusOutcome;

    // Seconds from start to end; 0 when negative or not a number.
    double duration() const;
    bool operator==(const SuppressionSummary&) const = default;
};

// JSON forms of the three stored application records. Readers are strict: a missing required key, a
// null or a value of the wrong type makes the element (and so the whole list) unreadable.
nlohmann::ordered_json toJson(const AppBlurRule& rule);
nlohmann::ordered_json toJson(const CustomMeetingApp& app);
nlohmann::ordered_json toJson(const IgnoredApp& app);
std::optional<AppBlurRule> appBlurRuleFromJson(const nlohmann::json& object);
std::optional<CustomMeetingApp> customMeetingAppFromJson(const nlohmann::json& object);
std::optional<IgnoredApp> ignoredAppFromJson(const nlohmann::json& object);

} // namespace qc
