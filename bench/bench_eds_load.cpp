// Two costs of the calendar store against the desktop's calendar service (started here, on a private
// session bus), as the machine is loaded when it runs.
//
// The passes: Calendar Auto-Arm's scan every 20 seconds of the run loop's clock, four hours of them, over
// the user's meetings and, beside them, an event that repeats every second. The figure is this process's
// processor time (every thread: the store's own included) per pass, as a share of one core over the
// 20 seconds the pass stands for; the floor is the same passes over the same events in the simulated
// store, which answers from memory.
//
// The crowded calendar: 10,000 events in the next four hours, read through the store with its usual
// limits, from asking for them to the main loop having the result, beside the floor: the client
// library's one query of those events. The events read are reported: all of them, however long the
// service takes, as long as it keeps answering.
#include "CalendarService.h"
#include "CalendarWriter.h"
#include "support/CrossThreadLoop.h"

#include "adapters/eds/EdsEventStore.h"
#include "adapters/eds/EdsHelpers.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/CalendarScan.h"
#include "platform/sim/SimPlatform.h"

#include <libecal/libecal.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const std::time_t kNow = 1906790400; // Monday 3 June 2030, 07:20 UTC
const qc::Date kNowDate = qc::Date::since1970(static_cast<double>(kNow));
constexpr int kCrowd = 10000;
constexpr int kPasses = 4 * 3600 / 20;

std::string vevent(const std::string& uid, std::time_t start, std::time_t length, const std::string& rest) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20300101T000000Z\r\nUID:" + uid + "\r\nSUMMARY:Meeting " + uid +
           "\r\nDTSTART:" + qc::utcText(start) + "\r\nDTEND:" + qc::utcText(start + length) + "\r\n" + rest +
           "END:VEVENT\r\n";
}

double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One application of the program over the given ports: Calendar Auto-Arm switched on.
struct Program {
    Program(qc::Platform ports, const std::string& excluded) : platform(ports) {
        qc::Composition::registerServices(services);
        services.get<qc::AppState>().set(qc::Settings::calendarAutoArm, true);
        services.get<qc::AppState>().set(qc::Settings::calendarExcludedIDsRaw, excluded);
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
    std::unique_ptr<qc::test::CalendarWriter> crowded;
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
        meetings = std::make_unique<qc::test::CalendarWriter>("bench-meetings", "Work", "me@example.org");
        for (int i = 0; i < 40 && meetings->problem().empty(); ++i) {
            meetings->add(vevent("meeting-" + std::to_string(i), kNow - 7 * 86400 + i * 8 * 3600, 1800,
                                 i % 3 == 0
                                     ? "LOCATION:https://acme.zoom.us/j/88" + std::to_string(i) + "\r\n"
                                     : "DESCRIPTION:Agenda\r\n"));
        }
        meetings->add(vevent("every-second", kNow - 86400, 1, "RRULE:FREQ=SECONDLY\r\n"));
        crowded = std::make_unique<qc::test::CalendarWriter>("bench-crowded", "Crowded");
        std::vector<std::string> crowd;
        for (int i = 0; i < kCrowd; ++i)
            crowd.push_back(vevent("crowd-" + std::to_string(i), kNow + i * 14400 / kCrowd, 600, ""));
        crowded->addAll(crowd);
        if (!meetings->problem().empty() || !crowded->problem().empty())
            problem = meetings->problem() + crowded->problem();
    }

    // What a read hands over once the reads it asked for have ended.
    template <class Read> std::invoke_result_t<Read> settle(qc::EdsEventStore& from, Read read) {
        read();
        loop.sim.runUntilIdle();
        loop.deliverUntil([&] { return !from.reading(); });
        return read();
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

// Runs the passes of four hours on the program's clock; the processor time they took.
double passesTime(qc::SimRunLoop& clock, const std::function<void()>& settleReads) {
    const double start = processorSeconds();
    for (int pass = 0; pass < kPasses; ++pass) {
        clock.advance(qc::CalendarAutoArm::kScanIntervalSeconds);
        settleReads();
    }
    return processorSeconds() - start;
}

void BM_PassesBesideAnEventRepeatingEverySecond(benchmark::State& bench) {
    Fixture& f = fixture();
    if (!f.problem.empty()) {
        bench.SkipWithError(f.problem.c_str());
        return;
    }
    double share = 0;
    double floorShare = 0;
    for (auto _ : bench) {
        qc::SimPlatform sim{f.sim.runLoop.now()};
        qc::test::CrossThreadLoop loop{sim.runLoop};
        auto store = qc::EdsEventStore::open(loop);
        if (!store) {
            bench.SkipWithError("the calendar service does not answer");
            return;
        }
        Program program(sim.platformWith({.runLoop = &loop, .eventStore = store.get()}), "bench-crowded");
        auto settleReads = [&] {
            loop.sim.runUntilIdle();
            loop.deliverUntil([&] { return !store->reading(); });
        };
        program.autoArm().launch();
        settleReads();

        // The floor's store holds what the service's holds over the hours the passes span.
        qc::SimPlatform floorSim{sim.runLoop.now()};
        for (const auto& calendar : f.settle(*store, [&] { return store->calendars(); })) {
            if (calendar.identifier != "bench-meetings") continue;
            floorSim.eventStore.addCalendar(calendar);
            const qc::Date now = sim.runLoop.now();
            for (auto event : f.settle(*store, [&] {
                     return store->events(now - 8 * 86400.0, now + 8 * 86400.0, {"bench-meetings"});
                 }))
                floorSim.eventStore.addEvent(std::move(event));
        }
        floorSim.eventStore.status = qc::CalendarAuthorization::fullAccess;
        Program floorProgram(floorSim.platform(), "bench-crowded");
        floorProgram.autoArm().launch();

        const auto wall = Clock::now();
        const double spent = passesTime(loop.sim, settleReads);
        bench.SetIterationTime(seconds(Clock::now() - wall));
        const double floorSpent = passesTime(floorSim.runLoop, [&] { floorSim.runLoop.runUntilIdle(); });
        const double span = kPasses * qc::CalendarAutoArm::kScanIntervalSeconds;
        share = spent / span;
        floorShare = floorSpent / span;
    }
    bench.counters["core_percent"] = share * 100;
    bench.counters["floor_core_percent"] = floorShare * 100;
    bench.counters["ratio"] = share / std::max(floorShare, 1e-9);
}
BENCHMARK(BM_PassesBesideAnEventRepeatingEverySecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

struct Unref {
    void operator()(void* o) const {
        if (o) g_object_unref(o);
    }
};

void BM_TenThousandEventsInTheNextFourHours(benchmark::State& bench) {
    Fixture& f = fixture();
    if (!f.problem.empty()) {
        bench.SkipWithError(f.problem.c_str());
        return;
    }
    std::unique_ptr<ESourceRegistry, Unref> registry(e_source_registry_new_sync(nullptr, nullptr));
    std::unique_ptr<ESource, Unref> source(
        registry ? e_source_registry_ref_source(registry.get(), "bench-crowded") : nullptr);
    std::unique_ptr<EClient, Unref> client(
        source ? e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                           static_cast<guint32>(-1), nullptr, nullptr)
               : nullptr);
    if (!client) {
        bench.SkipWithError("the calendar did not open");
        return;
    }
    const auto window = qc::calendarScanWindow(kNowDate);
    const std::string range = "(occur-in-time-range? (make-time \"" +
                              qc::utcText(static_cast<std::time_t>(window.from.secondsSince1970())) +
                              "\") (make-time \"" +
                              qc::utcText(static_cast<std::time_t>(window.to.secondsSince1970())) + "\"))";
    double floor = 0;
    double reading = 0;
    std::size_t read = 0;
    for (auto _ : bench) {
        auto start = Clock::now();
        GSList* components = nullptr;
        e_cal_client_get_object_list_sync(E_CAL_CLIENT(client.get()), range.c_str(), &components, nullptr,
                                          nullptr);
        e_util_free_nullable_object_slist(components);
        floor += seconds(Clock::now() - start);

        // A store of its own each time, so that nothing of an earlier read stands.
        auto store = qc::EdsEventStore::open(f.loop);
        if (!store) {
            bench.SkipWithError("the calendar service does not answer");
            return;
        }
        start = Clock::now();
        read =
            f.settle(*store, [&] { return store->events(window.from, window.to, {"bench-crowded"}); }).size();
        const double took = seconds(Clock::now() - start);
        reading += took;
        bench.SetIterationTime(took);
    }
    bench.counters["events_read"] = static_cast<double>(read);
    bench.counters["floor_ms"] = floor / static_cast<double>(bench.iterations()) * 1e3;
    bench.counters["ratio"] = reading / std::max(floor, 1e-9);
}
BENCHMARK(BM_TenThousandEventsInTheNextFourHours)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
