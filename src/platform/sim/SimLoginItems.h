#pragma once

#include "platform/LoginItems.h"

#include <optional>
#include <string>

namespace qc {

// The application's login item on the simulated desktop. Registering enables it (or leaves it waiting
// for approval, when the desktop asks for that); a failure a test sets is reported instead, changing
// nothing.
class SimLoginItems final : public LoginItems {
public:
    LoginItemStatus status() const override { return current; }
    std::optional<std::string> registerItem() override {
        ++registrations;
        if (registerFailure) return registerFailure;
        current = approvalNeeded ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
        return std::nullopt;
    }
    std::optional<std::string> unregisterItem() override {
        ++unregistrations;
        if (unregisterFailure) return unregisterFailure;
        current = LoginItemStatus::notRegistered;
        return std::nullopt;
    }

    LoginItemStatus current = LoginItemStatus::notRegistered;
    // A registration waits for the user's approval in the system's settings.
    bool approvalNeeded = false;
    std::optional<std::string> registerFailure;
    std::optional<std::string> unregisterFailure;
    int registrations = 0;
    int unregistrations = 0;
};

} // namespace qc
