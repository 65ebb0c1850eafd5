#pragma once

#include "platform/RunLoop.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace qc::test {

// A main loop whose post() may be called from any thread; the test drains it on its own thread.
class QueueLoop final : public RunLoop {
public:
    Date now() const override { return {}; }
    Timer every(double, std::function<void()>) override { return {}; }
    Timer after(double, std::function<void()>) override { return {}; }
    void post(std::function<void()> fn) override {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(fn));
        ready.notify_all();
    }
    // Waits until count tasks were posted (since the last drain), then runs them on this thread.
    void drain(std::size_t count) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return posted.size() >= count; });
        auto tasks = std::move(posted);
        lock.unlock();
        for (auto& t : tasks)
            t();
    }
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::function<void()>> posted;
};

} // namespace qc::test
