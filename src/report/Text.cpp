#include "report/Text.h"

#include <cstdint>
#include <optional>

namespace qc {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
    std::size_t length = 0; // total bytes of a well-formed sequence led by this byte; 0 when none
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

// The shape of a well-formed sequence by its lead byte (Unicode table 3-7): the second byte's range is
// narrower after E0, ED, F0 and F4, which rules out overlong forms, surrogates and values past U+10FFFF.
Sequence sequenceFor(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {};
}

// The number of bytes of the valid sequence at `at`, or of its maximal invalid prefix (at least 1) with
// `valid` false.
std::size_t scan(std::string_view s, std::size_t at, bool& valid) {
    auto lead = static_cast<unsigned char>(s[at]);
    valid = true;
    if (lead < 0x80) return 1;
    Sequence seq = sequenceFor(lead);
    if (seq.length == 0) {
        valid = false;
        return 1;
    }
    std::size_t i = 1;
    for (; i < seq.length; ++i) {
        if (at + i >= s.size()) break;
        auto b = static_cast<unsigned char>(s[at + i]);
        unsigned char low = i == 1 ? seq.secondLow : 0x80;
        unsigned char high = i == 1 ? seq.secondHigh : 0xBF;
        if (b < low || b > high) break;
    }
    valid = i == seq.length;
    return i;
}

char32_t decodeValid(std::string_view s) {
    auto b0 = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) return b0;
    char32_t cp = b0 & (0xFF >> (s.size() + 1));
    for (std::size_t i = 1; i < s.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point that ends just before `end`, with its length; none when the bytes there are not a
// well-formed sequence.
std::optional<std::pair<char32_t, std::size_t>> codePointBefore(std::string_view s, std::size_t end) {
    std::size_t start = end;
    while (start > 0 && end - start < 4) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
    }
    if (start == end) return std::nullopt;
    bool valid = false;
    std::size_t length = scan(s, start, valid);
    if (!valid || start + length != end) return std::nullopt;
    return std::pair{decodeValid(s.substr(start, length)), length};
}

} // namespace

std::string trimWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        bool valid = false;
        std::size_t length = scan(text, begin, valid);
        if (!valid || !isWhitespaceOrNewline(decodeValid(text.substr(begin, length)))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        auto last = codePointBefore(text, end);
        if (!last || !isWhitespaceOrNewline(last->first)) break;
        end -= last->second;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        bool valid = false;
        std::size_t length = scan(bytes, at, valid);
        if (valid)
            out.append(bytes.substr(at, length));
        else
            out.append(kReplacement);
        at += length;
    }
    return out;
}

} // namespace qc
