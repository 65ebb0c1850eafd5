#include "detection/MeetingDetector.h"

#include "core/Services.h"

namespace qc {

MeetingDetector::MeetingDetector(Services& services) : services_(services) {}

MeetingDetector& MeetingDetector::shared() {
    return Services::current().get<MeetingDetector>();
}

bool MeetingDetector::isDetectingNow() const {
    return false;
}
void MeetingDetector::recheckNow() {}

} // namespace qc
