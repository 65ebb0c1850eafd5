#pragma once

#include "platform/EventStore.h"
#include "platform/RunLoop.h"

#include <chrono>
#include <map>
#include <memory>

namespace qc {

class GlibWorker;

struct EdsOptions {
    // The longest the main thread waits for one read, and for an access request's answer.
    std::chrono::milliseconds callLimit{4000};
};

// The user's calendars as the desktop's calendar service (Evolution Data Server) keeps them: the
// calendars of its source registry and their events, read through its client library (libecal).
//
// Every call into the service runs on a thread of its own (GlibWorker) with a GLib main context of its
// own, where the service's signals arrive too; so the adapter does not depend on the event dispatcher of
// the toolkit. Reads wait for that thread at most `callLimit` and read as empty, with one line on
// standard error, when the service fails or does not answer in time. Access is full while the source
// registry answers and not determined otherwise; an access request asks the service (starting it where
// the session bus can) and is answered on the main run loop, never later than `callLimit`.
//
// `runLoop.post` is called from the worker thread: the run loop must accept posts from any thread. The
// client library keeps one source registry per process and sends its signals to the main context of the
// thread that made it first: the adapter must be the first in the process to ask for it.
class EdsEventStore final : public EventStore {
public:
    // Connects to the source registry on the session bus; none when there is no session bus or the
    // service does not answer within the limit (one line on standard error says why).
    static std::unique_ptr<EdsEventStore> open(RunLoop& runLoop, EdsOptions options = {});
    ~EdsEventStore() override;
    EdsEventStore(const EdsEventStore&) = delete;
    EdsEventStore& operator=(const EdsEventStore&) = delete;

    CalendarAuthorization authorizationStatus() const override;
    void requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) override;
    std::vector<CalendarInfo> calendars() const override;
    std::vector<CalendarEvent> events(Date from, Date to,
                                      const std::vector<std::string>& calendarIdentifiers) const override;
    void reset() override;

    // What a refused request says.
    static const char* notRunningDescription();

private:
    struct Service;
    EdsEventStore(RunLoop& runLoop, EdsOptions options);
    void answerRequest(int id, CalendarAccessAnswer answer);

    RunLoop& runLoop_;
    EdsOptions options_;
    std::unique_ptr<GlibWorker> worker_;
    // The service's state, touched on the worker thread only (besides its atomics).
    std::shared_ptr<Service> service_;
    // Held by this object only: posts to the main loop deliver to it while it exists.
    std::shared_ptr<EdsEventStore*> self_;

    struct Request {
        std::function<void(CalendarAccessAnswer)> completion;
        Timer deadline;
    };
    std::map<int, Request> requests_;
    int nextRequest_ = 1;
};

} // namespace qc
