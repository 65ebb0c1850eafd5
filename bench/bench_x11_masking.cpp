// One window-masking pass on a real X server (a virtual one started here) with 50 and 500 windows of
// another process (qc-test-windows) covered in Present Mode, against its floor: one plain read of the
// stacking list (the root's children, in order) with each window's geometry, every reply taken in the
// order asked, written out here with xcb. The pass is the steady one: every window is covered already and
// nothing moved, as on most of the five passes a second.
//
// Counters: ratio = the pass over the floor (best of alternating rounds); read_ratio = one read of the
// window list as the pass makes it after something on the desktop changed (the adapter's own read on a
// connection of its own) over the floor; pass_ns, read_ns, floor_ns; and, at 500 windows, per_50 and
// read_per_50: the pass and the read over the same at 50 windows.
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include "adapters/x11/X11WindowList.h"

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
#include <map>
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

// The virtual display, another process's windows and this program's ports on it, with Privacy Mode on
// and every window covered.
struct CoveredDesktop {
    explicit CoveredDesktop(int count) {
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
        for (int i = 0; i < count; ++i)
            geometries.push_back(std::to_string(20 * (i % 40)) + "," + std::to_string(30 + (9 * i) % 450) +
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
            qc::test::waitFor([&] { return overlay->panelCount() == static_cast<std::size_t>(count); },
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

// The floor: the root's children in stacking order, then every child's geometry, asked at once and
// taken in the order asked.
struct PlainRead {
    explicit PlainRead(xcb_connection_t* connection)
        : c(connection), root(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) {}
    std::size_t operator()() {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        cookies.clear();
        for (int i = 0; i < count; ++i)
            cookies.push_back(xcb_get_geometry(c, children[i]));
        std::size_t seen = 0;
        for (auto cookie : cookies) {
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, cookie, nullptr);
            if (geometry && geometry->width > 0) ++seen;
            std::free(geometry);
        }
        std::free(tree);
        return seen;
    }
    xcb_connection_t* c;
    xcb_window_t root;
    std::vector<xcb_get_geometry_cookie_t> cookies;
};

// The pass and the read at 50 windows, for the figures at 500.
std::map<int, std::pair<double, double>> figures;

void BM_X11MaskingPass(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    CoveredDesktop desktop(count);
    if (!desktop.problem.empty()) {
        bench.SkipWithError(desktop.problem.c_str());
        return;
    }
    auto pass = [&] { desktop.overlay->refreshBlurs(); };
    auto own = qc::XcbConnection::open(desktop.screen.display());
    PlainRead plain(own->get());
    auto floor = [&] { benchmark::DoNotOptimize(plain()); };
    // The adapter's read, not following the root's events: what a pass costs once something changed.
    // It tells the program's own panels apart as the program's list does.
    qc::X11WindowList adapterList(*own);
    if (const qc::X11Desktop* x11 = desktop.desktop->x11Desktop()) {
        const qc::X11Panels* panels = &x11->x11Panels();
        adapterList.knowOwnPanels([panels](xcb_window_t window) { return panels->isShownPanel(window); });
    }
    std::vector<qc::X11Window> windows;
    auto read = [&] {
        adapterList.read(windows);
        benchmark::DoNotOptimize(windows.data());
    };
    read(); // what each window keeps is learnt once
    for (auto _ : bench)
        pass();
    double passNs = 0;
    double floorNs = 0;
    double readNs = 0;
    double readFloorNs = 0;
    bench.counters["ratio"] = ratioOf(pass, floor, passNs, floorNs);
    bench.counters["read_ratio"] = ratioOf(read, floor, readNs, readFloorNs);
    bench.counters["pass_ns"] = passNs;
    bench.counters["read_ns"] = readNs;
    bench.counters["floor_ns"] = std::min(floorNs, readFloorNs);
    figures[count] = {passNs, readNs};
    if (count != 50 && figures.count(50)) {
        bench.counters["per_50"] = passNs / figures[50].first;
        bench.counters["read_per_50"] = readNs / figures[50].second;
    }
    bench.counters["listed"] = static_cast<double>(plain());
    bench.counters["covered"] = static_cast<double>(desktop.overlay->panelCount());
}
BENCHMARK(BM_X11MaskingPass)->Arg(50)->Arg(500)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace
