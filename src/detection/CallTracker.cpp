#include "detection/CallTracker.h"

namespace qc {

CallTracker::Action CallTracker::update(const Inputs& inputs) {
    if (inputs.detected) {
        if (!inCall) {
            inCall = true;
            startedAt = inputs.now;
        }
        lastSeenAt = inputs.now;
    } else {
        if (!inCall) return Action::noChange();
        if (lastSeenAt && inputs.now - *lastSeenAt >= kQuietSeconds) {
            // The quiet period is not part of the call's length.
            const double duration = *lastSeenAt - startedAt.value_or(*lastSeenAt);
            inCall = false;
            startedAt.reset();
            lastSeenAt.reset();
            if (inputs.autoArmed && inputs.privacyActive && !inputs.holdActive) {
                return Action::disarm(duration < kShortCallSeconds);
            }
            return Action::noChange();
        }
    }

    // Checked on every pass of a call, quiet ones too, so a call still going when arming becomes allowed
    // (the setting switched on, a pause ended) is armed then.
    if (!inputs.eligible || inputs.privacyActive) return Action::noChange();
    if (inputs.lastUserDisarmAt && startedAt && *inputs.lastUserDisarmAt >= *startedAt)
        return Action::noChange();
    return Action::arm();
}

std::optional<Date> CallTracker::endingAt(Date now) const {
    if (!inCall || !lastSeenAt || now - *lastSeenAt <= kCountdownAfterSeconds) return std::nullopt;
    return *lastSeenAt + kQuietSeconds;
}

} // namespace qc
