#pragma once

#include "kit/Node.h"
#include "popover/TickingRow.h"

#include <optional>
#include <string>
#include <vector>

namespace qc {

class Alerts;
class AppState;
class Defaults;
class Environment;

// The last row of the "Active Meeting Detector" section: pauses automatic arming (by calls, shares and
// calendar meetings) for a chosen time or until resumed, after a warning the user may silence for
// good; while paused, the time left and a Resume button.
class PauseAutoArmRow final : public TickingRow {
public:
    struct Option {
        const char* label;
        std::optional<double> seconds; // none: until resumed
    };
    // The choices of the "Pause…" menu, in order.
    static const std::vector<Option>& options();
    // Set for good by the warning's "Don't ask again"; the pause then starts without a question.
    static constexpr const char* suppressWarningKey = "suppressPauseAutoArmWarning";

    struct Ports {
        Alerts& alerts;
        Defaults& defaults;
        const Environment& environment;
    };

    PauseAutoArmRow(RunLoop& runLoop, AppState& state, Ports ports);

    Node body() override;

    // The time left of the pause in force, by the row's time: "m:ss left", "h:mm:ss left" from an hour
    // on, "until you resume" for a pause with no end, empty when none is in force.
    std::string remaining() const;
    // Pauses after the warning, unless the user silenced it; a warning answered otherwise than with
    // "Pause Auto-Arm" changes nothing.
    void confirmPause(const std::string& label, std::optional<double> seconds);

private:
    AppState& state_;
    Ports ports_;
};

} // namespace qc
