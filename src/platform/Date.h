#pragma once

#include <cmath>
#include <compare>
#include <optional>

namespace qc {

// A moment in time, kept as seconds since 1970-01-01 00:00:00 UTC in a double.
// A double rather than a std::chrono time_point: stored values reach the "distant future" (the first
// instant of the year 4001), which overflows the nanosecond system clock, and they may come from outside
// as NaN or infinity, which must read without undefined behaviour.
class Date {
public:
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double kReferenceOffset = 978307200.0;
    // The first instant of the year 4001, UTC, in seconds since 1970.
    static constexpr double kDistantFutureSince1970 = 64092211200.0;

    constexpr Date() = default;
    static constexpr Date since1970(double seconds) { return Date(seconds); }
    static constexpr Date since2001(double seconds) { return Date(seconds + kReferenceOffset); }
    static constexpr Date distantFuture() { return Date(kDistantFutureSince1970); }

    constexpr double secondsSince1970() const { return seconds_; }
    constexpr double secondsSince2001() const { return seconds_ - kReferenceOffset; }

    constexpr Date operator+(double seconds) const { return Date(seconds_ + seconds); }
    constexpr Date operator-(double seconds) const { return Date(seconds_ - seconds); }
    constexpr double operator-(Date other) const { return seconds_ - other.seconds_; }
    constexpr bool operator==(const Date&) const = default;
    constexpr auto operator<=>(const Date& other) const { return seconds_ <=> other.seconds_; }

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

// Reads a stored stamp in seconds since 1970: NaN reads as absent, +inf as the distant future,
// -inf and other values as they are (callers compare them against their own thresholds).
inline std::optional<Date> dateFromStamp1970(double seconds) {
    if (std::isnan(seconds)) return std::nullopt;
    if (std::isinf(seconds) && seconds > 0) return Date::distantFuture();
    return Date::since1970(seconds);
}

} // namespace qc
