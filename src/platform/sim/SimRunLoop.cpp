/*
 * Runs timers and posted functions on a virtual clock that moves only when told to. Tasks share
 * one heap ordered by deadline; advance and runUntilIdle take due ones out through runNextDueBy,
 * which moves the clock up to a task's deadline before running it. hold moves the clock and runs
 * nothing, so tasks it passes wait for the next such call. A cancelled task stays in the heap
 * until it is popped.
 */
#include "platform/sim/SimRunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qc {

namespace {
// Turns the standard max-heap round so that the earliest deadline is on top. Equal deadlines go by
// sequence: tasks 3 and 4 due at the same tick run in that order.
struct Later {
    template <class T> bool operator()(const T& a, const T& b) const {
        if (a.deadline != b.deadline) return a.deadline > b.deadline;
        return a.sequence > b.sequence;
    }
};

__extension__ typedef __int128 Ticks;

// A deadline no advance reaches: the delay was infinite, or beyond what the clock counts (about 5e21
// years, far beyond any double a timeline can step by with nanosecond meaning).
constexpr Ticks kNever = (static_cast<Ticks>(1) << 126);

Ticks addTicks(Ticks a, Ticks b) {
    if (a >= kNever || b >= kNever) return kNever;
    Ticks sum = a + b; // both below 2^126: no overflow
    return sum >= kNever ? kNever : sum;
}

[[noreturn]] void refuse(const char* what, double value) {
    std::fprintf(stderr, "SimRunLoop: %s must be finite and not negative, got %g\n", what, value);
    std::abort();
}
} // namespace

SimRunLoop::SimRunLoop(Date start) : wallClock_(start) {}

SimRunLoop::Ticks SimRunLoop::toTicks(double seconds) {
    if (!(seconds > 0)) return 0; // NaN, zero or negative: due now
    if (std::isinf(seconds)) return kNever;
    double ticks = std::round(seconds * kTicksPerSecond);
    return ticks >= static_cast<double>(kNever) ? kNever : static_cast<Ticks>(ticks);
}

Timer SimRunLoop::schedule(Ticks delay, Ticks interval, std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    tasks_.push_back(Task{addTicks(monotonic_, delay), nextSequence_++, interval, std::move(fn), alive});
    std::push_heap(tasks_.begin(), tasks_.end(), Later{});
    return Timer([alive] { *alive = false; });
}

Timer SimRunLoop::every(double intervalSeconds, std::function<void()> fn) {
    // A repeating timer with no positive interval would spin for ever; it fires as often as 1 ms.
    Ticks interval = std::max(toTicks(intervalSeconds), toTicks(0.001));
    return schedule(interval, interval, std::move(fn));
}

Timer SimRunLoop::after(double delaySeconds, std::function<void()> fn) {
    return schedule(toTicks(delaySeconds), 0, std::move(fn));
}

void SimRunLoop::post(std::function<void()> fn) {
    tasks_.push_back(Task{monotonic_, nextSequence_++, 0, std::move(fn), std::make_shared<bool>(true)});
    std::push_heap(tasks_.begin(), tasks_.end(), Later{});
}

bool SimRunLoop::runNextDueBy(Ticks deadline) {
    while (!tasks_.empty()) {
        std::pop_heap(tasks_.begin(), tasks_.end(), Later{});
        Task task = std::move(tasks_.back());
        tasks_.pop_back();
        if (!*task.alive) continue;
        if (task.deadline > deadline) {
            tasks_.push_back(std::move(task));
            std::push_heap(tasks_.begin(), tasks_.end(), Later{});
            return false;
        }
        // After a hold the clock may already be past this deadline, and it then stays where it is.
        monotonic_ = std::max(monotonic_, task.deadline);
        // The next deadline counts from the last one, not from the clock: a 1 s timer held for 3 s
        // fires three times once the loop runs again.
        if (task.interval > 0) {
            // Re-arm before running, so the task may stop its own timer.
            tasks_.push_back(Task{addTicks(task.deadline, task.interval), nextSequence_++, task.interval,
                                  task.fn, task.alive});
            std::push_heap(tasks_.begin(), tasks_.end(), Later{});
        }
        task.fn();
        return true;
    }
    return false;
}

void SimRunLoop::shiftWallClock(double deltaSeconds) {
    if (!std::isfinite(deltaSeconds)) refuse("a clock shift", deltaSeconds);
    // Deadlines are kept on monotonic_, so pending timers keep their remaining delay. A negative
    // shift sets the wall clock back.
    wallClock_ = wallClock_ + deltaSeconds;
}

void SimRunLoop::hold(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) refuse("a hold", seconds);
    monotonic_ = addTicks(monotonic_, toTicks(seconds));
}

void SimRunLoop::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) refuse("an advance", seconds);
    Ticks target = addTicks(monotonic_, toTicks(seconds));
    // A target at kNever would make tasks due that are meant never to run.
    if (target >= kNever) refuse("an advance within the clock's range", seconds);
    // Tasks added by a running task count too. With a 3 s timer just started, advance(10) fires it
    // at 3, 6 and 9, and the last step takes the clock to 10.
    while (runNextDueBy(target)) {
    }
    monotonic_ = target;
}

void SimRunLoop::runUntilIdle() {
    // A task posted by a running one is due at once and runs in this same call.
    while (runNextDueBy(monotonic_)) {
    }
}

std::size_t SimRunLoop::pendingTaskCount() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const Task& t) { return *t.alive; }));
}

} // namespace qc
