/*
 * Checks the short texts for a time ahead at the points where wording or unit changes.
 */
#include "popover/RelativeTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc {
namespace {

TEST(RelativeTime, NowThenMinutesThenHours) {
    const Date now = Date::since1970(1'000'000);
    struct Case {
        double secondsAhead;
        const char* text;
    };
    // Minutes are rounded: 89 s is 1.48 and gives 1, while 90 s is 1.5 and gives 2. From 3570 s,
    // 59.5 minutes, hours take over. 7140 s is 1.98 hours and reads 2.0; an exact 7200 reads 2.
    const std::vector<Case> cases{
        {-600, "now"},       {0, "now"},          {30, "now"},         {30.1, "in 1 min"},
        {89, "in 1 min"},    {90, "in 2 min"},    {3569, "in 59 min"}, {3570, "in 1 hr"},
        {4800, "in 1.3 hr"}, {5400, "in 1.5 hr"}, {7140, "in 2.0 hr"}, {7200, "in 2 hr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAhead);
        EXPECT_EQ(relativeText(now + c.secondsAhead, now), c.text);
    }
}

} // namespace
} // namespace qc
