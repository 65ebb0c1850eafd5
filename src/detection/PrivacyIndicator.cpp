#include "detection/PrivacyIndicator.h"

namespace qc {

bool PrivacyIndicator::SustainTracker::update(bool lit, Date now) {
    if (lastSample && now - *lastSample > kMaxGapSeconds) litSince.reset();
    lastSample = now;
    if (!lit) {
        litSince.reset();
        return false;
    }
    if (!litSince) litSince = now;
    return now - *litSince >= kSustainSeconds;
}

} // namespace qc
