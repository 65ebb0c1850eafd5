#include "detection/CalendarAutoArm.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CalendarScan.h"
#include "detection/CalendarStatus.h"
#include "detection/DismissedPhases.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/SystemSettings.h"

#include <algorithm>

namespace qc {

namespace {

CalendarSessionEvent sessionEvent(const CalendarCandidate& c) {
    return {c.id, c.title, c.service, c.start, c.end};
}

CalendarCandidate asCandidate(const CalendarSessionEvent& e) {
    return {e.id, e.title, e.service, e.start, e.end};
}

} // namespace

CalendarAutoArm::CalendarAutoArm(Services& services)
    : services_(services), runLoop_(services.platform().runLoop), store_(services.platform().eventStore),
      defaults_(services.platform().defaults), environment_(services.platform().environment),
      systemSettings_(services.platform().systemSettings) {
    dismissedKeys_ = unexpiredDismissedPhases(defaults_.value(kDismissedPhasesKey), runLoop_.now());
    if (defaults_.value(kRetiredArmedPhasesKey)) defaults_.remove(kRetiredArmedPhasesKey);
}

CalendarAutoArm::~CalendarAutoArm() {
    *alive_ = false;
}

CalendarAutoArm& CalendarAutoArm::shared() {
    return Services::current().get<CalendarAutoArm>();
}

AppState& CalendarAutoArm::state() {
    return services_.get<AppState>();
}

bool CalendarAutoArm::isOn() {
    return state().get(Settings::calendarAutoArm);
}

void CalendarAutoArm::launch() {
    // The launch does not wait for a store that must first reach its service.
    store_.whenReady([this, alive = alive_] {
        if (!*alive) return;
        refreshAuthorization();
        if (isOn()) requestAccessAndStart();
    });
}

// --- Access ---

void CalendarAutoArm::refreshAuthorization() {
    const auto status = store_.authorizationStatus();
    auto& s = state();
    const bool granted = status == CalendarAuthorization::fullAccess;
    const bool denied =
        status == CalendarAuthorization::restricted || status == CalendarAuthorization::denied;
    if (s.calendarAccessGranted() != granted) s.calendarAccessGranted = granted;
    if (s.calendarAccessDenied() != denied) s.calendarAccessDenied = denied;
}

void CalendarAutoArm::requestAccessAndStart() {
    const auto status = store_.authorizationStatus();
    refreshAuthorization();
    switch (status) {
    case CalendarAuthorization::notDetermined: {
        // The system shows one prompt; a second request while it is up would answer twice.
        if (accessRequestWaiting_) return;
        accessRequestWaiting_ = true;
        state().calendarRequestNote = std::string(kAskingNote);
        // The answer may come on any thread and after this object is gone: it goes through the run loop
        // and finds out there whether anyone still listens.
        RunLoop* loop = &runLoop_;
        store_.requestFullAccess([this, loop, alive = alive_](CalendarAccessAnswer answer) {
            loop->post([this, alive, answer = std::move(answer)] {
                if (*alive) answerArrived(answer);
            });
        });
        break;
    }
    case CalendarAuthorization::fullAccess:
        start();
        break;
    default:
        openPrivacySettings();
        break;
    }
}

void CalendarAutoArm::answerArrived(const CalendarAccessAnswer& answer) {
    accessRequestWaiting_ = false;
    auto& s = state();
    s.calendarAccessGranted = answer.granted;
    s.calendarAccessDenied = !answer.granted;
    if (answer.granted) {
        s.calendarRequestNote = std::nullopt;
        start();
        return;
    }
    if (answer.errorDescription) {
        s.calendarRequestNote = kRefusedNotePrefix + *answer.errorDescription;
    } else if (store_.authorizationStatus() == CalendarAuthorization::notDetermined) {
        s.calendarRequestNote = std::string(kUnaskedNote);
    } else {
        s.calendarRequestNote = std::string(kDeclinedNote);
    }
    if (!isOn()) return;
    watchForAccess();
    // Access may have come while the refusal was on its way (a request given up on just before the
    // service answered): then no change is left to say so.
    accessMayHaveCome();
}

void CalendarAutoArm::watchForAccess() {
    if (accessObserver_.connected()) return;
    // A store that reaches a service refuses while the service is away or stalled, and grants again
    // when it answers; it says so by a change. Read on a later turn, after the change.
    accessObserver_ = store_.changed.connect([this] {
        runLoop_.post([this, alive = alive_] {
            if (*alive) accessMayHaveCome();
        });
    });
}

void CalendarAutoArm::accessMayHaveCome() {
    if (!accessObserver_.connected()) return;
    if (!isOn()) {
        accessObserver_.disconnect();
        return;
    }
    if (store_.authorizationStatus() != CalendarAuthorization::fullAccess) return;
    accessObserver_.disconnect();
    // As a granted answer: the refusal's note no longer holds.
    state().calendarRequestNote = std::nullopt;
    refreshAuthorization();
    start();
}

void CalendarAutoArm::openPrivacySettings() {
    systemSettings_.open(SettingsPane::calendars);
}

std::vector<CalendarChoice> CalendarAutoArm::availableCalendars() const {
    if (store_.authorizationStatus() != CalendarAuthorization::fullAccess) return {};
    return calendarChoices(store_.calendars());
}

// --- Lifecycle ---

void CalendarAutoArm::start() {
    if (!isOn()) return;
    accessObserver_.disconnect();
    ensureTimer();
    if (!storeObserver_.connected()) {
        // Delivered inside the edit that caused it; the pass runs on a later turn, after the edit.
        storeObserver_ = store_.changed.connect([this] {
            runLoop_.post([this, alive = alive_] {
                if (!*alive) return;
                store_.reset();
                evaluate();
            });
        });
    }
    evaluate();
}

void CalendarAutoArm::ensureTimer() {
    if (timer_.held()) return;
    timer_ = runLoop_.every(kScanIntervalSeconds, [this] {
        runLoop_.post([this, alive = alive_] {
            if (*alive) evaluate();
        });
    });
}

void CalendarAutoArm::stop() {
    storeObserver_.disconnect();
    accessObserver_.disconnect();
    state().nextMeeting = std::nullopt;
    if (state().calendarHoldUntil) {
        ensureTimer(); // the hold must still be released when it runs out
    } else {
        timer_.stop();
    }
}

void CalendarAutoArm::rescan() {
    if (isOn()) evaluate();
}

CalendarAutoArm::Lifecycle CalendarAutoArm::lifecycle() const {
    if (storeObserver_.connected()) return Lifecycle::scanning;
    return timer_.held() ? Lifecycle::draining : Lifecycle::idle;
}

double CalendarAutoArm::leadSeconds() const {
    return calendarLeadSeconds(services_.get<AppState>().get(Settings::calendarLeadMinutes));
}

// --- The scan pass ---

void CalendarAutoArm::endPassEarly(std::string_view status, Date now) {
    auto& s = state();
    s.nextMeeting = std::nullopt;
    s.recordCalendarCheck(std::string(status));
    releaseHoldIfDue(now);
}

void CalendarAutoArm::evaluate() {
    const Date now = runLoop_.now();
    refreshAuthorization();
    auto& s = state();
    if (!isOn()) {
        endPassEarly(kCalendarOffStatus, now);
        // Draining ends once no hold is left to release.
        if (!s.calendarHoldUntil && !storeObserver_.connected()) timer_.stop();
        return;
    }
    if (!s.calendarAccessGranted()) {
        endPassEarly(kCalendarNoAccessStatus, now);
        return;
    }
    const auto all = store_.calendars();
    const auto included = includedCalendars(all, s.calendarExcludedIDs());
    if (included.empty()) {
        endPassEarly(noCalendarsStatus(!all.empty()), now);
        return;
    }

    const auto ids = calendarIdentifiers(included);
    const auto window = calendarScanWindow(now);
    CalendarScanInput input;
    input.now = now;
    input.calendarCount = included.size();
    input.events = store_.events(window.from, window.to, ids);
    if (input.events.empty()) {
        // Only an empty window is worth a second look, to tell a mistyped time from stale access.
        CalendarSurroundings around;
        const auto fortnight = surroundingWindow(now);
        around.fortnight = store_.events(fortnight.from, fortnight.to, ids);
        const auto today = earlierTodayWindow(environment_.startOfDay(now), now);
        around.earlierToday = store_.events(today.from, today.to, ids);
        // A store that reads apart answers with what its reads have found so far.
        around.stillReading = !store_.hasRead(window.from, window.to, ids) ||
                              !store_.hasRead(fortnight.from, fortnight.to, ids) ||
                              !store_.hasRead(today.from, today.to, ids);
        input.surroundings = std::move(around);
    }
    input.timeOfDay = [this](Date date) { return environment_.shortTimeOfDay(date); };
    input.leadMinutes = s.get(Settings::calendarLeadMinutes);
    input.unavailablePhaseKeys = unavailablePhaseKeys(usedKeys_, dismissedKeys_);
    const auto scan = scanCalendarEvents(input);

    s.recordCalendarCheck(scan.status);
    std::optional<UpcomingMeeting> next;
    if (scan.nextMeeting)
        next = UpcomingMeeting{scan.nextMeeting->title, scan.nextMeeting->start, scan.nextMeeting->service};
    if (s.nextMeeting() != next) s.nextMeeting = next;

    reconcileSessionEvents(scan.candidates, scan.cancelledIDs, now);
    if (!s.isAutoArmPaused()) {
        for (const auto& phase : scan.duePhases) {
            if (!arm(phase.candidate)) break; // the rest wait for a later pass
            usedKeys_.insert_or_assign(phase.key, phase.candidate.end);
            sessionKeys.insert(phase.key);
        }
    }
    releaseHoldIfDue(now);
    expirePhases(scan.candidates, now);
}

void CalendarAutoArm::expirePhases(const std::vector<CalendarCandidate>& candidates, Date now) {
    // A meeting extended after its phase was used or dismissed keeps that phase unavailable until its new
    // end; otherwise the phase would expire at the old end and arm again while the meeting still runs.
    usedKeys_ = refreshedPhaseDates(usedKeys_, candidates, now).entries;
    auto dismissed = refreshedPhaseDates(dismissedKeys_, candidates, now);
    if (dismissed.changed) {
        dismissedKeys_ = std::move(dismissed.entries);
        saveDismissedKeys();
    }
}

// --- Arming and the hold ---

bool CalendarAutoArm::arm(const CalendarCandidate& meeting) {
    auto& s = state();
    if (s.isPrivacyActive()) {
        // A session the user switched on is theirs: the phase stays due and is offered again.
        if (!s.autoArmed) return false;
        const Date hold = s.calendarHoldUntil.value_or(meeting.end);
        s.calendarHoldUntil = std::max(hold, meeting.end);
        s.addCalendarSessionEvent(sessionEvent(meeting));
        return true;
    }
    const std::string label = meeting.title + " (" + meeting.service + ")";
    if (!s.armAutomatically({label, PrivacySession::Source::calendar}, meeting.end)) {
        // The hold was deposited for a session that did not start; left behind it would keep a drained
        // timer running and hold the next session by hand.
        s.calendarHoldUntil.reset();
        return false;
    }
    s.calendarSessionEvents = std::vector<CalendarSessionEvent>{sessionEvent(meeting)};
    return true;
}

void CalendarAutoArm::releaseHoldIfDue(Date now) {
    auto& s = state();
    if (!s.autoArmed || !s.isPrivacyActive() || !s.calendarHoldUntil) return;
    if (now < *s.calendarHoldUntil) return;
    if (s.isMeetingActive()) return; // a live call keeps protection on past the last meeting
    s.calendarHoldUntil.reset();
    s.disarm(AppState::DisarmReason::calendarHoldEnded);
}

void CalendarAutoArm::reconcileSessionEvents(const std::vector<CalendarCandidate>& candidates,
                                             const std::set<std::string>& cancelledIDs, Date now) {
    auto& s = state();
    // A session that call detection armed alone covers no meeting and is left to it.
    if (!s.isPrivacyActive() || !s.autoArmed || s.calendarSessionEvents().empty()) return;
    std::vector<CalendarCandidate> covered;
    for (const auto& e : s.calendarSessionEvents())
        covered.push_back(asCandidate(e));
    std::vector<CalendarSessionEvent> refreshed;
    for (const auto& c : refreshedSessionEvents(covered, candidates, cancelledIDs, now))
        refreshed.push_back(sessionEvent(c));
    if (refreshed != s.calendarSessionEvents()) s.calendarSessionEvents = refreshed;
    // Follows the covered meetings both ways; with none left the hold is due now.
    std::optional<Date> hold;
    for (const auto& e : refreshed) {
        if (!hold || *hold < e.end) hold = e.end;
    }
    s.calendarHoldUntil = hold.value_or(now);
}

// --- Why protection went off ---

void CalendarAutoArm::sessionDismissedByUser() {
    for (const auto& key : sessionKeys) {
        if (auto used = usedKeys_.find(key); used != usedKeys_.end())
            dismissedKeys_.insert_or_assign(key, used->second);
    }
    if (!sessionKeys.empty()) saveDismissedKeys();
    sessionKeys.clear();
}

void CalendarAutoArm::sessionPaused() {
    for (const auto& key : sessionKeys)
        usedKeys_.erase(key);
    sessionKeys.clear();
}

void CalendarAutoArm::saveDismissedKeys() {
    defaults_.set(kDismissedPhasesKey, dismissedPhasesValue(dismissedKeys_));
}

} // namespace qc
