/*
 * Moves virtual time by hand and checks which tasks run, when and in what order. Tasks come from
 * post, after and every, and they run when the test calls advance or runUntilIdle; the latter runs
 * what is due without moving time. A Timer handle owns its task, so the tests keep handles in
 * variables for as long as a task should stay alive. The wall clock follows virtual time but can
 * be shifted apart from it.
 */
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(SimRunLoop, RunsTasksByDeadlineThenBySchedulingOrder) {
    SimRunLoop loop;
    std::vector<std::string> ran;
    // Scheduled out of order on purpose. The posted task and the one after 0 seconds are due at
    // the same moment, so the one scheduled first runs first, as do the two at 1 second.
    Timer late = loop.after(2, [&] { ran.push_back("after 2"); });
    Timer firstAt1 = loop.after(1, [&] { ran.push_back("after 1 (first)"); });
    loop.post([&] { ran.push_back("posted"); });
    Timer secondAt1 = loop.after(1, [&] { ran.push_back("after 1 (second)"); });
    Timer now = loop.after(0, [&] { ran.push_back("after 0"); });

    EXPECT_TRUE(ran.empty()) << "nothing runs before the test moves the loop";
    loop.advance(5);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "after 0", "after 1 (first)", "after 1 (second)",
                                             "after 2"}));
}

TEST(SimRunLoop, TasksPostedByATaskRunInTheSameAdvanceAtThatTaskTime) {
    SimRunLoop loop;
    Date start = loop.now();
    std::vector<std::string> ran;
    std::vector<double> at;
    Timer chain = loop.after(1, [&] {
        ran.push_back("outer");
        loop.post([&] {
            ran.push_back("posted");
            // Records the time a task sees: 1.0, the deadline of the task that posted it, not the
            // 2.0 that advance is heading for.
            at.push_back(loop.now() - start);
            loop.post([&] { ran.push_back("posted by posted"); });
        });
    });
    Timer other = loop.after(1.5, [&] { ran.push_back("at 1.5"); });

    loop.advance(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "posted", "posted by posted", "at 1.5"}));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0], 1.0);
    EXPECT_DOUBLE_EQ(loop.now() - start, 2.0);

    loop.post([&] { ran.push_back("idle"); });
    loop.runUntilIdle();
    EXPECT_EQ(ran.back(), "idle");
    EXPECT_DOUBLE_EQ(loop.now() - start, 2.0) << "runUntilIdle does not move time";
}

TEST(SimRunLoop, RepeatingTimerFiresEveryIntervalUntilItsHandleDies) {
    SimRunLoop loop;
    int ticks = 0;
    std::optional<Timer> timer = loop.every(1, [&] { ++ticks; });
    loop.advance(0.999);
    EXPECT_EQ(ticks, 0) << "the first firing comes one interval from now";
    // The steps add up to 3 seconds, and a firing due exactly at the end of a step is included: 1,
    // 2 and 3.
    loop.advance(2.001);
    EXPECT_EQ(ticks, 3);
    timer.reset();
    loop.advance(10);
    EXPECT_EQ(ticks, 3);
    // The dead timer leaves no task behind in the queue.
    EXPECT_EQ(loop.pendingTaskCount(), 0u);
}

TEST(SimRunLoop, RepeatingTimerMayStopItselfFromItsOwnTask) {
    SimRunLoop loop;
    int ticks = 0;
    // Declared first so that its task can capture it and stop it. A loop that re-armed the timer
    // after the task regardless would reach 10 ticks.
    Timer timer;
    timer = loop.every(1, [&] {
        if (++ticks == 2) timer.stop();
    });
    loop.advance(10);
    EXPECT_EQ(ticks, 2);
}

TEST(SimRunLoop, OneShotTimerStoppedBeforeItsDeadlineNeverRuns) {
    SimRunLoop loop;
    bool ran = false;
    Timer timer = loop.after(1, [&] { ran = true; });
    // Moving hands the task to the new handle and leaves the old one empty, so stopping the new
    // one is what cancels it, half a second before the deadline.
    Timer moved = std::move(timer);
    EXPECT_FALSE(timer.held());
    loop.advance(0.5);
    moved.stop();
    loop.advance(1);
    EXPECT_FALSE(ran);
}

// Decimal intervals are not exact in binary: a timer every 0.1 s or 0.2 s must still fire once per interval
// when the test moves time by whole multiples of it.
TEST(SimRunLoop, DecimalIntervalsFireOncePerIntervalWithoutDrift) {
    struct Case {
        const char* name;
        double interval;
        std::vector<double> steps;
        int expected;
    };
    // In doubles, 0.1 added three times gives 0.30000000000000004, which lies past 0.3. Deadlines
    // compared as plain sums would therefore fire twice in the first case, not three times.
    const std::vector<Case> cases{
        {"every 0.1 s over 0.3 s", 0.1, {0.3}, 3},
        {"every 0.2 s over 0.6 s", 0.2, {0.6}, 3},
        {"every 0.2 s over 0.2 s steps", 0.2, {0.2, 0.2, 0.2, 0.2, 0.2}, 5},
        {"every 0.1 s over 1 s", 0.1, {1.0}, 10},
        {"every 0.1 s over 0.1 s steps", 0.1, std::vector<double>(100, 0.1), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRunLoop loop;
        int ticks = 0;
        Timer timer = loop.every(c.interval, [&] { ++ticks; });
        for (double step : c.steps)
            loop.advance(step);
        EXPECT_EQ(ticks, c.expected);
    }
}

TEST(SimRunLoop, OneShotDueAtASumOfStepsFiresWhenTheStepsAddUp) {
    SimRunLoop loop;
    bool ran = false;
    Timer timer = loop.after(0.3, [&] { ran = true; });
    loop.advance(0.1);
    loop.advance(0.1);
    // Two steps reach 0.2, so any tolerance for rounding must be far smaller than a step.
    EXPECT_FALSE(ran);
    loop.advance(0.1);
    EXPECT_TRUE(ran);
}

TEST(SimRunLoop, OddDelaysAreSafe) {
    SimRunLoop loop;
    std::vector<std::string> ran;
    // A delay that is not a number or is negative counts as due at once, in scheduling order. An
    // infinite one never comes due, however far time moves.
    Timer nan = loop.after(std::numeric_limits<double>::quiet_NaN(), [&] { ran.push_back("nan"); });
    Timer negative = loop.after(-5, [&] { ran.push_back("negative"); });
    Timer never = loop.after(std::numeric_limits<double>::infinity(), [&] { ran.push_back("infinite"); });
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"nan", "negative"}));
    loop.advance(1e12);
    EXPECT_EQ(ran.size(), 2u);
}

TEST(SimRunLoop, ShiftWallClockMovesNowButFiresNothing) {
    SimRunLoop loop(Date::since1970(1000));
    bool ran = false;
    Timer timer = loop.after(10, [&] { ran = true; });
    // The clock falls from 1000 to -2600 while virtual time stands still. A timer that compared
    // its deadline with the clock would then need 3610 seconds instead of 10.
    loop.shiftWallClock(-3600);
    EXPECT_DOUBLE_EQ(loop.now().secondsSince1970(), 1000 - 3600);
    EXPECT_FALSE(ran);
    loop.advance(10);
    EXPECT_TRUE(ran) << "timers follow virtual time, not the wall clock";
    EXPECT_DOUBLE_EQ(loop.now().secondsSince1970(), 1000 - 3600 + 10);
}

TEST(SimRunLoop, ARepeatingTimerKeepsItsIntervalFarIntoVirtualTime) {
    // Past 2^63 nanoseconds (about 9.2e9 s) a 64-bit count would overflow: the timer would re-arm at the
    // same instant and running until idle would never return.
    for (double start : {9.3e9, 1e12, 1e15}) {
        SCOPED_TRACE(start);
        SimRunLoop loop;
        loop.advance(start);
        int fired = 0;
        Timer timer = loop.every(1, [&] { ++fired; });
        // The next firing is a second away, so this has nothing to run and must return.
        loop.runUntilIdle();
        EXPECT_EQ(fired, 0);
        loop.advance(3);
        EXPECT_EQ(fired, 3);
    }
}

TEST(SimRunLoopDeathTest, NonFiniteStepsAreRefusedWithAMessage) {
    SimRunLoop loop;
    // A death test runs its statement in a child process, so the loop here outlives all four. The
    // step of -1 is finite but refused with the same message, since virtual time does not run
    // backwards; a clock shift may be negative, though not NaN.
    EXPECT_DEATH(loop.advance(std::numeric_limits<double>::infinity()), "advance must be finite");
    EXPECT_DEATH(loop.advance(std::numeric_limits<double>::quiet_NaN()), "advance must be finite");
    EXPECT_DEATH(loop.advance(-1), "advance must be finite");
    EXPECT_DEATH(loop.shiftWallClock(std::numeric_limits<double>::quiet_NaN()), "clock shift must be finite");
}

} // namespace
} // namespace qc
