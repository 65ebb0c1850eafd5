// The popover's cost per change of AppState, in its two halves: PopoverView::body() alone (the tree,
// without the components it embeds), and one update of the Qt widgets drawn for it (a tree rendered in
// place, then laid out); then both together, as the running application pays after each change.
#include "adapters/qt/QtHost.h"
#include "adapters/qt/RenderToPng.h"
#include "adapters/qt/Renderer.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "popover/PopoverView.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

// Widgets need an application; benchmark_main makes none. Drawn offscreen, needing no display.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_popover";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit, Qt's own globals may already be gone.
    new QApplication(argc, argv);
}

// A fresh application with Privacy Mode as the benchmark's argument says, and its popover.
struct PopoverOnSim {
    explicit PopoverOnSim(bool privacyOn) {
        qc::Composition::registerServices(services);
        qc::AppState::shared().isPrivacyActive = privacyOn;
        sim.runLoop.runUntilIdle();
    }
    qc::SimPlatform sim;
    qc::Services services{sim.platform()};
    qc::PopoverView view{qc::AppState::shared()};
};

void BM_PopoverBody(benchmark::State& bench) {
    PopoverOnSim app(bench.range(0) != 0);
    auto& view = app.view;
    for (auto _ : bench) {
        qc::Node tree = view.body();
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_PopoverBody)->ArgName("privacyOn")->Arg(0)->Arg(1);

// The Qt half alone: the widgets of the popover updated in place from an evaluated tree, then laid out.
void BM_PopoverQtUpdate(benchmark::State& bench) {
    ensureApplication();
    PopoverOnSim app(bench.range(0) != 0);
    qc::SimHost host(app.sim.runLoop);
    host.show(app.view);
    QWidget window;
    qc::Renderer renderer(window);
    renderer.render(host.tree());
    qc::grabWidget(window, 360);
    for (auto _ : bench) {
        renderer.render(host.tree());
        window.layout()->activate();
    }
    bench.counters["widgetsBuilt"] = static_cast<double>(renderer.builtLastRender());
}
BENCHMARK(BM_PopoverQtUpdate)->ArgName("privacyOn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Both halves as the Qt host runs them after a change: an evaluation, then the update of the widgets.
void BM_PopoverQtHostEvaluation(benchmark::State& bench) {
    ensureApplication();
    PopoverOnSim app(bench.range(0) != 0);
    qc::QtHost host(app.sim.runLoop);
    host.show(app.view);
    qc::grabWidget(*host.widget(), 360);
    for (auto _ : bench) {
        host.evaluateNow();
        host.widget()->layout()->activate();
    }
}
BENCHMARK(BM_PopoverQtHostEvaluation)->ArgName("privacyOn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
