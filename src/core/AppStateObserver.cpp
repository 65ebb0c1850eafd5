// The Privacy Mode observer and the status line: the half of AppState that switches protection.
#include "core/AppState.h"

#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "detection/CalendarAutoArm.h"
#include "protections/NotificationShield.h"

#include <algorithm>
#include <limits>

namespace qc {

// Expects isPrivacyActive() to hold the new value already, with old as the one before. Callers
// deposit the trigger, the disarm reason or the discard flag ahead of the switch. The engine acts
// first, then the history record is opened or closed.
void AppState::privacyActiveDidSet(bool old) {
    const bool active = isPrivacyActive();
    if (old == active) {
        // The same value again only consumes what callers deposited.
        pendingArmTrigger.reset();
        pendingDisarmReason.reset();
        pendingDisarmDiscardsRecord = false;
        // Off set again also drops the automatic arming state; on set again leaves it, because the
        // running session still depends on it.
        if (!active) {
            autoArmed = false;
            calendarHoldUntil.reset();
        }
        return;
    }

    PrivacyEngine::shared().togglePrivacyMode(active);

    if (isPrivacyActive()) {
        ArmTrigger trigger =
            pendingArmTrigger.value_or(ArmTrigger{manualLabel, PrivacySession::Source::manual});
        currentArmSource = trigger.source;
        // A peek taken while Privacy Mode was off must not uncover windows of the new session.
        peekUntil = std::nullopt;
        peekWindowIDs.clear();
        PrivacyHistory::shared().begin(trigger.label, trigger.source);
        pendingArmTrigger.reset();
        return;
    }

    // Read before the reset below, since the threshold depends on how the ended session began.
    auto endedSource = currentArmSource();
    currentArmSource = std::nullopt;
    bool discard = std::exchange(pendingDisarmDiscardsRecord, false);
    // PrivacyHistory::end drops a record only when the threshold exceeds its duration, which it
    // never takes as negative, so zero keeps every session.
    double threshold = 0;
    if (discard) {
        // Infinity exceeds any finite duration, so the record goes however long the session ran.
        threshold = std::numeric_limits<double>::infinity();
    } else if (endedSource == PrivacySession::Source::detected) {
        // A detected session of 2.9 seconds is dropped, while one of exactly 3.0 stays because the
        // comparison is strict.
        threshold = 3.0;
    }
    PrivacyHistory::shared().end(threshold);
    autoArmed = false;
    calendarHoldUntil.reset();
    calendarSessionEvents = {};
    peekUntil = std::nullopt;
    peekWindowIDs.clear();
    auto reason = std::exchange(pendingDisarmReason, std::nullopt);
    // A missing reason means the user switched off, so code that disarms for another cause must
    // deposit one first, or it counts as a dismissal.
    if (!reason) {
        lastUserDisarmAt = now();
        CalendarAutoArm::shared().sessionDismissedByUser();
    } else if (*reason == DisarmReason::pause) {
        CalendarAutoArm::shared().sessionPaused();
    } else {
        CalendarAutoArm::shared().sessionKeys.clear();
    }
    pendingArmTrigger.reset();
}

std::string AppState::protectionSummary() const {
    const auto& applied = PrivacyEngine::shared().applied();
    std::vector<std::string> phrases;
    if (applied.desktopMask) phrases.emplace_back("Desktop hidden");
    if (applied.backdrop) phrases.emplace_back("wallpaper covered");
    if (get(Settings::presentModeEngaged) && isPrivacyActive()) {
        phrases.emplace_back("every window but the one in front covered");
    } else if (get(Settings::blurConfidentialApps)) {
        // Counts enabled rules only: with three rules and one disabled the phrase is "2 listed
        // apps covered".
        auto n = std::count_if(appBlurRules().begin(), appBlurRules().end(),
                               [](const auto& r) { return r.isEnabled; });
        if (n == 0) {
            phrases.emplace_back("No apps selected to cover");
        } else {
            phrases.push_back(std::to_string(n) + " listed app" + (n == 1 ? "" : "s") + " covered");
        }
    }
    if (applied.focus) {
        auto& shield = NotificationShield::shared();
        auto outcome = shield.lastOnOutcome();
        // Until an outcome is confirmed the line claims no more than the request, even if an
        // earlier run succeeded.
        if (shield.inFlight() || !outcome || outcome->kind == NotificationShield::Outcome::Kind::unverified) {
            phrases.emplace_back("Focus requested");
        } else if (outcome->kind == NotificationShield::Outcome::Kind::confirmed) {
            phrases.emplace_back("notifications held");
        } else {
            phrases.emplace_back("Focus Shortcut failed \u2014 banners can appear");
        }
    }
    // The paste guard is named only when it was asked for and cannot run.
    if (applied.pasteGuard && (pasteGuardState() == PasteGuardState::needsAccessibility ||
                               pasteGuardState() == PasteGuardState::failed)) {
        phrases.emplace_back("paste guard not running");
    }
    if (phrases.empty()) return "No protections are switched on.";
    std::string line;
    // The separator goes in only once the line has text, giving for example "Desktop hidden ·
    // wallpaper covered."
    for (const auto& phrase : phrases) {
        if (!line.empty()) line += " \u00B7 ";
        line += phrase;
    }
    return line + ".";
}

} // namespace qc
