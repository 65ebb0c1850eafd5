/*
 * Converts between a moment and a wall clock's date and time by integer day arithmetic, without
 * the system's time zone functions. Both directions count years from March, which puts the leap
 * day last, in eras of 400 years or 146097 days.
 */
#include "platform/CivilTime.h"

#include <cmath>

namespace qc {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a Gregorian date (the month may lie outside 1 to 12 and carries into the year).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Month 13 of 2023 becomes January 2024, and month 0 becomes December 2022.
    year += (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
    month = ((month - 1) % 12 + 12) % 12 + 1;
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // March 1 gives 0 and January 1 gives 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

Date dateFromCivil(const CivilTime& civil, double utcOffsetSeconds) {
    // The day is added outside, so any overflow simply counts on.
    const auto days = static_cast<double>(daysFromCivil(civil.year, civil.month, 1) + civil.day - 1);
    const double seconds = days * kSecondsPerDay + civil.hour * 3600.0 + civil.minute * 60.0 + civil.second;
    return Date::since1970(seconds - utcOffsetSeconds);
}

std::optional<CivilTime> civilFromDate(Date date, double utcOffsetSeconds) {
    const double local = date.secondsSince1970() + utcOffsetSeconds;
    // The bound also keeps the conversion to an integer within range.
    if (!std::isfinite(local) || std::fabs(local) > 1e15) return std::nullopt;
    // Rounding down keeps earlier times right: -1 second is day -1 at 23:59:59.
    const double dayNumber = std::floor(local / kSecondsPerDay);
    double secondOfDay = local - dayNumber * kSecondsPerDay;
    const auto z = static_cast<std::int64_t>(dayNumber) + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // The corrections remove leap days, so the era's last day, 146096, stays in year 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    CivilTime civil;
    civil.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // Here 0 is March and 10 is January, which belongs to the next calendar year.
    civil.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
    civil.hour = static_cast<int>(secondOfDay / 3600.0);
    secondOfDay -= civil.hour * 3600.0;
    civil.minute = static_cast<int>(secondOfDay / 60.0);
    civil.second = secondOfDay - civil.minute * 60.0;
    return civil;
}

} // namespace qc
