#pragma once

#include "platform/Alerts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// Alerts answered from a script, so that nothing blocks. Each alert takes the next scripted answer; with
// none scripted it is answered as the Return key would (the button whose key is "\r", else the first).
class SimAlerts final : public Alerts {
public:
    struct Answer {
        std::string button;             // the title of the button to click
        std::optional<bool> checkBoxOn; // none leaves the check box as the alert showed it
    };

    AlertResponse runModal(const Alert& alert) override;

    std::deque<Answer> script;
    // Every alert shown, in order, and how each was answered.
    std::vector<Alert> shown;
    std::vector<AlertResponse> responses;
    // Scripted answers that named no button of their alert (the alert then took the Return answer).
    std::vector<std::string> unmatched;
};

} // namespace qc
