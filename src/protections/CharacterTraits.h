#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qc {

// A code point read from UTF-16 text and the code units it took. An unpaired surrogate reads as
// itself, one unit long, the way ICU reads it.
struct CodePoint {
    char32_t value = 0;
    std::size_t units = 1;
};

inline bool isHighSurrogate(char16_t unit) {
    return (unit & 0xFC00) == 0xD800;
}
inline bool isLowSurrogate(char16_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}

// The code point that starts at `index` (< text.size()).
inline CodePoint codePointAt(std::u16string_view text, std::size_t index) {
    const char16_t unit = text[index];
    if (isHighSurrogate(unit) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
        return {0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[index + 1]) - 0xDC00), 2};
    }
    return {unit, 1};
}

// The code point that ends at `index` (> 0).
inline CodePoint codePointBefore(std::u16string_view text, std::size_t index) {
    const char16_t unit = text[index - 1];
    if (isLowSurrogate(unit) && index >= 2 && isHighSurrogate(text[index - 2])) {
        return {0x10000 + ((char32_t(text[index - 2]) - 0xD800) << 10) + (char32_t(unit) - 0xDC00), 2};
    }
    return {unit, 1};
}

// Unicode properties of one code point that the classifier tests, as bits.
namespace trait {
inline constexpr std::uint16_t whiteSpace = 1 << 0; // White_Space
inline constexpr std::uint16_t letter = 1 << 1;     // Alphabetic
inline constexpr std::uint16_t numeric = 1 << 2;    // any Numeric_Type
inline constexpr std::uint16_t uppercase = 1 << 3;  // Uppercase
inline constexpr std::uint16_t lowercase = 1 << 4;  // Lowercase
inline constexpr std::uint16_t digit = 1 << 5;      // General_Category Nd: what ICU's \d matches
// What ICU's \w matches: Alphabetic, marks, Nd, Pc, ZWNJ and ZWJ. ICU's \b is a change of this trait.
inline constexpr std::uint16_t word = 1 << 6;
// Grapheme_Extend or General_Category Cf: characters ICU's \b looks through.
inline constexpr std::uint16_t boundaryTransparent = 1 << 7;
} // namespace trait

namespace detail {
constexpr std::array<std::uint16_t, 128> makeAsciiTraits() {
    std::array<std::uint16_t, 128> table{};
    for (char32_t c = 0; c < 128; ++c) {
        std::uint16_t bits = 0;
        if ((c >= 9 && c <= 13) || c == ' ') bits |= trait::whiteSpace;
        if (c >= 'A' && c <= 'Z') bits |= trait::letter | trait::uppercase | trait::word;
        if (c >= 'a' && c <= 'z') bits |= trait::letter | trait::lowercase | trait::word;
        if (c >= '0' && c <= '9') bits |= trait::numeric | trait::digit | trait::word;
        if (c == '_') bits |= trait::word;
        table[c] = bits;
    }
    return table;
}
inline constexpr std::array<std::uint16_t, 128> asciiTraits = makeAsciiTraits();

std::uint16_t nonAsciiTraits(char32_t c);
} // namespace detail

// The trait bits of a code point: ASCII from a table, the rest from ICU's character properties.
inline std::uint16_t characterTraits(char32_t c) {
    return c < 128 ? detail::asciiTraits[c] : detail::nonAsciiTraits(c);
}

} // namespace qc
