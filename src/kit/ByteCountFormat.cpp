#include "kit/ByteCountFormat.h"

#include <array>

namespace qc {

namespace {

struct Unit {
    const char* name;
    std::int64_t bytes;
    int decimals;
};

constexpr std::array<Unit, 5> kUnits{{{"KB", 1'000, 0},
                                      {"MB", 1'000'000, 1},
                                      {"GB", 1'000'000'000, 2},
                                      {"TB", 1'000'000'000'000, 2},
                                      {"PB", 1'000'000'000'000'000, 2}}};

std::int64_t power10(int exponent) {
    std::int64_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// value / 10^decimals in decimal, without trailing zeros in the fraction.
std::string fixed(std::int64_t value, int decimals) {
    const std::int64_t scale = power10(decimals);
    std::string text = std::to_string(value / scale);
    if (decimals == 0) return text;
    std::string fraction = std::to_string(value % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

} // namespace

std::string formatByteCount(std::int64_t bytes) {
    if (bytes < 0) {
        // Sizes are never negative; a difference may be. Kept clear of the one value with no opposite.
        const std::int64_t magnitude = bytes == INT64_MIN ? INT64_MAX : -bytes;
        return "-" + formatByteCount(magnitude);
    }
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1'000) return std::to_string(bytes) + " bytes";
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        const Unit& unit = kUnits[i];
        // The size in steps of the last digit shown, rounded half up, in integers throughout.
        const std::int64_t step = unit.bytes / power10(unit.decimals);
        const std::int64_t steps = bytes / step + (bytes % step >= (step + 1) / 2 ? 1 : 0);
        // 999,500 bytes round to 1,000 KB, which is written as the next unit.
        if (steps >= 1'000 * power10(unit.decimals) && i + 1 < kUnits.size()) continue;
        return fixed(steps, unit.decimals) + " " + unit.name;
    }
    return {};
}

} // namespace qc
