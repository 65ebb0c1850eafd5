#pragma once

#include "platform/Date.h"

#include <string>

namespace qc {

// The time of day of date in the locale's short style, without the date ("9:45 AM" in en_US, "09:45" in
// de_DE), in the given time zone. An unknown locale or zone falls back to the root locale or GMT.
std::string shortTimeText(Date date, const std::string& localeIdentifier,
                          const std::string& timeZoneIdentifier);

} // namespace qc
