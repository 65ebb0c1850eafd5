/*
 * Turns changes of the application's state into stored values and side effects. Assigning Privacy
 * Mode runs the observer and assigning a list runs its save hook, while settings keep no copy
 * here: reads and writes both go to the defaults store, and some writes then wake the engine or
 * the detectors. Lists loaded from an unreadable store keep a baseline, so that later edits can be
 * merged onto the real stored list or written at quit. Reasons, holds and pauses are recorded
 * before the switch they belong to, because the observer runs inside that assignment. The derived
 * values are computed afresh at each call, so an expired pause or peek ends without any cleanup.
 */
#include "core/AppState.h"

#include "core/Detectors.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "core/ProtectionSummary.h"
#include "core/Protections.h"
#include "core/Services.h"
#include "core/StoredLists.h"
#include "platform/Environment.h"
#include "platform/KeyText.h"

#include <algorithm>
#include <cmath>

namespace qc {

const std::vector<AppBlurRule>& AppState::defaultBlurRules() {
    return StoredLists::defaultBlurRules();
}

const std::vector<std::int64_t>& AppState::leadMinuteOptions() {
    // These are the choices offered, not a limit: the integer setter stores whatever it is given,
    // so code that reads the lead must cope with values outside this list.
    static const std::vector<std::int64_t> options{1, 5, 10, 15, 30};
    return options;
}

AppState::AppState(Services& services)
    : services_(services), defaults_(services.platform().defaults), runLoop_(services.platform().runLoop) {
    // The hooks capture this and must be in place before the constructor assigns the loaded lists
    // below, since those assignments already pass through them.
    isPrivacyActive.setDidSet([this](const bool& old) { observer_.didSet(*this, old); });
    appBlurRules.setDidSet([this](const auto&) { saveList(appBlurRules, blurRulesAtLoad_); });
    customMeetingApps.setDidSet([this](const auto&) { saveList(customMeetingApps, meetingAppsAtLoad_); });
    ignoredApps.setDidSet([this](const auto&) { saveList(ignoredApps, ignoredAppsAtLoad_); });

    auto loaded = StoredLists::load(defaults_);
    if (loaded.storeUnreadable) {
        blurRulesAtLoad_ = loaded.appBlurRules;
        meetingAppsAtLoad_ = loaded.customMeetingApps.value_or(std::vector<CustomMeetingApp>{});
        ignoredAppsAtLoad_ = loaded.ignoredApps.value_or(std::vector<IgnoredApp>{});
        heldEditsDue_ = defaults_.heldEditsDue.connect([this](bool atQuit) { writeHeldLists(atQuit); });
    }
    if (loaded.customMeetingApps) customMeetingApps = std::move(*loaded.customMeetingApps);
    if (loaded.ignoredApps) ignoredApps = std::move(*loaded.ignoredApps);
    appBlurRules = std::move(loaded.appBlurRules);
}

AppState::~AppState() = default;

template <class Record>
void AppState::saveList(Published<std::vector<Record>>& list, AtLoad<Record>& atLoad) {
    if (!atLoad) return StoredLists::save(defaults_, list());
    auto rebased = StoredLists::rebased(defaults_, *atLoad, list());
    if (!rebased) return; // the store still cannot be read: kept in memory until it can
    // The assignment below runs this same hook again. With the baseline gone, that run takes the
    // plain save at the top; with it still set, the merged list would be rebased a second time.
    atLoad.reset();
    // Stored after this hook returns, and saved then as any assignment is.
    list = std::move(*rebased);
}

void AppState::writeHeldLists(bool atQuit) {
    writeHeld(appBlurRules, blurRulesAtLoad_, atQuit);
    writeHeld(customMeetingApps, meetingAppsAtLoad_, atQuit);
    writeHeld(ignoredApps, ignoredAppsAtLoad_, atQuit);
    // A list can also lose its baseline through an ordinary assignment once the store reads again,
    // so all three are checked here. The connection stays while even one list is held back.
    if (!blurRulesAtLoad_ && !meetingAppsAtLoad_ && !ignoredAppsAtLoad_) heldEditsDue_.disconnect();
}

template <class Record>
void AppState::writeHeld(Published<std::vector<Record>>& list, AtLoad<Record>& atLoad, bool atQuit) {
    if (!atLoad) return;
    // Readable again: the stored list comes into view with this session's edits made on it, and is saved.
    if (defaults_.isReadable()) return saveList(list, atLoad);
    if (!atQuit) return;
    // Quitting while the store still cannot read: an edited list goes to disk as the user sees it (the
    // store keeps the file it cannot read aside); one left alone stays unwritten.
    const bool edited = !(list() == *atLoad);
    // The comparison above needs the baseline, so it is dropped only after that. The save goes
    // straight to the store, because an assignment would bring back the rebase that cannot succeed
    // here.
    atLoad.reset();
    if (edited) StoredLists::save(defaults_, list());
}

AppState& AppState::shared() {
    // Looked up at each call rather than kept in a static, so the result follows whichever
    // Services is current.
    return Services::current().get<AppState>();
}

Date AppState::now() const {
    return runLoop_.now();
}

// --- Settings ---

template <class T> T AppState::get(const Setting<T>& setting) const {
    // A key with no value of the wanted type falls back to the default of the setting's row. A
    // type other than bool, integer and double lands in the string branch.
    const std::string key(setting.key);
    if constexpr (std::is_same_v<T, bool>) {
        return defaults_.boolValue(key).value_or(setting.defaultValue);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return defaults_.intValue(key).value_or(setting.defaultValue);
    } else if constexpr (std::is_same_v<T, double>) {
        return defaults_.doubleValue(key).value_or(setting.defaultValue);
    } else {
        return defaults_.stringValue(key).value_or(setting.defaultValue);
    }
}
// The template's body is in this source file, so other files can use get() just for the types
// instantiated here; a new setting type needs its own line.
template bool AppState::get(const Setting<bool>&) const;
template std::int64_t AppState::get(const Setting<std::int64_t>&) const;
template double AppState::get(const Setting<double>&) const;
template std::string AppState::get(const Setting<std::string>&) const;

std::string AppState::shownKeys(const Setting<std::string>& display) const {
    return KeyText::combination(get(display), services_.platform().environment.keyNames());
}

std::string AppState::withKeysShown(std::string_view text) const {
    return KeyText::inText(text, services_.platform().environment.keyNames());
}

template <class T> void AppState::store(const Setting<T>& setting, T value) {
    // Announced before the write, so a listener that reads the setting during the signal still
    // gets the old value.
    if (setting.effect == SettingEffect::announce) objectWillChange.emit();
    defaults_.set(std::string(setting.key), DefaultsValue(std::move(value)));
}

void AppState::set(const Setting<bool>& setting, bool value) {
    // Read before the write, as the store keeps no earlier value to compare with. An unset key
    // counts as its default.
    bool old = get(setting);
    store(setting, value);
    switch (setting.effect) {
    case SettingEffect::reconcile:
        services_.get<PrivacyEngine>().reconcile();
        break;
    case SettingEffect::reopenDetection:
        // Only a change from off to on reopens detection; writing true over true does nothing
        // more. The user's last switch-off is forgotten first, so the recheck runs without it.
        if (value && !old) {
            lastUserDisarmAt.reset();
            services_.get<Detectors>().recheckNow();
        }
        break;
    default:
        break;
    }
}

void AppState::set(const Setting<std::int64_t>& setting, std::int64_t value) {
    std::int64_t old = get(setting);
    store(setting, value);
    // Compares what the store now returns with what it returned before: writing 10 over 10
    // evaluates nothing, 10 over 5 does, provided calendar arming is on.
    if (setting.effect == SettingEffect::reevaluateCalendar && get(setting) != old) {
        if (get(Settings::calendarAutoArm)) services_.get<Detectors>().evaluateCalendar();
    }
}

void AppState::set(const Setting<double>& setting, double value) {
    // For double and string settings only the announce effect is carried out; a row with another
    // effect would be stored and nothing more.
    store(setting, value);
}

void AppState::set(const Setting<std::string>& setting, std::string value) {
    store(setting, std::move(value));
}

std::set<std::string> AppState::calendarExcludedIDs() const {
    return splitLines(get(Settings::calendarExcludedIDsRaw));
}

void AppState::setCalendarExcludedIDs(const std::set<std::string>& ids) {
    set(Settings::calendarExcludedIDsRaw, joinLines(ids));
}

double AppState::calendarLeadSeconds() const {
    // In double: a stored minute count from outside may be far beyond what seconds fit in an integer.
    return static_cast<double>(get(Settings::calendarLeadMinutes)) * 60.0;
}

std::optional<Date> AppState::calendarLastCheck() const {
    double stamp = get(Settings::calendarLastCheckStamp);
    if (!(stamp > 0)) return std::nullopt; // 0, negative or NaN: never checked
    // Only positive infinity gets this far, as negative infinity fails the test above. It is
    // mapped to a fixed far date instead of entering date arithmetic.
    if (std::isinf(stamp)) return Date::distantFuture();
    return Date::since2001(stamp);
}

void AppState::recordCalendarCheck(const std::string& status) {
    set(Settings::calendarLastCheckStamp, now().secondsSince2001());
    set(Settings::calendarLastCheckStatus, status);
}

bool AppState::isSandboxed() {
    // Read anew at every call: the environment is the one of the current application.
    return Services::current().platform().environment.variable("APP_SANDBOX_CONTAINER_ID").has_value();
}

// --- Operations ---

bool AppState::armAutomatically(ArmTrigger trigger, std::optional<Date> calendarHold) {
    // Deposited before the switch, because the observer runs inside the assignment. Without a new
    // hold, an earlier one stays in force.
    pendingArmTrigger = std::move(trigger);
    if (calendarHold) calendarHoldUntil = calendarHold;
    isPrivacyActive = true;
    // Read back, since the observer may have switched Privacy Mode off again; the automatic mark
    // is then left as it was.
    if (!isPrivacyActive()) return false;
    autoArmed = true;
    return true;
}

void AppState::disarm(DisarmReason reason, bool discardRecord) {
    pendingDisarmReason = reason;
    // Only ever raised here: a call without discardRecord does not withdraw a discard already
    // pending.
    if (discardRecord) pendingDisarmDiscardsRecord = true;
    isPrivacyActive = false;
}

void AppState::toggleMasterState() {
    isPrivacyActive = !isPrivacyActive();
}

void AppState::peekAtFrontWindow() {
    auto group = services_.get<Protections>().frontWindowGroup();
    // With no front window to show, a peek already running keeps its windows and its end time.
    if (group.empty()) return;
    // The window set is not a published field, so it is filled first and the assignment of
    // peekUntil announces both. A peek begun at second 100 ends at 108.
    peekWindowIDs = std::move(group);
    peekUntil = now() + peekDuration;
}

void AppState::pauseAutoArm(std::optional<double> seconds) {
    Date until = seconds ? now() + *seconds : Date::distantFuture();
    // The pause is stored before the switch-off, so whatever runs during it already finds arming
    // paused. A session that was not armed automatically stays on.
    setAutoArmPausedUntil(until);
    if (autoArmed && isPrivacyActive()) disarm(DisarmReason::pause);
}

void AppState::resumeAutoArm() {
    // Both obstacles, the pause and the user's last switch-off, are cleared before the detectors
    // are asked again.
    setAutoArmPausedUntil(std::nullopt);
    lastUserDisarmAt.reset();
    auto& detectors = services_.get<Detectors>();
    if (get(Settings::calendarAutoArm)) detectors.evaluateCalendar();
    detectors.recheckNow();
}

std::optional<Date> AppState::autoArmPausedUntil() const {
    double stamp = get(Settings::autoArmPausedUntilStamp);
    if (!(stamp > 0)) return std::nullopt; // 0, negative or NaN: not paused
    auto until = dateFromStamp1970(stamp);
    // A pause that has run out reads as none although its stamp stays stored: at second 1000, a
    // stamp of 1000 is over and one of 1001 still holds.
    if (!until || !(*until > now())) return std::nullopt;
    return until;
}

void AppState::setAutoArmPausedUntil(std::optional<Date> date) {
    set(Settings::autoArmPausedUntilStamp, date ? date->secondsSince1970() : 0.0);
}

void AppState::addCalendarSessionEvent(const CalendarSessionEvent& event) {
    // Edited as a copy and assigned once, so listeners get one announcement and the complete list.
    // An event with a known id is replaced in its place, keeping the order.
    auto events = calendarSessionEvents();
    auto it = std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.id == event.id; });
    if (it != events.end()) {
        *it = event;
    } else {
        events.push_back(event);
    }
    calendarSessionEvents = std::move(events);
}

// --- Derived values ---

bool AppState::isAutoArmPausedIndefinitely() const {
    auto until = autoArmPausedUntil();
    // The limit is 365 days of 86,400 seconds. An open-ended pause is stored as a far date, so it
    // is recognised by its distance; a timed pause longer than this counts as indefinite too.
    return until && (*until - now()) > 31536000.0;
}

std::optional<Date> AppState::nextArmDate() const {
    if (!nextMeeting()) return std::nullopt;
    // A meeting at second 3600 with a lead of 5 minutes gives 3300. The result may already lie in
    // the past.
    return nextMeeting()->start - calendarLeadSeconds();
}

bool AppState::isPreMeetingArm() const {
    if (!isPrivacyActive() || currentArmSource() != PrivacySession::Source::calendar) return false;
    const auto& events = calendarSessionEvents();
    // Needed because all_of is true for an empty list, which would report a coming meeting where
    // there is none.
    if (events.empty()) return false;
    Date t = now();
    // One event that has started, even exactly now, ends the pre-meeting state for the whole
    // session.
    return std::all_of(events.begin(), events.end(), [&](const auto& e) { return e.start > t; });
}

std::optional<UpcomingMeeting> AppState::preMeetingEvent() const {
    const auto& events = calendarSessionEvents();
    if (events.empty()) return std::nullopt;
    const CalendarSessionEvent* earliest = &events.front();
    for (const auto& e : events) {
        if (e.start < earliest->start) earliest = &e; // strict: the earlier in the list wins ties
    }
    return UpcomingMeeting{earliest->title, earliest->start, earliest->service};
}

bool AppState::presentModeActive() const {
    return get(Settings::presentModeEngaged) && isPrivacyActive();
}

bool AppState::isPeeking() const {
    return peekUntil() && (*peekUntil() - now()) > 0 && !peekWindowIDs.empty();
}

std::set<std::string> AppState::ignoredBundleIds() const {
    std::set<std::string> ids;
    for (const auto& app : ignoredApps())
        ids.insert(app.bundleId);
    return ids;
}

std::string AppState::protectionSummary() const {
    // Reading the status line is a first use of the engine.
    const auto& applied = services_.get<PrivacyEngine>().applied();
    ProtectionSummaryInputs in;
    in.desktopCover = applied.desktopMask.has_value();
    in.backdrop = applied.backdrop;
    in.focus = applied.focus;
    in.pasteGuard = applied.pasteGuard;
    in.privacyActive = isPrivacyActive();
    in.presentModeEngaged = get(Settings::presentModeEngaged);
    in.blurConfidentialApps = get(Settings::blurConfidentialApps);
    // Counts enabled rules whether or not blurring is switched on; that switch is passed
    // separately. Five rules with two disabled give 3.
    in.enabledBlurRules = static_cast<std::size_t>(std::count_if(appBlurRules().begin(), appBlurRules().end(),
                                                                 [](const auto& r) { return r.isEnabled; }));
    if (applied.focus) {
        // The Focus controller is asked only when the Focus is wanted, as the line reads it only then.
        auto& protections = services_.get<Protections>();
        in.focusRunInFlight = protections.focusRunInFlight();
        in.lastFocusOnOutcome = protections.lastFocusOnOutcome();
    }
    // An idle paste guard is not counted as failing to run; just the missing permission and the
    // failure are.
    in.pasteGuardNotRunning = pasteGuardState() == PasteGuardState::needsAccessibility ||
                              pasteGuardState() == PasteGuardState::failed;
    return qc::protectionSummary(in);
}

std::string_view toString(AppState::DisarmReason reason) {
    switch (reason) {
    case AppState::DisarmReason::callEnded:
        return "callEnded";
    case AppState::DisarmReason::calendarHoldEnded:
        return "calendarHoldEnded";
    case AppState::DisarmReason::pause:
        return "pause";
    case AppState::DisarmReason::quit:
        return "quit";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new reason lacks its case.
    return "";
}

} // namespace qc
