#include "adapters/posix/ThreadBackground.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qc {
namespace {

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
        loop.drain(5);
    }
    EXPECT_EQ(results, std::vector<int>{7});
}

} // namespace
} // namespace qc
