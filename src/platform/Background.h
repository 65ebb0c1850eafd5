#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qc {

// What a job hands its continuation: the value it produced, or why it failed (it threw).
template <class T> struct JobResult {
    std::optional<T> value;
    std::string error; // set when value is absent

    bool ok() const { return value.has_value(); }
};

// The state of one job, shared by whoever waits for it and whoever runs it.
class JobState {
public:
    bool finished() const { return finished_.load(); }
    // Blocks the calling thread until the job's work has ended or the timeout passed; true when it
    // ended. Safe from the main thread: the work never needs the main thread to end.
    bool waitFor(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [this] { return finished_.load(); });
    }
    void markFinished() {
        {
            std::lock_guard lock(mutex_);
            finished_.store(true);
        }
        ended_.notify_all();
    }

private:
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
};

// A handle on a job: whether its work has ended, and a bounded wait for it.
class Job {
public:
    Job() = default;
    explicit Job(std::shared_ptr<JobState> state) : state_(std::move(state)) {}
    bool valid() const { return state_ != nullptr; }
    bool finished() const { return state_ && state_->finished(); }
    std::shared_ptr<JobState> state() const { return state_; }

private:
    std::shared_ptr<JobState> state_;
};

// Work off the main thread. The work runs elsewhere; its continuation is posted back to the main run
// loop. Once shutdown() has begun nothing more is posted.
class Background {
public:
    // The raw form: the work returns the continuation to post (or nothing).
    using Work = std::function<std::function<void()>()>;

    virtual ~Background() = default;

    // Runs work off the main thread; done(result) runs on the main loop with what work returned or,
    // when it threw, the error's text.
    template <class W, class D, class T = std::invoke_result_t<W&>> Job run(W work, D done) {
        return submit([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
            JobResult<T> result;
            try {
                result.value.emplace(work());
            } catch (const std::exception& e) {
                result.error = e.what();
                if (result.error.empty()) result.error = "the job failed";
            } catch (...) {
                result.error = "the job failed";
            }
            return [done, result = std::move(result)] { done(result); };
        });
    }

    // The raw form; a job that throws posts nothing (use the typed form to hear of failures).
    Job run(Work work) { return submit(std::move(work)); }

    // Waits on the main thread, at most timeoutSeconds, for the work of job to end. True when it ended.
    // Its continuation is still delivered through the main loop, on a later turn.
    virtual bool wait(const Job& job, double timeoutSeconds) = 0;

    // From now on nothing is posted to the main loop; work in flight ends silently.
    virtual void shutdown() = 0;

protected:
    virtual Job submit(Work work) = 0;
};

} // namespace qc
