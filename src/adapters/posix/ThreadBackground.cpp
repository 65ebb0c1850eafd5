#include "adapters/posix/ThreadBackground.h"

#include <chrono>
#include <cmath>

namespace qc {

ThreadBackground::ThreadBackground(RunLoop& mainLoop, unsigned workers) : mainLoop_(mainLoop) {
    if (workers == 0) workers = 1;
    for (unsigned i = 0; i < workers; ++i)
        workers_.emplace_back([this] { loop(); });
}

ThreadBackground::~ThreadBackground() {
    shutdown();
    for (auto& t : workers_)
        t.join();
}

void ThreadBackground::shutdown() {
    std::deque<Pending> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    // Whoever waits for a job that will never run is let go at once.
    for (auto& job : dropped)
        job.state->markFinished();
}

Job ThreadBackground::submit(Work work) {
    auto state = std::make_shared<JobState>();
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back(Pending{std::move(work), state});
            wake_.notify_one();
            return Job(state);
        }
    }
    state->markFinished(); // refused: nothing runs after shutdown began
    return Job(state);
}

bool ThreadBackground::wait(const Job& job, double timeoutSeconds) {
    if (!job.valid()) return true;
    double bounded = std::isfinite(timeoutSeconds) ? std::max(0.0, timeoutSeconds) : 3600.0;
    return job.state()->waitFor(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(bounded)));
}

bool ThreadBackground::waitUntilIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline, [this] { return running_ == 0; });
}

void ThreadBackground::loop() {
    for (;;) {
        Pending job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        // The raw form reports failure through its continuation; nothing it throws may end the process.
        std::function<void()> done;
        try {
            done = job.work();
        } catch (...) {
            done = nullptr;
        }
        {
            // Under the lock, so that shutdown() cannot begin between the check and the post.
            std::lock_guard lock(mutex_);
            if (done && !stopping_) mainLoop_.post(std::move(done));
            --running_;
        }
        idle_.notify_all();
        job.state->markFinished();
    }
}

} // namespace qc
