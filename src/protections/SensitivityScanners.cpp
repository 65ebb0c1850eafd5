#include "protections/SensitivityScanners.h"

#include "protections/AsciiFinder.h"
#include "protections/CharacterTraits.h"

#include <algorithm>
#include <cstring>

namespace qc::sensitivity {
namespace {

// ASCII character classes of the patterns, as bits.
constexpr std::uint8_t kUpper = 1 << 0;       // A-Z
constexpr std::uint8_t kLower = 1 << 1;       // a-z
constexpr std::uint8_t kDigit = 1 << 2;       // 0-9
constexpr std::uint8_t kUnderscore = 1 << 3;  // _
constexpr std::uint8_t kHyphen = 1 << 4;      // -
constexpr std::uint8_t kDot = 1 << 5;         // .
constexpr std::uint8_t kTilde = 1 << 6;       // ~
constexpr std::uint8_t kPercentPlus = 1 << 7; // % +

constexpr std::uint8_t kLetter = kUpper | kLower;
constexpr std::uint8_t kAlnum = kLetter | kDigit;
constexpr std::uint8_t kUpperAlnum = kUpper | kDigit;
constexpr std::uint8_t kWord = kAlnum | kUnderscore;            // [A-Za-z0-9_]
constexpr std::uint8_t kToken = kWord | kHyphen;                // [A-Za-z0-9_-], base64url
constexpr std::uint8_t kAlnumHyphen = kAlnum | kHyphen;         // [A-Za-z0-9-]
constexpr std::uint8_t kPathComponent = kToken | kDot | kTilde; // [A-Za-z0-9._~-]
constexpr std::uint8_t kMailbox = kToken | kDot | kPercentPlus; // [A-Za-z0-9._%+-]
constexpr std::uint8_t kDomain = kAlnumHyphen | kDot;           // [A-Za-z0-9.-]

constexpr std::array<std::uint8_t, 128> makeClasses() {
    std::array<std::uint8_t, 128> table{};
    for (char16_t c = 'A'; c <= 'Z'; ++c)
        table[c] = kUpper;
    for (char16_t c = 'a'; c <= 'z'; ++c)
        table[c] = kLower;
    for (char16_t c = '0'; c <= '9'; ++c)
        table[c] = kDigit;
    table['_'] = kUnderscore;
    table['-'] = kHyphen;
    table['.'] = kDot;
    table['~'] = kTilde;
    table['%'] = kPercentPlus;
    table['+'] = kPercentPlus;
    return table;
}
constexpr std::array<std::uint8_t, 128> kClasses = makeClasses();

// The pairs of ASCII characters that open a pattern, as a table indexed by both characters: in most
// text no two adjacent characters are such a pair, so one lookup a position rules each position out.
constexpr std::uint8_t kOpensArmour = 1 << 0;    // "--", of "-----BEGIN"
constexpr std::uint8_t kOpensJwt = 1 << 1;       // "ey", of "eyJ"
constexpr std::uint8_t kOpensSecretKey = 1 << 2; // "sk", of "sk-"
constexpr std::uint8_t kOpensVendorKey = 1 << 3; // the first two characters of a vendor form

constexpr std::array<std::uint8_t, 128 * 128> makePairOpenings() {
    std::array<std::uint8_t, 128 * 128> table{};
    for (const std::u16string_view pair : {u"AK", u"AI", u"gh", u"gi", u"gl", u"np", u"sk", u"rk", u"xo"}) {
        table[pair[0] * 128 + pair[1]] |= kOpensVendorKey;
    }
    table['-' * 128 + '-'] |= kOpensArmour;
    table['e' * 128 + 'y'] |= kOpensJwt;
    table['s' * 128 + 'k'] |= kOpensSecretKey;
    return table;
}
constexpr std::array<std::uint8_t, 128 * 128> kPairOpenings = makePairOpenings();

std::uint8_t pairOpening(char16_t first, char16_t second) {
    return kPairOpenings[first * 128u + second];
}

bool inClass(char16_t unit, std::uint8_t mask) {
    return unit < 128 && (kClasses[unit] & mask) != 0;
}

bool hasAt(std::u16string_view text, std::size_t at, std::u16string_view literal) {
    return at <= text.size() && text.substr(at).starts_with(literal);
}

// Whether at least `need` units from `from` belong to the class; looks at no more than `need` of them.
bool runOfAtLeast(std::u16string_view text, std::size_t from, std::size_t need, std::uint8_t mask,
                  ScanSteps& steps) {
    if (from > text.size() || text.size() - from < need) return false;
    std::size_t i = 0;
    while (i < need && inClass(text[from + i], mask))
        ++i;
    steps.add(i);
    return i == need;
}

// The end of the run of units of the class that starts at `from`.
std::size_t runEnd(std::u16string_view text, std::size_t from, std::uint8_t mask) {
    const char16_t* const units = text.data();
    const std::size_t size = text.size();
    std::size_t end = from;
    while (end < size && units[end] < 128 && (kClasses[units[end]] & mask) != 0)
        ++end;
    return end;
}

bool isLineTerminator(char16_t unit) {
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// The text without the one line terminator (or CR LF) that ICU's $ lets stand after the end of a match.
std::u16string_view withoutFinalLineTerminator(std::u16string_view text) {
    if (text.ends_with(u"\r\n")) return text.substr(0, text.size() - 2);
    if (!text.empty() && isLineTerminator(text.back())) return text.substr(0, text.size() - 1);
    return text;
}

bool isDecimalDigit(CodePoint c) {
    if (c.value < 128) return c.value >= '0' && c.value <= '9';
    return (characterProperties(c.value) & trait::digit) != 0;
}

} // namespace

bool containsJwt(std::u16string_view text, ScanSteps& steps, std::size_t from) {
    // Each segment is a whole run of the alphabet, the first two ending at a dot. The first match of the
    // header's opening "eyJ" in a run leaves the most of the run after it, so the rest of that run need
    // not be searched: each run is read once.
    static constexpr AsciiFinder opening(u"eyJ");
    const std::size_t size = text.size();
    while (from < size) {
        const std::size_t at = opening.find(text, from);
        steps.add((at == AsciiFinder::npos ? size : at) - from + 3);
        if (at == AsciiFinder::npos) return false;
        const std::size_t firstEnd = runEnd(text, at + 3, kToken);
        steps.add(firstEnd - at);
        from = firstEnd;
        if (firstEnd - (at + 3) < 5 || firstEnd == size || text[firstEnd] != u'.') continue;
        const std::size_t secondEnd = runEnd(text, firstEnd + 1, kToken);
        steps.add(secondEnd - firstEnd);
        if (secondEnd - (firstEnd + 1) < 5 || secondEnd == size || text[secondEnd] != u'.') continue;
        if (runOfAtLeast(text, secondEnd + 1, 5, kToken, steps)) return true;
    }
    return false;
}

namespace {

// Whether a vendor form of `forms` starts at `at`, which does not follow a letter, digit or underscore.
bool vendorKeyAt(std::u16string_view text, std::size_t at, std::uint8_t forms, ScanSteps& steps) {
    auto wants = [forms](int form) { return (forms & (1u << form)) != 0; };
    const std::size_t size = text.size();
    switch (text[at]) {
    case u'A':
        if (wants(0) && hasAt(text, at, u"AKIA") && runOfAtLeast(text, at + 4, 16, kUpperAlnum, steps))
            return true;
        return wants(5) && hasAt(text, at, u"AIza") && runOfAtLeast(text, at + 4, 35, kToken, steps);
    case u'g':
        if (wants(1) && hasAt(text, at, u"gh") && at + 3 < size &&
            std::u16string_view(u"pousr").find(text[at + 2]) != std::u16string_view::npos &&
            text[at + 3] == u'_' && runOfAtLeast(text, at + 4, 30, kAlnum, steps)) {
            return true;
        }
        if (wants(2) && hasAt(text, at, u"github_pat_") && runOfAtLeast(text, at + 11, 22, kWord, steps)) {
            return true;
        }
        return wants(3) && hasAt(text, at, u"glpat-") && runOfAtLeast(text, at + 6, 20, kToken, steps);
    case u'n':
        return wants(4) && hasAt(text, at, u"npm_") && runOfAtLeast(text, at + 4, 36, kAlnum, steps);
    case u's':
    case u'r':
        return wants(6) && hasAt(text, at + 1, u"k_") &&
               (hasAt(text, at + 3, u"live_") || hasAt(text, at + 3, u"test_")) &&
               runOfAtLeast(text, at + 8, 16, kAlnum, steps);
    case u'x':
        return wants(7) && hasAt(text, at, u"xox") && at + 4 < size &&
               std::u16string_view(u"baprs").find(text[at + 3]) != std::u16string_view::npos &&
               text[at + 4] == u'-' && runOfAtLeast(text, at + 5, 10, kAlnumHyphen, steps);
    default:
        return false;
    }
}

} // namespace

PairScan scanPairs(std::u16string_view text, std::uint8_t vendorForms, ScanSteps& steps) {
    PairScan scan;
    std::uint8_t pending =
        kOpensArmour | kOpensJwt | kOpensSecretKey | (vendorForms != 0 ? kOpensVendorKey : 0);
    const char16_t* const units = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i + 1 < size && pending != 0) {
        // Eight pairs at a time while the nine characters are ASCII and open nothing still sought.
        if (i + 9 <= size) {
            std::uint64_t four[2] = {};
            std::memcpy(four, units + i, sizeof four);
            if (((four[0] | four[1]) & 0xFF80FF80FF80FF80) == 0 && units[i + 8] < 128) {
                unsigned opens = 0;
                for (std::size_t k = 0; k < 8; ++k)
                    opens |= pairOpening(units[i + k], units[i + k + 1]);
                if ((opens & pending) == 0) {
                    i += 8;
                    continue;
                }
            }
        }
        if (units[i + 1] >= 128) { // no pair holds it: skip both pairs
            i += 2;
            continue;
        }
        const std::uint8_t opens = units[i] < 128 ? pairOpening(units[i], units[i + 1]) & pending : 0;
        if ((opens & kOpensArmour) != 0 && hasAt(text, i, u"-----")) {
            scan.armour = i;
            pending &= ~kOpensArmour;
        }
        if ((opens & kOpensJwt) != 0 && i + 2 < size && units[i + 2] == u'J') {
            scan.jwt = i;
            pending &= ~kOpensJwt;
        }
        if ((opens & kOpensSecretKey) != 0 && i + 2 < size && units[i + 2] == u'-') {
            scan.secretKey = i;
            pending &= ~kOpensSecretKey;
        }
        if ((opens & kOpensVendorKey) != 0 && (i == 0 || !inClass(units[i - 1], kWord)) &&
            vendorKeyAt(text, i, vendorForms, steps)) {
            scan.vendorKey = true;
            pending &= ~kOpensVendorKey;
        }
        ++i;
    }
    steps.add(i + 1);
    return scan;
}

bool containsVendorKey(std::u16string_view text, std::uint8_t forms, ScanSteps& steps) {
    return scanPairs(text, forms, steps).vendorKey;
}

std::optional<std::u16string_view> SecretKeyMatches::next() {
    static constexpr AsciiFinder prefix(u"sk-");
    while (position_ < text_.size()) {
        const std::size_t at = prefix.find(text_, position_);
        if (at == AsciiFinder::npos) break;
        steps_.add(at - position_ + 3);
        if (at > 0 && inClass(text_[at - 1], kToken)) {
            position_ = at + 1;
            continue;
        }
        // The body runs as far as its characters go. No later "sk-" inside that run can start a match,
        // since one of those characters precedes it, so the search resumes after the run either way.
        const std::size_t end = runEnd(text_, at + 3, kToken);
        steps_.add(end - at);
        position_ = end;
        if (end - (at + 3) >= 20) return text_.substr(at + 3, end - (at + 3));
    }
    position_ = text_.size();
    return std::nullopt;
}

std::optional<std::u16string_view> CardCandidates::next() {
    const std::size_t size = text_.size();
    const char16_t* const units = text_.data();
    const detail::PropertyBlocks* table = nullptr; // fetched at the first character outside ASCII
    while (position_ < size) {
        std::size_t start = position_;
        CodePoint c;
        while (true) {
            // Most text is ASCII, which needs no decoding: pass over it four code units at a time while
            // none is a digit or outside ASCII.
            while (start + 4 <= size) {
                std::uint64_t four = 0;
                std::memcpy(&four, units + start, sizeof four);
                constexpr std::uint64_t kLanes = 0x0001000100010001;
                // In each 16-bit lane below 0x80: bit 7 of v + 0x50 is v >= '0', of v + 0x46 is v > '9'.
                const std::uint64_t digits =
                    (four + 0x50 * kLanes) & ~(four + 0x46 * kLanes) & (0x80 * kLanes);
                if ((four & (0xFF80 * kLanes)) != 0 || digits != 0) break;
                start += 4;
            }
            while (start < size && units[start] < 128 && static_cast<unsigned>(units[start] - u'0') > 9)
                ++start;
            // And over the other characters of the Basic Multilingual Plane without decoding.
            if (start < size && units[start] >= 128 && table == nullptr) table = &detail::propertyBlocks();
            while (start < size && units[start] >= 128 && !isHighSurrogate(units[start]) &&
                   !isLowSurrogate(units[start]) &&
                   (characterProperties(*table, units[start]) & trait::digit) == 0) {
                ++start;
            }
            if (start == size) break;
            c = codePointAt(text_, start);
            if (isDecimalDigit(c)) break;
            start += c.units; // an ASCII character after others, or one outside the Basic Multilingual Plane
        }
        steps_.add(start - position_);
        if (start >= size) break;
        if (start > 0 && inClass(units[start - 1], kWord)) {
            // No boundary before a digit after an ASCII letter, digit or underscore, nor anywhere in the
            // rest of their run: no match starts before its end.
            position_ = std::max(runEnd(text_, start, kWord), start + c.units);
            steps_.add(position_ - start);
            continue;
        }
        if (const std::size_t end = matchEndAt(start); end != npos) {
            position_ = end;
            return text_.substr(start, end - start);
        }
        position_ = start + c.units;
    }
    position_ = size;
    return std::nullopt;
}

// The end of the match that ICU's backtracking would find at `start`: the longest run of 13 to 19
// digits, each with an optional blank or hyphen, whose end is a word boundary, trying for each count
// first the end after the separator and then the end after the digit.
std::size_t CardCandidates::matchEndAt(std::size_t start) {
    if (!isWordBoundary(start)) return npos;
    constexpr std::size_t kMaxDigits = 19;
    constexpr std::size_t kMinDigits = 13;
    constexpr std::size_t kNone = std::u16string_view::npos;
    // Where the run could end after its 13th to 19th digit: after the digit, or after its separator.
    std::array<std::size_t, kMaxDigits - kMinDigits + 1> afterDigit{};
    std::array<std::size_t, kMaxDigits - kMinDigits + 1> afterSeparator{};
    std::size_t digits = 0;
    std::size_t position = start;
    const std::size_t size = text_.size();
    const char16_t* const units = text_.data();
    while (digits < kMaxDigits && position < size) {
        std::size_t length = 1; // ASCII digits need no decoding
        if (static_cast<unsigned>(units[position] - u'0') > 9) {
            length = units[position] < 128 ? 0 : digitUnitsBeyondAscii(position);
            if (length == 0) break;
        }
        position += length;
        ++digits;
        const bool counts = digits >= kMinDigits;
        if (counts) {
            afterDigit[digits - kMinDigits] = position;
            afterSeparator[digits - kMinDigits] = kNone;
        }
        if (position < size && (units[position] == u' ' || units[position] == u'-')) {
            if (counts) afterSeparator[digits - kMinDigits] = position + 1;
            if (position + 1 == size) break;
            const char16_t after = units[position + 1];
            if (static_cast<unsigned>(after - u'0') > 9 &&
                (after < 128 || digitUnitsBeyondAscii(position + 1) == 0)) {
                break;
            }
            ++position;
        }
    }
    steps_.add(position - start + 1);
    for (std::size_t count = digits; count >= kMinDigits; --count) {
        const std::size_t k = count - kMinDigits;
        if (afterSeparator[k] != kNone && isWordBoundary(afterSeparator[k])) return afterSeparator[k];
        if (isWordBoundary(afterDigit[k])) return afterDigit[k];
    }
    return npos;
}

std::size_t CardCandidates::digitUnitsBeyondAscii(std::size_t at) const {
    const CodePoint c = codePointAt(text_, at);
    return isDecimalDigit(c) ? c.units : 0;
}

bool CardCandidates::isWordBoundary(std::size_t position) {
    if (position > 0 && position < text_.size()) {
        const char16_t before = text_[position - 1];
        const char16_t at = text_[position];
        // Between two ASCII characters, neither of which the boundary looks through.
        if ((before | at) < 128) return ((kClasses[before] & kWord) != 0) != ((kClasses[at] & kWord) != 0);
    }
    return isWordBoundaryBeyondAscii(position);
}

bool CardCandidates::isWordBoundaryBeyondAscii(std::size_t position) {
    bool atWord = false;
    if (position < text_.size()) {
        const std::uint16_t traits = characterProperties(codePointAt(text_, position).value);
        if ((traits & trait::boundaryTransparent) != 0) return false;
        atWord = (traits & trait::word) != 0;
    }
    bool beforeWord = false;
    std::size_t back = position;
    while (back > 0) {
        const CodePoint c = codePointBefore(text_, back);
        back -= c.units;
        const std::uint16_t traits = characterProperties(c.value);
        if ((traits & trait::boundaryTransparent) == 0) {
            beforeWord = (traits & trait::word) != 0;
            break;
        }
    }
    steps_.add(position - back + 1);
    return atWord != beforeWord;
}

bool isPlainPath(std::u16string_view whole) {
    const std::u16string_view text = withoutFinalLineTerminator(whole);
    std::size_t i = runEnd(text, 0, kPathComponent);
    if (i == 0) return false;
    bool more = false;
    while (i < text.size()) {
        if (text[i] != u'/') return false;
        const std::size_t component = i + 1;
        i = runEnd(text, component, kPathComponent);
        if (i == component) return i == text.size() && more; // only a trailing slash may be empty
        more = true;
    }
    return more;
}

bool isEmailAddress(std::u16string_view whole) {
    const std::u16string_view text = withoutFinalLineTerminator(whole);
    const std::size_t at = runEnd(text, 0, kMailbox);
    if (at == 0 || at == text.size() || text[at] != u'@') return false;
    const std::size_t domain = at + 1;
    if (runEnd(text, domain, kDomain) != text.size()) return false;
    // The letters after the last dot end the address; a dot inside them could not be matched.
    const std::size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos || dot <= domain) return false;
    const std::size_t letters = dot + 1;
    return text.size() - letters >= 2 && runEnd(text, letters, kLetter) == text.size();
}

} // namespace qc::sensitivity
