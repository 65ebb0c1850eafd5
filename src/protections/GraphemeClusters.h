#pragma once

#include "protections/ScanSteps.h"

#include <cstddef>
#include <string_view>

namespace qc {

namespace detail {
std::size_t graphemeClusterEndSlow(std::u16string_view text, std::size_t start);
}

// Extended grapheme clusters (user-perceived characters) of UTF-16 text, by the default rules of Unicode
// text segmentation as the ICU we build with implements them; tests compare every boundary with ICU's
// BreakIterator. Written by hand because the BreakIterator alone takes several times longer than a whole
// classification of the text may.

// The end of the cluster that starts at `start`, which must be a cluster boundary inside the text.
inline std::size_t graphemeClusterEnd(std::u16string_view text, std::size_t start) {
    const char16_t unit = text[start];
    if (unit < 0x80) {
        // Between two ASCII characters there is always a boundary, except inside CR LF.
        if (start + 1 == text.size()) return start + 1;
        const char16_t next = text[start + 1];
        if (next < 0x80 && !(unit == u'\r' && next == u'\n')) return start + 1;
    }
    return detail::graphemeClusterEndSlow(text, start);
}

// The number of clusters in the text.
std::size_t graphemeClusterCount(std::u16string_view text);

// Where the first `count` clusters end: the text's size when it has no more than `count`.
std::size_t graphemeClustersPrefixEnd(std::u16string_view text, std::size_t count, ScanSteps& steps);

// Where the last `count` clusters start: 0 when the text has no more than `count`. Reads only about as much
// of the text's end as those clusters take, not the text before them.
std::size_t graphemeClustersSuffixStart(std::u16string_view text, std::size_t count, ScanSteps& steps);

} // namespace qc
