/*
 * Converts moments to wall-clock fields and back at a fixed offset in seconds east of UTC, then
 * asks SimEnvironment for days and formatted times in its own fixed zone. The environment reads
 * its offset and clock style from public fields, so a test sets them before it asks.
 */
#include "platform/CivilTime.h"
#include "platform/sim/SimPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qc {
namespace {

TEST(CivilTime, NamesMomentsOnTheWallClockOfAZone) {
    struct Case {
        const char* name;
        CivilTime civil;
        double offset;
        double since1970;
    };
    // The two zone cases share one moment, 20:30 UTC on 4 March 2024: nine hours east it is
    // already the 5th, five hours west still the 4th.
    const std::vector<Case> cases{
        {"the epoch", {1970, 1, 1, 0, 0, 0}, 0, 0},
        {"a leap day", {2024, 2, 29, 12, 0, 0}, 0, 1709208000},
        {"east of UTC", {2024, 3, 5, 5, 30, 0}, 9 * 3600, 1709584200},
        {"west of UTC", {2024, 3, 4, 15, 30, 0}, -5 * 3600, 1709584200},
        {"before 1970", {1969, 12, 31, 23, 59, 59}, 0, -1},
        {"the distant future", {4001, 1, 1, 0, 0, 0}, 0, Date::kDistantFutureSince1970},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dateFromCivil(c.civil, c.offset), Date::since1970(c.since1970));
        EXPECT_EQ(civilFromDate(Date::since1970(c.since1970), c.offset), c.civil);
    }
    // A day or month past its end rolls over instead of failing: 32 January is 1 February, and
    // month 13 is January of the next year.
    EXPECT_EQ(dateFromCivil({2024, 1, 32, 0, 0, 0}, 0), dateFromCivil({2024, 2, 1, 0, 0, 0}, 0));
    EXPECT_EQ(dateFromCivil({2024, 13, 1, 0, 0, 0}, 0), dateFromCivil({2025, 1, 1, 0, 0, 0}, 0));
    // Moments that no calendar date can name give an empty result.
    EXPECT_FALSE(civilFromDate(Date::since1970(std::nan("")), 0));
    EXPECT_FALSE(civilFromDate(Date::since1970(1e300), 0));
}

TEST(SimEnvironment, AnswersDaysAndTimesInItsFixedZone) {
    SimEnvironment env;
    env.utcOffsetSeconds = -5 * 3600;
    const Date lateEvening = Date::since1970(1709599800); // 2024-03-05 00:50 UTC, 19:50 on the 4th there
    EXPECT_EQ(env.startOfDay(lateEvening), Date::since1970(1709528400)); // 2024-03-04 00:00 there
    EXPECT_EQ(env.shortTimeOfDay(lateEvening), "7:50 PM");
    // The hour after midnight reads 12, not 0, on the twelve-hour clock.
    EXPECT_EQ(env.shortTimeOfDay(Date::since1970(1709528400 + 5 * 60)), "12:05 AM");
    EXPECT_EQ(env.timeOfDayWithSeconds(lateEvening + 9), "7:50:09 PM");
    EXPECT_EQ(env.abbreviatedDateAndTime(lateEvening), "Mar 4, 2024 at 7:50 PM");
    // The hour counts from the start of the local day that holds the moment, not from the moment
    // itself.
    EXPECT_EQ(env.timeOnDay(lateEvening, 14), Date::since1970(1709528400 + 14 * 3600));
    env.twelveHourClock = false;
    EXPECT_EQ(env.shortTimeOfDay(lateEvening), "19:50");
    EXPECT_EQ(env.timeOfDayWithSeconds(lateEvening), "19:50:00");
    EXPECT_TRUE(std::isnan(env.startOfDay(Date::since1970(std::nan(""))).secondsSince1970()))
        << "a moment no day holds is its own start";
}

} // namespace
} // namespace qc
