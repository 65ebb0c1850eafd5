/*
 * Builds the status line by collecting phrases in a fixed order, then joining them with a middle
 * dot and closing with a full stop. Window covering and Focus each contribute at most one phrase.
 */
#include "core/ProtectionSummary.h"

#include <vector>

namespace qc {

std::string protectionSummary(const ProtectionSummaryInputs& in) {
    std::vector<std::string> phrases;
    if (in.desktopCover) phrases.emplace_back("Desktop hidden");
    if (in.backdrop) phrases.emplace_back("wallpaper covered");
    // Present Mode wins over the rule list, but only while Privacy Mode is active; otherwise the
    // rule count is reported.
    if (in.presentModeEngaged && in.privacyActive) {
        phrases.emplace_back("every window but the one in front covered");
    } else if (in.blurConfidentialApps) {
        const std::size_t n = in.enabledBlurRules;
        if (n == 0) {
            phrases.emplace_back("No apps selected to cover");
        } else {
            phrases.push_back(std::to_string(n) + " listed app" + (n == 1 ? "" : "s") + " covered");
        }
    }
    if (in.focus) {
        const auto& outcome = in.lastFocusOnOutcome;
        // A run in flight outranks the stored outcome, which may come from an earlier run.
        // Catching an absent outcome here lets the branches below dereference it.
        if (in.focusRunInFlight || !outcome || outcome->kind == FocusOutcome::Kind::unverified) {
            phrases.emplace_back("Focus requested");
        } else if (outcome->kind == FocusOutcome::Kind::confirmed) {
            phrases.emplace_back("notifications held");
        } else {
            phrases.emplace_back("Focus Shortcut failed \u2014 banners can appear");
        }
    }
    if (in.pasteGuard && in.pasteGuardNotRunning) phrases.emplace_back("paste guard not running");
    if (phrases.empty()) return "No protections are switched on.";
    std::string line;
    for (const auto& phrase : phrases) {
        if (!line.empty()) line += " \u00B7 ";
        line += phrase;
    }
    return line + ".";
}

} // namespace qc
