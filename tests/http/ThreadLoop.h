#pragma once

#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace qc {

// The test's main loop: post() may be called from any thread, the test runs the posted tasks on its own
// thread. The code under test only posts to it and reads the clock; timers are not offered.
class ThreadLoop final : public RunLoop {
public:
    Date now() const override {
        using namespace std::chrono;
        return Date::since1970(duration<double>(system_clock::now().time_since_epoch()).count());
    }
    Timer every(double, std::function<void()>) override {
        ADD_FAILURE() << "no timers on the test loop";
        return {};
    }
    Timer after(double, std::function<void()>) override {
        ADD_FAILURE() << "no timers on the test loop";
        return {};
    }
    void post(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(fn));
        }
        ready_.notify_all();
    }

    // Runs posted tasks until `done()` holds; false if `limit` passes first (a hung test fails, it does
    // not hang).
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace qc
