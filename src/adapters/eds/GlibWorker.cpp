/*
 * Runs posted jobs one at a time on a thread with its own main context, while a second thread
 * cancels a job whose deadline passes. A job travels as an idle source: dispatch announces it in
 * running_, runs it with the mutex released and clears running_ again, and destroy frees it
 * whether it ran or not. The watchdog, progressed, cancelAll and the destructor reach the running
 * job through that state, under runningMutex_. Cancelling only asks: a job that ignores its
 * cancellable holds up the jobs behind it.
 */
#include "adapters/eds/GlibWorker.h"

#include <gio/gio.h>

namespace qc {

struct GlibWorker::Job {
    GlibWorker* worker;
    GCancellable* cancellable;
    std::function<void(GCancellable*)> run;
    std::chrono::milliseconds limit;
    std::uint64_t number;
};

GlibWorker::GlibWorker() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
    watchdog_ = std::thread([this] { watch(); });
}

void GlibWorker::watch() {
    std::unique_lock lock(runningMutex_);
    while (!stopping_) {
        if (!running_ || !runningDeadline_) {
            runningChanged_.wait(lock);
            continue;
        }
        GCancellable* job = running_;
        const auto deadline = *runningDeadline_;
        // The job or its deadline may have changed during the wait, so both are compared again
        // before cancelling. With a 5 s limit, progress at 4 s moves the deadline to 9 s, and the
        // old one no longer counts.
        if (runningChanged_.wait_until(lock, deadline) == std::cv_status::timeout && running_ == job &&
            runningDeadline_ == deadline) {
            g_cancellable_cancel(job);
            runningDeadline_.reset();
        }
    }
}

// Must not run on the worker thread, which cannot join itself.
GlibWorker::~GlibWorker() {
    {
        std::lock_guard lock(runningMutex_);
        stopping_ = true;
        if (running_) g_cancellable_cancel(running_);
    }
    runningChanged_.notify_all();
    watchdog_.join();
    g_main_loop_quit(loop_);
    g_main_context_wakeup(context_);
    thread_.join();
    // Jobs that never ran are dropped with their sources here, on this thread, now that the worker is gone.
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

GCancellable* GlibWorker::newCancellable() {
    return g_cancellable_new();
}

void GlibWorker::cancel(GCancellable* cancellable) {
    g_cancellable_cancel(cancellable);
}

void GlibWorker::release(GCancellable* cancellable) {
    g_object_unref(cancellable);
}

void GlibWorker::post(std::function<void(GCancellable*)> job) {
    GCancellable* cancellable = newCancellable();
    post(cancellable, std::move(job));
    release(cancellable);
}

void GlibWorker::post(std::function<void(GCancellable*)> job, std::chrono::milliseconds limit) {
    GCancellable* cancellable = newCancellable();
    post(cancellable, std::move(job), limit);
    release(cancellable);
}

void GlibWorker::post(GCancellable* cancellable, std::function<void(GCancellable*)> job,
                      std::chrono::milliseconds limit) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(runningMutex_);
        number = ++posted_;
    }
    auto* held = new Job{this, G_CANCELLABLE(g_object_ref(cancellable)), std::move(job), limit, number};
    // An idle source rather than g_main_context_invoke: a job posted from the worker itself runs later
    // too, never inside the job that posts it.
    GSource* source = g_idle_source_new();
    // Raised from idle priority so that other sources on the context do not hold jobs back;
    // sources of equal priority run in the order they were attached.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &GlibWorker::dispatch, held, &GlibWorker::destroy);
    g_source_attach(source, context_);
    g_source_unref(source);
}

int GlibWorker::dispatch(void* data) {
    auto* job = static_cast<Job*>(data);
    GlibWorker& worker = *job->worker;
    {
        std::lock_guard lock(worker.runningMutex_);
        if (worker.stopping_ || job->number < worker.droppedBelow_) return G_SOURCE_REMOVE;
        worker.running_ = job->cancellable;
        worker.runningLimit_ = job->limit;
        if (job->limit.count() > 0) worker.runningDeadline_ = std::chrono::steady_clock::now() + job->limit;
    }
    worker.runningChanged_.notify_all();
    // A caller of callUntil may have given up while the job was queued, in which case it is
    // skipped. The mutex is free here, so the job itself may call post or progressed.
    if (!g_cancellable_is_cancelled(job->cancellable)) job->run(job->cancellable);
    {
        std::lock_guard lock(worker.runningMutex_);
        // Cleared before destroy drops the job's reference, so nobody holding the mutex can find a
        // dead cancellable here.
        worker.running_ = nullptr;
        worker.runningDeadline_.reset();
    }
    worker.runningChanged_.notify_all();
    return G_SOURCE_REMOVE;
}

void GlibWorker::progressed() {
    progressed(std::chrono::milliseconds(0));
}

void GlibWorker::progressed(std::chrono::milliseconds allowance) {
    {
        std::lock_guard lock(runningMutex_);
        // Once a job is cancelled, late progress cannot give it a new deadline.
        if (!runningDeadline_ || !running_ || g_cancellable_is_cancelled(running_)) return;
        runningDeadline_ =
            std::chrono::steady_clock::now() + (allowance.count() > 0 ? allowance : runningLimit_);
    }
    runningChanged_.notify_all();
}

void GlibWorker::cancelAll() {
    std::lock_guard lock(runningMutex_);
    // After 7 posts this becomes 8: jobs 1 to 7 are dropped when their turn comes, and the next
    // one, number 8, runs. A callUntil waiting on a dropped job waits out its deadline.
    droppedBelow_ = posted_ + 1;
    if (running_) g_cancellable_cancel(running_);
}

void GlibWorker::destroy(void* data) {
    auto* job = static_cast<Job*>(data);
    g_object_unref(job->cancellable);
    delete job;
}

} // namespace qc
