#include "protections/NotificationShield.h"

#include "core/Services.h"

namespace qc {

NotificationShield::NotificationShield(Services& services) : services_(services) {}

NotificationShield& NotificationShield::shared() {
    return Services::current().get<NotificationShield>();
}

void NotificationShield::setDoNotDisturb(bool /*on*/) {}
bool NotificationShield::inFlight() const {
    return false;
}
std::optional<NotificationShield::Outcome> NotificationShield::lastOnOutcome() const {
    return std::nullopt;
}

} // namespace qc
