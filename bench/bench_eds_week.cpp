// One week of 200 events read from the desktop's calendar service (started here, on a private session bus)
// through the calendar store adapter, from asking for the read to the main loop having its result,
// beside its floor: the same client library calls (the range query and the expansion of each event into
// its occurrences) made directly, without the adapter's thread hops, its exceptions lookup or its mapping
// to the port's events.
#include "CalendarService.h"
#include "CalendarWriter.h"
#include "support/CrossThreadLoop.h"

#include "adapters/eds/EdsEventStore.h"
#include "adapters/eds/EdsHelpers.h"

#include <libecal/libecal.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using qc::utcText;

constexpr int kEvents = 200;
constexpr int kRepeating = 10;          // of them weekly meetings, one occurrence in the week
const std::time_t kMonday = 1898812800; // 2030-03-04 00:00:00 UTC
const std::time_t kNextMonday = kMonday + 7 * 86400;

// Meetings through the working days, a third with a join link, some with attendees.
struct Fixture {
    qc::test::CalendarService service;
    qc::SimRunLoop clock;
    qc::test::CrossThreadLoop loop{clock};
    std::unique_ptr<qc::EdsEventStore> store;
    std::unique_ptr<qc::test::CalendarWriter> writer;
    ECalClient* client = nullptr;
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
        writer = std::make_unique<qc::test::CalendarWriter>("bench-week", "Week", "me@example.org");
        for (int i = 0; i < kEvents && writer->problem().empty(); ++i) {
            const std::time_t start = kMonday + (i % 5) * 86400 + 8 * 3600 + (i / 5) * 12 * 60;
            std::string text = "BEGIN:VEVENT\r\nDTSTAMP:20300101T000000Z\r\nUID:bench-" + std::to_string(i) +
                               "\r\nSUMMARY:Meeting " + std::to_string(i) + "\r\nDTSTART:" + utcText(start) +
                               "\r\nDTEND:" + utcText(start + 1800) +
                               "\r\nDESCRIPTION:Agenda: review the numbers and agree the next steps.\r\n";
            if (i % 3 == 0) text += "LOCATION:https://acme.zoom.us/j/88" + std::to_string(i) + "\r\n";
            if (i % 4 == 0)
                text += "ORGANIZER:mailto:boss@example.org\r\nATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example."
                        "org\r\n"
                        "ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:other@example.org\r\n";
            if (i < kRepeating) text += "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
            text += "END:VEVENT\r\n";
            writer->add(text);
        }
        if (!writer->problem().empty()) {
            problem = writer->problem();
            return;
        }
        Owned source(e_source_registry_ref_source(registry(), "bench-week"));
        GError* error = nullptr;
        client =
            E_CAL_CLIENT(e_cal_client_connect_sync(E_SOURCE(source.get()), E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                   static_cast<guint32>(-1), nullptr, &error));
        if (!client) problem = "the calendar did not open";
        if (error) g_error_free(error);
    }
    ~Fixture() {
        if (client) g_object_unref(client);
    }

    // The adapter's read: asked for, and handed back to the main loop.
    std::vector<qc::CalendarEvent> read(qc::Date from, qc::Date to, const std::vector<std::string>& calendars) {
        store->events(from, to, calendars);
        loop.sim.runUntilIdle();
        loop.deliverUntil([&] { return !store->reading(); });
        return store->events(from, to, calendars);
    }

    struct Unref {
        void operator()(void* o) const {
            if (o) g_object_unref(o);
        }
    };
    using Owned = std::unique_ptr<void, Unref>;
    static ESourceRegistry* registry() {
        static ESourceRegistry* shared = e_source_registry_new_sync(nullptr, nullptr);
        return shared;
    }

    // The client library's own calls for the week: the range query, each event expanded.
    std::size_t floor() const {
        const std::string query = "(occur-in-time-range? (make-time \"" + utcText(kMonday) +
                                  "\") (make-time \"" + utcText(kNextMonday) + "\"))";
        GSList* components = nullptr;
        e_cal_client_get_object_list_sync(client, query.c_str(), &components, nullptr, nullptr);
        ICalTime* from =
            i_cal_time_new_from_timet_with_zone(kMonday, FALSE, i_cal_timezone_get_utc_timezone());
        ICalTime* to =
            i_cal_time_new_from_timet_with_zone(kNextMonday, FALSE, i_cal_timezone_get_utc_timezone());
        std::size_t occurrences = 0;
        for (GSList* item = components; item; item = item->next) {
            e_cal_recur_generate_instances_sync(
                static_cast<ICalComponent*>(item->data), from, to,
                [](ICalComponent*, ICalTime*, ICalTime*, gpointer data, GCancellable*, GError**) -> gboolean {
                    ++*static_cast<std::size_t*>(data);
                    return TRUE;
                },
                &occurrences, e_cal_client_tzlookup_cb, client, e_cal_client_get_default_timezone(client),
                nullptr, nullptr);
        }
        g_object_unref(from);
        g_object_unref(to);
        e_util_free_nullable_object_slist(components);
        return occurrences;
    }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The figure is the adapter's read alone; each iteration also makes the floor's calls right before it, so
// that both are measured under the same load.
void BM_EventsOfAWeek(benchmark::State& bench) {
    static Fixture fixture;
    if (!fixture.problem.empty()) {
        bench.SkipWithError(fixture.problem.c_str());
        return;
    }
    const std::vector<std::string> calendars = {"bench-week"};
    const qc::Date from = qc::Date::since1970(static_cast<double>(kMonday));
    const qc::Date to = qc::Date::since1970(static_cast<double>(kNextMonday));
    // Opens the calendar in the adapter outside the figure.
    if (fixture.read(from, to, calendars).size() != kEvents || fixture.floor() != kEvents) {
        bench.SkipWithError("the week does not hold the events it was given");
        return;
    }
    double floorSeconds = 0;
    double readSeconds = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fixture.floor());
        floorSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        auto events = fixture.read(from, to, calendars);
        benchmark::DoNotOptimize(events);
        const double read = secondsSince(start);
        readSeconds += read;
        bench.SetIterationTime(read);
    }
    const auto iterations = static_cast<double>(bench.iterations());
    bench.counters["floor_us"] = floorSeconds / iterations * 1e6;
    bench.counters["ratio"] = readSeconds / floorSeconds;
}
// Calls to another process vary from one to the next: two seconds of them give a steady ratio.
BENCHMARK(BM_EventsOfAWeek)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace
