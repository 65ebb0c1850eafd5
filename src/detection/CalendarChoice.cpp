/*
 * Turns the store's calendar records into display rows and sorts them by account, then title.
 */
#include "detection/CalendarChoice.h"

#include <algorithm>

namespace qc {

std::vector<CalendarChoice> calendarChoices(const std::vector<CalendarInfo>& calendars) {
    std::vector<CalendarChoice> choices;
    choices.reserve(calendars.size());
    for (const auto& c : calendars)
        choices.push_back({c.identifier, c.title, c.account.value_or(std::string())});
    std::stable_sort(choices.begin(), choices.end(), [](const CalendarChoice& a, const CalendarChoice& b) {
        // Titles decide only within one account, so a calendar "A" under "Work" follows "Z" under
        // "Home".
        if (a.account != b.account) return a.account < b.account;
        return a.title < b.title;
    });
    return choices;
}

} // namespace qc
