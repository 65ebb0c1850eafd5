/*
 * Compares the character table with ICU's own answers, code point by code point.
 */
#include "protections/CharacterTraits.h"
#include "protections/icu/IcuProperties.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(CharacterTraits, TheTableHoldsWhatIcuSaysOfEveryCodePoint) {
    // The bound is one past U+10FFFF, the last code point; surrogates are included.
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (characterProperties(c) != detail::propertiesFromIcu(c)) {
            // FAIL leaves the test, so only the first mismatch is reported.
            FAIL() << "U+" << std::hex << static_cast<std::uint32_t>(c) << ": " << characterProperties(c)
                   << " in the table, " << detail::propertiesFromIcu(c) << " from ICU";
        }
    }
}

} // namespace
} // namespace qc
