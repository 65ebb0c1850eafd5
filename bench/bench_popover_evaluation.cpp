// One evaluation of the popover: its body and the components it embeds, as the host runs it after each
// change of AppState.
//
// BM_PopoverEvaluationChips: the same with the missed-notifications card showing 300 app chips, beside
// the evaluation with 100 chips as its floor, both timed (processor time of the thread) in each
// iteration: an evaluation must grow linearly with its content, so the ratio (300 over 100) must stay
// within 3.3. BM_PopoverFirstEvaluationChips: the same for the first evaluation of a popover in a
// process that has evaluated nothing yet (each in a child process forked before any evaluation), where
// every page the tree takes is new to the process.
//
// The allocator is set as the running program sets it (keepFreedHeapForReuse): an evaluation lets go
// of the tree before it, and what it costs to have that memory again is part of what it costs.
#include "adapters/posix/HeapSettings.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The processor time of this thread: the machine may be busy with other work, which a wall clock would
// count against whichever evaluation happened to be measured then.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_PopoverEvaluation(benchmark::State& bench) {
    qc::keepFreedHeapForReuse();
    qc::SimPlatform sim;
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    auto& state = qc::AppState::shared();
    state.isPrivacyActive = bench.range(0) != 0;
    qc::PopoverView view(state);
    qc::SimHost host(sim.runLoop);
    host.show(view);
    for (auto _ : bench) {
        host.evaluateNow();
        benchmark::DoNotOptimize(host.tree());
    }
}
BENCHMARK(BM_PopoverEvaluation)->ArgName("privacyOn")->Arg(0)->Arg(1);

qc::SuppressionSummary summaryWithApps(std::size_t count) {
    qc::SuppressionSummary summary;
    summary.start = qc::Date::since1970(1709542800.0);
    summary.end = summary.start + 1800.0;
    for (std::size_t k = 0; k < count; ++k)
        summary.commsApps.push_back("Messenger " + std::to_string(1000 + k));
    return summary;
}

double secondsToEvaluate(qc::SimHost& host) {
    const double start = threadSeconds();
    host.evaluateNow();
    benchmark::DoNotOptimize(host.tree());
    return threadSeconds() - start;
}

void BM_PopoverEvaluationChips(benchmark::State& bench) {
    qc::keepFreedHeapForReuse();
    qc::SimPlatform sim;
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    auto& state = qc::AppState::shared();
    qc::PopoverView view(state);
    qc::SimHost host(sim.runLoop);
    host.show(view);
    const qc::SuppressionSummary few = summaryWithApps(100);
    const qc::SuppressionSummary many = summaryWithApps(300);
    double floorSeconds = 0;
    double seconds = 0;
    for (auto _ : bench) {
        // Each count is evaluated once after the change to it, and timed on the evaluation after that.
        state.suppressionSummary = few;
        host.evaluateNow();
        floorSeconds += secondsToEvaluate(host);
        state.suppressionSummary = many;
        host.evaluateNow();
        const double once = secondsToEvaluate(host);
        seconds += once;
        bench.SetIterationTime(once);
    }
    bench.counters["chips"] = 300;
    bench.counters["floor_us"] = floorSeconds / static_cast<double>(bench.iterations()) * 1e6;
    bench.counters["ratio"] = seconds / floorSeconds;
}
BENCHMARK(BM_PopoverEvaluationChips)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The first evaluation of a popover showing chips, timed in a child process that starts from the state
// this one has now; its processor time, 0 when the child could not report.
double firstEvaluationSeconds(std::size_t chips) {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        qc::SimPlatform sim;
        qc::Services services(sim.platform());
        qc::Composition::registerServices(services);
        auto& state = qc::AppState::shared();
        state.suppressionSummary = summaryWithApps(chips);
        qc::PopoverView view(state);
        qc::SimHost host(sim.runLoop);
        const double start = threadSeconds();
        host.show(view);
        benchmark::DoNotOptimize(host.tree());
        const double seconds = threadSeconds() - start;
        const bool sent = ::write(fds[1], &seconds, sizeof seconds) == sizeof seconds;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    double seconds = 0;
    if (child < 0 || ::read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return seconds;
}

void BM_PopoverFirstEvaluationChips(benchmark::State& bench) {
    qc::keepFreedHeapForReuse();
    double floorSeconds = 0;
    double seconds = 0;
    for (auto _ : bench) {
        floorSeconds += firstEvaluationSeconds(100);
        const double once = firstEvaluationSeconds(300);
        seconds += once;
        bench.SetIterationTime(once);
    }
    if (!(floorSeconds > 0) || !(seconds > 0)) {
        bench.SkipWithError("a child process did not report its evaluation");
        return;
    }
    bench.counters["chips"] = 300;
    bench.counters["floor_us"] = floorSeconds / static_cast<double>(bench.iterations()) * 1e6;
    bench.counters["ratio"] = seconds / floorSeconds;
}
BENCHMARK(BM_PopoverFirstEvaluationChips)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace
