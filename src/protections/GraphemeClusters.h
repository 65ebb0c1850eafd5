#pragma once

#include "protections/CharacterTraits.h"
#include "protections/ScanSteps.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qc {

namespace detail {
std::size_t graphemeClusterEndSlow(std::u16string_view text, std::size_t start);
}

// Extended grapheme clusters (user-perceived characters) of UTF-16 text, by the default rules of Unicode
// text segmentation as the ICU we build with implements them; tests compare every boundary with ICU's
// BreakIterator. Written by hand because the BreakIterator alone takes several times longer than a whole
// classification of the text may.

// The cluster that starts at `start`, which must be a cluster boundary inside the text: where it ends, and
// the properties of its first code point (characterProperties), which is what a character's tests read.
struct Cluster {
    std::size_t end = 0;
    std::uint16_t properties = 0;
};

inline Cluster graphemeClusterAt(std::u16string_view text, std::size_t start) {
    const char16_t unit = text[start];
    const CodePoint first = unit < 0x80 ? CodePoint{unit, 1} : codePointAt(text, start);
    const std::uint16_t properties = characterProperties(first.value);
    const std::size_t next = start + first.units;
    if (next == text.size()) return {next, properties};
    const char16_t nextUnit = text[next];
    // Between two ASCII characters there is always a boundary, except inside CR LF.
    if (unit < 0x80 && nextUnit < 0x80)
        return {unit == u'\r' && nextUnit == u'\n' ? next + 1 : next, properties};
    // So there is between two code points of the class Other (most letters, ideographs and pictographs),
    // when the first starts the cluster.
    constexpr unsigned kOther = 0;
    if (clusterBreakOf(properties) == kOther &&
        clusterBreakOf(characterProperties(codePointAt(text, next).value)) == kOther) {
        return {next, properties};
    }
    return {detail::graphemeClusterEndSlow(text, start), properties};
}

// The end of the cluster that starts at `start`, which must be a cluster boundary inside the text.
inline std::size_t graphemeClusterEnd(std::u16string_view text, std::size_t start) {
    return graphemeClusterAt(text, start).end;
}

// Walks a text's clusters from the start. Reads each code point's properties once, where calling
// graphemeClusterAt for each cluster would read the code point after each cluster twice.
class GraphemeClusterCursor {
public:
    explicit GraphemeClusterCursor(std::u16string_view text) : text_(text), table_(detail::propertyBlocks()) {
        if (!text_.empty()) load(0);
    }

    bool done() const { return start_ >= text_.size(); }
    std::size_t position() const { return start_; }

    // The cluster at the cursor, which moves past it. Not when done().
    Cluster next() {
        const std::uint16_t properties = firstProperties_;
        const std::size_t second = start_ + first_.units;
        if (second == text_.size()) {
            start_ = second;
            return {second, properties};
        }
        const CodePoint next = codePointAt(text_, second);
        const std::uint16_t nextProperties = characterProperties(table_, next.value);
        constexpr unsigned kOther = 0;
        std::size_t end = second;
        if (first_.value < 0x80 && next.value < 0x80) {
            if (first_.value == u'\r' && next.value == u'\n') end = second + 1;
        } else if (clusterBreakOf(properties) != kOther || clusterBreakOf(nextProperties) != kOther) {
            end = detail::graphemeClusterEndSlow(text_, start_);
        }
        if (end == second) {
            start_ = second;
            first_ = next;
            firstProperties_ = nextProperties;
        } else if (end < text_.size()) {
            load(end);
        } else {
            start_ = end;
        }
        return {end, properties};
    }

private:
    void load(std::size_t position) {
        start_ = position;
        first_ = codePointAt(text_, position);
        firstProperties_ = characterProperties(table_, first_.value);
    }

    std::u16string_view text_;
    const detail::PropertyBlocks& table_;
    std::size_t start_ = 0;
    CodePoint first_;
    std::uint16_t firstProperties_ = 0;
};

// The number of clusters in the text.
std::size_t graphemeClusterCount(std::u16string_view text);

// Where the first `count` clusters end: the text's size when it has no more than `count`.
std::size_t graphemeClustersPrefixEnd(std::u16string_view text, std::size_t count, ScanSteps& steps);

// Where the last `count` clusters start: 0 when the text has no more than `count`. Reads only about as much
// of the text's end as those clusters take, not the text before them.
std::size_t graphemeClustersSuffixStart(std::u16string_view text, std::size_t count, ScanSteps& steps);

// The same for `tail`, the end of a longer text starting at a code point of it: where the last `count`
// clusters start, when the tail tells (the rules look back before a boundary, so the tail's first
// characters may not be clusters of the whole text); none when it holds too few of them to tell.
std::optional<std::size_t> graphemeClustersSuffixStartInTail(std::u16string_view tail, std::size_t count,
                                                             ScanSteps& steps);

} // namespace qc
