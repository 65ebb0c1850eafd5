#include "protections/SensitivityScanners.h"

#include "protections/CharacterTraits.h"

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
    std::size_t end = from;
    while (end < text.size() && inClass(text[end], mask))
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
    return (characterTraits(c.value) & trait::digit) != 0;
}

} // namespace

bool containsJwt(std::u16string_view text, ScanSteps& steps) {
    // The three segments are whole runs of the alphabet: a dot ends the first two, and the first holds
    // the header's opening "eyJ" followed by at least five more of its characters.
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        while (i < size && !inClass(text[i], kToken))
            ++i;
        const std::size_t first = i;
        i = runEnd(text, first, kToken);
        steps.add(i - first + 1);
        if (i - first < 8 || i == size || text[i] != u'.') continue;
        bool opens = false;
        for (std::size_t j = first; j + 8 <= i && !opens; ++j) {
            opens = text[j] == u'e' && text[j + 1] == u'y' && text[j + 2] == u'J';
        }
        if (!opens) continue;
        const std::size_t secondEnd = runEnd(text, i + 1, kToken);
        steps.add(secondEnd - i);
        if (secondEnd - (i + 1) < 5 || secondEnd == size || text[secondEnd] != u'.') continue;
        if (runOfAtLeast(text, secondEnd + 1, 5, kToken, steps)) return true;
    }
    return false;
}

bool containsVendorKey(std::u16string_view text, std::uint8_t forms, ScanSteps& steps) {
    auto wants = [forms](int form) { return (forms & (1u << form)) != 0; };
    const std::size_t size = text.size();
    steps.add(size);
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        if (unit != u'A' && unit != u'g' && unit != u'n' && unit != u's' && unit != u'r' && unit != u'x')
            continue;
        // Every form must not follow a letter, digit or underscore.
        if (i > 0 && inClass(text[i - 1], kWord)) continue;
        switch (unit) {
        case u'A':
            if (wants(0) && hasAt(text, i, u"AKIA") && runOfAtLeast(text, i + 4, 16, kUpperAlnum, steps)) {
                return true;
            }
            if (wants(5) && hasAt(text, i, u"AIza") && runOfAtLeast(text, i + 4, 35, kToken, steps))
                return true;
            break;
        case u'g':
            if (wants(1) && hasAt(text, i, u"gh") && i + 3 < size &&
                std::u16string_view(u"pousr").find(text[i + 2]) != std::u16string_view::npos &&
                text[i + 3] == u'_' && runOfAtLeast(text, i + 4, 30, kAlnum, steps)) {
                return true;
            }
            if (wants(2) && hasAt(text, i, u"github_pat_") && runOfAtLeast(text, i + 11, 22, kWord, steps)) {
                return true;
            }
            if (wants(3) && hasAt(text, i, u"glpat-") && runOfAtLeast(text, i + 6, 20, kToken, steps))
                return true;
            break;
        case u'n':
            if (wants(4) && hasAt(text, i, u"npm_") && runOfAtLeast(text, i + 4, 36, kAlnum, steps))
                return true;
            break;
        case u's':
        case u'r':
            if (wants(6) && hasAt(text, i + 1, u"k_") &&
                (hasAt(text, i + 3, u"live_") || hasAt(text, i + 3, u"test_")) &&
                runOfAtLeast(text, i + 8, 16, kAlnum, steps)) {
                return true;
            }
            break;
        case u'x':
            if (wants(7) && hasAt(text, i, u"xox") && i + 4 < size &&
                std::u16string_view(u"baprs").find(text[i + 3]) != std::u16string_view::npos &&
                text[i + 4] == u'-' && runOfAtLeast(text, i + 5, 10, kAlnumHyphen, steps)) {
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

std::optional<std::u16string_view> SecretKeyMatches::next() {
    while (position_ < text_.size()) {
        const std::size_t at = text_.find(u"sk-", position_);
        if (at == std::u16string_view::npos) break;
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
    while (position_ < size) {
        std::size_t start = position_;
        CodePoint c;
        while (start < size) {
            c = codePointAt(text_, start);
            if (isDecimalDigit(c)) break;
            start += c.units;
        }
        steps_.add(start - position_);
        if (start >= size) break;
        if (const auto end = matchEndAt(start)) {
            position_ = *end;
            return text_.substr(start, *end - start);
        }
        position_ = start + c.units;
    }
    position_ = size;
    return std::nullopt;
}

// The end of the match that ICU's backtracking would find at `start`: the longest run of 13 to 19
// digits, each with an optional blank or hyphen, whose end is a word boundary, trying for each count
// first the end after the separator and then the end after the digit.
std::optional<std::size_t> CardCandidates::matchEndAt(std::size_t start) {
    if (!isWordBoundary(start)) return std::nullopt;
    constexpr std::size_t kMaxDigits = 19;
    constexpr std::size_t kMinDigits = 13;
    constexpr std::size_t kNone = std::u16string_view::npos;
    std::array<std::size_t, kMaxDigits> afterDigit{};
    std::array<std::size_t, kMaxDigits> afterSeparator{};
    std::size_t digits = 0;
    std::size_t position = start;
    const std::size_t size = text_.size();
    while (digits < kMaxDigits && position < size) {
        const CodePoint c = codePointAt(text_, position);
        if (!isDecimalDigit(c)) break;
        position += c.units;
        afterDigit[digits] = position;
        afterSeparator[digits] = kNone;
        ++digits;
        if (position < size && (text_[position] == u' ' || text_[position] == u'-')) {
            afterSeparator[digits - 1] = position + 1;
            if (position + 1 == size || !isDecimalDigit(codePointAt(text_, position + 1))) break;
            ++position;
        }
    }
    steps_.add(position - start + 1);
    for (std::size_t count = digits; count >= kMinDigits; --count) {
        if (afterSeparator[count - 1] != kNone && isWordBoundary(afterSeparator[count - 1])) {
            return afterSeparator[count - 1];
        }
        if (isWordBoundary(afterDigit[count - 1])) return afterDigit[count - 1];
    }
    return std::nullopt;
}

bool CardCandidates::isWordBoundary(std::size_t position) {
    bool atWord = false;
    if (position < text_.size()) {
        const std::uint16_t traits = characterTraits(codePointAt(text_, position).value);
        if ((traits & trait::boundaryTransparent) != 0) return false;
        atWord = (traits & trait::word) != 0;
    }
    bool beforeWord = false;
    std::size_t back = position;
    while (back > 0) {
        const CodePoint c = codePointBefore(text_, back);
        back -= c.units;
        const std::uint16_t traits = characterTraits(c.value);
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
