#pragma once

#include "platform/Background.h"
#include "platform/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qc {

// Jobs on a small pool of worker threads; each job's continuation is posted to the main run loop, whose
// post() must be safe to call from any thread (the Qt run loop's is).
class ThreadBackground final : public Background {
public:
    explicit ThreadBackground(RunLoop& mainLoop, unsigned workers = 2);
    // Shuts down, finishes the jobs already taken, drops those still waiting, and joins the workers.
    ~ThreadBackground() override;
    ThreadBackground(const ThreadBackground&) = delete;
    ThreadBackground& operator=(const ThreadBackground&) = delete;

    bool wait(const Job& job, double timeoutSeconds) override;
    void shutdown() override;
    // After shutdown(): waits until no worker runs a job, or the deadline passes. False when one still
    // does then (a job that cannot be cancelled); the destructor would wait for it.
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);

protected:
    Job submit(Work work) override;

private:
    struct Pending {
        Work work;
        std::shared_ptr<JobState> state;
    };
    void loop();

    RunLoop& mainLoop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Pending> jobs_;
    unsigned running_ = 0; // workers inside a job
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace qc
