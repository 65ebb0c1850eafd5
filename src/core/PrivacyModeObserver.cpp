#include "core/PrivacyModeObserver.h"

#include "core/AppState.h"
#include "core/Detectors.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"

#include <limits>

namespace qc {

void PrivacyModeObserver::didSet(AppState& state, bool old) {
    const bool active = state.isPrivacyActive();
    if (old == active) {
        // The same value again only consumes what callers deposited.
        state.pendingArmTrigger.reset();
        state.pendingDisarmReason.reset();
        state.pendingDisarmDiscardsRecord = false;
        if (!active) {
            state.autoArmed = false;
            state.calendarHoldUntil.reset();
        }
        return;
    }

    // The session's source: the trigger's when switching on, the running session's when switching off.
    std::optional<PrivacySession::Source> source;
    if (active) {
        if (state.pendingArmTrigger) source = state.pendingArmTrigger->source;
    } else {
        source = state.currentArmSource();
    }
    services_.get<PrivacyEngine>().togglePrivacyMode(active, source);

    if (state.isPrivacyActive()) {
        switchedOn(state);
    } else {
        switchedOff(state);
    }
}

void PrivacyModeObserver::switchedOn(AppState& state) {
    AppState::ArmTrigger trigger = state.pendingArmTrigger.value_or(
        AppState::ArmTrigger{AppState::manualLabel, PrivacySession::Source::manual});
    state.currentArmSource = trigger.source;
    // A peek taken while Privacy Mode was off must not uncover windows of the new session.
    state.peekUntil = std::nullopt;
    state.peekWindowIDs.clear();
    services_.get<PrivacyHistory>().begin(trigger.label, trigger.source);
    state.pendingArmTrigger.reset();
    // The observer consumes every pending field at every switch: a reason or discard deposited
    // before this switch-on must not reach the next switch-off (and delete a manual session's record).
    state.pendingDisarmReason.reset();
    state.pendingDisarmDiscardsRecord = false;
}

void PrivacyModeObserver::switchedOff(AppState& state) {
    auto endedSource = state.currentArmSource();
    state.currentArmSource = std::nullopt;
    bool discard = std::exchange(state.pendingDisarmDiscardsRecord, false);
    double threshold = 0;
    if (discard) {
        threshold = std::numeric_limits<double>::infinity();
    } else if (endedSource == PrivacySession::Source::detected) {
        threshold = 3.0;
    }
    services_.get<PrivacyHistory>().end(threshold);
    state.autoArmed = false;
    state.calendarHoldUntil.reset();
    state.calendarSessionEvents = {};
    state.peekUntil = std::nullopt;
    state.peekWindowIDs.clear();
    auto reason = std::exchange(state.pendingDisarmReason, std::nullopt);
    auto& detectors = services_.get<Detectors>();
    if (!reason) {
        state.lastUserDisarmAt = services_.platform().runLoop.now();
        detectors.calendarSessionDismissedByUser();
    } else if (*reason == AppState::DisarmReason::pause) {
        detectors.calendarSessionPaused();
    } else {
        detectors.clearCalendarSessionKeys();
    }
    state.pendingArmTrigger.reset();
}

} // namespace qc
