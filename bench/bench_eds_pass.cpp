// Calendar Auto-Arm's pass against the desktop's calendar service (started here, on a private session
// bus) whose calendar factory is frozen (SIGSTOP), beside its floor: the same pass over the same events
// in the simulated store, which answers from memory. The figure is the main thread's hold per pass: the
// pass with the turns of the run loop it causes (the store handing new reads to its own thread), and
// each turn that hands a result back. 2,000 passes 5 ms apart span the reads given up over some ten
// seconds (each after the store's four-second limit); their median, 99th percentile and longest hold
// are reported.
//
// And the peak memory of one read of a calendar holding a minutely event with a 4 MB description, over
// the pass's fortnight, beside its floor: reading the calendar's events once (the client library's query,
// each event mapped once to the port's event).
#include "CalendarService.h"
#include "CalendarWriter.h"
#include "support/CrossThreadLoop.h"

#include "adapters/eds/EdsEventMapping.h"
#include "adapters/eds/EdsEventStore.h"
#include "adapters/eds/EdsHelpers.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/CalendarScan.h"
#include "platform/sim/SimPlatform.h"

#include <libecal/libecal.h>
#include <type_traits>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const std::time_t kNow = 1906790400; // Monday 3 June 2030, 07:20 UTC
const qc::Date kNowDate = qc::Date::since1970(static_cast<double>(kNow));

std::string vevent(const std::string& uid, std::time_t start, const std::string& rest) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20300101T000000Z\r\nUID:" + uid + "\r\nSUMMARY:Meeting " + uid +
           "\r\nDTSTART:" + qc::utcText(start) + "\r\nDTEND:" + qc::utcText(start + 1800) + "\r\n" + rest +
           "END:VEVENT\r\n";
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One application of the program over the given ports: Calendar Auto-Arm switched on.
struct Program {
    explicit Program(qc::Platform ports) : platform(ports) {
        qc::Composition::registerServices(services);
        services.get<qc::AppState>().set(qc::Settings::calendarAutoArm, true);
    }
    qc::CalendarAutoArm& autoArm() { return services.get<qc::CalendarAutoArm>(); }
    qc::Platform platform;
    qc::Services services{platform};
};

struct Fixture {
    qc::test::CalendarService service;
    qc::SimPlatform sim{kNowDate};
    qc::test::CrossThreadLoop loop{sim.runLoop};
    std::unique_ptr<qc::EdsEventStore> store;
    std::unique_ptr<qc::test::CalendarWriter> meetings;
    std::unique_ptr<qc::test::CalendarWriter> heavy;
    std::unique_ptr<Program> program;
    qc::SimPlatform floorSim{kNowDate};
    std::unique_ptr<Program> floorProgram;
    std::string problem;

    Fixture() {
        if (!service.running()) {
            problem = "no calendar service: " + service.problem();
            return;
        }
        // First, so that the process's source registry is the adapter's.
        store = qc::EdsEventStore::open(loop);
        if (!store) {
            problem = "the calendar service does not answer";
            return;
        }
        // Forty meetings over the fortnight around now, a third with a join link.
        meetings = std::make_unique<qc::test::CalendarWriter>("bench-pass", "Work", "me@example.org");
        for (int i = 0; i < 40 && meetings->problem().empty(); ++i) {
            const std::time_t start = kNow - 7 * 86400 + i * 8 * 3600;
            meetings->add(vevent("pass-" + std::to_string(i), start,
                                 i % 3 == 0
                                     ? "LOCATION:https://acme.zoom.us/j/88" + std::to_string(i) + "\r\n"
                                     : "DESCRIPTION:Agenda\r\n"));
        }
        heavy = std::make_unique<qc::test::CalendarWriter>("bench-heavy", "Invitations");
        heavy->add(
            vevent("minutely", kNow - 8 * 86400,
                   "RRULE:FREQ=MINUTELY\r\nDESCRIPTION:" + std::string(4 * 1024 * 1024, 'a') + "\r\n"));
        if (!meetings->problem().empty() || !heavy->problem().empty()) {
            problem = meetings->problem() + heavy->problem();
            return;
        }
        program = std::make_unique<Program>(sim.platformWith({.runLoop = &loop, .eventStore = store.get()}));
        // The heavy calendar is the other benchmark's.
        program->services.get<qc::AppState>().set(qc::Settings::calendarExcludedIDsRaw,
                                                  std::string("bench-heavy"));
        // The floor's store holds what the service's holds.
        for (const auto& calendar : settle([&] { return store->calendars(); })) {
            if (calendar.identifier != "bench-pass") continue;
            floorSim.eventStore.addCalendar(calendar);
            const auto window = qc::surroundingWindow(kNowDate);
            for (auto event : settle([&] { return store->events(window.from, window.to, {"bench-pass"}); }))
                floorSim.eventStore.addEvent(std::move(event));
        }
        floorSim.eventStore.status = qc::CalendarAuthorization::fullAccess;
        floorProgram = std::make_unique<Program>(floorSim.platform());
    }

    // What a read hands over once the reads it asked for have ended.
    template <class Read> std::invoke_result_t<Read> settle(Read read) {
        read();
        loop.sim.runUntilIdle();
        loop.deliverUntil([&] { return !store->reading(); });
        return read();
    }

    // The pass, the turns it causes, and each result handed back since: the main thread's time.
    double passHold(qc::CalendarAutoArm& autoArm, qc::SimRunLoop& runLoop) {
        auto start = Clock::now();
        autoArm.evaluate();
        runLoop.runUntilIdle();
        double held = seconds(Clock::now() - start);
        for (;;) {
            start = Clock::now();
            if (&runLoop != &loop.sim || !loop.deliver(std::chrono::milliseconds(0))) break;
            held += seconds(Clock::now() - start);
        }
        return held;
    }
};

struct Spread {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double fraction) {
        return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
    };
    return {at(0.5), at(0.99), values.back()};
}

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_CalendarPassAgainstAFrozenFactory(benchmark::State& bench) {
    Fixture& f = fixture();
    if (!f.problem.empty()) {
        bench.SkipWithError(f.problem.c_str());
        return;
    }
    auto& autoArm = f.program->autoArm();
    auto& floorAutoArm = f.floorProgram->autoArm();
    // The reads a pass asks for are read while the factory answers (the calendars first, then their
    // events).
    for (int pass = 0; pass < 3; ++pass) {
        f.settle([&] {
            autoArm.evaluate();
            return 0;
        });
    }
    const auto next = f.program->services.get<qc::AppState>().nextMeeting();
    f.service.freezeCalendars(true);
    std::vector<double> holds;
    std::vector<double> floorHolds;
    for (auto _ : bench) {
        floorHolds.push_back(f.passHold(floorAutoArm, f.floorSim.runLoop));
        const double hold = f.passHold(autoArm, f.loop.sim);
        holds.push_back(hold);
        bench.SetIterationTime(hold);
        // The next pass 5 ms on, as the factory's reads are asked for and given up.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    f.service.freezeCalendars(false);
    if (f.program->services.get<qc::AppState>().nextMeeting() != next)
        bench.SkipWithError("the pass did not keep what the last completed read found");
    const Spread pass = spread(holds);
    const Spread floor = spread(floorHolds);
    bench.counters["median_ms"] = pass.median * 1e3;
    bench.counters["p99_ms"] = pass.p99 * 1e3;
    bench.counters["max_ms"] = pass.max * 1e3;
    bench.counters["floor_median_ms"] = floor.median * 1e3;
    bench.counters["floor_p99_ms"] = floor.p99 * 1e3;
    bench.counters["floor_max_ms"] = floor.max * 1e3;
    bench.counters["ratio"] = pass.median / floor.median;
}
BENCHMARK(BM_CalendarPassAgainstAFrozenFactory)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// Kilobytes from the status file of this process.
long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// How far the resident memory rose above where it was while job ran: free memory is handed back to the
// system first, and the kernel's high-water mark is reset, so each measurement starts from where it is.
template <class Job> double peakMegabytes(Job job) {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKilobytes("VmRSS");
    job();
    return static_cast<double>(statusKilobytes("VmHWM") - before) / 1024.0;
}

struct Unref {
    void operator()(void* o) const {
        if (o) g_object_unref(o);
    }
};

void BM_MinutelyEventWithA4MBDescription(benchmark::State& bench) {
    Fixture& f = fixture();
    if (!f.problem.empty()) {
        bench.SkipWithError(f.problem.c_str());
        return;
    }
    std::unique_ptr<ESourceRegistry, Unref> registry(e_source_registry_new_sync(nullptr, nullptr));
    std::unique_ptr<ESource, Unref> source(
        registry ? e_source_registry_ref_source(registry.get(), "bench-heavy") : nullptr);
    std::unique_ptr<EClient, Unref> client(
        source ? e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                           static_cast<guint32>(-1), nullptr, nullptr)
               : nullptr);
    if (!client) {
        bench.SkipWithError("the calendar did not open");
        return;
    }
    const auto window = qc::surroundingWindow(kNowDate);
    auto read = [&] { return f.store->events(window.from, window.to, {"bench-heavy"}); };
    // The events once: the calendar's every component, each mapped once.
    auto once = [&] {
        GSList* components = nullptr;
        e_cal_client_get_object_list_sync(E_CAL_CLIENT(client.get()), "#t", &components, nullptr, nullptr);
        std::vector<qc::CalendarEvent> events;
        for (GSList* item = components; item; item = item->next)
            events.push_back(qc::eventDetails(static_cast<ICalComponent*>(item->data), "bench-heavy", {}));
        e_util_free_nullable_object_slist(components);
        return events.size();
    };
    if (f.settle(read).empty() || once() != 1) {
        bench.SkipWithError("the calendar does not hold the event it was given");
        return;
    }
    double peak = 0;
    double floorPeak = 0;
    int round = 0;
    for (auto _ : bench) {
        floorPeak = std::max(floorPeak, peakMegabytes([&] { benchmark::DoNotOptimize(once()); }));
        // A new read each time: a fortnight past what was read before, read from the service.
        const auto later = qc::surroundingWindow(kNowDate + 60.0 * 86400 * ++round);
        auto readLater = [&] { return f.store->events(later.from, later.to, {"bench-heavy"}); };
        const auto start = Clock::now();
        peak = std::max(peak, peakMegabytes([&] { benchmark::DoNotOptimize(f.settle(readLater)); }));
        bench.SetIterationTime(seconds(Clock::now() - start));
    }
    bench.counters["peak_MB"] = peak;
    bench.counters["floor_peak_MB"] = floorPeak;
    bench.counters["ratio"] = peak / std::max(floorPeak, 0.001);
}
BENCHMARK(BM_MinutelyEventWithA4MBDescription)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
