#pragma once

#include "kit/Node.h"
#include "platform/Date.h"
#include "popover/TickingRow.h"

#include <optional>
#include <string>

namespace qc {

// The small round call indicator: green while a call is detected, faint grey otherwise, with a ring
// around it while active. Drawn at rest; the ring's pulse is an animation of the host's.
Node LiveDot(bool active);

// The call row of the "Active Meeting Detector" section: what the detector sees, and, while a call has
// gone quiet, how long protection stays before the call counts as ended.
class MeetingDetectorRow final : public TickingRow {
public:
    MeetingDetectorRow(RunLoop& runLoop, bool isMeetingActive, std::optional<std::string> meetingApp,
                       std::optional<Date> endingAt);
    void update(RunLoop& runLoop, bool isMeetingActive, std::optional<std::string> meetingApp,
                std::optional<Date> endingAt);

    Node body() override;

    // The quiet-call line, absent unless endingAt lies after now: whole seconds left, rounded up, so
    // that the last second still shows 1 rather than 0.
    static std::optional<std::string> quietCountdown(std::optional<Date> endingAt, Date now);

private:
    bool isMeetingActive_;
    std::optional<std::string> meetingApp_;
    std::optional<Date> endingAt_;
};

} // namespace qc
