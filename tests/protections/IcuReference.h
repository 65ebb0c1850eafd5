#pragma once

// What ICU itself says about a text: the reference the classifier's hand-written scanners and grapheme
// clusters are held against.

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qc::test {

inline icu::UnicodeString unicodeString(std::u16string_view text) {
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

// A compiled ICU pattern, matched case-sensitively with no options.
class IcuPattern {
public:
    explicit IcuPattern(std::u16string_view pattern) {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        pattern_.reset(icu::RegexPattern::compile(unicodeString(pattern), 0, parseError, status));
        if (U_FAILURE(status)) pattern_.reset();
    }

    bool valid() const { return pattern_ != nullptr; }

    // Every match left to right, as [start, end) of `group`.
    std::vector<std::pair<std::size_t, std::size_t>> matches(std::u16string_view text, int group = 0) const {
        std::vector<std::pair<std::size_t, std::size_t>> found;
        const icu::UnicodeString input = unicodeString(text); // the matcher keeps a reference to it
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
        while (U_SUCCESS(status) && matcher->find(status)) {
            found.emplace_back(static_cast<std::size_t>(matcher->start(group, status)),
                               static_cast<std::size_t>(matcher->end(group, status)));
        }
        return found;
    }

    bool finds(std::u16string_view text) const {
        const icu::UnicodeString input = unicodeString(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
        return U_SUCCESS(status) && matcher->find(status);
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

// Every grapheme cluster boundary after the start, by ICU's BreakIterator.
inline std::vector<std::size_t> icuGraphemeBoundaries(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString input = unicodeString(text);
    breaks->setText(input);
    std::vector<std::size_t> boundaries;
    for (int32_t p = breaks->next(); p != icu::BreakIterator::DONE; p = breaks->next()) {
        boundaries.push_back(static_cast<std::size_t>(p));
    }
    return boundaries;
}

inline void appendCodePoint(std::u16string& text, char32_t c) {
    if (c < 0x10000) {
        text.push_back(static_cast<char16_t>(c));
    } else {
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

inline std::string utf8(std::u16string_view text) {
    std::string result;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(result);
    return result;
}

inline std::u16string utf16(std::string_view text) {
    const icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

// Texts made by joining pieces drawn at random from a list: the way the tests reach the awkward shapes
// (near misses, runs one short, pieces repeated) far more often than uniformly random characters would.
class PieceText {
public:
    PieceText(std::vector<std::u16string> pieces, unsigned seed)
        : pieces_(std::move(pieces)), random_(seed) {}

    std::u16string next(std::size_t maxPieces) {
        std::uniform_int_distribution<std::size_t> count(0, maxPieces);
        std::uniform_int_distribution<std::size_t> pick(0, pieces_.size() - 1);
        std::u16string text;
        for (std::size_t n = count(random_); n > 0; --n)
            text += pieces_[pick(random_)];
        return text;
    }

private:
    std::vector<std::u16string> pieces_;
    std::mt19937 random_;
};

// Texts made from valid examples by a few random edits (a character dropped, doubled or replaced, a
// piece inserted, the text cut short, two examples joined): most are near misses of the examples, many
// still match. Edits keep surrogate pairs whole.
class EditedText {
public:
    EditedText(std::vector<std::u16string> examples, std::vector<std::u16string> pieces, unsigned seed)
        : examples_(std::move(examples)), pieces_(std::move(pieces)), random_(seed) {}

    std::u16string next() {
        std::u16string text = pick(examples_);
        if (chance(4)) text = (chance(2) ? pick(pieces_) : pick(examples_)) + text;
        if (chance(4)) text += chance(2) ? pick(pieces_) : pick(examples_);
        for (std::size_t edits = below(4); edits > 0 && !text.empty(); --edits)
            edit(text);
        return text;
    }

private:
    void edit(std::u16string& text) {
        const std::size_t at = boundary(text, below(text.size() + 1));
        const std::size_t end = at < text.size() ? boundary(text, at + 1 + (isHigh(text[at]) ? 1 : 0)) : at;
        switch (below(6)) {
        case 0:
            text.erase(at, end - at);
            break;
        case 1:
            text.insert(at, pick(pieces_));
            break;
        case 2:
            text.replace(at, end - at, pick(pieces_));
            break;
        case 3:
            text.insert(at, text.substr(at, end - at));
            break;
        case 4:
            text.resize(at);
            break;
        default:
            text.erase(0, at);
            break;
        }
    }

    static bool isHigh(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
    // The position moved back off the middle of a surrogate pair.
    static std::size_t boundary(const std::u16string& text, std::size_t at) {
        at = std::min(at, text.size());
        return at > 0 && at < text.size() && (text[at] & 0xFC00) == 0xDC00 && isHigh(text[at - 1]) ? at - 1
                                                                                                   : at;
    }
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool chance(std::size_t oneIn) { return below(oneIn) == 0; }
    const std::u16string& pick(const std::vector<std::u16string>& from) { return from[below(from.size())]; }

    std::vector<std::u16string> examples_;
    std::vector<std::u16string> pieces_;
    std::mt19937 random_;
};

} // namespace qc::test
