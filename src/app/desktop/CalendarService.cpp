/*
 * Checks that a session bus may be reached, loads the calendar module and puts a store in front of
 * the one it yields. An opening thread leaves its result in a handover, and a task posted to the
 * run loop passes it to opened(), which answers the queued requests and then the ready callbacks.
 * Until a service is taken over, queries give empty answers; afterwards they are forwarded. At the
 * end, endWork() also collects a result whose task has not run.
 */
#include "app/desktop/CalendarService.h"

#include "app/desktop/ProgramModule.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#ifdef QC_CALENDAR_MODULE
constexpr const char* kBuiltModule = QC_CALENDAR_MODULE;
#else
constexpr const char* kBuiltModule = "";
#endif

namespace qc {

namespace {

constexpr const char* kModuleName = "libquietcurtain-calendar.so";
// What the service's own store answers a request with while the service is not running.
constexpr const char* kNotRunning = "The calendar service (Evolution Data Server) is not running.";
using OpenCalendars = EventStore* (*)(RunLoop*);

void complain(const std::string& what) {
    std::fprintf(stderr, "quietcurtain: %s\n", what.c_str());
}

bool exists(const std::string& path) {
    std::error_code error;
    // The error_code overload reports failure without throwing, so a path that cannot be examined
    // counts as missing.
    return std::filesystem::exists(path, error);
}

} // namespace

std::string missingSessionBus(const char* address, const char* runtimeFolder) {
    if (!address || !*address) {
        // Without an address GLib looks for the runtime folder's bus, and failing that would launch a
        // bus of its own; the program never wants that.
        if (runtimeFolder && *runtimeFolder && exists(std::string(runtimeFolder) + "/bus")) return {};
        return "there is no session bus, so the calendar service cannot be asked: calendars are not read.";
    }
    // An address lists transports to try in turn, separated by semicolons; only when each names a
    // socket file that is missing can no connection be made.
    std::string_view rest(address);
    // With "unix:path=/a,guid=1;unix:path=/b" and neither file there, the loop cuts "/a" from its
    // options, goes on to "/b" and ends with that as the path the message names. A single entry
    // that may work, or whose transport is not a plain path, ends the search with an empty answer.
    std::string missing;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        constexpr std::string_view kPathTransport = "unix:path=";
        if (!entry.starts_with(kPathTransport)) return {};
        std::string_view path = entry.substr(kPathTransport.size());
        path = path.substr(0, path.find(','));
        // A path with escapes is left to the client library to read.
        if (path.find('%') != std::string_view::npos || exists(std::string(path))) return {};
        missing = std::string(path);
    }
    if (missing.empty()) return {};
    return "the calendar service does not answer (there is no session bus at " + missing +
           "): calendars are not read.";
}

std::string calendarServiceModule() {
    return programModulePath(kModuleName, kBuiltModule);
}

std::unique_ptr<EventStore> openCalendarService(RunLoop& runLoop) {
    if (const std::string why =
            missingSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
        !why.empty()) {
        complain(why);
        return nullptr;
    }
    const ModuleEntry module = openModuleEntry(calendarServiceModule(), "quietcurtain_open_calendars");
    // Nothing checks this cast, so the module's function must keep the signature of OpenCalendars.
    const auto open = reinterpret_cast<OpenCalendars>(module.entry);
    if (!open) {
        complain("the calendar service's module could not be loaded (" + module.error +
                 "): calendars are not read.");
        return nullptr;
    }
    return std::unique_ptr<EventStore>(open(&runLoop));
}

CalendarServiceStore::CalendarServiceStore(RunLoop& runLoop)
    : runLoop_(runLoop), self_(std::make_shared<CalendarServiceStore*>(this)) {
    beginOpening();
}

void CalendarServiceStore::beginOpening() {
    // The flag is cleared in opened(), on the run loop, so a call while an opening is under way
    // changes nothing.
    if (openingNow_) return;
    openingNow_ = true;
    // An earlier opening has handed its result over already: its thread has ended or is ending.
    if (opening_.joinable()) opening_.join();
    std::promise<void> ended;
    openingEnded_ = ended.get_future().share();
    handover_ = std::make_shared<Handover>();
    // The thread does not capture this: it holds the run loop by reference, which must outlive it,
    // and the store weakly, so that a task run after the store is gone does nothing.
    opening_ = std::thread([&runLoop = runLoop_, self = std::weak_ptr<CalendarServiceStore*>(self_),
                            handover = handover_, ended = std::move(ended)]() mutable {
        auto service = openCalendarService(runLoop);
        {
            std::lock_guard lock(handover->mutex);
            handover->store = std::move(service);
        }
        runLoop.post([self, handover] {
            auto owner = self.lock();
            if (!owner) return;
            std::unique_ptr<EventStore> store;
            {
                std::lock_guard lock(handover->mutex);
                store = std::move(handover->store);
            }
            (*owner)->opened(std::move(store));
        });
        // Set after the result is stored, so whoever sees the future ready finds the result in the
        // handover or already taken from it.
        ended.set_value();
    });
}

CalendarServiceStore::~CalendarServiceStore() {
    // Dropped first, so that a task still in the run loop finds no owner. Once the thread is
    // joined nothing else writes to the handover, so it is emptied without the lock.
    self_.reset();
    if (opening_.joinable()) opening_.join();
    // A store never handed over ends here, before the run loop it posts to.
    if (handover_) handover_->store.reset();
}

bool CalendarServiceStore::endWork(std::chrono::steady_clock::time_point deadline) {
    ended_ = true;
    if (openingEnded_.valid() && !waitUntilOpened(deadline)) return false;
    std::unique_ptr<EventStore> waiting;
    if (handover_) {
        std::lock_guard lock(handover_->mutex);
        // A result whose task has not run yet is taken here; should that task run later, it gives
        // opened() an empty pointer.
        waiting = std::move(handover_->store);
    }
    bool ended = !waiting || waiting->endWork(deadline);
    if (service_) {
        forwarding_.disconnect();
        // The call stands before "&& ended" so that this store's work is ended even when the
        // waiting one's was not.
        ended = service_->endWork(deadline) && ended;
        service_.reset();
    }
    return ended;
}

bool CalendarServiceStore::waitUntilOpened(std::chrono::steady_clock::time_point deadline) const {
    return openingEnded_.wait_until(deadline) == std::future_status::ready;
}

void CalendarServiceStore::opened(std::unique_ptr<EventStore> service) {
    openingNow_ = false;
    service_ = std::move(service);
    ready_ = true;
    if (service_) forwarding_ = service_->changed.connect([this] { changed.emit(); });
    // Each list is emptied before its callbacks run, so a callback that asks again never changes
    // the list being walked. As openingNow_ is already false and ready_ true, a request repeated
    // from the refusal below starts another opening.
    for (auto& request : std::exchange(requests_, {})) {
        if (service_) {
            service_->requestFullAccess(std::move(request));
        } else {
            request(CalendarAccessAnswer{false, std::string(kNotRunning)});
        }
    }
    for (auto& ready : std::exchange(waiting_, {}))
        ready();
}

CalendarAuthorization CalendarServiceStore::authorizationStatus() const {
    return service_ ? service_->authorizationStatus() : CalendarAuthorization::notDetermined;
}

void CalendarServiceStore::requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) {
    if (service_) return service_->requestFullAccess(std::move(completion));
    // After endWork() the completion is dropped without being called.
    if (ended_) return;
    requests_.push_back(std::move(completion));
    // The service did not answer when it was last opened: asked again, as the user asks again.
    if (ready_) beginOpening();
}

std::vector<CalendarInfo> CalendarServiceStore::calendars() const {
    return service_ ? service_->calendars() : std::vector<CalendarInfo>{};
}

std::vector<CalendarEvent>
CalendarServiceStore::events(Date from, Date to, const std::vector<std::string>& calendarIdentifiers) const {
    return service_ ? service_->events(from, to, calendarIdentifiers) : std::vector<CalendarEvent>{};
}

bool CalendarServiceStore::hasRead(Date from, Date to,
                                   const std::vector<std::string>& calendarIdentifiers) const {
    // Without a service events() is empty for any range, so every range counts as read and there
    // is nothing to wait for.
    return !service_ || service_->hasRead(from, to, calendarIdentifiers);
}

void CalendarServiceStore::reset() {
    if (service_) service_->reset();
}

void CalendarServiceStore::whenReady(std::function<void()> ready) {
    if (ready_) return ready();
    waiting_.push_back(std::move(ready));
}

} // namespace qc
