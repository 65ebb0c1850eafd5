/*
 * Packs the Unicode properties of each code point into 16 bits with ICU and stores them in a table
 * that shares equal blocks. propertyBoundaries() lists where a value may change, PropertyTable
 * asks propertiesFromIcu() once for each range between boundaries, and propertyBlocks() builds the
 * table on first use. The boundary list and propertiesFromIcu() must cover the same properties:
 * one that is read but not listed would spread a wrong value over a whole range.
 */
#include "protections/CharacterTraits.h"

#include <unicode/uchar.h>
#include <unicode/ucpmap.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace qc::detail {
namespace {

constexpr char32_t kCodePoints = 0x110000;

struct ConjunctSets {
    icu::UnicodeSet consonants;
    icu::UnicodeSet viramas;
};

// Both sets are limited to six scripts. If either pattern fails, both are emptied, so the conjunct
// rule is dropped whole rather than half applied.
const ConjunctSets& conjunctSets() {
    static const ConjunctSets sets = [] {
        ConjunctSets made;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString scripts(
            u"[\\p{sc=Gujr}\\p{sc=Telu}\\p{sc=Mlym}\\p{sc=Orya}\\p{sc=Beng}\\p{sc=Deva}]");
        // ICU calls return at once when the status already holds a failure, so one check after
        // both patterns is enough.
        made.consonants.applyPattern(u"[" + scripts + u"&\\p{InSC=Consonant}]", status);
        made.viramas.applyPattern(u"[" + scripts + u"&\\p{InSC=Virama}]", status);
        if (U_FAILURE(status)) {
            made.consonants.clear();
            made.viramas.clear();
        }
        // Freezing makes the sets immutable, so they can be shared by readers and looked up
        // faster.
        made.consonants.freeze();
        made.viramas.freeze();
        return made;
    }();
    return sets;
}

// Every code point where one of the properties that propertiesFromIcu reads changes value.
std::vector<char32_t> propertyBoundaries(bool& complete) {
    // propertiesFromIcu() tests 0x200C and 0x200D by value, so that pair gets boundaries of its
    // own. The first and last entries make the neighbouring pairs cover the whole code space.
    std::vector<char32_t> starts = {0, 0x200C, 0x200E, kCodePoints};
    auto addSet = [&starts](const icu::UnicodeSet& set) {
        for (int32_t i = 0; i < set.getRangeCount(); ++i) {
            starts.push_back(static_cast<char32_t>(set.getRangeStart(i)));
            // ICU's range ends are inclusive, so the next value starts one later: a range 0x41 to
            // 0x5A adds 0x41 and 0x5B.
            starts.push_back(static_cast<char32_t>(set.getRangeEnd(i)) + 1);
        }
    };
    complete = true;
    for (const UProperty property : {UCHAR_GENERAL_CATEGORY, UCHAR_GRAPHEME_CLUSTER_BREAK, UCHAR_NUMERIC_TYPE,
                                     UCHAR_CANONICAL_COMBINING_CLASS}) {
        UErrorCode status = U_ZERO_ERROR;
        const UCPMap* map = u_getIntPropertyMap(property, &status);
        if (U_FAILURE(status)) {
            // One missing property makes the list unusable as a whole; the caller then ignores it
            // and asks about each code point.
            complete = false;
            continue;
        }
        for (UChar32 start = 0; start < static_cast<UChar32>(kCodePoints);) {
            const UChar32 end =
                ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, nullptr);
            // An end below the start would keep the loop from ever advancing.
            if (end < start) break;
            starts.push_back(static_cast<char32_t>(start));
            start = end + 1;
        }
    }
    for (const UProperty property : {UCHAR_WHITE_SPACE, UCHAR_ALPHABETIC, UCHAR_UPPERCASE, UCHAR_LOWERCASE,
                                     UCHAR_GRAPHEME_EXTEND, UCHAR_EXTENDED_PICTOGRAPHIC}) {
        UErrorCode status = U_ZERO_ERROR;
        const USet* set = u_getBinaryPropertySet(property, &status);
        if (U_FAILURE(status)) {
            complete = false;
            continue;
        }
        addSet(*icu::UnicodeSet::fromUSet(set));
    }
    addSet(conjunctSets().consonants);
    addSet(conjunctSets().viramas);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The table behind characterProperties. Built from the ranges of ICU's property data, so building reads
// each range once rather than each code point.
class PropertyTable {
public:
    PropertyTable() {
        bool complete = false;
        const std::vector<char32_t> starts = propertyBoundaries(complete);
        std::vector<std::uint16_t> all(kCodePoints);
        if (complete) {
            // The value at a range's first code point stands for the whole range. The last entry
            // is the end of the code space, so it only closes the range before it.
            for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
                std::fill(all.begin() + starts[k], all.begin() + starts[k + 1], propertiesFromIcu(starts[k]));
            }
        } else { // ICU could not list its ranges: ask it about each code point, once
            for (char32_t c = 0; c < kCodePoints; ++c)
                all[c] = propertiesFromIcu(c);
        }
        std::unordered_map<std::u16string, std::uint16_t> seen;
        index_.resize(kCodePoints / kBlock);
        for (std::size_t block = 0; block < index_.size(); ++block) {
            std::u16string key(kBlock, u'\0');
            std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(block * kBlock), kBlock, key.begin());
            // The number is the count of distinct blocks seen so far: the first gets 0, the next
            // new one 1. That is also its place in blocks_, because a new block is appended right
            // here. There are at most 4352 blocks, so the number fits in 16 bits.
            const auto [found, added] = seen.try_emplace(key, static_cast<std::uint16_t>(seen.size()));
            if (added) blocks_.insert(blocks_.end(), key.begin(), key.end());
            index_[block] = found->second;
        }
        plane0_.assign(all.begin(), all.begin() + 0x10000);
        // Taken last, because growing the vectors could move their storage and leave these
        // pointers dangling. A copy of this object would still point into the original's vectors.
        view_ = {plane0_.data(), index_.data(), blocks_.data()};
    }

    const PropertyBlocks& view() const { return view_; }

private:
    static constexpr std::size_t kBlock = 256;
    std::vector<std::uint16_t> plane0_;
    std::vector<std::uint16_t> index_;
    std::vector<std::uint16_t> blocks_;
    PropertyBlocks view_;
};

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
    if (alphabetic || mark || category == U_DECIMAL_DIGIT_NUMBER || category == U_CONNECTOR_PUNCTUATION ||
        c == 0x200C || c == 0x200D) {
        bits |= trait::word;
    }
    if (category == U_FORMAT_CHAR || u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND)) {
        bits |= trait::boundaryTransparent;
    }
    const auto clusterBreak =
        static_cast<std::uint16_t>(u_getIntPropertyValue(cp, UCHAR_GRAPHEME_CLUSTER_BREAK));
    // The value must stay below 32 to fit its five bits; a larger one would spill into the
    // pictographic bit. A value of 5 is stored as 0x500.
    bits |= static_cast<std::uint16_t>(clusterBreak << trait::clusterBreakShift);
    if (u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC)) bits |= trait::pictographic;
    Conjunct conjunct = Conjunct::other;
    // The order matters: a virama usually is an extending mark of nonzero combining class itself,
    // so testing for extenders first would hide it from the conjunct rule.
    if (conjunctSets().consonants.contains(cp)) {
        conjunct = Conjunct::consonant;
    } else if (conjunctSets().viramas.contains(cp)) {
        conjunct = Conjunct::virama;
    } else if (clusterBreak == U_GCB_ZWJ || (clusterBreak == U_GCB_EXTEND && u_getCombiningClass(cp) != 0)) {
        conjunct = Conjunct::extender;
    }
    // These are the top two bits, so the widest value, extender (3), becomes 0xC000 and still
    // fits.
    bits |= static_cast<std::uint16_t>(static_cast<unsigned>(conjunct) << trait::conjunctShift);
    return bits;
}

// The static table is built once, on the first call, even when several threads arrive together. It
// lives until the program ends, so callers may keep the reference.
const PropertyBlocks& propertyBlocks() {
    static const PropertyTable table;
    return table.view();
}

} // namespace qc::detail
