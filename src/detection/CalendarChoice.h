#pragma once

#include "platform/EventStore.h"

#include <string>
#include <vector>

namespace qc {

// One calendar the user can include in or exclude from the scan.
struct CalendarChoice {
    std::string id; // the calendar's identifier, as kept in the excluded list
    std::string title;
    std::string account; // empty when the calendar belongs to no account

    bool operator==(const CalendarChoice&) const = default;
};

// The store's calendars in display order: by account, then by title, in plain code-unit order (upper case
// before lower case, an empty account first); calendars equal in both keep the store's order.
std::vector<CalendarChoice> calendarChoices(const std::vector<CalendarInfo>& calendars);

} // namespace qc
