#include "adapters/eds/GlibWorker.h"

#include <gio/gio.h>

namespace qc {

struct GlibWorker::Job {
    GlibWorker* worker;
    GCancellable* cancellable;
    std::function<void(GCancellable*)> run;
};

GlibWorker::GlibWorker() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

GlibWorker::~GlibWorker() {
    {
        std::lock_guard lock(runningMutex_);
        stopping_ = true;
        if (running_) g_cancellable_cancel(running_);
    }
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

void GlibWorker::post(GCancellable* cancellable, std::function<void(GCancellable*)> job) {
    auto* held = new Job{this, G_CANCELLABLE(g_object_ref(cancellable)), std::move(job)};
    // An idle source rather than g_main_context_invoke: a job posted from the worker itself runs later
    // too, never inside the job that posts it.
    GSource* source = g_idle_source_new();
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
        if (worker.stopping_) return G_SOURCE_REMOVE;
        worker.running_ = job->cancellable;
    }
    if (!g_cancellable_is_cancelled(job->cancellable)) job->run(job->cancellable);
    std::lock_guard lock(worker.runningMutex_);
    worker.running_ = nullptr;
    return G_SOURCE_REMOVE;
}

void GlibWorker::destroy(void* data) {
    auto* job = static_cast<Job*>(data);
    g_object_unref(job->cancellable);
    delete job;
}

} // namespace qc
