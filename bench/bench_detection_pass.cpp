// One detection pass over a busy desktop (400 running applications, 40 audio process objects): the media
// probes, the remote-session check, naming the call and stepping the call tracker. Its floor is what
// any pass must do anyway: read the process, device and camera lists and each process's input flag from
// the ports, and take the running applications as the workspace hands them out (one copy of the list).
// Counters: ratio = pass / floor; keptAllocations = allocations a pass left alive (0: nothing is kept).
//
//   BM_DetectionPass       the pure steps of a pass, fed a snapshot
//   BM_MeetingDetectorTick the detector's whole one-second pass in the running application (the same
//                          desktop plus 120 windows): reading the workspace, the hardware and the window
//                          list, naming, the tracker, publishing on AppState. Its floor reads the same
//                          lists from the simulated ports: the running and front applications, the audio
//                          processes and devices with their flags, the cameras, the screens and the
//                          on-screen window list.
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "detection/AudioInputMonitor.h"
#include "detection/CallNaming.h"
#include "detection/CallTracker.h"
#include "detection/CameraMonitor.h"
#include "detection/MediaProbe.h"
#include "detection/MeetingDetector.h"
#include "detection/RemoteSessionMonitor.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimCameras.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Live allocations of the whole program, to see whether a pass keeps any.
long liveAllocations = 0;

} // namespace

void* operator new(std::size_t size) {
    ++liveAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p) --liveAllocations;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

enum class Desktop { quiet, meetingCall, cameraOnly, indicatorLit };

struct BusyDesktop {
    explicit BusyDesktop(Desktop desktop) {
        for (int i = 0; i < 400; ++i) {
            running.push_back({"com.vendor" + std::to_string(i) + ".Application",
                               "Application " + std::to_string(i), i == 7});
        }
        running.push_back({"com.google.Chrome", "Google Chrome", false});
        frontmost = running[7].bundleId;
        for (int i = 0; i < 39; ++i) {
            auto& process = audio.process(running[static_cast<std::size_t>(i * 10)].bundleId, 1000 + i);
            process.runningOutput = i % 2 == 0;
        }
        audio.devices.push_back({42, {1}, {2}, false}); // a headset
        auto& helper = audio.process("com.google.Chrome.helper", 2000);
        if (desktop == Desktop::meetingCall) audio.captureMicrophone(*helper.bundleId, helper.pid);
        if (desktop == Desktop::cameraOnly) cameras.cameraOn();
    }

    // The least a pass reads: every list from the ports, each process's input flag, each device's state.
    std::size_t readLists() {
        std::size_t seen = 0;
        for (auto id : qc::AudioInputMonitor::systemObjects(audio, qc::AudioObjectList::processes)) {
            seen += audio.isRunningInput(id).value_or(false);
        }
        for (auto id : qc::AudioInputMonitor::systemObjects(audio, qc::AudioObjectList::devices)) {
            seen += audio.isRunningSomewhere(id).value_or(false);
        }
        for (auto id : qc::CameraMonitor::allDevices(cameras))
            seen += cameras.isRunningSomewhere(id).value_or(false);
        std::vector<qc::RunningApp> apps = running;
        benchmark::DoNotOptimize(apps.data());
        return seen + apps.size();
    }

    std::optional<std::string> pass(double now) {
        qc::CallSnapshot snapshot;
        snapshot.running = running;
        snapshot.frontmost = frontmost;
        snapshot.remoteSession = qc::RemoteSessionMonitor::isActive(snapshot.running);
        snapshot.media = probe.sample(
            sustain, rules, snapshot.remoteSession, [] { return false; }, qc::Date::since1970(now));
        auto name = qc::CallNaming::name(snapshot, rules);
        qc::CallTracker::Inputs inputs;
        inputs.detected = name.has_value();
        inputs.now = qc::Date::since1970(now);
        inputs.eligible = true;
        inputs.privacyActive = true;
        benchmark::DoNotOptimize(calls.update(inputs));
        return name;
    }

    qc::SimAudioHardware audio;
    qc::SimCameras cameras;
    std::vector<qc::RunningApp> running;
    std::string frontmost;
    qc::CallRules rules = qc::CallRules::make({}, {}, true, false);
    qc::MediaProbe probe{audio, cameras};
    qc::PrivacyIndicator::SustainTracker sustain;
    qc::CallTracker calls;
};

void BM_DetectionPass(benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    BusyDesktop desktop(static_cast<Desktop>(bench.range(0)));
    double now = 0;
    desktop.pass(now); // the first pass starts the call; later ones find nothing changed
    const long liveBefore = liveAllocations;
    Clock::duration floor{}, pass{};
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(desktop.readLists());
        const auto t1 = Clock::now();
        auto name = desktop.pass(now += 1);
        benchmark::DoNotOptimize(name);
        const auto t2 = Clock::now();
        floor += t1 - t0;
        pass += t2 - t1;
        bench.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const long kept = liveAllocations - liveBefore;
    bench.counters["ratio"] =
        std::chrono::duration<double>(pass).count() / std::chrono::duration<double>(floor).count();
    bench.counters["floor_us"] =
        1e6 * std::chrono::duration<double>(floor).count() / static_cast<double>(bench.iterations());
    bench.counters["keptAllocations"] = static_cast<double>(kept);
    bench.SetLabel(desktop.pass(now + 1).value_or("no call"));
}
BENCHMARK(BM_DetectionPass)
    ->ArgName("desktop")
    ->Arg(static_cast<int>(Desktop::quiet))
    ->Arg(static_cast<int>(Desktop::meetingCall))
    ->Arg(static_cast<int>(Desktop::cameraOnly))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The running application on the same busy desktop, with 120 windows of 40 applications; call detection
// started and one pass made (which arms Privacy Mode for a call).
struct RunningDesktop {
    explicit RunningDesktop(Desktop desktop) {
        qc::Composition::registerServices(services);
        qc::AppState::shared();
        std::vector<std::int32_t> pids;
        for (int i = 0; i < 400; ++i) {
            pids.push_back(sim.workspace.launch(
                {0, "com.vendor" + std::to_string(i) + ".Application", "Application " + std::to_string(i)}));
        }
        sim.workspace.launch({0, "com.google.Chrome", "Google Chrome"});
        for (int i = 0; i < 120; ++i) {
            const std::int32_t pid = pids[static_cast<std::size_t>(i % 40)];
            sim.windowServer.openWindow({0,
                                         pid,
                                         "Application " + std::to_string(i % 40),
                                         {20.0 * (i % 40), 30.0 + 15.0 * (i % 30), 640, 480},
                                         0,
                                         2});
        }
        sim.workspace.activate(pids[7]);
        for (int i = 0; i < 39; ++i) {
            auto& process = sim.audioHardware.process("com.vendor" + std::to_string(i * 10) + ".Application",
                                                      pids[static_cast<std::size_t>(i * 10)]);
            process.runningOutput = i % 2 == 0;
        }
        sim.audioHardware.devices.push_back({42, {1}, {2}, false}); // a headset
        auto& helper = sim.audioHardware.process("com.google.Chrome.helper", 2000);
        if (desktop == Desktop::meetingCall)
            sim.audioHardware.captureMicrophone(*helper.bundleId, helper.pid);
        if (desktop == Desktop::cameraOnly) sim.cameras.cameraOn();
        if (desktop == Desktop::indicatorLit) {
            sim.windowServer.openWindow({0, 88, "Window Server", {1380, 2, 20, 20}, 2147483630, 1});
        }
        detector.startMonitoring();
        // Past the indicator's 15 seconds, so that a lit indicator makes a call too.
        for (int i = 0; i < 17; ++i)
            tick();
    }

    // One pass a second later, without letting any other timer of the application fire.
    void tick() {
        sim.runLoop.shiftWallClock(1);
        detector.recheckNow();
    }

    std::size_t readLists() {
        std::size_t seen = 0;
        apps = sim.workspace.runningApplications();
        seen += apps.size();
        seen += sim.workspace.frontmostApplication().has_value();
        for (auto id :
             qc::AudioInputMonitor::systemObjects(sim.audioHardware, qc::AudioObjectList::processes))
            seen += sim.audioHardware.isRunningInput(id).value_or(false);
        for (auto id : qc::AudioInputMonitor::systemObjects(sim.audioHardware, qc::AudioObjectList::devices))
            seen += sim.audioHardware.isRunningSomewhere(id).value_or(false);
        for (auto id : qc::CameraMonitor::allDevices(sim.cameras))
            seen += sim.cameras.isRunningSomewhere(id).value_or(false);
        seen += sim.windowServer.screens().size();
        sim.windowServer.readOnScreenWindows(windows, false);
        return seen + windows.size();
    }

    qc::SimPlatform sim;
    qc::Services services{sim.platform()};
    qc::MeetingDetector& detector = services.get<qc::MeetingDetector>();
    std::vector<qc::RunningApplication> apps;
    std::vector<qc::WindowInfo> windows;
};

void BM_MeetingDetectorTick(benchmark::State& bench) {
    using Clock = std::chrono::steady_clock;
    RunningDesktop desktop(static_cast<Desktop>(bench.range(0)));
    desktop.readLists(); // the floor's own storage, as the detector keeps its own
    const long liveBefore = liveAllocations;
    Clock::duration floor{}, pass{};
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(desktop.readLists());
        const auto t1 = Clock::now();
        desktop.tick();
        const auto t2 = Clock::now();
        floor += t1 - t0;
        pass += t2 - t1;
        bench.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const long kept = liveAllocations - liveBefore;
    bench.counters["ratio"] =
        std::chrono::duration<double>(pass).count() / std::chrono::duration<double>(floor).count();
    bench.counters["floor_us"] =
        1e6 * std::chrono::duration<double>(floor).count() / static_cast<double>(bench.iterations());
    bench.counters["keptAllocations"] = static_cast<double>(kept);
    const auto& state = qc::AppState::shared();
    bench.SetLabel(state.activeMeetingApp().value_or("no call") + (state.isPrivacyActive() ? ", armed" : ""));
}
BENCHMARK(BM_MeetingDetectorTick)
    ->ArgName("desktop")
    ->Arg(static_cast<int>(Desktop::quiet))
    ->Arg(static_cast<int>(Desktop::meetingCall))
    ->Arg(static_cast<int>(Desktop::cameraOnly))
    ->Arg(static_cast<int>(Desktop::indicatorLit))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
