// One window-masking pass over 50 and 500 windows of 60 applications, with Privacy Mode and Present Mode
// on (nearly every window covered). The floor is one plain copy of the window list, the least a pass can
// do: it must read the list. "ratio" is a pass over the floor, both measured here in the same run. The
// list the window server gives holds this application's own panels too, one per covered window, so it
// is about twice as long as the applications' windows: "ratio" is against a copy of the list as given,
// "ratioAppWindows" against a copy of the applications' windows alone.
//
//   BM_MaskingPass          a pass over a desktop that did not change since the last one
//   BM_MaskingPassOneMoved  a pass after one covered window moved (its panel follows)
//   BM_MaskingScaling       "growth": the steady pass over 500 windows over the one over 50
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "protections/WindowBlurOverlay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// A running application with `windows` windows spread over 60 applications, the first of them in
// front, Privacy Mode on and two passes made (the second sees the first one's panels).
struct MaskedDesktop {
    explicit MaskedDesktop(int windows) {
        qc::Composition::registerServices(services);
        const auto& rules = qc::AppState::shared().appBlurRules();
        for (int i = 0; i < 60; ++i) {
            // Ten of them on the blur list, the others regular applications of no concern.
            const bool listed = i >= 50 && static_cast<std::size_t>(i - 50) < rules.size();
            const std::string bundleId = listed ? rules[static_cast<std::size_t>(i - 50)].bundleId
                                                : "com.example.app" + std::to_string(i);
            pids.push_back(sim.workspace.launch(
                {0, bundleId, "App " + std::to_string(i), qc::ActivationPolicy::regular}));
        }
        for (int i = 0; i < windows; ++i) {
            const std::int32_t pid = pids[static_cast<std::size_t>(i % 60)];
            const double x = 20.0 * (i % 40);
            const double y = 30.0 + 15.0 * (i % 30);
            numbers.push_back(sim.windowServer.openWindow(
                {0, pid, "App " + std::to_string(i % 60), {x, y, 640, 480}, i % 17 == 0 ? 3 : 0, 2}));
        }
        sim.workspace.activate(pids.front());
        qc::AppState::shared().isPrivacyActive = true;
        sim.runLoop.advance(0.4);
    }

    qc::SimPlatform sim;
    qc::Services services{sim.platform()};
    std::vector<std::int32_t> pids;
    std::vector<std::uint32_t> numbers;
    qc::WindowBlurOverlay& overlay = qc::WindowBlurOverlay::shared();
};

// Nanoseconds per call of fn: the best of 15 rounds of about 2 ms each. The machine is shared, so the
// least time is the one that says what the work costs; rounds of the figures compared are interleaved
// (see ratioOf), so that both meet the same load.
template <class Fn> double bestRound(Fn& fn) {
    using Clock = std::chrono::steady_clock;
    std::size_t calls = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    while (elapsed < std::chrono::milliseconds(2)) {
        for (int i = 0; i < 16; ++i)
            fn();
        calls += 16;
        elapsed = Clock::now() - start;
    }
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
           static_cast<double>(calls);
}

// The best times of a and of b, measured in alternating rounds, and a's over b's.
template <class A, class B> double ratioOf(A a, B b, double* bestA = nullptr, double* bestB = nullptr) {
    double minA = 1e300;
    double minB = 1e300;
    for (int round = 0; round < 15; ++round) {
        minA = std::min(minA, bestRound(a));
        minB = std::min(minB, bestRound(b));
    }
    if (bestA) *bestA = minA;
    if (bestB) *bestB = minB;
    return minA / minB;
}

// One copy of a window list.
auto copyOf(const std::vector<qc::WindowInfo>& list) {
    return [&list] {
        std::vector<qc::WindowInfo> copy = list;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    };
}

// The pass against the floor: the list as the window server gives it, and the applications' windows
// alone.
template <class Pass> void reportRatios(benchmark::State& bench, const MaskedDesktop& desktop, Pass pass) {
    const std::vector<qc::WindowInfo> given = *desktop.sim.windowServer.onScreenWindows(true);
    std::vector<qc::WindowInfo> appWindows;
    for (const qc::WindowInfo& w : given) {
        if (w.ownerPid != qc::SimWorkspace::ownPid) appWindows.push_back(w);
    }
    double passNs = 0;
    double floorNs = 0;
    bench.counters["ratio"] = ratioOf(pass, copyOf(given), &passNs, &floorNs);
    bench.counters["ratioAppWindows"] = ratioOf(pass, copyOf(appWindows));
    bench.counters["pass_ns"] = passNs;
    bench.counters["floor_ns"] = floorNs;
    bench.counters["listed"] = static_cast<double>(given.size());
}

void BM_MaskingPass(benchmark::State& bench) {
    MaskedDesktop desktop(static_cast<int>(bench.range(0)));
    const std::size_t callsBefore = desktop.sim.panels.callCount();
    auto pass = [&] { desktop.overlay.refreshBlurs(); };
    for (auto _ : bench)
        pass();
    reportRatios(bench, desktop, pass);
    bench.counters["panels"] = static_cast<double>(desktop.overlay.panelCount());
    bench.counters["panelCalls"] = static_cast<double>(desktop.sim.panels.callCount() - callsBefore);
}
BENCHMARK(BM_MaskingPass)->ArgName("windows")->Arg(50)->Arg(500);

void BM_MaskingPassOneMoved(benchmark::State& bench) {
    MaskedDesktop desktop(static_cast<int>(bench.range(0)));
    const std::uint32_t moving = desktop.numbers.back();
    double x = 0;
    auto pass = [&] {
        x = x == 0 ? 10 : 0;
        desktop.sim.windowServer.moveWindow(moving, {x, 40, 640, 480});
        desktop.overlay.refreshBlurs();
    };
    const std::size_t callsBefore = desktop.sim.panels.callCount();
    std::size_t passes = 0;
    for (auto _ : bench) {
        pass();
        ++passes;
    }
    bench.counters["panelCallsPerPass"] =
        static_cast<double>(desktop.sim.panels.callCount() - callsBefore) / static_cast<double>(passes);
    reportRatios(bench, desktop, pass);
}
BENCHMARK(BM_MaskingPassOneMoved)->ArgName("windows")->Arg(50)->Arg(500);

void BM_MaskingScaling(benchmark::State& bench) {
    MaskedDesktop small(50);
    MaskedDesktop large(500);
    double growth = 0;
    for (auto _ : bench)
        growth = ratioOf([&] { large.overlay.refreshBlurs(); }, [&] { small.overlay.refreshBlurs(); });
    bench.counters["growth"] = growth;
}
BENCHMARK(BM_MaskingScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor alone, for reading beside the passes: the list as the window server gives it.
void BM_WindowListCopy(benchmark::State& bench) {
    MaskedDesktop desktop(static_cast<int>(bench.range(0)));
    const std::vector<qc::WindowInfo> list = *desktop.sim.windowServer.onScreenWindows(true);
    auto copy = copyOf(list);
    for (auto _ : bench)
        copy();
}
BENCHMARK(BM_WindowListCopy)->ArgName("windows")->Arg(50)->Arg(500);

} // namespace
