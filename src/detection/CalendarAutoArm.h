#pragma once

#include <set>
#include <string>

namespace qc {

class Services;

// Arms Privacy Mode ahead of calendar meetings with a join link and holds it until they end.
// Its behaviour arrives with calendar auto-arm itself; until then every call does nothing.
class CalendarAutoArm final {
public:
    explicit CalendarAutoArm(Services& services);
    CalendarAutoArm(const CalendarAutoArm&) = delete;
    CalendarAutoArm& operator=(const CalendarAutoArm&) = delete;

    static CalendarAutoArm& shared();

    // One calendar evaluation now.
    void evaluate();
    // The user switched a session off: its calendar phases count as dismissed.
    void sessionDismissedByUser();
    // Automatic arming was paused: the session's phases are freed.
    void sessionPaused();

    // Phase keys of the running calendar session.
    std::set<std::string> sessionKeys;

private:
    [[maybe_unused]] Services& services_;
};

} // namespace qc
