#include "detection/CalendarAutoArm.h"

#include "core/Services.h"

namespace qc {

CalendarAutoArm::CalendarAutoArm(Services& services) : services_(services) {}

CalendarAutoArm& CalendarAutoArm::shared() {
    return Services::current().get<CalendarAutoArm>();
}

void CalendarAutoArm::evaluate() {}
void CalendarAutoArm::sessionDismissedByUser() {}
void CalendarAutoArm::sessionPaused() {}

} // namespace qc
