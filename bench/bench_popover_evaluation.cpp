// One evaluation of the popover: its body and the components it embeds, as the host runs it after each
// change of AppState.
//
// BM_PopoverEvaluationChips: the same with the missed-notifications card showing 300 app chips, beside
// the evaluation with 100 chips as its floor, both timed (processor time of the thread) in each
// iteration: an evaluation must grow linearly with its content, so the ratio (300 over 100) must stay
// within 3.3.
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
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

} // namespace
