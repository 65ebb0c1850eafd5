// Start-up of the program beside its floor, a plain Qt program that shows one QLabel
// (quietcurtain-floor): the processor time each has used when its first window is on screen (as each
// reads it itself at that moment: every thread, loading libraries included), and the resident memory
// then. Both run on the display given in DISPLAY, else on a virtual display this benchmark starts (Xvfb).
// The program opens its first window 0.3 s after its launch on purpose; that wait costs no processor
// time, and what the program does meanwhile (fonts, the menu) counts.
//
// Counters (medians over the runs, which are robust to a busy machine): floor_cpu_ms, program_cpu_ms,
// ratio (processor time); floor_rss_mb, program_rss_mb, rss_ratio; floor_ms and program_ms, the wall
// clock to the first window, for information. Targets: ratio and rss_ratio at most 1.5.
//
// The floor shows its window before it has looked for a font: a QLabel measures and draws its text
// once it is on screen. text_floor_ratio and text_floor_rss_ratio are the same floor measuring its one
// word before it shows, over the floor: what the first text of any window laid out by its text costs.
// The program's first window is laid out by its texts before it shows, so its own floor is the
// paragraph floor: the QLabel program showing a paragraph of about a hundred words, wrapped and laid
// out at its window's width before it shows. paragraph_ratio and paragraph_rss_ratio are the program
// over that floor (target 1.5), beside paragraph_floor_cpu_ms and paragraph_floor_rss_mb.
#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qc::test::ChildProcess;
using qc::test::residentMegabytes;

long long monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The display to start on: the user's, or a virtual one kept for the whole run.
struct Display {
    std::string name;
    std::unique_ptr<ChildProcess> server;

    Display() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            name = d;
            return;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        server = std::make_unique<ChildProcess>(qc::test::onPath("Xvfb"),
                                                std::vector<std::string>{"-displayfd", std::to_string(fds[1]),
                                                                         "-screen", "0", "1280x800x24",
                                                                         "-nolisten", "tcp"},
                                                std::vector<std::string>{}, false, fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~Display() {
        if (server) {
            server->signal(SIGTERM);
            server->waitForExit(5s);
        }
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Launch {
    double seconds = 0;    // from the launch to the first window shown
    double cpuSeconds = 0; // processor time of the whole process until then
    double residentMb = 0;
    bool ok = false;
};

// How the floor program is asked to show its window (environment variables of bench/startup).
enum class FloorKind { word, measuredWord, paragraph };

Launch launch(const std::string& program, const std::string& display, const fs::path& home,
              FloorKind kind = FloorKind::word) {
    std::vector<std::string> env{
        "DISPLAY=" + display, "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
        "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "QT_QPA_PLATFORM=xcb", "QC_STARTUP_PROBE=1",
        // A bare X server has no session bus; none is started for it.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    if (kind == FloorKind::measuredWord) env.emplace_back("QC_FLOOR_MEASURE_TEXT=1");
    if (kind == FloorKind::paragraph) env.emplace_back("QC_FLOOR_PARAGRAPH=1");
    Launch result;
    const long long start = monotonicNanoseconds();
    ChildProcess child(program, {}, env);
    // "quietcurtain: shown <monotonic ns> cpu <process cpu ns>"
    const auto line = child.waitForLine("quietcurtain: shown ", 30s);
    if (line) {
        result.residentMb = residentMegabytes(child.pid());
        long long shown = 0, cpu = 0;
        if (std::sscanf(line->c_str(), "quietcurtain: shown %lld cpu %lld", &shown, &cpu) == 2) {
            result.seconds = static_cast<double>(shown - start) / 1e9;
            result.cpuSeconds = static_cast<double>(cpu) / 1e9;
            result.ok = true;
        }
    }
    child.signal(SIGTERM);
    child.waitForExit(20s);
    return result;
}

void BM_StartUpToFirstWindow(benchmark::State& bench) {
    static Display display;
    if (display.name.empty()) {
        bench.SkipWithError("no display and no Xvfb to start one");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("qc-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    // One start of each first: font caches and the like are warm for both.
    launch(QC_FLOOR_PROGRAM, display.name, home);
    launch(QC_PROGRAM, display.name, home);

    std::vector<double> floorSeconds, programSeconds, floorCpu, programCpu, floorRss, programRss, textCpu,
        textRss, paragraphCpu, paragraphRss;
    for (auto _ : bench) {
        const Launch floor = launch(QC_FLOOR_PROGRAM, display.name, home);
        const Launch program = launch(QC_PROGRAM, display.name, home);
        const Launch text = launch(QC_FLOOR_PROGRAM, display.name, home, FloorKind::measuredWord);
        const Launch paragraph = launch(QC_FLOOR_PROGRAM, display.name, home, FloorKind::paragraph);
        if (!floor.ok || !program.ok || !text.ok || !paragraph.ok) {
            bench.SkipWithError("a program did not show a window");
            break;
        }
        bench.SetIterationTime(program.cpuSeconds);
        floorSeconds.push_back(floor.seconds);
        programSeconds.push_back(program.seconds);
        floorCpu.push_back(floor.cpuSeconds);
        programCpu.push_back(program.cpuSeconds);
        floorRss.push_back(floor.residentMb);
        programRss.push_back(program.residentMb);
        textCpu.push_back(text.cpuSeconds);
        textRss.push_back(text.residentMb);
        paragraphCpu.push_back(paragraph.cpuSeconds);
        paragraphRss.push_back(paragraph.residentMb);
    }
    fs::remove_all(home);
    if (floorSeconds.empty()) return;
    bench.counters["floor_cpu_ms"] = median(floorCpu) * 1000;
    bench.counters["program_cpu_ms"] = median(programCpu) * 1000;
    bench.counters["ratio"] = median(programCpu) / median(floorCpu);
    bench.counters["floor_rss_mb"] = median(floorRss);
    bench.counters["program_rss_mb"] = median(programRss);
    bench.counters["rss_ratio"] = median(programRss) / median(floorRss);
    bench.counters["text_floor_ratio"] = median(textCpu) / median(floorCpu);
    bench.counters["text_floor_rss_ratio"] = median(textRss) / median(floorRss);
    bench.counters["paragraph_floor_cpu_ms"] = median(paragraphCpu) * 1000;
    bench.counters["paragraph_floor_rss_mb"] = median(paragraphRss);
    bench.counters["paragraph_ratio"] = median(programCpu) / median(paragraphCpu);
    bench.counters["paragraph_rss_ratio"] = median(programRss) / median(paragraphRss);
    bench.counters["floor_ms"] = median(floorSeconds) * 1000;
    bench.counters["program_ms"] = median(programSeconds) * 1000;
}
BENCHMARK(BM_StartUpToFirstWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
