#include "detection/MeetingDetector.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "detection/CallNaming.h"
#include "detection/RemoteSessionMonitor.h"

namespace qc {

MeetingDetector::MeetingDetector(Services& services)
    : state_(services.get<AppState>()), workspace_(services.platform().workspace),
      windowServer_(services.platform().windowServer), runLoop_(services.platform().runLoop),
      probe_(services.platform().audioHardware, services.platform().cameras) {
    // The lists are edited by the settings window as whole assignments; each one announces.
    customAppsChanged_ = state_.customMeetingApps.changed.connect(
        [this](const std::vector<CustomMeetingApp>&) { rulesStale_ = true; });
    ignoredAppsChanged_ =
        state_.ignoredApps.changed.connect([this](const std::vector<IgnoredApp>&) { rulesStale_ = true; });
    // Whatever switches Privacy Mode off ends the session this call armed, between passes too.
    privacyChanged_ = state_.isPrivacyActive.changed.connect([this](const bool& on) {
        if (!on) armedThisCall_ = false;
    });
}

MeetingDetector::~MeetingDetector() = default;

MeetingDetector& MeetingDetector::shared() {
    return Services::current().get<MeetingDetector>();
}

void MeetingDetector::startMonitoring() {
    // The timer belongs to the detector, so a tick can never reach a detector that is gone.
    timer_ = runLoop_.every(kIntervalSeconds, [this] { checkActiveMeetings(); });
}

void MeetingDetector::recheckNow() {
    if (!timer_.held()) return;
    checkActiveMeetings();
}

const CallRules& MeetingDetector::currentRules() {
    const bool detectAny = state_.get(Settings::detectAnyMediaApp);
    const bool sandboxed = AppState::isSandboxed();
    if (rulesStale_) {
        rules_ = CallRules::make(state_.customMeetingApps(), state_.ignoredApps(), detectAny, sandboxed);
        rulesStale_ = false;
    }
    rules_.detectAnyMediaApp = detectAny;
    rules_.sandboxed = sandboxed;
    return rules_;
}

void MeetingDetector::readDesktop() {
    const auto front = workspace_.frontmostApplication();
    auto apps = workspace_.runningApplications();
    // Applications without a bundle identifier cannot be named and are left out; the rest keep the
    // system's order, the one in front marked active. Entries are overwritten in place.
    std::size_t count = 0;
    auto& running = snapshot_.running;
    for (auto& app : apps) {
        if (!app.bundleId) continue;
        if (count == running.size()) running.emplace_back();
        RunningApp& entry = running[count++];
        entry.bundleId = std::move(*app.bundleId);
        if (app.name) {
            entry.localizedName = std::move(*app.name);
        } else {
            entry.localizedName.clear();
        }
        entry.active = front && front->pid == app.pid;
    }
    running.resize(count);
    if (front && front->bundleId) {
        snapshot_.frontmost = *front->bundleId;
    } else {
        snapshot_.frontmost.reset();
    }
}

void MeetingDetector::checkActiveMeetings() {
    // A switch made by this pass can reach code that asks for a recheck; the pass under way answers it.
    if (inPass_) return;
    inPass_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inPass_};

    const Date now = runLoop_.now();
    const CallRules& rules = currentRules();
    readDesktop();
    snapshot_.remoteSession = RemoteSessionMonitor::isActive(snapshot_.running);
    snapshot_.media = probe_.sample(
        indicatorSustain_, rules, snapshot_.remoteSession,
        [this] { return PrivacyIndicator::isOnScreen(windowServer_, indicatorScratch_); }, now);
    const std::optional<std::string> name = CallNaming::name(snapshot_, rules);
    detecting_ = name.has_value();

    CallTracker::Inputs inputs;
    inputs.detected = detecting_;
    inputs.now = now;
    inputs.eligible = state_.get(Settings::autoDetectMeetings) && !state_.isAutoArmPaused();
    inputs.privacyActive = state_.isPrivacyActive();
    inputs.autoArmed = state_.autoArmed;
    inputs.holdActive = state_.calendarHoldUntil && now < *state_.calendarHoldUntil;
    inputs.lastUserDisarmAt = state_.lastUserDisarmAt;
    const CallTracker::Action action = calls_.update(inputs);

    const bool ownArm = armedThisCall_;
    if (!calls_.inCall) armedThisCall_ = false; // the call is over, whatever happens to its session

    publish(name, now);
    carryOut(action, name, ownArm);
}

void MeetingDetector::publish(const std::optional<std::string>& name, Date now) {
    // While a call is quiet its last name stays up.
    if (name) {
        if (state_.activeMeetingApp() != name) state_.activeMeetingApp = name;
    } else if (!calls_.inCall && state_.activeMeetingApp()) {
        state_.activeMeetingApp = std::nullopt;
    }
    if (state_.isMeetingActive() != calls_.inCall) state_.isMeetingActive = calls_.inCall;
    const std::optional<Date> ending = calls_.endingAt(now);
    if (state_.callEndingAt() != ending) state_.callEndingAt = ending;
}

void MeetingDetector::carryOut(CallTracker::Action action, const std::optional<std::string>& name,
                               bool ownArm) {
    switch (action.kind) {
    case CallTracker::Action::Kind::noChange:
        return;
    case CallTracker::Action::Kind::arm: {
        std::string label = name ? *name : state_.activeMeetingApp().value_or(kFallbackLabel);
        if (state_.armAutomatically({std::move(label), PrivacySession::Source::detected}))
            armedThisCall_ = true;
        return;
    }
    case CallTracker::Action::Kind::disarm:
        state_.disarm(AppState::DisarmReason::callEnded, action.discardRecord && ownArm);
        return;
    }
}

} // namespace qc
