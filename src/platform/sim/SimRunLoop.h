#pragma once

#include "platform/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qc {

// A run loop on a virtual clock. Tasks run in (deadline, sequence) order; a task may post or schedule
// further tasks. Nothing runs until the test calls advance() or runUntilIdle().
class SimRunLoop final : public RunLoop {
public:
    // Starts at 2026-01-05 09:00:00 UTC, a Monday morning, unless told otherwise.
    explicit SimRunLoop(Date start = Date::since1970(1767603600.0));

    Date now() const override { return wallClock_ + static_cast<double>(monotonic_) / kTicksPerSecond; }
    Timer every(double intervalSeconds, std::function<void()> fn) override;
    Timer after(double delaySeconds, std::function<void()> fn) override;
    void post(std::function<void()> fn) override;

    // Moves virtual time forward, firing every task that falls due on the way, in order. The seconds
    // must be finite and not negative (a timeline checks before it asks).
    void advance(double seconds);
    // Runs every task due now, including tasks those tasks post, without moving time.
    void runUntilIdle();
    // The main thread is held (a bounded wait for a child process): time passes, and what falls due
    // meanwhile fires only when the loop turns again. The seconds must be finite and not negative.
    void hold(double seconds);
    // Moves the wall clock by delta seconds without firing anything (a clock set by the user or NTP).
    // The delta must be finite.
    void shiftWallClock(double deltaSeconds);

    std::size_t pendingTaskCount() const;

private:
    // Virtual time counts whole nanoseconds: sums of decimal delays (0.1 + 0.2) are then exact, so a timer
    // every 0.2 s fires three times in 0.6 s however the test steps the clock. 128 bits, so that a
    // repeating timer keeps its interval however far the clock has run (64 bits of nanoseconds end
    // after 292 years).
    __extension__ typedef __int128 Ticks;
    static constexpr double kTicksPerSecond = 1e9;
    static Ticks toTicks(double seconds);

    struct Task {
        Ticks deadline = 0;
        std::uint64_t sequence = 0;
        Ticks interval = 0; // > 0 for repeating timers
        std::function<void()> fn;
        std::shared_ptr<bool> alive;
    };
    Timer schedule(Ticks delay, Ticks interval, std::function<void()> fn);
    bool runNextDueBy(Ticks deadline);

    Date wallClock_;
    Ticks monotonic_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::vector<Task> tasks_; // kept as a heap ordered by (deadline, sequence)
};

} // namespace qc
