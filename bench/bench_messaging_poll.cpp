// One poll of messaging-application tracking while notifications are held, on a busy desktop of 400
// running applications (six of them messaging applications, a few processes without a bundle
// identifier). Its floor is what any poll must do: take the running applications as the workspace
// hands them out (one copy of the list). Counters: ratio = poll / floor; floor_us. Both are timed in
// processor time of the thread: on a busy machine a wall clock counts whatever else ran meanwhile
// against whichever half happened to be measured then.
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "protections/NotificationBlocker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

void launchBusyDesktop(qc::SimWorkspace& workspace) {
    const std::vector<std::string> messaging{"com.apple.mail",      "com.tinyspeck.slackmacgap",
                                             "com.apple.MobileSMS", "com.apple.iChat",
                                             "com.google.Chrome",   "ru.keepcoder.Telegram"};
    for (int i = 0; i < 400; ++i) {
        qc::RunningApplication app;
        if (i % 60 == 0 && i / 60 < static_cast<int>(messaging.size())) {
            app.bundleId = messaging[static_cast<std::size_t>(i / 60)];
        } else if (i % 50 != 7) {
            app.bundleId = "com.vendor" + std::to_string(i) + ".Application";
        }
        app.name = "Application " + std::to_string(i);
        workspace.launch(app);
    }
}

// The processor time this thread has used.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
    }
};

void BM_MessagingPoll(benchmark::State& bench) {
    using Clock = ThreadClock;
    qc::SimPlatform sim;
    qc::Services services(sim.platform());
    launchBusyDesktop(sim.workspace);
    qc::NotificationBlocker& blocker = services.get<qc::NotificationBlocker>();
    blocker.begin(); // the window is open; each poll finds what the first one saw
    Clock::duration floor{}, poll{};
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        {
            std::vector<qc::RunningApplication> apps = sim.workspace.runningApplications();
            benchmark::DoNotOptimize(apps.data());
        } // and let go, as a poll lets go of its copy
        const auto t1 = Clock::now();
        blocker.captureRunningComms();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        floor += t1 - t0;
        poll += t2 - t1;
        bench.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    bench.counters["ratio"] =
        std::chrono::duration<double>(poll).count() / std::chrono::duration<double>(floor).count();
    bench.counters["floor_us"] =
        1e6 * std::chrono::duration<double>(floor).count() / static_cast<double>(bench.iterations());
    bench.SetLabel(std::to_string(blocker.observedComms().size()) + " names seen");
    blocker.cancel();
}
BENCHMARK(BM_MessagingPoll)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
