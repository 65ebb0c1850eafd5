#pragma once

#include "core/Detectors.h"

namespace qc {

class Services;

// Call detection and calendar auto-arm as the core reaches them, each created on its first use in the
// Services this set was built with.
class DetectorSet final : public Detectors {
public:
    explicit DetectorSet(Services& services) : services_(services) {}

    bool isDetectingNow() const override;
    void recheckNow() override;
    void evaluateCalendar() override;
    void calendarSessionDismissedByUser() override;
    void calendarSessionPaused() override;
    void clearCalendarSessionKeys() override;

private:
    Services& services_;
};

} // namespace qc
