#pragma once

#include "platform/Alerts.h"

namespace qc {

// Alerts as Qt message boxes, run modally. The button whose key is Return is the default; Escape
// chooses the button whose key it is, else one titled "Cancel", as the platform convention goes.
class QtAlerts final : public Alerts {
public:
    AlertResponse runModal(const Alert& alert) override;
};

} // namespace qc
