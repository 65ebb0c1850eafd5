#pragma once

#include "kit/Node.h"
#include "popover/TickingRow.h"

#include <string>

namespace qc {

class AppState;

// The "Present Mode" section's row: the switch that masks every window but the front one while Privacy
// Mode is on, and, while it is engaged, the hint of the peek hot key or the countdown of a running peek.
class PresentModeRow final : public TickingRow {
public:
    PresentModeRow(RunLoop& runLoop, AppState& state);

    Node body() override;

    // Whole seconds of the running peek still to go by the row's time, truncated; 0 below one second
    // and when no peek is set.
    int peekSecondsLeft() const;

private:
    Node peekHint() const;

    AppState& state_;
};

} // namespace qc
