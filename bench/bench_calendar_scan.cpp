// One calendar scan over 2,000 events in 30 calendars, beside its floor: listing those events from the
// simulated store, the least a scan must do before it can look at them.
#include "detection/CalendarScan.h"
#include "platform/sim/SimEventStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kCalendars = 30;
constexpr int kEvents = 2000;
const qc::Date kNow = qc::Date::since1970(1709542800.0);

// A working week's mix: a third of the events carry a join link (in the URL, the notes or the location,
// of every service), the others ordinary notes with other links; some all-day, declined or cancelled.
struct Fixture {
    qc::SimEventStore store;
    std::vector<std::string> calendarIDs;

    Fixture() {
        for (int c = 0; c < kCalendars; ++c) {
            store.addCalendar({"cal-" + std::to_string(c), "Calendar " + std::to_string(c), "Account"});
        }
        calendarIDs = qc::calendarIdentifiers(store.calendars());
        const char* links[] = {"https://us02web.zoom.us/j/81234567890?pwd=abcDEF123",
                               "https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0",
                               "https://meet.google.com/abc-defg-hij", "https://acme.webex.com/meet/pat.doe"};
        const std::string agenda =
            "Agenda: review the quarterly numbers, agree the next steps and owners. Background reading: "
            "https://wiki.example.com/team/planning/2024-q1 and https://docs.example.org/plans/roadmap.pdf. "
            "Please add your topics to the shared document before the meeting. Dial-in details below.";
        for (int i = 0; i < kEvents; ++i) {
            qc::CalendarEvent e;
            e.identifier = "EVT-" + std::to_string(100000 + i);
            e.calendarIdentifier = calendarIDs[static_cast<std::size_t>(i % kCalendars)];
            e.title = "Meeting " + std::to_string(i);
            e.start = kNow + (i % 200) * 60.0 - 600.0;
            e.end = *e.start + 1800.0;
            e.location = i % 5 == 0 ? "Room 4.12, Building B" : "";
            e.notes = agenda;
            const char* link = links[i % 4];
            switch (i % 9) {
            case 0:
                e.url = link;
                break;
            case 1:
                e.notes = agenda + "\nJoin: " + link;
                break;
            case 2:
                e.location = link;
                break;
            default:
                break;
            }
            if (i % 50 == 7) e.isAllDay = true;
            if (i % 40 == 3)
                e.attendees = {{false, qc::ParticipantStatus::accepted},
                               {true, qc::ParticipantStatus::declined}};
            if (i % 60 == 11) e.status = qc::CalendarEventStatus::canceled;
            store.addEvent(std::move(e));
        }
    }

    std::vector<qc::CalendarEvent> list() const {
        const auto window = qc::calendarScanWindow(kNow);
        return store.events(window.from, window.to, calendarIDs);
    }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ListCalendarEvents(benchmark::State& bench) {
    const Fixture fixture;
    for (auto _ : bench) {
        auto events = fixture.list();
        benchmark::DoNotOptimize(events);
        fixture.store.queries.clear();
    }
}
BENCHMARK(BM_ListCalendarEvents)->Unit(benchmark::kMicrosecond);

// The figure is the scan alone; each iteration also lists the events (the floor) right before it, so that
// both are measured under the same load and the ratio holds on a busy machine.
void BM_CalendarScan(benchmark::State& bench) {
    const Fixture fixture;
    qc::CalendarScanInput input;
    input.now = kNow;
    input.calendarCount = kCalendars;
    input.leadMinutes = 15;
    input.unavailablePhaseKeys = {"EVT-100000@1709542200#start", "EVT-100004@1709542440#start"};
    input.events = fixture.list();
    benchmark::DoNotOptimize(qc::scanCalendarEvents(input)); // compile the patterns outside the figure

    double floorSeconds = 0;
    double scanSeconds = 0;
    std::size_t candidates = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        auto listed = fixture.list();
        benchmark::DoNotOptimize(listed);
        floorSeconds += secondsSince(start);
        fixture.store.queries.clear();

        start = std::chrono::steady_clock::now();
        auto result = qc::scanCalendarEvents(input);
        benchmark::DoNotOptimize(result);
        const double scan = secondsSince(start);
        scanSeconds += scan;
        bench.SetIterationTime(scan);
        candidates = result.candidates.size();
    }
    const auto iterations = static_cast<double>(bench.iterations());
    bench.counters["floor_us"] = floorSeconds / iterations * 1e6;
    bench.counters["ratio"] = scanSeconds / floorSeconds;
    bench.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_CalendarScan)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
