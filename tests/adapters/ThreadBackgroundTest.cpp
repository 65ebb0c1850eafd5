/*
 * Runs jobs on worker threads and checks what comes back through a queue that the test drains on
 * its own thread. A job returns either a function to run later, or a value or error that reaches a
 * second callback as a JobResult. The QueueLoop is declared before the ThreadBackground that posts
 * to it, so it is destroyed after it.
 */
#include "adapters/posix/ThreadBackground.h"
#include "support/QueueLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qc {
namespace {

using test::QueueLoop;


TEST(ThreadBackground, RunsJobsOffTheCallingThreadAndPostsResultsBack) {
    QueueLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> results;
    {
        ThreadBackground background(loop, 2);
        for (int i = 0; i < 4; ++i) {
            background.run([i, mainThread]() -> std::function<void()> {
                bool offMain = std::this_thread::get_id() != mainThread;
                return [i, offMain] { ASSERT_TRUE(offMain) << "job " << i; };
            });
        }
        background.run([]() -> std::function<void()> { throw 1; }); // a throwing job posts nothing
        background.run(
            [&results]() -> std::function<void()> { return [&results] { results.push_back(7); }; });
        // Five continuations are due: four from the numbered jobs and the one that pushes 7. The
        // throwing job adds none.
        loop.drain(5);
    }
    EXPECT_EQ(results, std::vector<int>{7});
}

TEST(ThreadBackground, AJobThatThrowsDeliversItsErrorToItsContinuation) {
    QueueLoop loop;
    ThreadBackground background(loop, 1);
    std::vector<std::string> seen;
    background.run([]() -> int { throw std::runtime_error("disk full"); },
                   [&](const JobResult<int>& r) { seen.push_back(r.ok() ? "ok" : r.error); });
    background.run(
        []() { return 42; },
        [&](const JobResult<int>& r) { seen.push_back(r.ok() ? std::to_string(*r.value) : r.error); });
    loop.drain(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"disk full", "42"}));
}

TEST(ThreadBackground, TheMainThreadCanWaitForAJobWithATimeLimit) {
    QueueLoop loop;
    ThreadBackground background(loop, 1);
    std::mutex gate;
    // Locked before the job is queued, so the job is bound to block and the short wait cannot
    // succeed by luck.
    std::unique_lock closed(gate);
    Job blocked = background.run([&]() -> std::function<void()> {
        std::lock_guard pass(gate); // held until the test opens the gate
        return [] {};
    });
    EXPECT_FALSE(background.wait(blocked, 0.05)) << "the wait gives up at its limit";
    closed.unlock();
    EXPECT_TRUE(background.wait(blocked, 60));
    EXPECT_TRUE(blocked.finished());
    loop.drain(1); // its continuation still arrives through the main loop
}

TEST(ThreadBackground, NothingIsPostedOnceShutdownBegan) {
    QueueLoop loop;
    ThreadBackground background(loop, 1);
    std::mutex gate;
    std::unique_lock closed(gate);
    Job inFlight = background.run([&]() -> std::function<void()> {
        std::lock_guard pass(gate);
        return [] { ADD_FAILURE() << "posted after shutdown"; };
    });
    // The single worker is stuck at the gate, so this job is still queued when shutdown begins.
    Job waiting = background.run([]() -> std::function<void()> { return [] { ADD_FAILURE() << "ran"; }; });
    background.shutdown();
    EXPECT_TRUE(background.wait(waiting, 60)) << "a job dropped at shutdown lets its waiter go";
    closed.unlock();
    EXPECT_TRUE(background.wait(inFlight, 60));
    Job late = background.run([]() -> std::function<void()> { return [] { ADD_FAILURE() << "late"; }; });
    EXPECT_TRUE(late.finished());
    // The job in flight has been waited for, so a late post would show here; the lock is taken
    // because posting happens on another thread.
    std::lock_guard lock(loop.mutex);
    EXPECT_TRUE(loop.posted.empty());
}

} // namespace
} // namespace qc
