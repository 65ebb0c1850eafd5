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

// The Unicode properties of one code point that the classifier reads, packed in 16 bits: eight trait
// bits, then what the grapheme cluster rules need.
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
// Grapheme_Cluster_Break, as ICU's UGraphemeClusterBreak value, in bits 8 to 12.
inline constexpr unsigned clusterBreakShift = 8;
inline constexpr std::uint16_t clusterBreakMask = 0x1F << clusterBreakShift;
inline constexpr std::uint16_t pictographic = 1 << 13; // Extended_Pictographic
// The Conjunct value below, in bits 14 and 15.
inline constexpr unsigned conjunctShift = 14;
} // namespace trait

// ICU's cluster rules add one to the default ones: a consonant of six Indic scripts, a virama and another
// such consonant (with combining marks or joiners between) stay one cluster.
enum class Conjunct : std::uint8_t {
    other,
    consonant, // a linking consonant
    virama,    // a linking virama
    extender,  // an extending mark of nonzero combining class, or a joiner
};

namespace detail {
// The values for ASCII: letters, digits, the underscore, white space, and the controls, CR and LF as
// cluster breaks (ICU's values 1, 2 and 5).
constexpr std::array<std::uint16_t, 128> makeAsciiProperties() {
    std::array<std::uint16_t, 128> table{};
    for (char32_t c = 0; c < 128; ++c) {
        std::uint16_t bits = 0;
        if ((c >= 9 && c <= 13) || c == ' ') bits |= trait::whiteSpace;
        if (c >= 'A' && c <= 'Z') bits |= trait::letter | trait::uppercase | trait::word;
        if (c >= 'a' && c <= 'z') bits |= trait::letter | trait::lowercase | trait::word;
        if (c >= '0' && c <= '9') bits |= trait::numeric | trait::digit | trait::word;
        if (c == '_') bits |= trait::word;
        const std::uint16_t clusterBreak = c == '\r' ? 2 : c == '\n' ? 5 : (c < 0x20 || c == 0x7F) ? 1 : 0;
        table[c] = static_cast<std::uint16_t>(bits | (clusterBreak << trait::clusterBreakShift));
    }
    return table;
}
inline constexpr std::array<std::uint16_t, 128> asciiProperties = makeAsciiProperties();

// The properties of every code point: the Basic Multilingual Plane in one flat table (128 KB, one read a
// lookup), the planes above it in blocks of 256, each distinct block stored once. The build writes the
// table from ICU's property data (protections/icu/MakeCharacterTable.cpp) as constant arrays of the
// program: nothing is computed or allocated at run time, and only the pages a lookup touches are read in.
inline constexpr char32_t plane0End = 0x10000;
inline constexpr char32_t codePointEnd = 0x110000;
inline constexpr std::size_t propertyBlockSize = 256;
struct PropertyBlocks {
    const std::uint16_t* plane0 = nullptr; // U+0000 to U+FFFF
    const std::uint16_t* index = nullptr;  // a block number for each 256 code points from U+10000
    const std::uint16_t* blocks = nullptr;
};
const PropertyBlocks& propertyBlocks();
} // namespace detail

// The property bits of a code point (at most U+10FFFF; a lone surrogate is its own code point), from the
// table that propertyBlocks() returns: loops over many characters fetch it once.
inline std::uint16_t characterProperties(const detail::PropertyBlocks& table, char32_t c) {
    if (c < detail::plane0End) return table.plane0[c];
    const std::size_t block = table.index[(c - detail::plane0End) / detail::propertyBlockSize];
    return table.blocks[block * detail::propertyBlockSize + c % detail::propertyBlockSize];
}

inline std::uint16_t characterProperties(char32_t c) {
    if (c < 128) return detail::asciiProperties[c];
    static const detail::PropertyBlocks& table = detail::propertyBlocks();
    return characterProperties(table, c);
}

// The Grapheme_Cluster_Break value among the property bits (ICU's UGraphemeClusterBreak).
inline unsigned clusterBreakOf(std::uint16_t properties) {
    return (properties & trait::clusterBreakMask) >> trait::clusterBreakShift;
}

} // namespace qc
