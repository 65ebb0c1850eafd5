#pragma once

#include "core/Records.h"

#include <optional>

namespace qc {

class Services;

// Switches a Focus on and off through the user's two Shortcuts.
// Its behaviour arrives with the protection itself; until then every call does nothing.
class NotificationShield final {
public:
    using Outcome = FocusOutcome;

    explicit NotificationShield(Services& services);
    NotificationShield(const NotificationShield&) = delete;
    NotificationShield& operator=(const NotificationShield&) = delete;

    static NotificationShield& shared();

    // Records the wanted Focus state and starts the matching Shortcut run when needed; returns at once.
    void setDoNotDisturb(bool on);
    // A Shortcut run is in flight.
    bool inFlight() const;
    std::optional<Outcome> lastOnOutcome() const;

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
