#include "app/StatusBadge.h"

#include <cmath>

namespace qc {

namespace {

constexpr double kYearSeconds = 31536000;
constexpr double kCountdownWindowSeconds = 3600;

std::string pauseSuffix(const StatusBadgeInputs& in, const std::function<std::string(Date)>& shortTime) {
    if (!in.pauseEnd) return "";
    if (*in.pauseEnd - in.now > kYearSeconds) return "until you resume it";
    return "until " + shortTime(*in.pauseEnd);
}

} // namespace

StatusBadge statusBadge(const StatusBadgeInputs& in, const std::function<std::string(Date)>& shortTime) {
    if (!in.badgeShown) return {false, "", "Quietcurtain"};
    if (in.active) return {true, "", "Quietcurtain \u2014 Privacy Mode is on"};
    if (in.paused) {
        // The separator ends with a blank, so an empty suffix leaves a trailing blank.
        return {false, "",
                "Quietcurtain \u2014 Privacy Mode is off \u00B7 auto-arm paused " +
                    pauseSuffix(in, shortTime)};
    }
    if (in.meeting && in.armTime && *in.armTime - in.now < kCountdownWindowSeconds) {
        // Halves away from zero; an arm time under half a minute away, or past, is "now".
        const double minutes = std::round((*in.armTime - in.now) / 60.0);
        std::string title = " now";
        std::string phrase = "now";
        if (minutes >= 1) {
            const auto whole = std::to_string(static_cast<long long>(minutes));
            title = " " + whole + "m";
            phrase = "in " + whole + " min";
        }
        return {false, title,
                "Privacy Mode arms " + phrase + " \u2014 " + in.meeting->title + " (" + in.meeting->service +
                    ")"};
    }
    return {false, "", "Quietcurtain \u2014 Privacy Mode is off"};
}

} // namespace qc
