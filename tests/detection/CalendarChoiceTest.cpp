/*
 * Checks the order in which calendarChoices lists a store's calendars: by account, then title,
 * compared by code point, with a missing account turned into an empty string.
 */
#include "detection/CalendarChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc {
namespace {

TEST(CalendarChoices, SortByAccountThenTitleKeepingTheStoreOrderOfEquals) {
    const std::vector<CalendarInfo> store{
        {"w-b", "Work", "B"},      {"w-a", "Work", "A"},    {"bd", "Birthdays", std::nullopt},
        {"lower", "work", "A"},    {"twin-1", "Team", "A"}, {"twin-2", "Team", "A"},
        {"empty", "Holidays", ""},
    };
    // The missing and the empty account compare equal, so their titles decide. Within account A,
    // "Work" precedes "work" because W (0x57) is below w (0x77). The twins tie on both keys, so
    // only a stable sort keeps twin-1 first.
    EXPECT_EQ(calendarChoices(store), (std::vector<CalendarChoice>{
                                          {"bd", "Birthdays", ""},
                                          {"empty", "Holidays", ""},
                                          {"twin-1", "Team", "A"},
                                          {"twin-2", "Team", "A"},
                                          {"w-a", "Work", "A"},
                                          {"lower", "work", "A"},
                                          {"w-b", "Work", "B"},
                                      }));
}

TEST(CalendarChoices, CompareByCodePointNotByLocale) {
    // Z is U+005A, a is U+0061 and Ä is U+00C4, which gives Zoo, apple, Ärzte. Alphabetical rules
    // of a locale would put Zoo last.
    const std::vector<CalendarInfo> store{{"a", "\u00C4rzte", "X"}, {"z", "Zoo", "X"}, {"b", "apple", "X"}};
    const auto choices = calendarChoices(store);
    EXPECT_EQ(choices[0].id, "z");
    EXPECT_EQ(choices[1].id, "b");
    EXPECT_EQ(choices[2].id, "a");
}

} // namespace
} // namespace qc
