#pragma once

// A main run loop on virtual time whose posts may come from other threads: they wait until the test
// hands them over, so what the main thread sees changes only where the test says.

#include "platform/RunLoop.h"
#include "platform/sim/SimRunLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qc::test {

// A simulated run loop, with posts from other threads held until the test hands them over.
class CrossThreadLoop final : public RunLoop {
public:
    explicit CrossThreadLoop(SimRunLoop& loop) : sim(loop) {}
    SimRunLoop& sim;

    Date now() const override { return sim.now(); }
    Timer every(double seconds, std::function<void()> fn) override {
        return sim.every(seconds, std::move(fn));
    }
    Timer after(double seconds, std::function<void()> fn) override {
        return sim.after(seconds, std::move(fn));
    }
    void post(std::function<void()> fn) override {
        if (std::this_thread::get_id() == owner_) {
            sim.post(std::move(fn));
            return;
        }
        std::lock_guard lock(mutex_);
        arrived_.push_back(std::move(fn));
        ready_.notify_all();
    }
    // Waits until a post from another thread arrived (at most `limit`), then runs it and whatever is due
    // on this thread; false when nothing came.
    bool deliver(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, limit, [&] { return !arrived_.empty(); })) return false;
        auto tasks = std::move(arrived_);
        arrived_.clear();
        lock.unlock();
        for (auto& task : tasks)
            sim.post(std::move(task));
        sim.runUntilIdle();
        return true;
    }
    // Hands over what arrives until done() holds; false when nothing more came within `limit` first.
    bool deliverUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        while (!done()) {
            if (!deliver(limit)) return false;
        }
        return true;
    }

private:
    std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> arrived_;
};

} // namespace qc::test
