#pragma once

#include "detection/CalendarCandidate.h"
#include "detection/CalendarChoice.h"
#include "detection/CalendarPhase.h"
#include "platform/Date.h"
#include "platform/EventStore.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qc {

class AppState;
class Defaults;
class Environment;
class Services;
class SystemSettings;

// Arms Privacy Mode ahead of calendar meetings with a join link and holds it until the last meeting it
// covers has ended. Each meeting has two phases that may arm (its lead time before the start, and the
// meeting itself); a phase arms once per run of the application, and a phase during which the user
// switched protection off stays off until its meeting ends, across launches too.
//
// Scanning runs on a 20-second timer and on every change of the calendar store while calendar auto-arm
// is on and access is granted. Switched off, the timer stays until a pending hold has been released.
// It switches Privacy Mode only through AppState, as every automatic component does.
class CalendarAutoArm final {
public:
    // idle: no timer, no store watch; scanning: both; draining: the timer alone, to release a hold.
    enum class Lifecycle { idle, scanning, draining };

    static constexpr double kScanIntervalSeconds = 20.0;
    static constexpr const char* kAskingNote = "Asking macOS\u2026";
    static constexpr const char* kRefusedNotePrefix = "macOS refused: ";
    static constexpr const char* kDeclinedNote = "You declined access.";
    static constexpr const char* kUnaskedNote =
        "macOS returned without asking you. That usually means the app is missing the entitlement the "
        "Hardened Runtime requires for calendars \u2014 please Report a Bug.";

    // Loads the dismissed phases still ahead and removes the retired record of armed phases.
    explicit CalendarAutoArm(Services& services);
    ~CalendarAutoArm();
    CalendarAutoArm(const CalendarAutoArm&) = delete;
    CalendarAutoArm& operator=(const CalendarAutoArm&) = delete;

    static CalendarAutoArm& shared();

    // The application's launch steps for the calendar: publish the authorisation, and when calendar
    // auto-arm is on, ask for access or start scanning.
    void launch();

    // Publishes whether access is granted (full access) or refused (restricted, denied) on AppState.
    void refreshAuthorization();
    // Asks for access when it was never asked, starts scanning when it is granted, and otherwise sends
    // the user to the Calendars page of the system's settings. A request already waiting for its answer
    // is not sent again.
    void requestAccessAndStart();
    // Starts the timer and the store watch and scans at once; does nothing while calendar auto-arm is off,
    // so that a late grant of access cannot start scanning the user no longer wants.
    void start();
    // Stops watching the store and forgets the next meeting; the timer stays while a hold is pending.
    void stop();
    // One scan pass, when calendar auto-arm is on.
    void rescan();
    // One scan pass: reads the calendars, publishes the next meeting and the status line, keeps the
    // covered meetings and the hold up to date, arms due phases and releases a hold that ran out.
    void evaluate();
    void openPrivacySettings();
    // The calendars the user can switch off, in display order; empty without full access.
    std::vector<CalendarChoice> availableCalendars() const;
    // The lead time: "calendarLeadMinutes" × 60, saturating at the ends of the 64-bit range.
    double leadSeconds() const;

    // Privacy Mode went off by the user's hand: the session's phases become dismissed and are saved.
    void sessionDismissedByUser();
    // Automatic arming was paused: the session's phases are freed, so they can arm after a resume.
    void sessionPaused();

    Lifecycle lifecycle() const;
    // Phases that armed or joined a session during this run, with the end of their meeting.
    const PhaseDates& usedKeys() const { return usedKeys_; }
    // Phases the user switched off, with the end of their meeting; saved on every change.
    const PhaseDates& dismissedKeys() const { return dismissedKeys_; }

    // The phases used by the running session. Privacy Mode's observer empties it at a switch-off that
    // was neither the user's nor a pause: those phases stay used.
    std::set<std::string> sessionKeys;

private:
    AppState& state();
    bool isOn();
    void ensureTimer();
    void answerArrived(const CalendarAccessAnswer& answer);
    // After a refusal while calendar auto-arm is on: the store's changes are watched until it grants
    // full access by itself (a calendar service that comes back), which starts scanning.
    void watchForAccess();
    void accessMayHaveCome();
    // Arms Privacy Mode for the meeting, or adds it to the running automatic session; whether the phase
    // counts as used.
    bool arm(const CalendarCandidate& meeting);
    void releaseHoldIfDue(Date now);
    void reconcileSessionEvents(const std::vector<CalendarCandidate>& candidates,
                                const std::set<std::string>& cancelledIDs, Date now);
    void expirePhases(const std::vector<CalendarCandidate>& candidates, Date now);
    void saveDismissedKeys();
    // Passes that end before reading events: no next meeting, the status, and a due hold released.
    void endPassEarly(std::string_view status, Date now);

    Services& services_;
    RunLoop& runLoop_;
    EventStore& store_;
    Defaults& defaults_;
    Environment& environment_;
    SystemSettings& systemSettings_;

    Timer timer_;
    Connection storeObserver_;
    // Present only between a refusal and full access; not a scanning watch (no passes run from it).
    Connection accessObserver_;
    bool accessRequestWaiting_ = false;
    PhaseDates usedKeys_;
    PhaseDates dismissedKeys_;
    // Work handed to a later turn of the run loop checks this first: the object may be gone by then.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qc
