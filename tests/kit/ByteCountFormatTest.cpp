/*
 * Checks the text for byte counts, in steps of 1,000: whole KB, up to one decimal for MB and up to
 * two from GB on.
 */
#include "kit/ByteCountFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(ByteCountFormat, WritesSizesInDecimalUnitsRoundedToTheirDigits) {
    struct Case {
        std::int64_t bytes;
        std::string text;
    };
    // Rounding can move a size up a unit: 999,950,000 is 999.95 MB, which rounds to 1,000.0 and so
    // reads 1 GB. Negative sizes round by magnitude, and PB takes whatever is larger, even past
    // 1,000.
    const std::vector<Case> cases{
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {1'499, "1 KB"},
        {1'500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},     // 1,000 KB rounded is written in the next unit
        {1'000'000, "1 MB"},   // no trailing zero
        {1'250'000, "1.3 MB"}, // half up
        {5'728'640, "5.7 MB"},
        {15'728'640, "15.7 MB"}, // the attachment budget
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'500'000'000, "1.5 GB"},
        {2'000'000'000'000, "2 TB"},
        {-1'500, "-2 KB"},
        {INT64_MAX, "9223.37 PB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatByteCount(c.bytes), c.text);
    }
}

} // namespace
} // namespace qc
