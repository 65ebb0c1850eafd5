#pragma once

#include "platform/Date.h"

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

// The result of the last Focus-on run of the Shortcuts that switch a Focus: failed with a message,
// confirmed on, or run without a way to know.
struct FocusOutcome {
    enum class Kind { failed, confirmed, unverified };
    Kind kind = Kind::unverified;
    std::string message; // set for failed
    static FocusOutcome failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static FocusOutcome confirmed() { return {Kind::confirmed, {}}; }
    static FocusOutcome unverified() { return {Kind::unverified, {}}; }
    bool operator==(const FocusOutcome&) const = default;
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
    std::optional<FocusOutcome> focusOutcome;

    // Seconds from start to end; 0 when negative or not a number.
    double duration() const;
    bool operator==(const SuppressionSummary&) const = default;
};

} // namespace qc
