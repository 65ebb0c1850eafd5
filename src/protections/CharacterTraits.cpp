#include "protections/CharacterTraits.h"

#include <unicode/uchar.h>

namespace qc::detail {

std::uint16_t nonAsciiTraits(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    std::uint16_t bits = 0;
    if (u_isUWhiteSpace(cp)) bits |= trait::whiteSpace;
    const bool alphabetic = u_isUAlphabetic(cp);
    if (alphabetic) bits |= trait::letter;
    if (u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE) bits |= trait::numeric;
    if (u_isUUppercase(cp)) bits |= trait::uppercase;
    if (u_isULowercase(cp)) bits |= trait::lowercase;
    const std::int8_t category = u_charType(cp);
    if (category == U_DECIMAL_DIGIT_NUMBER) bits |= trait::digit;
    const bool mark = category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
                      category == U_COMBINING_SPACING_MARK;
    if (alphabetic || mark || category == U_DECIMAL_DIGIT_NUMBER || category == U_CONNECTOR_PUNCTUATION ||
        c == 0x200C || c == 0x200D) {
        bits |= trait::word;
    }
    if (category == U_FORMAT_CHAR || u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND)) {
        bits |= trait::boundaryTransparent;
    }
    return bits;
}

} // namespace qc::detail
