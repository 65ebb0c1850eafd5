#pragma once

namespace qc {

// What the core asks of call detection and calendar auto-arm. The core owns this interface; detection/
// implements it and the composition root registers the implementation (app/Composition.cpp). Tests
// register a recorder that implements the same interface.
class Detectors {
public:
    virtual ~Detectors() = default;

    // Live calls: the last detection pass named a call.
    virtual bool isDetectingNow() const = 0;
    // One detection pass now, when detection runs.
    virtual void recheckNow() = 0;

    // Calendar auto-arm: one evaluation now.
    virtual void evaluateCalendar() = 0;
    // The user switched a session off: its calendar phases count as dismissed.
    virtual void calendarSessionDismissedByUser() = 0;
    // Automatic arming was paused: the session's calendar phases are freed.
    virtual void calendarSessionPaused() = 0;
    // The session went off for another reason: its phases stay used, the session's keys are forgotten.
    virtual void clearCalendarSessionKeys() = 0;
};

} // namespace qc
