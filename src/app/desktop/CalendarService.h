#pragma once

#include "platform/EventStore.h"
#include "platform/RunLoop.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qc {

// The desktop's calendar service, through its adapter module (libquietcurtain-calendar.so) loaded only
// where a session bus can be reached: without one the service cannot answer, and the module's libraries
// would only cost the launch time and memory. None (with one line on standard error saying why) when
// there is no session bus, the module cannot be loaded, or the service does not answer.
std::unique_ptr<EventStore> openCalendarService(RunLoop& runLoop);
// The module openCalendarService loads: the copy beside the program, else the build's own.
std::string calendarServiceModule();

// The desktop's calendar service as the program's event store. The service is opened on a thread of its
// own, so that neither the launch nor the first window waits for it: a session bus starts the service
// on demand, which takes a few hundred milliseconds, and its client libraries take a while to load.
// Until it has answered, or not within its limit, the store has no access and no calendars, requests
// for access wait and whenReady() keeps what it is given; then everything goes to the service's store,
// which follows a service that did not answer yet and says by `changed` when it does. Where the
// service's store could not be made at all, each request for access tries again and is answered
// through it, or that it is not running.
class CalendarServiceStore final : public EventStore {
public:
    explicit CalendarServiceStore(RunLoop& runLoop);
    // Waits for the opening to end (the service's own limit bounds it).
    ~CalendarServiceStore() override;
    CalendarServiceStore(const CalendarServiceStore&) = delete;
    CalendarServiceStore& operator=(const CalendarServiceStore&) = delete;

    // Whether the opening has ended, waiting for it at most until the deadline.
    bool waitUntilOpened(std::chrono::steady_clock::time_point deadline) const;
    // Whether the service answers now; false until the main thread has heard that it did.
    bool answering() const { return authorizationStatus() == CalendarAuthorization::fullAccess; }

    CalendarAuthorization authorizationStatus() const override;
    void requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) override;
    std::vector<CalendarInfo> calendars() const override;
    std::vector<CalendarEvent> events(Date from, Date to,
                                      const std::vector<std::string>& calendarIdentifiers) const override;
    bool hasRead(Date from, Date to, const std::vector<std::string>& calendarIdentifiers) const override;
    void reset() override;
    void whenReady(std::function<void()> ready) override;
    // Waits for the opening to end and ends the service's store's work, both until the deadline at
    // most; whether everything ended. The service's store is let go here, also one whose opening
    // ended after the main loop stopped handing results over.
    bool endWork(std::chrono::steady_clock::time_point deadline) override;

private:
    void beginOpening();
    void opened(std::unique_ptr<EventStore> service);

    RunLoop& runLoop_;
    std::unique_ptr<EventStore> service_;
    bool ready_ = false;
    bool openingNow_ = false;
    // The work has ended (endWork): nothing opens the service again.
    bool ended_ = false;
    std::vector<std::function<void()>> waiting_;
    std::vector<std::function<void(CalendarAccessAnswer)>> requests_;
    Connection forwarding_;
    // The opening thread hands its result over through the run loop, to this store while it lives. The
    // store itself waits in the handover, not in the posted task: a task the run loop never runs is
    // let go after the run loop, and the store, which posts to it, must go before.
    struct Handover {
        std::mutex mutex;
        std::unique_ptr<EventStore> store;
    };
    std::shared_ptr<Handover> handover_;
    std::shared_ptr<CalendarServiceStore*> self_;
    std::shared_future<void> openingEnded_;
    std::thread opening_;
};

// Why no session bus can be reached from this environment, or empty when one may be: no address and no
// bus in the runtime folder, or an address that names a socket file that is not there.
std::string missingSessionBus(const char* address, const char* runtimeFolder);

} // namespace qc
