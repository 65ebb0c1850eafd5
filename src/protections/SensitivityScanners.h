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

// Whether ClipboardSensitivity::jwtPattern occurs in the text.
bool containsJwt(std::u16string_view text, ScanSteps& steps);

// Whether one of the vendor forms of ClipboardSensitivity::apiKeyPatterns occurs in the text; bit i of
// `forms` selects apiKeyPatterns[i].
inline constexpr std::uint8_t allVendorKeyForms = 0xFF;
bool containsVendorKey(std::u16string_view text, std::uint8_t forms, ScanSteps& steps);

// The successive matches of ClipboardSensitivity::skKeyPattern, left to right; each gives its body.
class SecretKeyMatches {
public:
    SecretKeyMatches(std::u16string_view text, ScanSteps& steps) : text_(text), steps_(steps) {}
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
    std::optional<std::size_t> matchEndAt(std::size_t start);
    bool isWordBoundary(std::size_t position);

    std::u16string_view text_;
    ScanSteps& steps_;
    std::size_t position_ = 0;
};

// Whether the whole text matches ClipboardSensitivity::plainPathPattern or emailPattern. As with ICU's
// $, one line terminator at the very end (or CR LF) may follow the match.
bool isPlainPath(std::u16string_view text);
bool isEmailAddress(std::u16string_view text);

} // namespace qc::sensitivity
