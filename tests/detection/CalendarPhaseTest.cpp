/*
 * Checks which meeting phases are due at a given moment and how remembered phases and covered
 * meetings are kept up to date. Candidates go into armablePhases, which yields keys made of the
 * occurrence ID and a "#lead" or "#start" suffix. Stored dates under those keys pass through
 * refreshedPhaseDates, and unavailablePhaseKeys turns them into the set that armablePhases leaves
 * out. The tests pass the current time in explicitly, so each boundary can be hit to the second.
 */
#include "detection/CalendarPhase.h"

#include "CalendarEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qc {
namespace {

using test::at;

CalendarCandidate candidate(std::string id, Date start, Date end) {
    return {std::move(id), "Planning", "Zoom", start, end};
}

// Keeps the order of the phases, so comparing the keys also checks the sorting.
std::vector<std::string> keysOf(const std::vector<CalendarPhase>& phases) {
    std::vector<std::string> keys;
    for (const auto& p : phases)
        keys.push_back(p.key);
    return keys;
}

TEST(ArmablePhases, LeadPhaseAheadOfTheStartAndStartPhaseUntilTheEnd) {
    const Date now = at(9, 0);
    struct Case {
        const char* name;
        Date start;
        Date end;
        double lead;
        std::vector<std::string> keys;
    };
    // A lead phase needs a start after now and at most lead seconds away: 9:15 is 900 seconds
    // ahead and counts, 9:15:01 is 901 and does not. A start phase runs from the start inclusive
    // to the end exclusive. The two never overlap, so one candidate gives at most one key.
    const std::vector<Case> cases{
        {"within the lead time", at(9, 10), at(10, 0), 900, {"M#lead"}},
        {"exactly the lead time ahead", at(9, 15), at(10, 0), 900, {"M#lead"}},
        {"one second beyond the lead time", at(9, 15, 1), at(10, 0), 900, {}},
        {"starting exactly now", now, at(10, 0), 900, {"M#start"}},
        {"running", at(8, 50), at(10, 0), 900, {"M#start"}},
        {"ending exactly now", at(8, 0), now, 900, {}},
        {"no lead time: only the start", at(9, 0, 1), at(10, 0), 0, {}},
        {"no lead time, started", now, at(10, 0), 0, {"M#start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(armablePhases({candidate("M", c.start, c.end)}, now, c.lead, {})), c.keys);
    }
}

TEST(ArmablePhases, EarliestStartFirstEqualStartsKeepTheirOrderAndUnavailableKeysAreLeftOut) {
    const Date now = at(9, 0);
    const std::vector<CalendarCandidate> candidates{
        candidate("late", at(9, 10), at(10, 0)),
        candidate("b", at(9, 5), at(10, 0)),
        candidate("a", at(9, 5), at(10, 0)),
        candidate("running", at(8, 30), at(9, 30)),
    };
    // "b" comes before "a" because both start at 9:05 and the input order breaks the tie, not the
    // ID.
    EXPECT_EQ(keysOf(armablePhases(candidates, now, 900, {})),
              (std::vector<std::string>{"running#start", "b#lead", "a#lead", "late#lead"}));
    // Keys are matched whole: "late#start" is unavailable, yet "late#lead" still comes out.
    EXPECT_EQ(keysOf(armablePhases(candidates, now, 900, {"b#lead", "running#start", "late#start"})),
              (std::vector<std::string>{"a#lead", "late#lead"}));
    const auto phases = armablePhases(candidates, now, 900, {});
    EXPECT_EQ(phases.front().candidate, candidates[3]);
}

TEST(CalendarLeadSeconds, MultipliesMinutesAndSaturates) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t minutes;
        double seconds;
    };
    // kMax / 60 is the largest minute count whose product still fits: 153722867280912930 * 60 =
    // 9223372036854775800. One minute more would overflow a signed integer, which is undefined, so
    // the result must stop at the limit. The same holds downwards from kMin / 60 - 1.
    const std::vector<Case> cases{
        {15, 900.0},
        {0, 0.0},
        {-5, -300.0},
        {kMax / 60, static_cast<double>(kMax / 60 * 60)},
        {kMax / 60 + 1, static_cast<double>(kMax)},
        {kMax, static_cast<double>(kMax)},
        {kMin / 60 - 1, static_cast<double>(kMin)},
        {kMin, static_cast<double>(kMin)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(calendarLeadSeconds(c.minutes), c.seconds);
    }
    // A saturated lead time makes any meeting that has not ended due.
    EXPECT_EQ(keysOf(armablePhases({candidate("far", at(9, 0) + 1e12, at(9, 0) + 2e12)}, at(9, 0),
                                   calendarLeadSeconds(kMax), {})),
              (std::vector<std::string>{"far#lead"}));
}

// Only the suffix at the very end is removed, so an ID that itself contains "#start" survives
// intact. A key without a suffix gives no ID.
TEST(PhaseKeys, NameTheOccurrenceBeforeTheirSuffix) {
    EXPECT_EQ(occurrenceIDOfPhaseKey("E1@100#lead"), "E1@100");
    EXPECT_EQ(occurrenceIDOfPhaseKey("a#start@1#start"), "a#start@1");
    EXPECT_EQ(occurrenceIDOfPhaseKey("E1@100"), std::nullopt);
    // The result is the union of the keys in both maps; their dates play no part, and "a#lead",
    // present in both, appears once.
    EXPECT_EQ(unavailablePhaseKeys({{"a#lead", at(10, 0)}}, {{"b#start", at(11, 0)}, {"a#lead", at(10, 0)}}),
              (std::set<std::string>{"a#lead", "b#start"}));
}

TEST(RefreshedPhaseDates, DropsExpiredEntriesAndRaisesThoseOfExtendedMeetings) {
    const Date now = at(10, 30);
    // Each entry first takes the later of its stored date and its candidate's end, and is then
    // dropped unless that date lies after now. The order matters for "ext@1#start": its stored
    // 10:30 equals now, so testing expiry first would lose it, while raising it to 11:00 keeps it.
    const PhaseDates stored{
        {"ext@1#start", at(10, 30)},  // its meeting now ends at 11:00
        {"short@1#lead", at(11, 30)}, // its meeting now ends at 11:00: the later date stays
        {"gone@1#start", at(10, 30)}, // no longer a candidate, ended now
        {"later@1#lead", at(12, 0)},  // no longer a candidate, not ended
        {"odd", at(10, 0)},           // no phase key, expired
    };
    const std::vector<CalendarCandidate> candidates{
        candidate("ext@1", at(10, 0), at(11, 0)),
        candidate("short@1", at(10, 0), at(11, 0)),
    };
    const auto update = refreshedPhaseDates(stored, candidates, now);
    EXPECT_TRUE(update.changed);
    EXPECT_EQ(
        update.entries,
        (PhaseDates{{"ext@1#start", at(11, 0)}, {"later@1#lead", at(12, 0)}, {"short@1#lead", at(11, 30)}}));

    // A second pass at the same time finds nothing to raise or drop, so it must report no change.
    const auto unchanged = refreshedPhaseDates(update.entries, candidates, now);
    EXPECT_FALSE(unchanged.changed);
    EXPECT_EQ(unchanged.entries, update.entries);

    const auto raisedOnly = refreshedPhaseDates({{"ext@1#start", at(10, 45)}}, candidates, now);
    EXPECT_TRUE(raisedOnly.changed) << "a raised date must be saved too";
}

TEST(RefreshedPhaseDates, ADismissedStartPhaseStaysDismissedWhenItsMeetingIsExtended) {
    // Dismissed at 10:10 while the meeting was to end at 10:30; then it was extended to 11:00.
    const auto extended = candidate("ext@1", at(10, 0), at(11, 0));
    PhaseDates dismissed{{"ext@1#start", at(10, 30)}};
    // Each pass works on the previous result, so the times must ascend. The pass at 10:20 raises
    // 10:30 to 11:00, and that carries the entry through the next two.
    for (Date now : {at(10, 20), at(10, 30), at(10, 40)}) {
        dismissed = refreshedPhaseDates(dismissed, {extended}, now).entries;
        // The meeting is running at all three times, so its start phase would be due if the
        // dismissed key were missing from the set.
        EXPECT_TRUE(armablePhases({extended}, now, 900, unavailablePhaseKeys({}, dismissed)).empty());
    }
}

TEST(RefreshedSessionEvents, FollowsTheCandidatesAndDropsCancelledAndEndedMeetings) {
    const Date now = at(10, 0);
    // "unlisted" is neither a candidate nor cancelled and ends after now, so it stays as it was.
    // "ended" stops exactly at now, which already counts as over.
    const std::vector<CalendarCandidate> covered{
        candidate("moved", at(9, 50), at(10, 30)),
        candidate("declined", at(9, 55), at(10, 30)),
        candidate("unlisted", at(9, 0), at(10, 15)),
        candidate("ended", at(9, 0), now),
    };
    auto renamed = candidate("moved", at(9, 50), at(11, 0));
    renamed.title = "Planning (extended)";
    // Two candidates share one ID; the first in the list must supply the update.
    auto duplicate = renamed;
    duplicate.title = "second of that id";
    const auto refreshed = refreshedSessionEvents(covered, {renamed, duplicate}, {"declined"}, now);
    // The result follows the order of the covered meetings, with "moved" replaced by its new
    // version in place.
    EXPECT_EQ(refreshed, (std::vector<CalendarCandidate>{renamed, covered[2]}));
}

} // namespace
} // namespace qc
