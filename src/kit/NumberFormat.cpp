/*
 * Spells out NaN and the infinities by hand, then lets std::to_chars write the digits, whatever
 * the locale.
 */
#include "kit/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>

namespace qc {

std::string formatNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // A double's shortest form takes at most 24 characters, as in -1.7976931348623157e+308.
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc{}) return "?";
    return std::string(buffer.data(), end);
}

} // namespace qc
