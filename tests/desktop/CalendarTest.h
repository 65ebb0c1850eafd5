#pragma once

// The calendar store adapter against a calendar service of the test's own (CalendarService), one
// calendar made through the client library (CalendarWriter), and a main loop on virtual time whose
// posts may come from any thread.

#include "CalendarService.h"
#include "CalendarWriter.h"

#include "support/CrossThreadLoop.h"

#include "adapters/eds/EdsEventStore.h"
#include "platform/sim/SimRunLoop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace qc::test {

using namespace std::chrono_literals;

// The process's default GLib main context, run on a thread of the test's own as the program's toolkit
// runs it on its main thread. The client library finishes there what a CalendarWriter (made on the
// test's thread) let go of without waiting (closing its calendar, its name watches); until then those
// hold the session bus connection, and a process that holds a closed one never gets a new one.
class DefaultMainContext {
public:
    DefaultMainContext()
        : thread_([this] {
              while (!stopping_)
                  g_main_context_iteration(nullptr, TRUE);
          }) {}
    ~DefaultMainContext() {
        stopping_ = true;
        g_main_context_wakeup(nullptr);
        thread_.join();
    }
    DefaultMainContext(const DefaultMainContext&) = delete;
    DefaultMainContext& operator=(const DefaultMainContext&) = delete;

private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// One calendar service for every test of the program (the client library keeps one session bus per
// process), started by the first test that needs it and ended when the program ends. A test that stops
// the service leaves it to the next one to start it again.
class CalendarServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!service) service = std::make_unique<CalendarService>();
        if (!service->running() && !service->start())
            GTEST_SKIP() << "no calendar service: " << service->problem();
    }

    // The adapter on this test's loop.
    std::unique_ptr<EdsEventStore> openStore(EdsOptions options = {}) {
        auto store = EdsEventStore::open(loop, options);
        EXPECT_TRUE(store) << "the service answers";
        return store;
    }

    // What a read of the store hands over once the reads it asked for have ended: the first call asks
    // (and answers with the reads before), the second answers with what they found.
    template <class Read> auto settled(EdsEventStore& store, Read read) {
        read();
        loop.sim.runUntilIdle();
        EXPECT_TRUE(loop.deliverUntil([&] { return !store.reading(); })) << "the reads end";
        return read();
    }

    // Settled reads until one hands over what `wanted` accepts: with a short limit, a busy machine may
    // take longer than it over a call, and the read is then made again.
    template <class Read, class Wanted> bool settlesTo(EdsEventStore& store, Read read, Wanted wanted) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (wanted(settled(store, read))) return true;
            // What the service says meanwhile (a change its view reports) is handed over.
            loop.deliver(std::chrono::milliseconds(200));
        }
        return false;
    }

    static inline std::unique_ptr<CalendarService> service;
    DefaultMainContext toolkit;
    SimRunLoop clock;
    CrossThreadLoop loop{clock};
};

} // namespace qc::test
