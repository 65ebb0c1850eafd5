#pragma once

#include "core/Records.h"
#include "platform/Date.h"

#include <functional>
#include <optional>
#include <string>

namespace qc {

// What the status item shows: the shield filled or outlined, the countdown title after it, and the tool
// tip (also its accessibility label).
struct StatusBadge {
    bool iconActive = false;
    std::string title;
    std::string toolTip;

    bool operator==(const StatusBadge&) const = default;
};

// What the badge is made from, read from the settings and AppState at one moment.
struct StatusBadgeInputs {
    bool badgeShown = true;
    bool active = false;
    bool paused = false;
    std::optional<Date> pauseEnd;
    std::optional<UpcomingMeeting> meeting;
    std::optional<Date> armTime;
    Date now;
};

// The badge for the inputs: the first row of the table that applies. shortTime formats the end of a
// timed pause (time of day, short style, no date).
StatusBadge statusBadge(const StatusBadgeInputs& inputs, const std::function<std::string(Date)>& shortTime);

} // namespace qc
