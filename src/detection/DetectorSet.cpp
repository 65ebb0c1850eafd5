/*
 * Forwards each request to the call detector or the calendar auto-arm, looked up in the Services
 * at that moment; the set keeps only a reference, so the Services must outlive it.
 */
#include "detection/DetectorSet.h"

#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/MeetingDetector.h"

namespace qc {

bool DetectorSet::isDetectingNow() const {
    return services_.get<MeetingDetector>().isDetectingNow();
}
void DetectorSet::recheckNow() {
    services_.get<MeetingDetector>().recheckNow();
}
void DetectorSet::evaluateCalendar() {
    services_.get<CalendarAutoArm>().evaluate();
}
void DetectorSet::calendarSessionDismissedByUser() {
    services_.get<CalendarAutoArm>().sessionDismissedByUser();
}
void DetectorSet::calendarSessionPaused() {
    services_.get<CalendarAutoArm>().sessionPaused();
}
void DetectorSet::clearCalendarSessionKeys() {
    // Empties the key collection in place, leaving the auto-arm object itself standing.
    services_.get<CalendarAutoArm>().sessionKeys.clear();
}

} // namespace qc
