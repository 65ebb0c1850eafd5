/*
 * Packs what ICU knows of one code point into sixteen bits: single flags such as white space or
 * letter, and two small numbers, the grapheme cluster break value and the conjunct class, each
 * shifted to its own place. Most of it comes from direct property calls. The conjunct class also
 * needs two sets, which are built from patterns on the first call and shared by the later ones.
 */
#include "protections/icu/IcuProperties.h"

#include "protections/CharacterTraits.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

namespace qc::detail {
namespace {

struct ConjunctSets {
    icu::UnicodeSet consonants;
    icu::UnicodeSet viramas;
};

const ConjunctSets& conjunctSets() {
    static const ConjunctSets sets = [] {
        ConjunctSets made;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString scripts(
            u"[\\p{sc=Gujr}\\p{sc=Telu}\\p{sc=Mlym}\\p{sc=Orya}\\p{sc=Beng}\\p{sc=Deva}]");
        made.consonants.applyPattern(u"[" + scripts + u"&\\p{InSC=Consonant}]", status);
        made.viramas.applyPattern(u"[" + scripts + u"&\\p{InSC=Virama}]", status);
        // applyPattern does nothing once status holds a failure, so one check covers both
        // patterns. After a failure both sets are empty and no code point counts as a consonant or
        // a virama.
        if (U_FAILURE(status)) {
            made.consonants.clear();
            made.viramas.clear();
        }
        made.consonants.freeze();
        made.viramas.freeze();
        return made;
    }();
    return sets;
}

} // namespace

std::uint16_t propertiesFromIcu(char32_t c) {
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
    // The joiners U+200C and U+200D are named because they are format characters, which the
    // category tests here do not admit.
    if (alphabetic || mark || category == U_DECIMAL_DIGIT_NUMBER || category == U_CONNECTOR_PUNCTUATION ||
        c == 0x200C || c == 0x200D) {
        bits |= trait::word;
    }
    if (category == U_FORMAT_CHAR || u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND)) {
        bits |= trait::boundaryTransparent;
    }
    const auto clusterBreak =
        static_cast<std::uint16_t>(u_getIntPropertyValue(cp, UCHAR_GRAPHEME_CLUSTER_BREAK));
    bits |= static_cast<std::uint16_t>(clusterBreak << trait::clusterBreakShift);
    if (u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC)) bits |= trait::pictographic;
    Conjunct conjunct = Conjunct::other;
    // Viramas are tested before extenders because one can pass both tests: U+094D has cluster
    // break Extend and combining class 9.
    if (conjunctSets().consonants.contains(cp)) {
        conjunct = Conjunct::consonant;
    } else if (conjunctSets().viramas.contains(cp)) {
        conjunct = Conjunct::virama;
    } else if (clusterBreak == U_GCB_ZWJ || (clusterBreak == U_GCB_EXTEND && u_getCombiningClass(cp) != 0)) {
        conjunct = Conjunct::extender;
    }
    bits |= static_cast<std::uint16_t>(static_cast<unsigned>(conjunct) << trait::conjunctShift);
    return bits;
}

} // namespace qc::detail
