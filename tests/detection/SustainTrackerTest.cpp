/*
 * Feeds timed samples, lit or unlit, to a sustain tracker and compares its answer after each one.
 * A run counts once it has lasted fifteen seconds; an unlit sample or a gap of more than five
 * seconds starts it afresh.
 */
#include "detection/PrivacyIndicator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// sustained is the answer expected from update() for this very sample.
struct Sample {
    double t;
    bool lit;
    bool sustained;
};

struct Case {
    std::string name;
    std::vector<Sample> samples;
};

// Both ends are included, so 0 to 20 gives 21 samples.
std::vector<Sample> litEverySecond(double from, double to, double sustainedFrom) {
    std::vector<Sample> samples;
    for (double t = from; t <= to; t += 1)
        samples.push_back({t, true, t >= sustainedFrom});
    return samples;
}

TEST(SustainTrackerTest, CountsTheIndicatorOnlyAfterFifteenSecondsLit) {
    // In the 5.1 s case the run restarts at 10.1, so 25 is only 14.9 seconds in. In the unlit case
    // it restarts at 12 and counts at 27.
    std::vector<Case> cases{
        {"lit every second counts from 15 s", litEverySecond(0, 20, 15)},
        {"a gap of exactly 5 s keeps the run",
         {{0, true, false}, {5, true, false}, {10, true, false}, {15, true, true}}},
        {"a gap of 5.1 s restarts the run at the later sample",
         {{0, true, false},
          {5, true, false},
          {10.1, true, false},
          {15, true, false},
          {20, true, false},
          {25, true, false},
          {25.1, true, true}}},
        {"one unlit sample restarts the count",
         {{0, true, false},
          {4, true, false},
          {8, true, false},
          {11, false, false},
          {12, true, false},
          {16, true, false},
          {20, true, false},
          {24, true, false},
          {26, true, false},
          {27, true, true}}},
        {"unlit samples never count", {{0, false, false}, {20, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivacyIndicator::SustainTracker tracker;
        for (const auto& s : c.samples) {
            SCOPED_TRACE("t = " + std::to_string(s.t));
            EXPECT_EQ(tracker.update(s.lit, Date::since1970(s.t)), s.sustained);
            // Unlit samples move this time on too.
            EXPECT_EQ(tracker.lastSample, Date::since1970(s.t));
        }
    }
}

} // namespace
} // namespace qc
