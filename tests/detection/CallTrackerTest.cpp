/*
 * Feeds CallTracker timed passes and checks the action each one returns, along with the call state
 * it keeps. A table row is a list of Pass values; inputsOf turns each into the tracker's inputs,
 * and one tracker receives the row's passes in order, because every answer depends on the passes
 * before it. The tables supply the Privacy Mode state themselves: an arm action changes nothing
 * until a later pass says that it is on. Times are plain seconds, so no test waits on a clock.
 */
#include "detection/CallTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

using Action = CallTracker::Action;

// One pass: the time, whether a call was seen, and the Privacy Mode state the detector read.
struct Pass {
    double t = 0;
    bool detected = false;
    bool eligible = true;
    bool privacyActive = false;
    bool autoArmed = false;
    bool holdActive = false;
    std::optional<double> lastUserDisarmAt{};
    // A default Action means that nothing is to be done, so a pass without an expectation still
    // asserts that the tracker stays quiet.
    Action expected{};
};

// Passes that the table leaves implicit: a call heard once a second from `from` to `to`, with the same state.
std::vector<Pass> heard(double from, double to, Pass state) {
    // Both ends are included: heard(40, 50, s) gives eleven passes, the last at 50, and quiet time
    // is counted from there. The state's own time and detected flag are overwritten, while its
    // expected action is repeated on each pass.
    std::vector<Pass> passes;
    for (double t = from; t <= to; t += 1) {
        state.t = t;
        state.detected = true;
        passes.push_back(state);
    }
    return passes;
}

struct Case {
    std::string name;
    std::vector<Pass> passes;
    bool inCallAfter = false;
};

// Lets a row mix generated runs with single passes. The parts are not sorted, so they must be
// given in time order.
std::vector<Pass> join(std::vector<std::vector<Pass>> parts) {
    std::vector<Pass> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

CallTracker::Inputs inputsOf(const Pass& p) {
    CallTracker::Inputs in;
    in.detected = p.detected;
    in.now = Date::since1970(p.t);
    in.eligible = p.eligible;
    in.privacyActive = p.privacyActive;
    in.autoArmed = p.autoArmed;
    in.holdActive = p.holdActive;
    // Left unset when the pass has none, so that "never switched off" is not mistaken for a
    // switch-off at time 0.
    if (p.lastUserDisarmAt) in.lastUserDisarmAt = Date::since1970(*p.lastUserDisarmAt);
    return in;
}

// The state after the tracker's own arm took effect: on, and on automatically. Both flags matter,
// because a session that is on without autoArmed was started by hand and is not disarmed.
const Pass armedOn{.privacyActive = true, .autoArmed = true};

TEST(CallTrackerTest, Transitions) {
    // A call ends after 10 s of quiet, and its length runs from first to last detection without
    // that quiet time. Heard at 0 and 2.5 it lasts 2.5 s and ends at 12.5 with disarm(true), which
    // discards the record; heard at 0 and 3 it reaches the 3 s limit and keeps it. A switch-off at
    // 20 blocks arming for the call begun at 0, but not for the one begun at 100.
    const std::vector<Case> cases{
        {"nothing heard while idle changes nothing", {{.t = 0}, {.t = 30}}, false},
        {"a call heard with Privacy Mode off arms",
         {{.t = 0, .detected = true, .expected = Action::arm()}},
         true},
        {"a call while arming is not allowed, then allowed while it is heard",
         {{.t = 0, .detected = true, .eligible = false},
          {.t = 1, .detected = true, .eligible = false},
          {.t = 4, .detected = true, .expected = Action::arm()}},
         true},
        {"arming allowed again during the quiet period still arms",
         {{.t = 0, .detected = true, .eligible = false},
          {.t = 3, .eligible = false},
          {.t = 4, .expected = Action::arm()}},
         true},
        {"Privacy Mode already on: no arm on any pass",
         join({heard(0, 3, {.privacyActive = true}), {{.t = 8, .privacyActive = true}}}), true},
        {"quiet for 9 s keeps the call, 10 s ends it and disarms",
         join({heard(40, 50, armedOn),
               {{.t = 59, .privacyActive = true, .autoArmed = true},
                {.t = 60, .privacyActive = true, .autoArmed = true, .expected = Action::disarm(false)}}}),
         false},
        {"a call heard for 2.5 s asks for its record to be discarded",
         {{.t = 0, .detected = true, .expected = Action::arm()},
          {.t = 2.5, .detected = true, .privacyActive = true, .autoArmed = true},
          {.t = 12.5, .privacyActive = true, .autoArmed = true, .expected = Action::disarm(true)}},
         false},
        {"a call heard for exactly 3 s keeps its record",
         {{.t = 0, .detected = true, .expected = Action::arm()},
          {.t = 3, .detected = true, .privacyActive = true, .autoArmed = true},
          {.t = 13, .privacyActive = true, .autoArmed = true, .expected = Action::disarm(false)}},
         false},
        {"the user's switch-off during a call holds until it ends; the next call arms",
         join({{{.t = 0, .detected = true, .expected = Action::arm()}},
               heard(1, 19, armedOn),
               heard(21, 40, {.lastUserDisarmAt = 20}),
               {{.t = 45, .lastUserDisarmAt = 20}, {.t = 50, .lastUserDisarmAt = 20}},
               {{.t = 100, .detected = true, .lastUserDisarmAt = 20, .expected = Action::arm()}}}),
         true},
        {"a switch-off at the very moment the call began counts as during it",
         {{.t = 7, .detected = true, .lastUserDisarmAt = 7},
          {.t = 8, .detected = true, .lastUserDisarmAt = 7}},
         true},
        {"a call ending in a session switched on by hand leaves it on",
         join({heard(0, 5, {.privacyActive = true}), {{.t = 15, .privacyActive = true}}}), false},
        {"a call ending while a calendar hold lies ahead leaves the session to the hold",
         join({heard(0, 5, armedOn),
               {{.t = 15, .privacyActive = true, .autoArmed = true, .holdActive = true}}}),
         false},
        {"a call that was never armed ends quietly",
         join({heard(0, 5, {.eligible = false}), {{.t = 15, .eligible = false}}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tracker for each row, kept through all its passes; sharing it between rows would
        // carry a call over into the next one.
        CallTracker tracker;
        for (const auto& pass : c.passes) {
            SCOPED_TRACE("t = " + std::to_string(pass.t));
            // Called exactly once per pass, since update both returns the action and moves the
            // state on.
            EXPECT_EQ(tracker.update(inputsOf(pass)), pass.expected);
            // Both dates are set exactly while a call is in progress.
            EXPECT_EQ(tracker.startedAt.has_value(), tracker.inCall);
            EXPECT_EQ(tracker.lastSeenAt.has_value(), tracker.inCall);
        }
        EXPECT_EQ(tracker.inCall, c.inCallAfter);
    }
}

TEST(CallTrackerTest, KeepsTheFirstAndLatestDetectionOfACall) {
    CallTracker tracker;
    tracker.update(inputsOf({.t = 10, .detected = true}));
    tracker.update(inputsOf({.t = 14, .detected = true, .privacyActive = true}));
    // A quiet pass inside the 10 s keeps the call but must not move lastSeenAt; otherwise the
    // quiet period would start again on each pass and the call would not end.
    tracker.update(inputsOf({.t = 18, .privacyActive = true}));
    EXPECT_EQ(tracker.startedAt, Date::since1970(10));
    EXPECT_EQ(tracker.lastSeenAt, Date::since1970(14));
}

TEST(CallTrackerTest, CountsDownOnlyOnceTheCallHasBeenQuietForHalfASecond) {
    CallTracker tracker;
    EXPECT_EQ(tracker.endingAt(Date::since1970(0)), std::nullopt) << "no call";
    tracker.update(inputsOf({.t = 100, .detected = true}));
    // Exactly half a second of quiet is not yet enough. At 101 the countdown shows 110, which is
    // the last detection at 100 plus 10 s, and not 10 s from the moment of asking.
    EXPECT_EQ(tracker.endingAt(Date::since1970(100.5)), std::nullopt);
    EXPECT_EQ(tracker.endingAt(Date::since1970(101)), Date::since1970(110));
    tracker.update(inputsOf({.t = 110}));
    EXPECT_EQ(tracker.endingAt(Date::since1970(111)), std::nullopt) << "the call has ended";
}

} // namespace
} // namespace qc
