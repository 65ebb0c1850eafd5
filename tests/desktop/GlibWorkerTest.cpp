// The thread where the calendar service is called: results come back, and a job that takes too long is
// given up and cancelled, leaving the thread free for the next.
#include "adapters/eds/GlibWorker.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace qc {
namespace {

using namespace std::chrono_literals;

TEST(GlibWorker, JobsRunInOrderOnTheWorkersOwnMainContext) {
    GlibWorker worker;
    std::vector<std::string> ran;
    worker.post([&](GCancellable*) { ran.push_back("first"); });
    const auto result = worker.call<std::string>(
        [&](GCancellable*) {
            ran.push_back("second");
            // Not the process's default context: the service's signals come to this thread alone.
            return std::string(g_main_context_get_thread_default() != g_main_context_default() ? "own"
                                                                                               : "default");
        },
        20s);
    EXPECT_EQ(result, "own");
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(GlibWorker, AJobPastItsLimitIsGivenUpAndCancelled) {
    GlibWorker worker;
    std::promise<void> cancelled;
    // Waits until it is cancelled, as a call to a service that never answers does.
    auto stuck = worker.call<int>(
        [&](GCancellable* cancellable) {
            std::promise<void> seen;
            const gulong handler =
                g_cancellable_connect(cancellable, G_CALLBACK(+[](GCancellable*, gpointer data) {
                                          static_cast<std::promise<void>*>(data)->set_value();
                                      }),
                                      &seen, nullptr);
            seen.get_future().wait();
            g_cancellable_disconnect(cancellable, handler);
            cancelled.set_value();
            return 1;
        },
        50ms);
    EXPECT_EQ(stuck, std::nullopt);
    EXPECT_EQ(cancelled.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(worker.call<int>([](GCancellable*) { return 2; }, 20s), 2) << "the thread is free again";
}

} // namespace
} // namespace qc
