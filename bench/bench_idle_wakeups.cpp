// How often the program wakes while it sits idle on a virtual X desktop (Xvfb, with openbox where it is
// installed, and another application's windows), with Privacy Mode off and then on: the context switches
// of all its threads (voluntary and involuntary, from /proc/PID/task/*/status) over a window of seconds,
// per second. Its floor is what the program's own timers ask for: the detector's one-second pass and
// the badge's 30-second refresh, and with Privacy Mode on the masking pass five times a second.
//
// Counters: off_per_s, on_per_s (targets: at most 3 and 10), floor_off_per_s, floor_on_per_s, and
// ratio_off, ratio_on over those floors. Each thread's share is printed to standard error.
//
// Its memory while Privacy Mode is on, in the same run: on_rss_mb, the program's resident memory at the
// end of the window with Privacy Mode on, beside floor_rss_mb, a plain Qt program showing as many
// windows at the same places (quietcurtain-floor with QC_FLOOR_WINDOWS), and rss_ratio_on (target:
// at most 1.5). on_windows says how many windows the program showed.
#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "XDisplayTools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qc::test::ChildProcess;
using qc::test::residentMegabytes;

constexpr double kWindowSeconds = 10;
constexpr double kFloorOff = 1.0 + 1.0 / 30;      // the detector's pass, the badge
constexpr double kFloorOn = 1.0 + 5.0 + 1.0 / 30; // and the masking pass

struct Thread {
    std::string name;
    long long switches = 0;
};

// Every thread of a process with its context switches so far, by thread id.
std::map<int, Thread> threadsOf(int pid) {
    std::map<int, Thread> threads;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        Thread t;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) t.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                t.switches += std::atoll(line.c_str() + line.find(':') + 1);
        }
        threads[std::atoi(task.path().filename().c_str())] = t;
    }
    return threads;
}

// Wake-ups a second over the window, the threads' shares printed under `label`.
double wakeupsPerSecond(int pid, const char* label) {
    const auto before = threadsOf(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
    const auto after = threadsOf(pid);
    long long total = 0;
    std::map<std::string, long long> byName;
    for (const auto& [tid, t] : after) {
        auto was = before.find(tid);
        const long long delta = t.switches - (was != before.end() ? was->second.switches : 0);
        total += delta;
        byName[t.name] += delta;
    }
    std::fprintf(stderr, "%s:", label);
    for (const auto& [name, count] : byName)
        std::fprintf(stderr, " %s %.1f/s", name.c_str(), static_cast<double>(count) / kWindowSeconds);
    std::fprintf(stderr, "\n");
    return static_cast<double>(total) / kWindowSeconds;
}

// The places of the program's shown windows, as quietcurtain-floor reads them ("x,y,width,height;...").
// Its own windows only: the window manager's frames around them are not its.
std::string windowPlaces(int pid, const std::string& display) {
    const std::string xdotool = qc::test::onPath("xdotool");
    const std::vector<std::string> env{"DISPLAY=" + display};
    std::string ids;
    if (qc::test::runToEnd(xdotool,
                           {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--classname",
                            "^quietcurtain$"},
                           env, 15s, &ids) != 0)
        return {};
    std::istringstream lines(ids);
    std::string places;
    for (std::string id; std::getline(lines, id);) {
        std::string shell;
        if (id.empty() ||
            qc::test::runToEnd(xdotool, {"getwindowgeometry", "--shell", id}, env, 15s, &shell) != 0)
            continue;
        std::map<std::string, std::string> values;
        std::istringstream fields(shell);
        for (std::string field; std::getline(fields, field);) {
            if (const auto eq = field.find('='); eq != std::string::npos)
                values[field.substr(0, eq)] = field.substr(eq + 1);
        }
        places += values["X"] + ',' + values["Y"] + ',' + values["WIDTH"] + ',' + values["HEIGHT"] + ';';
    }
    return places;
}

// The resident memory of the floor program showing windows at places, once they are shown.
double floorMegabytes(const std::string& places, std::vector<std::string> environment) {
    environment.push_back("QC_FLOOR_WINDOWS=" + places);
    ChildProcess floor(QC_FLOOR_PROGRAM, {}, environment);
    if (!floor.waitForLine("quietcurtain: shown", 30s)) return 0;
    std::this_thread::sleep_for(3s);
    return residentMegabytes(floor.pid());
}

void BM_IdleWakeups(benchmark::State& bench) {
    qc::test::VirtualDisplay screen;
    if (!screen.problem().empty()) {
        bench.SkipWithError(("no virtual display: " + screen.problem()).c_str());
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("qc-bench-idle-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "config" / "quietcurtain");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const std::vector<std::string> environment{
        "DISPLAY=" + screen.display(), "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_RUNTIME_DIR=" + (home / "run").string(), "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
        "QT_QPA_PLATFORM=xcb", "QC_STARTUP_PROBE=1",
        // A bare X server has no session bus; none is started for it.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};

    // Another application's windows, then a window manager that takes them over.
    qc::test::TestWindows other(screen.display(), {"10,10,300,200", "200,150,400,300", "500,300,200,200"});
    std::unique_ptr<ChildProcess> manager;
    if (const std::string openbox = qc::test::onPath("openbox"); !openbox.empty())
        manager =
            std::make_unique<ChildProcess>(openbox, std::vector<std::string>{"--sm-disable"}, environment);

    std::string problem;
    double off = 0;
    double on = 0;
    double onMegabytes = 0;
    double floorOnMegabytes = 0;
    std::size_t onWindows = 0;
    for (auto _ : bench) {
        ChildProcess program(QC_PROGRAM, {}, environment);
        if (!program.waitForLine("quietcurtain: shown", 30s)) {
            problem = "the program did not show its window: " + program.output();
            break;
        }
        // Whatever the launch set going settles first.
        std::this_thread::sleep_for(3s);
        off = wakeupsPerSecond(program.pid(), "off");
        const std::string xdotool = qc::test::onPath("xdotool");
        if (xdotool.empty() ||
            qc::test::runToEnd(xdotool, {"key", "ctrl+shift+p"}, {"DISPLAY=" + screen.display()}, 15s) != 0) {
            problem = "cannot press the Privacy Mode hot key (xdotool)";
            break;
        }
        std::this_thread::sleep_for(3s);
        on = wakeupsPerSecond(program.pid(), "on");
        onMegabytes = residentMegabytes(program.pid());
        const std::string places = windowPlaces(program.pid(), screen.display());
        onWindows = static_cast<std::size_t>(std::count(places.begin(), places.end(), ';'));
        std::fprintf(stderr, "windows shown with Privacy Mode on: %s\n", places.c_str());
        floorOnMegabytes = floorMegabytes(places, environment);
    }
    fs::remove_all(home);
    if (!problem.empty()) {
        bench.SkipWithError(problem.c_str());
        return;
    }
    bench.counters["off_per_s"] = off;
    bench.counters["on_per_s"] = on;
    bench.counters["floor_off_per_s"] = kFloorOff;
    bench.counters["floor_on_per_s"] = kFloorOn;
    bench.counters["ratio_off"] = off / kFloorOff;
    bench.counters["ratio_on"] = on / kFloorOn;
    bench.counters["on_rss_mb"] = onMegabytes;
    bench.counters["floor_rss_mb"] = floorOnMegabytes;
    bench.counters["rss_ratio_on"] = floorOnMegabytes > 0 ? onMegabytes / floorOnMegabytes : 0;
    bench.counters["on_windows"] = static_cast<double>(onWindows);
}
BENCHMARK(BM_IdleWakeups)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
