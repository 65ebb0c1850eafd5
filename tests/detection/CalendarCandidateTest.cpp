/*
 * Checks how an occurrence gets its ID and which calendar events become call candidates. A table
 * drives occurrenceID; then events from the builder in CalendarEvents.h go through candidateFor,
 * whose empty result means the event is not usable as a meeting.
 */
#include "detection/CalendarCandidate.h"

#include "CalendarEvents.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

using test::at;
using test::meeting;

TEST(OccurrenceID, NamesOneOccurrenceByIdentifierTitleAndWholeSeconds) {
    struct Case {
        const char* name;
        std::optional<std::string> identifier;
        std::optional<std::string> title;
        double start;
        std::string id;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The identifier wins over the title, and "meeting" stands in when both are absent. An empty
    // identifier still counts as present, so it gives "@60" and not "Standup@60".
    const std::vector<Case> cases{
        {"identifier", "ABC", "Standup", 1700000000.5, "ABC@1700000000"},
        {"title without identifier", std::nullopt, "Standup", 1700000000.0, "Standup@1700000000"},
        {"neither", std::nullopt, std::nullopt, 1700000000.0, "meeting@1700000000"},
        {"empty identifier is used", "", "Standup", 60.0, "@60"},
        {"before 1970 truncates toward zero", "A", std::nullopt, -1.5, "A@-1"},
        {"just before 1970", "A", std::nullopt, -0.5, "A@0"},
        {"distant future", "A", std::nullopt, Date::kDistantFutureSince1970, "A@64092211200"},
        {"beyond 64 bits", "A", std::nullopt, 1e30, "A@9223372036854775807"},
        {"minus infinity", "A", std::nullopt, -inf, "A@-9223372036854775808"},
        {"not a number", "A", std::nullopt, std::numeric_limits<double>::quiet_NaN(), "A@0"},
    };
    // Fractions drop toward zero, so -1.5 becomes -1. Values beyond 64 bits clamp to the nearest
    // limit and NaN becomes 0; a plain cast of either to an integer would be undefined behaviour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(occurrenceID(c.identifier, c.title, Date::since1970(c.start)), c.id);
    }
}

TEST(CalendarCandidate, IsMadeOfAnEventWithALinkAndBothDates) {
    // 10:00 is 36000 seconds after kDay, hence the number added in the expected ID.
    const CalendarEvent zoom = meeting("E1", at(10, 0), at(11, 0)).location("zoom.us/j/1");
    EXPECT_EQ(candidateFor(zoom),
              (CalendarCandidate{"E1@" + std::to_string(static_cast<long long>(test::kDay) + 36000),
                                 "Planning", "Zoom", at(10, 0), at(11, 0)}));

    const CalendarEvent untitled =
        meeting("E2", at(10, 0), at(11, 0)).title(std::nullopt).notes("meet.google.com/x");
    // Ends the test on an empty optional, because the next two lines dereference it.
    ASSERT_TRUE(candidateFor(untitled));
    EXPECT_EQ(candidateFor(untitled)->title, "Scheduled call");
    EXPECT_EQ(candidateFor(untitled)->service, "Google Meet");

    // Each of these three events lacks exactly one requirement: the link, the end or the start.
    EXPECT_FALSE(candidateFor(meeting("E3", at(10, 0), at(11, 0)).notes("no link")));
    EXPECT_FALSE(candidateFor(meeting("E4", at(10, 0), at(11, 0)).location("zoom.us/j/1").noEnd()));
    EXPECT_FALSE(candidateFor(meeting("E5", at(10, 0), at(11, 0)).location("zoom.us/j/1").noStart()));
}

} // namespace
} // namespace qc
