#pragma once

#include "adapters/eds/EdsOccurrences.h"
#include "platform/EventStore.h"
#include "platform/RunLoop.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <set>

namespace qc {

class GlibWorker;

struct EdsOptions {
    // The longest one call into the service may go without an answer (opening it, listing the
    // calendars, reading one calendar, answering an access request) before it is given up and
    // cancelled: a read that keeps getting answers runs on. The main thread never waits for a call;
    // only open() does, on the thread that opens the store.
    std::chrono::milliseconds callLimit{4000};
    // The same for what may have to start the service's processes first: opening the store and opening
    // a calendar.
    std::chrono::milliseconds openLimit{20000};
    // How often a service that went away, or a session bus that closed, is asked for again (which starts
    // the service where the bus knows how to).
    std::chrono::milliseconds retryInterval{10000};
    ExpansionLimits expansion;
};

// The user's calendars as the desktop's calendar service (Evolution Data Server) keeps them: the
// calendars of its source registry and their events, read through its client library (libecal).
//
// Every call into the service runs on a thread of its own (GlibWorker) with a GLib main context of its
// own, where the service's signals arrive too; so the adapter does not depend on the event dispatcher of
// the toolkit. The main thread never waits for the service: calendars() and events() answer at once with
// what the last reads found, and ask for new reads where those no longer hold, each calendar read on
// its own and given up after `callLimit` without an answer (so a calendar that does not answer keeps its
// last read and holds no other; what a read given up had found is kept); a read that finds something
// new sends `changed`. A calendar's read holds until the calendar's live view reports a change, or a
// range past what was read is asked for: each read reaches ahead of the range asked, so that a window
// that moves with the clock is read again only now and then. Access is full while the source registry
// answers and not determined otherwise; an access request asks the service again each time (starting
// it where the session bus can), on a thread of its own that no read holds, and is answered on the main
// run loop, never later than `callLimit`.
//
// The service is followed: when its name leaves the bus it reads as not answering, and when it comes
// back (or answers one of the retries made every `retryInterval`) it is opened again and `changed` is
// sent. The adapter holds the process's session bus connection and never lets GLib end the process when
// it closes: calendars are then not read (one line on standard error says so) until a bus answers again.
//
// `runLoop.post` is called from the worker thread: the run loop must accept posts from any thread. The
// client library keeps one source registry per process and sends its signals to the main context of the
// thread that made it first: the adapter must be the first in the process to ask for it.
class EdsEventStore final : public EventStore {
public:
    // Connects to the source registry on the session bus and lists its calendars; none when no session
    // bus is configured. A service that does not answer within the limit (one line on standard error
    // says why) is asked for again, as one that went away: the store has no access until it answers.
    static std::unique_ptr<EdsEventStore> open(RunLoop& runLoop, EdsOptions options = {});
    ~EdsEventStore() override;
    EdsEventStore(const EdsEventStore&) = delete;
    EdsEventStore& operator=(const EdsEventStore&) = delete;

    CalendarAuthorization authorizationStatus() const override;
    void requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) override;
    std::vector<CalendarInfo> calendars() const override;
    std::vector<CalendarEvent> events(Date from, Date to,
                                      const std::vector<std::string>& calendarIdentifiers) const override;
    // Each calendar's last completed read took in the range, give or take how far the range has moved
    // with the clock since the pass before asked for it.
    bool hasRead(Date from, Date to, const std::vector<std::string>& calendarIdentifiers) const override;
    // Lets the reads that no live view keeps up to date be made again; the calendars stay open.
    void reset() override;
    // Cancels the work that runs and waits for the service's objects to be let go, until the deadline
    // at most: whether that ended. Nothing runs on the worker threads afterwards.
    bool endWork(std::chrono::steady_clock::time_point deadline) override;

    // Whether reads asked for have not all ended yet (completed or given up); what the main thread sees
    // changes only through the run loop.
    bool reading() const;

    // What a refused request says.
    static const char* notRunningDescription();

private:
    struct Service;
    struct Read {
        std::time_t start = 0;
        std::time_t end = 0;
        std::shared_ptr<const std::vector<CalendarEvent>> events;
        // The calendar's count of reported changes when the read began.
        std::uint64_t generation = 0;
        // Whether a live view reports the calendar's changes, and the read found all of the range: only
        // then may it stand for later reads.
        bool lasting = false;
    };
    struct ReadResult;

    EdsEventStore(RunLoop& runLoop, EdsOptions options);
    void answerRequest(int id, CalendarAccessAnswer answer);
    void askSoon() const;
    void startReads();
    void readEnded(const std::string& calendar, std::time_t start, std::time_t end, ReadResult result);
    void calendarChanged(const std::string& calendar, std::uint64_t generation);
    // Whether the last read of the calendar may answer for the range without a new read.
    bool holds(const std::string& calendar, std::time_t start, std::time_t end) const;
    void listingEnded(std::optional<std::vector<CalendarInfo>> listed);
    void announceChange();

    RunLoop& runLoop_;
    EdsOptions options_;
    std::unique_ptr<GlibWorker> worker_;
    // Access requests, on a thread of their own: a read that holds the worker holds no request.
    std::unique_ptr<GlibWorker> requestLane_;
    bool ended_ = false;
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

    // What the last completed reads found, on the main thread. Reads ask the service on a later turn,
    // so that the ranges one pass asks for make one read of each calendar.
    std::vector<CalendarInfo> calendars_;
    std::map<std::string, Read> reads_;
    // The latest count of changes each calendar's view reported.
    std::map<std::string, std::uint64_t> generations_;
    mutable std::map<std::string, std::pair<std::time_t, std::time_t>> wanted_;
    mutable bool listingWanted_ = false;
    mutable bool askPosted_ = false;
    std::set<std::string> inFlight_;
    bool listing_ = false;
    bool changePosted_ = false;
};

} // namespace qc
