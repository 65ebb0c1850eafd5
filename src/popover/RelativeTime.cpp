/*
 * Turns the gap between two moments into a short phrase, rounding to whole minutes first and
 * deriving hours from those.
 */
#include "popover/RelativeTime.h"

#include <cmath>
#include <cstdio>

namespace qc {

std::string relativeText(Date moment, Date now) {
    const double seconds = moment - now;
    if (!(seconds > 30)) return "now";
    // Whole minutes, halves away from zero.
    const double minutes = std::round(seconds / 60);
    // 3570 seconds are 59.5 minutes, which round to 60 and so read "in 1 hr", not "in 60 min".
    if (minutes <= 59) return "in " + std::to_string(static_cast<long long>(minutes)) + " min";
    const double hours = minutes / 60;
    char text[64];
    std::snprintf(text, sizeof text, hours == std::floor(hours) ? "%.0f" : "%.1f", hours);
    return std::string("in ") + text + " hr";
}

} // namespace qc
