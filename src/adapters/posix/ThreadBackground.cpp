#include "adapters/posix/ThreadBackground.h"

namespace qc {

ThreadBackground::ThreadBackground(RunLoop& mainLoop, unsigned workers) : mainLoop_(mainLoop) {
    if (workers == 0) workers = 1;
    for (unsigned i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
}

ThreadBackground::~ThreadBackground() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (auto& t : workers_)
        t.join();
}

void ThreadBackground::run(std::function<std::function<void()>()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThreadBackground::work() {
    for (;;) {
        std::function<std::function<void()>()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job reports failure through its continuation; nothing it throws may end the process.
        std::function<void()> done;
        try {
            done = job();
        } catch (...) {
            done = nullptr;
        }
        if (done) mainLoop_.post(std::move(done));
    }
}

} // namespace qc
