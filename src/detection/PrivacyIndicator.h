#pragma once

#include "platform/Date.h"

#include <optional>

namespace qc {

// The system's recording indicator. Recognising its window in the window list arrives with the window
// server's window list; what is here is the filter that turns its flicker into a steady signal.
struct PrivacyIndicator {
    PrivacyIndicator() = delete;

    // Reports the indicator only once it has stayed lit for kSustainSeconds. A sample more than
    // kMaxGapSeconds after the previous one breaks the run, since nobody watched in between.
    struct SustainTracker {
        static constexpr double kMaxGapSeconds = 5.0;
        static constexpr double kSustainSeconds = 15.0;

        std::optional<Date> litSince;   // start of the current unbroken run of lit samples
        std::optional<Date> lastSample; // time of the previous sample, lit or not

        bool update(bool lit, Date now);
        bool operator==(const SustainTracker&) const = default;
    };
};

} // namespace qc
