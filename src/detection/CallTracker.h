#pragma once

#include "platform/Date.h"

#include <optional>

namespace qc {

// Turns the detector's per-pass verdict (a call is seen now, or not) into at most one decision per pass.
// A call survives dropouts shorter than the quiet period, and a call during which the user switched
// Privacy Mode off is not armed again until it ends. A plain value: it switches nothing itself.
struct CallTracker {
    static constexpr double kQuietSeconds = 10.0;
    static constexpr double kShortCallSeconds = 3.0;
    // How long a call must have been silent before its end is counted down.
    static constexpr double kCountdownAfterSeconds = 0.5;

    struct Inputs {
        bool detected = false;      // this pass named a call
        Date now;                   // the pass's time
        bool eligible = false;      // call detection may arm now (setting on, not paused)
        bool privacyActive = false; // Privacy Mode is on
        bool autoArmed = false;     // the running session was armed automatically
        bool holdActive = false;    // a calendar hold lies ahead
        std::optional<Date> lastUserDisarmAt;
    };

    struct Action {
        enum class Kind { noChange, arm, disarm };
        Kind kind = Kind::noChange;
        bool discardRecord = false; // disarm only: the call was too short to keep its session record

        static Action noChange() { return {}; }
        static Action arm() { return {Kind::arm, false}; }
        static Action disarm(bool discard) { return {Kind::disarm, discard}; }
        bool operator==(const Action&) const = default;
    };

    bool inCall = false;
    std::optional<Date> startedAt;  // first detection of the current call
    std::optional<Date> lastSeenAt; // latest detection of the current call

    // Advances by one pass. Arms only while Privacy Mode is off; disarms only a session that automatic
    // arming started, that is on and that no calendar hold keeps; ends idle after any end of a call.
    Action update(const Inputs& inputs);

    // When a call that has gone quiet will be ended; absent while it is heard or when there is no call.
    std::optional<Date> endingAt(Date now) const;

    bool operator==(const CallTracker&) const = default;
};

} // namespace qc
