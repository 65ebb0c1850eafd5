#pragma once

#include "platform/Date.h"

#include <string>

namespace qc {

// When a moment comes, as the popover's calendar hint and the settings window say it: "now" for a moment
// at most 30 seconds ahead (and for any past one), "in 12 min" up to 59 minutes, then hours with one
// decimal unless whole ("in 1 hr", "in 1.5 hr").
std::string relativeText(Date moment, Date now);

} // namespace qc
