#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using GCancellable = struct _GCancellable;
using GMainContext = struct _GMainContext;
using GMainLoop = struct _GMainLoop;

namespace qc {

// A thread of its own running a GLib main loop on a main context of its own, where every call into the
// calendar service's client library is made and its signals are delivered. The program's main thread
// never waits on the service for longer than a caller says: call() gives up when the time is out, and
// cancels the job so the thread is soon free again.
class GlibWorker {
public:
    GlibWorker();
    // Cancels the job that runs, drops the jobs still queued and joins the thread.
    ~GlibWorker();
    GlibWorker(const GlibWorker&) = delete;
    GlibWorker& operator=(const GlibWorker&) = delete;

    // Runs job on the worker thread later, with a cancellable that the destructor cancels.
    void post(std::function<void(GCancellable*)> job);
    // The same, and the job's cancellable is cancelled once it has gone `limit` without progress (see
    // progressed()): a call to a service that does not answer lets go then, and the jobs behind it run,
    // while a job that keeps getting answers runs on.
    void post(std::function<void(GCancellable*)> job, std::chrono::milliseconds limit);
    // Called by the running job, on the worker thread, when it got an answer: its limit starts again.
    void progressed();
    // The same, giving the job `allowance` rather than its limit until it next says so.
    void progressed(std::chrono::milliseconds allowance);

    // Cancels the job that runs and drops every job posted so far; jobs posted afterwards run.
    void cancelAll();

    // Runs job on the worker thread and waits for its result at most `limit`; none when the time ran out
    // (the job is then cancelled, and its result dropped when it comes).
    template <class T>
    std::optional<T> call(std::function<T(GCancellable*)> job, std::chrono::milliseconds limit) {
        return callUntil<T>(std::move(job), std::chrono::steady_clock::now() + limit);
    }
    // The same, waiting until the deadline at most.
    template <class T>
    std::optional<T> callUntil(std::function<T(GCancellable*)> job,
                               std::chrono::steady_clock::time_point deadline) {
        struct Shared {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<T> result;
        };
        auto shared = std::make_shared<Shared>();
        GCancellable* cancellable = newCancellable();
        post(cancellable, [shared, job = std::move(job)](GCancellable* c) {
            T value = job(c);
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(value);
            shared->done.notify_all();
        });
        std::unique_lock lock(shared->mutex);
        const bool finished =
            shared->done.wait_until(lock, deadline, [&] { return shared->result.has_value(); });
        if (!finished) cancel(cancellable);
        std::optional<T> out = finished ? std::move(shared->result) : std::nullopt;
        lock.unlock();
        release(cancellable);
        return out;
    }

private:
    static GCancellable* newCancellable();
    static void cancel(GCancellable* cancellable);
    static void release(GCancellable* cancellable);
    // Takes a reference of its own on cancellable. No limit when it is zero.
    void post(GCancellable* cancellable, std::function<void(GCancellable*)> job,
              std::chrono::milliseconds limit = std::chrono::milliseconds(0));
    // Cancels the running job when its time is out.
    void watch();

    struct Job;
    static int dispatch(void* job);
    static void destroy(void* job);

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    // The job that runs now, cancelled when the worker ends so that a job stuck in a call lets go.
    std::mutex runningMutex_;
    GCancellable* running_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> runningDeadline_;
    std::chrono::milliseconds runningLimit_{0};
    // Jobs posted before this one in the count are dropped (cancelAll).
    std::uint64_t posted_ = 0;
    std::uint64_t droppedBelow_ = 0;
    std::condition_variable runningChanged_;
    bool stopping_ = false;
    std::thread thread_;
    std::thread watchdog_;
};

} // namespace qc
