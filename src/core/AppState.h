#pragma once

#include "core/PrivacyModeObserver.h"
#include "core/PrivacySession.h"
#include "core/Records.h"
#include "core/Settings.h"
#include "platform/Signal.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

class Services;
class Defaults;
class RunLoop;

// The single observable state object: persisted settings (read through to the defaults store), the three
// stored application lists, the live Privacy Mode state and what the detectors found.
//
// Every switch of Privacy Mode is an assignment to isPrivacyActive; its observer (PrivacyModeObserver)
// runs synchronously inside the assignment and engages or releases everything. A switch by hand assigns
// the field (or toggleMasterState()); a switch for a reason goes through armAutomatically() or
// disarm(), which deposit the reason in the pending fields first.
class AppState {
public:
    // Why a component other than the user switches Privacy Mode off; none means the user did.
    enum class DisarmReason { callEnded, calendarHoldEnded, pause, quit };
    enum class PasteGuardState { idle, running, needsAccessibility, failed };
    struct ArmTrigger {
        std::string label;
        PrivacySession::Source source = PrivacySession::Source::manual;
        bool operator==(const ArmTrigger&) const = default;
    };

    static constexpr double peekDuration = 8;
    static constexpr const char* manualLabel = "Turned on manually";
    static const std::vector<AppBlurRule>& defaultBlurRules();
    static const std::vector<std::int64_t>& leadMinuteOptions();

    explicit AppState(Services& services);
    ~AppState(); // out of line: the members' destructors are large
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    static AppState& shared();

    // Sent before every write of a published field.
    Signal<> objectWillChange;

    // --- Live fields (never stored) ---
    Published<bool> isPrivacyActive{objectWillChange, false};
    std::optional<DisarmReason> pendingDisarmReason;
    bool pendingDisarmDiscardsRecord = false;
    Published<std::optional<Date>> callEndingAt{objectWillChange};
    std::optional<Date> lastUserDisarmAt;
    Published<std::vector<CalendarSessionEvent>> calendarSessionEvents{objectWillChange};
    Published<std::optional<PrivacySession::Source>> currentArmSource{objectWillChange};
    std::optional<ArmTrigger> pendingArmTrigger;
    Published<bool> calendarAccessGranted{objectWillChange, false};
    Published<bool> calendarAccessDenied{objectWillChange, false};
    Published<std::optional<std::string>> calendarRequestNote{objectWillChange};
    Published<std::optional<UpcomingMeeting>> nextMeeting{objectWillChange};
    Published<std::optional<SuppressionSummary>> suppressionSummary{objectWillChange};
    Published<PasteGuardState> pasteGuardState{objectWillChange, PasteGuardState::idle};
    bool autoArmed = false;
    std::optional<Date> calendarHoldUntil;
    Published<std::optional<Date>> peekUntil{objectWillChange};
    std::set<std::uint32_t> peekWindowIDs;
    Published<std::optional<std::string>> activeMeetingApp{objectWillChange};
    Published<bool> isMeetingActive{objectWillChange, false};
    Published<bool> showBugReport{objectWillChange, false};
    Published<std::optional<std::string>> pendingSettingsTab{objectWillChange};

    // --- Stored lists: every assignment announces, then writes the whole list as JSON ---
    Published<std::vector<AppBlurRule>> appBlurRules{objectWillChange};
    Published<std::vector<CustomMeetingApp>> customMeetingApps{objectWillChange};
    Published<std::vector<IgnoredApp>> ignoredApps{objectWillChange};

    // --- Settings: read through to the store; assignment has the side effect of the setting's row ---
    template <class T> T get(const Setting<T>& setting) const;
    void set(const Setting<bool>& setting, bool value);
    void set(const Setting<std::int64_t>& setting, std::int64_t value);
    void set(const Setting<double>& setting, double value);
    void set(const Setting<std::string>& setting, std::string value);
    // A stored key combination ("globalHotkeyDisplay", "peekHotkeyDisplay") as this desktop writes keys.
    std::string shownKeys(const Setting<std::string>& display) const;
    // A text with key combinations in it, as this desktop writes keys.
    std::string withKeysShown(std::string_view text) const;

    std::set<std::string> calendarExcludedIDs() const;
    void setCalendarExcludedIDs(const std::set<std::string>& ids);
    double calendarLeadSeconds() const;
    std::optional<Date> calendarLastCheck() const;
    void recordCalendarCheck(const std::string& status);
    static bool isSandboxed();

    // --- Operations ---
    // Automatic switch-on (call detection, calendar arming): deposits the trigger (and the calendar
    // hold, when given), switches on, and marks the session as automatically armed when the switch
    // took. Returns whether Privacy Mode is on afterwards.
    bool armAutomatically(ArmTrigger trigger, std::optional<Date> calendarHold = std::nullopt);
    // Switch-off for a reason other than the user's own; discardRecord removes the session record
    // whatever its length.
    void disarm(DisarmReason reason, bool discardRecord = false);
    void toggleMasterState();
    void peekAtFrontWindow();
    // Pauses automatic arming for the given seconds, or until resumed when absent.
    void pauseAutoArm(std::optional<double> seconds);
    void resumeAutoArm();
    std::optional<Date> autoArmPausedUntil() const;
    void setAutoArmPausedUntil(std::optional<Date> date);
    void addCalendarSessionEvent(const CalendarSessionEvent& event);

    // --- Derived values ---
    bool isAutoArmPaused() const { return autoArmPausedUntil().has_value(); }
    bool isAutoArmPausedIndefinitely() const;
    std::optional<Date> nextArmDate() const;
    bool isPreMeetingArm() const;
    std::optional<UpcomingMeeting> preMeetingEvent() const;
    bool presentModeActive() const;
    bool isPeeking() const;
    std::set<std::string> ignoredBundleIds() const;
    std::string protectionSummary() const;

private:
    template <class T> void store(const Setting<T>& setting, T value);
    Date now() const;

    // A list loaded while the store could not be read, with what it held at the load (see
    // StoredLists::rebased).
    template <class Record> using AtLoad = std::optional<std::vector<Record>>;
    template <class Record> void saveList(Published<std::vector<Record>>& list, AtLoad<Record>& atLoad);
    // The store says the lists held back are due (see Defaults::heldEditsDue).
    void writeHeldLists(bool atQuit);
    template <class Record>
    void writeHeld(Published<std::vector<Record>>& list, AtLoad<Record>& atLoad, bool atQuit);

    Services& services_;
    Defaults& defaults_;
    RunLoop& runLoop_;
    PrivacyModeObserver observer_{services_};
    AtLoad<AppBlurRule> blurRulesAtLoad_;
    AtLoad<CustomMeetingApp> meetingAppsAtLoad_;
    AtLoad<IgnoredApp> ignoredAppsAtLoad_;
    Connection heldEditsDue_;
};

std::string_view toString(AppState::DisarmReason reason);

} // namespace qc
