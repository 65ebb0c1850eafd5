#pragma once

// The calendar store adapter against a calendar service of the test's own (CalendarService), one
// calendar made through the client library (CalendarWriter), and a main loop on virtual time whose
// posts may come from any thread.

#include "CalendarService.h"
#include "CalendarWriter.h"

#include "adapters/eds/EdsEventStore.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qc::test {

using namespace std::chrono_literals;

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
    bool deliver(std::chrono::milliseconds limit = 20s) {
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
    bool deliverUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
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

// One calendar service for every test of the program (the client library keeps one session bus per
// process), started by the first test that needs it and ended when the program ends. A test that stops
// the service leaves it to the next one to start it again.
class CalendarServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!service) service = std::make_unique<CalendarService>();
        if (!service->running() && !service->start())
            GTEST_SKIP() << "no calendar service: " << service->problem();
    }

    // The adapter on this test's loop.
    std::unique_ptr<EdsEventStore> openStore() {
        auto store = EdsEventStore::open(loop);
        EXPECT_TRUE(store) << "the service answers";
        return store;
    }

    static inline std::unique_ptr<CalendarService> service;
    SimRunLoop clock;
    CrossThreadLoop loop{clock};
};

} // namespace qc::test
