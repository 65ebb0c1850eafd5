// One switch of Privacy Mode on and off through the observer, with a full session log.
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SwitchOnAndOff(benchmark::State& bench) {
    qc::SimPlatform sim;
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    auto& state = qc::AppState::shared();
    auto& history = qc::PrivacyHistory::shared();
    // Filled before timing starts, so the first iteration already meets a log at its limit and the
    // result doesn't depend on how many iterations run.
    while (history.sessions().size() < qc::PrivacyHistory::limit) {
        state.isPrivacyActive = true;
        sim.runLoop.advance(1);
        state.isPrivacyActive = false;
    }
    for (auto _ : bench) {
        // Each iteration ends with the mode off, so this assignment is a real change every time.
        state.isPrivacyActive = true;
        // Moves simulated time between on and off; the call's own cost is part of the measurement.
        sim.runLoop.advance(1);
        state.isPrivacyActive = false;
    }
    bench.counters["sessions"] = static_cast<double>(history.sessions().size());
}
BENCHMARK(BM_SwitchOnAndOff);

} // namespace
