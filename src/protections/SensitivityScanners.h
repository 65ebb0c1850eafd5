#pragma once

#include "protections/ScanSteps.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qc::sensitivity {

// Hand-written scanners that find exactly what the patterns of ClipboardSensitivity find (tests run
// both on many texts, the awkward shapes included), in one pass over UTF-16 text. ICU's backtracking
// engine takes time quadratic in the text on some of those patterns (a token header repeated without
// dots), and the classifier runs while a paste keystroke waits.

inline constexpr std::size_t npos = std::u16string_view::npos;
inline constexpr std::uint8_t allVendorKeyForms = 0xFF;

// One pass over the pairs of adjacent ASCII characters, which open every pattern but the card number's:
// whether a vendor form occurs, and where the others could first match (npos: nowhere). Scanning for a
// pattern from there finds what scanning the whole text finds; in most texts the patterns open nowhere.
struct PairScan {
    bool vendorKey = false;       // one of `vendorForms` occurs
    std::size_t armour = npos;    // the first "-----"
    std::size_t jwt = npos;       // the first "eyJ"
    std::size_t secretKey = npos; // the first "sk-"
};
PairScan scanPairs(std::u16string_view text, std::uint8_t vendorForms, ScanSteps& steps);

// Whether ClipboardSensitivity::jwtPattern occurs in the text at or after `from`.
bool containsJwt(std::u16string_view text, ScanSteps& steps, std::size_t from = 0);

// Whether one of the vendor forms of ClipboardSensitivity::apiKeyPatterns occurs in the text; bit i of
// `forms` selects apiKeyPatterns[i].
bool containsVendorKey(std::u16string_view text, std::uint8_t forms, ScanSteps& steps);

// The successive matches of ClipboardSensitivity::skKeyPattern starting at or after `from`, left to
// right; each gives its body.
class SecretKeyMatches {
public:
    SecretKeyMatches(std::u16string_view text, ScanSteps& steps, std::size_t from = 0)
        : text_(text), steps_(steps), position_(from) {}
    std::optional<std::u16string_view> next();

private:
    std::u16string_view text_;
    ScanSteps& steps_;
    std::size_t position_ = 0;
};

// The successive matches of ClipboardSensitivity::cardCandidatePattern, left to right, with ICU's
// meaning of \d (any decimal digit) and \b (a change between word and other characters, looking through
// combining marks and format characters).
class CardCandidates {
public:
    CardCandidates(std::u16string_view text, ScanSteps& steps) : text_(text), steps_(steps) {}
    std::optional<std::u16string_view> next();

private:
    std::size_t matchEndAt(std::size_t start); // npos: no match there
    // The code units of the decimal digit at `at`, 0 when there is none.
    std::size_t digitUnitsBeyondAscii(std::size_t at) const;
    bool isWordBoundary(std::size_t position);
    bool isWordBoundaryBeyondAscii(std::size_t position);

    std::u16string_view text_;
    ScanSteps& steps_;
    std::size_t position_ = 0;
};

// Whether the whole text matches ClipboardSensitivity::plainPathPattern or emailPattern. As with ICU's
// $, one line terminator at the very end (or CR LF) may follow the match.
bool isPlainPath(std::u16string_view text);
bool isEmailAddress(std::u16string_view text);

} // namespace qc::sensitivity
