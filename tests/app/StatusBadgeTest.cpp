/*
 * Feeds statusBadge hand-built inputs and compares the icon flag, title and tooltip it returns.
 * One test covers which state wins when several apply, the other the countdown before arming.
 * Dates are offsets from a fixed now and the time formatter is passed in, so no result depends on
 * the clock, the time zone or the locale.
 */
#include "app/StatusBadge.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc {
namespace {

const Date kNow = Date::since1970(1767603600.0); // 2026-01-05 09:00:00 UTC
const UpcomingMeeting kMeeting{"Design review", kNow + 3600, "Zoom"};

// Prints the distance from kNow in whole seconds, so an expected T+3600 shows which date reached
// the formatter.
std::string fakeTime(Date date) {
    return "T+" + std::to_string(static_cast<long long>(date - kNow));
}

TEST(StatusBadge, TakesTheFirstRowThatApplies) {
    struct Case {
        const char* name;
        StatusBadgeInputs in;
        StatusBadge expected;
    };
    auto inputs = [](auto&& edit) {
        StatusBadgeInputs in;
        in.now = kNow;
        edit(in);
        return in;
    };
    const std::string off = "Quietcurtain \u2014 Privacy Mode is off";
    const std::vector<Case> cases{
        {"badge switched off while on",
         inputs([](auto& in) {
             in.badgeShown = false;
             in.active = true;
         }),
         {false, "", "Quietcurtain"}},
        {"on with a meeting ten minutes ahead",
         inputs([](auto& in) {
             // Being on outranks the countdown: 600 s ahead would otherwise show ten minutes.
             in.active = true;
             in.meeting = kMeeting;
             in.armTime = kNow + 600;
         }),
         {true, "", "Quietcurtain \u2014 Privacy Mode is on"}},
        {"paused until resumed, a meeting about to arm",
         inputs([](auto& in) {
             // A pause outranks the countdown as well, and an end in the distant future gets its
             // own wording instead of going through the formatter.
             in.paused = true;
             in.pauseEnd = Date::distantFuture();
             in.meeting = kMeeting;
             in.armTime = kNow + 60;
         }),
         {false, "", off + " \u00B7 auto-arm paused until you resume it"}},
        {"paused for an hour",
         inputs([](auto& in) {
             in.paused = true;
             in.pauseEnd = kNow + 3600;
         }),
         {false, "", off + " \u00B7 auto-arm paused until T+3600"}},
        {"paused with no end keeps the trailing blank",
         inputs([](auto& in) { in.paused = true; }),
         {false, "", off + " \u00B7 auto-arm paused "}},
        {"no arm time", inputs([](auto& in) { in.meeting = kMeeting; }), {false, "", off}},
        {"no meeting", inputs([](auto& in) { in.armTime = kNow + 60; }), {false, "", off}},
        {"arm time an hour ahead",
         inputs([](auto& in) {
             // Exactly 3600 s is still too far ahead for a countdown, while 3599 s in the next
             // test shows 60m.
             in.meeting = kMeeting;
             in.armTime = kNow + 3600;
         }),
         {false, "", off}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusBadge(c.in, fakeTime), c.expected);
    }
}

TEST(StatusBadge, CountsDownInWholeMinutesRoundingHalvesUp) {
    struct Case {
        double secondsAhead;
        const char* title;
        const char* phrase;
    };
    // 1770 s is 29.5 minutes and gives 30, 89 s is about 1.48 and gives 1, 30 s is 0.5 and gives
    // 1, and 29 s rounds to zero, which reads as now. An arm time already past reads the same,
    // even a day late.
    const std::vector<Case> cases{
        {3599, " 60m", "in 60 min"}, {1770, " 30m", "in 30 min"}, {720, " 12m", "in 12 min"},
        {89, " 1m", "in 1 min"},     {30, " 1m", "in 1 min"},     {29, " now", "now"},
        {0, " now", "now"},          {-10, " now", "now"},        {-86400, " now", "now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAhead);
        StatusBadgeInputs in;
        in.now = kNow;
        in.meeting = kMeeting;
        in.armTime = kNow + c.secondsAhead;
        const StatusBadge badge = statusBadge(in, fakeTime);
        EXPECT_FALSE(badge.iconActive);
        EXPECT_EQ(badge.title, c.title);
        EXPECT_EQ(badge.toolTip,
                  std::string("Privacy Mode arms ") + c.phrase + " \u2014 Design review (Zoom)");
    }
}

} // namespace
} // namespace qc
