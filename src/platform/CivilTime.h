#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <optional>

namespace qc {

// A date and a time of day as a wall clock shows them, on the Gregorian calendar (extended backwards).
struct CivilTime {
    std::int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;
    int minute = 0;
    double second = 0;

    bool operator==(const CivilTime&) const = default;
};

// The moment at which a wall clock running `utcOffsetSeconds` ahead of UTC shows `civil`. Fields out of
// their range carry over (day 32 of January is the 1st of February).
Date dateFromCivil(const CivilTime& civil, double utcOffsetSeconds);

// What such a wall clock shows at `date`; none for a date too far from now to name (beyond about 30 million
// years either way) or not a number.
std::optional<CivilTime> civilFromDate(Date date, double utcOffsetSeconds);

} // namespace qc
