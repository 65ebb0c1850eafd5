#include "protections/GraphemeClusters.h"

#include "protections/CharacterTraits.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <optional>

namespace qc {
namespace {

struct BreakClass {
    UGraphemeClusterBreak kind = U_GCB_OTHER;
    bool pictographic = false; // Extended_Pictographic
    Conjunct conjunct = Conjunct::other;
};

BreakClass breakClassOf(char32_t c) {
    const std::uint16_t properties = characterProperties(c);
    return {static_cast<UGraphemeClusterBreak>((properties & trait::clusterBreakMask) >>
                                               trait::clusterBreakShift),
            (properties & trait::pictographic) != 0,
            static_cast<Conjunct>(properties >> trait::conjunctShift)};
}

bool isControl(UGraphemeClusterBreak kind) {
    return kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF;
}

// What the rules need to know of the text before a position. A fresh state is exact right after a
// cluster boundary: a boundary never falls inside an odd run of regional indicators, nor before an
// extending character, a virama or a joiner unless a control or the start of the text precedes it.
struct BreakState {
    UGraphemeClusterBreak previous = U_GCB_OTHER;
    bool oddRegionalRun = false;            // previous ends a run of regional indicators of odd length
    bool pictographicRun = false;           // the text so far ends with a pictograph and extenders
    bool joinerAfterPictographic = false;   // previous is a joiner right after such a run
    Conjunct conjunctRun = Conjunct::other; // consonant: after a linking consonant and extenders;
                                            // virama: a virama followed too

    void consume(BreakClass c) {
        switch (c.conjunct) {
        case Conjunct::consonant:
            conjunctRun = Conjunct::consonant;
            break;
        case Conjunct::virama:
            if (conjunctRun != Conjunct::other) conjunctRun = Conjunct::virama;
            break;
        case Conjunct::extender:
            break;
        case Conjunct::other:
            conjunctRun = Conjunct::other;
            break;
        }
        joinerAfterPictographic = c.kind == U_GCB_ZWJ && pictographicRun;
        pictographicRun = c.pictographic || (c.kind == U_GCB_EXTEND && pictographicRun);
        oddRegionalRun = c.kind == U_GCB_REGIONAL_INDICATOR && !oddRegionalRun;
        previous = c.kind;
    }

    bool breaksBefore(BreakClass next) const {
        const UGraphemeClusterBreak p = previous;
        const UGraphemeClusterBreak n = next.kind;
        if (p == U_GCB_CR && n == U_GCB_LF) return false;
        if (isControl(p) || isControl(n)) return true;
        if (p == U_GCB_L && (n == U_GCB_L || n == U_GCB_V || n == U_GCB_LV || n == U_GCB_LVT)) return false;
        if ((p == U_GCB_LV || p == U_GCB_V) && (n == U_GCB_V || n == U_GCB_T)) return false;
        if ((p == U_GCB_LVT || p == U_GCB_T) && n == U_GCB_T) return false;
        if (n == U_GCB_EXTEND || n == U_GCB_ZWJ || n == U_GCB_SPACING_MARK) return false;
        if (p == U_GCB_PREPEND) return false;
        if (next.conjunct == Conjunct::consonant && conjunctRun == Conjunct::virama) return false;
        if (p == U_GCB_ZWJ && next.pictographic && joinerAfterPictographic) return false;
        if (p == U_GCB_REGIONAL_INDICATOR && n == U_GCB_REGIONAL_INDICATOR && oddRegionalRun) return false;
        return true;
    }
};

// The first position at or after `from` that is certainly a cluster boundary, judged from the two code
// points around it alone; the text's size when there is none. The two suffice when the one before is
// not a regional indicator, a joiner or an extending character, the only classes after which the rules
// look further back.
std::size_t boundaryKnownLocally(std::u16string_view text, std::size_t from, ScanSteps& steps) {
    std::size_t position = from;
    if (position > 0 && position < text.size() && isLowSurrogate(text[position]) &&
        isHighSurrogate(text[position - 1])) {
        ++position;
    }
    if (position == 0) return 0;
    while (position < text.size()) {
        const BreakClass before = breakClassOf(codePointBefore(text, position).value);
        const CodePoint at = codePointAt(text, position);
        if (before.kind != U_GCB_REGIONAL_INDICATOR && before.kind != U_GCB_ZWJ &&
            before.kind != U_GCB_EXTEND) {
            BreakState state;
            state.consume(before);
            if (state.breaksBefore(breakClassOf(at.value))) break;
        }
        position += at.units;
    }
    steps.add(position - from);
    return position;
}

// Where the last `count` clusters of a text start. Clusters are found forward from a boundary known
// without the text before it, in a window at the end that doubles until it holds enough of them: the work
// stays linear in what the window covers. When the text is only the end of a longer one (`startsText`
// false), its start is no known boundary, and none when it holds too few clusters to tell.
std::optional<std::size_t> lastClustersStart(std::u16string_view text, std::size_t count, bool startsText,
                                             ScanSteps& steps) {
    const std::size_t size = text.size();
    if (count == 0) return size;
    std::size_t window = 2 * count + 64;
    for (;;) {
        const bool whole = window >= size;
        std::size_t from = 0;
        if (!whole) {
            from = boundaryKnownLocally(text, size - window, steps);
        } else if (!startsText) {
            if (size == 0) return std::nullopt;
            from = boundaryKnownLocally(text, 1, steps); // it reads the code point before
        }
        std::size_t clusters = 0;
        for (std::size_t i = from; i < size; i = graphemeClusterEnd(text, i))
            ++clusters;
        steps.add(size - from);
        if (clusters >= count) {
            std::size_t start = from;
            for (std::size_t k = 0; k < clusters - count; ++k)
                start = graphemeClusterEnd(text, start);
            steps.add(start - from);
            return start;
        }
        if (whole) return startsText ? std::optional<std::size_t>(0) : std::nullopt;
        window *= 2;
    }
}

} // namespace

namespace detail {

std::size_t graphemeClusterEndSlow(std::u16string_view text, std::size_t start) {
    BreakState state;
    const CodePoint first = codePointAt(text, start);
    state.consume(breakClassOf(first.value));
    std::size_t position = start + first.units;
    while (position < text.size()) {
        const CodePoint next = codePointAt(text, position);
        const BreakClass nextClass = breakClassOf(next.value);
        if (state.breaksBefore(nextClass)) break;
        state.consume(nextClass);
        position += next.units;
    }
    return position;
}

} // namespace detail

std::size_t graphemeClusterCount(std::u16string_view text) {
    std::size_t clusters = 0;
    for (std::size_t i = 0; i < text.size(); i = graphemeClusterEnd(text, i))
        ++clusters;
    return clusters;
}

std::size_t graphemeClustersPrefixEnd(std::u16string_view text, std::size_t count, ScanSteps& steps) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < count && end < text.size(); ++k)
        end = graphemeClusterEnd(text, end);
    steps.add(end);
    return end;
}

std::size_t graphemeClustersSuffixStart(std::u16string_view text, std::size_t count, ScanSteps& steps) {
    return *lastClustersStart(text, count, true, steps);
}

std::optional<std::size_t> graphemeClustersSuffixStartInTail(std::u16string_view tail, std::size_t count,
                                                             ScanSteps& steps) {
    return lastClustersStart(tail, count, false, steps);
}

} // namespace qc
