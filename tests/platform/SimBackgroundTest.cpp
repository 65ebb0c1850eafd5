/*
 * Runs background work under the control of the test. A job's work waits while holding is on, and
 * its continuation arrives through the run loop, so a result needs both a release by
 * setHolding(false) and a turn of the loop. Waiting for a job and shutting down are the two ways
 * around that path.
 */
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(SimBackground, HeldJobsWaitForTheTestReleasedOnesRunOnALaterTurn) {
    SimPlatform sim;
    std::vector<std::string> seen;
    // The name is captured by value because the work runs after this helper has returned. The
    // continuation may read the value unchecked since these jobs do not throw.
    auto job = [&](std::string name) {
        return sim.background.run([name] { return name; },
                                  [&seen](const JobResult<std::string>& r) { seen.push_back(*r.value); });
    };
    Job a = job("a");
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(seen.empty()) << "held by default";
    EXPECT_FALSE(sim.background.wait(a, 5)) << "a held job does not end within a wait";
    // Releasing also frees the job held earlier, which keeps its place ahead of the next one.
    sim.background.setHolding(false);
    Job b = job("b");
    EXPECT_TRUE(seen.empty()) << "nothing runs inside the call that submits";
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(a.finished() && b.finished());
}

TEST(SimBackground, AThrowingJobReportsItsErrorAndShutdownPostsNothing) {
    SimPlatform sim;
    sim.background.setHolding(false);
    std::vector<std::string> seen;
    // The text of the exception becomes the error of the result. The returned Job is discarded at
    // once, and the continuation still comes.
    sim.background.run([]() -> int { throw std::runtime_error("no such file"); },
                       [&](const JobResult<int>& r) { seen.push_back(r.ok() ? "ok" : r.error); });
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"no such file"});

    sim.background.setHolding(true);
    Job pending =
        sim.background.run([] { return 1; }, [&](const JobResult<int>&) { seen.push_back("late"); });
    sim.background.shutdown();
    EXPECT_TRUE(sim.background.wait(pending, 1)) << "a dropped job lets its waiter go";
    // Both routes by which the dropped job could still report are tried; the list keeps its one
    // entry.
    sim.background.runPending();
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(SimBackground, AWaitOnAReleasedJobRunsItNow) {
    SimPlatform sim;
    sim.background.setHolding(false);
    int value = 0;
    Job job = sim.background.run([] { return 7; }, [&](const JobResult<int>& r) { value = *r.value; });
    // The wait runs the work itself, without a turn of the run loop, so it can succeed here.
    EXPECT_TRUE(sim.background.wait(job, 5));
    EXPECT_EQ(value, 0) << "the continuation still comes through the run loop";
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(value, 7);
}

} // namespace
} // namespace qc
