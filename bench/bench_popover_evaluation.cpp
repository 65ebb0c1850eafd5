// One evaluation of the popover: its body and the components it embeds, as the host runs it after each
// change of AppState.
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <benchmark/benchmark.h>

namespace {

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

} // namespace
