// The work from a press of the toggle hot key to the protections engaged (the covers shown), on the
// simulated desktop with the whole application launched: the press reaches the hot-key handler, its
// action runs on the next turn of the main loop and switches Privacy Mode, whose observer engages
// every protection; the badge follows on the turn after. Each iteration presses twice (on, then off).
// The floor is the same switch made directly, without the hot key (the least the press sets off).
// Target: under one frame (16.7 ms) per press; "ms_per_press" and "ratio" say where it stands.
#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/SimViewWindows.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr qc::KeyCombination kToggle{35, qc::KeyModifiers::command | qc::KeyModifiers::shift};

struct Application {
    qc::SimPlatform sim;
    qc::Services services{sim.platform()};
    qc::SimViewWindows windows{sim.runLoop};
    std::unique_ptr<qc::AppDelegate> delegate;

    explicit Application(bool popoverOpen) {
        qc::Composition::registerServices(services);
        delegate = std::make_unique<qc::AppDelegate>(services, windows);
        delegate->applicationDidFinishLaunching();
        sim.runLoop.runUntilIdle();
        // The popover opens by itself a moment after the launch.
        if (popoverOpen) sim.runLoop.advance(qc::AppDelegate::kPopoverDelaySeconds);
    }
    ~Application() { sim.shell.terminate(); }
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ToggleHotKeyToCovers(benchmark::State& bench) {
    Application app(bench.range(0) != 0);
    auto& state = qc::AppState::shared();
    double pressed = 0;
    double floor = 0;
    for (auto _ : bench) {
        pressed += secondsOf([&] {
            for (int i = 0; i < 2; ++i) {
                app.sim.hotKeys.press(kToggle);
                app.sim.runLoop.runUntilIdle();
            }
        });
        floor += secondsOf([&] {
            for (int i = 0; i < 2; ++i) {
                state.toggleMasterState();
                app.sim.runLoop.runUntilIdle();
            }
        });
    }
    if (!state.isPrivacyActive() && bench.iterations() > 0) {
        const double presses = 2.0 * static_cast<double>(bench.iterations());
        bench.counters["ms_per_press"] = pressed / presses * 1000;
        bench.counters["floor_ms"] = floor / presses * 1000;
        bench.counters["ratio"] = pressed / floor;
        bench.counters["frame_fraction"] = pressed / presses / (1.0 / 60);
    }
}
BENCHMARK(BM_ToggleHotKeyToCovers)->ArgName("popoverOpen")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
