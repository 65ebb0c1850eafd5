#pragma once

#include <set>
#include <string>

namespace qc {

class Services;

// Arms Privacy Mode ahead of calendar meetings with a join link and holds it until they end.
// Its behaviour arrives with calendar auto-arm itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class CalendarAutoArm {
public:
    explicit CalendarAutoArm(Services& services);
    virtual ~CalendarAutoArm() = default;
    CalendarAutoArm(const CalendarAutoArm&) = delete;
    CalendarAutoArm& operator=(const CalendarAutoArm&) = delete;

    static CalendarAutoArm& shared();

    // One calendar evaluation now.
    virtual void evaluate();
    // The user switched a session off: its calendar phases count as dismissed.
    virtual void sessionDismissedByUser();
    // Automatic arming was paused: the session's phases are freed.
    virtual void sessionPaused();

    // Phase keys of the running calendar session.
    std::set<std::string> sessionKeys;

protected:
    Services& services_;
};

} // namespace qc
