// One window-masking pass on a real X server (a virtual one started here) with 50 windows of another
// process (qc-test-windows) covered in Present Mode, against its floor: one read of the window list, the
// least a pass can do. "ratio" is a pass over the floor, both measured in the same run. The pass is the
// steady one: every window is covered already and nothing moved, as on most of the five passes a second.
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "protections/WindowBlurOverlay.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

template <class Fn> double bestRound(Fn& fn) {
    using Clock = std::chrono::steady_clock;
    std::size_t calls = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    while (elapsed < std::chrono::milliseconds(5)) {
        for (int i = 0; i < 4; ++i)
            fn();
        calls += 4;
        elapsed = Clock::now() - start;
    }
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
           static_cast<double>(calls);
}

// The best times of a and b in alternating rounds (the machine is shared), and a's over b's.
template <class A, class B> double ratioOf(A a, B b, double& bestA, double& bestB) {
    bestA = 1e300;
    bestB = 1e300;
    for (int round = 0; round < 15; ++round) {
        bestA = std::min(bestA, bestRound(a));
        bestB = std::min(bestB, bestRound(b));
    }
    return bestA / bestB;
}

// The virtual display, another process's 50 windows and this program's ports on it, with Privacy Mode
// on and every window covered.
struct CoveredDesktop {
    CoveredDesktop() {
        if (!screen.problem().empty()) {
            problem = "no virtual display: " + screen.problem();
            return;
        }
        home = fs::temp_directory_path() / ("qc-bench-x11-" + std::to_string(::getpid()));
        fs::create_directories(home);
        ::setenv("DISPLAY", screen.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        std::vector<std::string> geometries;
        for (int i = 0; i < 50; ++i)
            geometries.push_back(std::to_string(20 * (i % 40)) + "," + std::to_string(30 + 9 * i) +
                                 ",400,300");
        windows = std::make_unique<qc::test::TestWindows>(screen.display(), geometries);
        if (!windows->ready()) {
            problem = "the helper's windows did not open: " + windows->output();
            return;
        }
        app = std::make_unique<QApplication>(argc, argv);
        desktop = std::make_unique<qc::DesktopPlatform>((home / "config").string());
        services = std::make_unique<qc::Services>(desktop->platform());
        qc::Composition::registerServices(*services);
        qc::AppState::shared().isPrivacyActive = true;
        overlay = &qc::WindowBlurOverlay::shared();
        const bool covered =
            qc::test::waitFor([&] { return overlay->panelCount() == 50; },
                              [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
        if (!covered) problem = "the windows were not covered";
    }
    ~CoveredDesktop() {
        services.reset();
        desktop.reset();
        app.reset();
        if (!home.empty()) fs::remove_all(home);
    }

    int argc = 1;
    char name[16] = "bench";
    char* argv[2] = {name, nullptr};
    qc::test::VirtualDisplay screen;
    fs::path home;
    std::string problem;
    std::unique_ptr<qc::test::TestWindows> windows;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<qc::DesktopPlatform> desktop;
    std::unique_ptr<qc::Services> services;
    qc::WindowBlurOverlay* overlay = nullptr;
};

void BM_X11MaskingPass(benchmark::State& bench) {
    static CoveredDesktop desktop;
    if (!desktop.problem.empty()) {
        bench.SkipWithError(desktop.problem.c_str());
        return;
    }
    auto pass = [&] { desktop.overlay->refreshBlurs(); };
    std::vector<qc::WindowInfo> list;
    auto floor = [&] {
        desktop.desktop->platform().windowServer.readOnScreenWindows(list, true);
        benchmark::DoNotOptimize(list.data());
    };
    for (auto _ : bench)
        pass();
    double passNs = 0;
    double floorNs = 0;
    bench.counters["ratio"] = ratioOf(pass, floor, passNs, floorNs);
    bench.counters["pass_ns"] = passNs;
    bench.counters["floor_ns"] = floorNs;
    floor();
    bench.counters["listed"] = static_cast<double>(list.size());
    bench.counters["covered"] = static_cast<double>(desktop.overlay->panelCount());
}
BENCHMARK(BM_X11MaskingPass)->Unit(benchmark::kMicrosecond);

} // namespace
