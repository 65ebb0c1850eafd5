#pragma once

#include "core/Records.h"

#include <cstddef>
#include <optional>
#include <string>

namespace qc {

// What the one-line status of the protections is made of.
struct ProtectionSummaryInputs {
    // What the engine has asked for (its applied record).
    bool desktopCover = false;
    bool backdrop = false;
    bool focus = false;
    bool pasteGuard = false;
    // Settings and live state.
    bool privacyActive = false;
    bool presentModeEngaged = false;
    bool blurConfidentialApps = false;
    std::size_t enabledBlurRules = 0;
    // The Focus controller.
    bool focusRunInFlight = false;
    std::optional<FocusOutcome> lastFocusOnOutcome;
    // The paste guard could not start (it needs Accessibility, or failed).
    bool pasteGuardNotRunning = false;
};

// "Desktop hidden · wallpaper covered · notifications held." and its variants, the phrases as they are
// ("wallpaper covered · ..." without the desktop cover); "No protections are switched on." when no
// phrase applies.
std::string protectionSummary(const ProtectionSummaryInputs& in);

} // namespace qc
