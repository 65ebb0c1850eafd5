/*
 * Holds the grapheme cluster scanner to ICU: each text is cut by graphemeClusterEnd and by ICU's
 * character BreakIterator, and the two lists of end offsets must be equal. Offsets count UTF-16
 * units and leave out 0, so an empty text gives an empty list. The prefix and suffix searches are
 * checked by indexing into ICU's list, so they are judged apart from the forward scan. The random
 * texts come from fixed seeds, so a failing text comes back when the same build runs again.
 */
#include "protections/GraphemeClusters.h"

#include "protections/IcuReference.h"

#include <gtest/gtest.h>

#include <random>

namespace qc {
namespace {

// Steps from one cluster end to the next: an e with a combining accent followed by an a gives {2,
// 3}. The loop ends only because graphemeClusterEnd returns an offset greater than the one it was
// given.
std::vector<std::size_t> ourBoundaries(std::u16string_view text) {
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 0; i < text.size();) {
        i = graphemeClusterEnd(text, i);
        boundaries.push_back(i);
    }
    return boundaries;
}

// One or two code points of every class the cluster rules name, and lone surrogates.
std::vector<std::u16string> everyBreakClass() {
    std::vector<std::u16string> pieces;
    for (const char32_t c : {
             U'a',          U'1',          U' ',          U'\r',     U'\n',
             U'\t',                                                             // ASCII, CR, LF, controls
             U'\u0085',     U'\u2028',     U'\u00AD',     U'\u200B',            // other controls
             U'\u0301',     U'\uFE0F',     U'\U0001F3FB', U'\u200C',            // extenders
             U'\u200D',                                                         // joiner
             U'\U0001F1E6', U'\U0001F1E7',                                      // regional indicators
             U'\u0600',     U'\u0D4E',                                          // prepended marks
             U'\u0903',     U'\u0E33',                                          // spacing marks
             U'\u1100',     U'\u1161',     U'\u11A8',     U'\uAC00', U'\uAC01', // Hangul L, V, T, LV, LVT
             U'\U0001F600', U'\u2764',     U'\u00A9',                           // pictographs
             U'\u00E9',     U'\u4E00',                                          // letters
             U'\u0915',     U'\u0937',     U'\u0995',     U'\u0A95',            // linking consonants
             U'\u094D',     U'\u09CD',     U'\u0C4D',                           // viramas
             U'\u093C',     U'\u09BE',     U'\u0B57', // marks of nonzero and zero combining class
         }) {
        std::u16string piece;
        test::appendCodePoint(piece, c);
        pieces.push_back(piece);
    }
    // A character literal cannot name a surrogate, so these two are built from raw units. Drawn
    // one after the other they form a valid pair, U+10000.
    pieces.push_back(std::u16string(1, char16_t(0xD800))); // lone high surrogate
    pieces.push_back(std::u16string(1, char16_t(0xDC00))); // lone low surrogate
    return pieces;
}

TEST(GraphemeClusters, BoundariesAreIcusForEveryClassCombination) {
    test::PieceText texts(everyBreakClass(), 7);
    for (int n = 0; n < 30000; ++n) {
        const std::u16string text = texts.next(10);
        ASSERT_EQ(ourBoundaries(text), test::icuGraphemeBoundaries(text)) << test::utf8(text);
    }
}

TEST(GraphemeClusters, BoundariesAreIcusForRandomCodePoints) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> anyCodePoint(0, 0x10FFFF);
    // Drawn from the whole range, only about one code point in 91 would lie below U+3000, so every
    // second one is taken from there.
    std::uniform_int_distribution<std::uint32_t> smallPlane(0, 0x2FFF);
    for (int n = 0; n < 3000; ++n) {
        std::u16string text;
        for (int k = 0; k < 24; ++k) {
            const char32_t c = (k % 2 == 0) ? anyCodePoint(random) : smallPlane(random);
            test::appendCodePoint(text, c); // surrogate code points land as lone units
        }
        ASSERT_EQ(ourBoundaries(text), test::icuGraphemeBoundaries(text)) << test::utf8(text);
    }
}

TEST(GraphemeClusters, PrefixEndAndSuffixStartCountWholeClusters) {
    test::PieceText texts(everyBreakClass(), 13);
    for (int n = 0; n < 3000; ++n) {
        // Long enough that the suffix is found from a window that does not reach the start.
        const std::u16string text = texts.next(400);
        const std::vector<std::size_t> boundaries = test::icuGraphemeBoundaries(text);
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
            ScanSteps steps;
            // boundaries[k] ends cluster k + 1, so a prefix of count clusters ends at
            // boundaries[count - 1]. A text with fewer clusters is taken whole.
            const std::size_t prefixEnd = count <= boundaries.size() ? boundaries[count - 1] : text.size();
            EXPECT_EQ(graphemeClustersPrefixEnd(text, count, steps), prefixEnd);
            // The last boundary is the end of the text, so count entries before it is where the
            // last count clusters start: {2, 3, 5} with count 1 gives 3. When count equals the
            // number of clusters the start is 0, which the list leaves out, hence the strict
            // comparison.
            const std::size_t suffixStart =
                count < boundaries.size() ? boundaries[boundaries.size() - count - 1] : 0;
            ASSERT_EQ(graphemeClustersSuffixStart(text, count, steps), suffixStart) << test::utf8(text);
        }
    }
}

TEST(GraphemeClusters, SuffixOfLongRunsThatHideTheirBoundaries) {
    const std::u16string flag = u"\U0001F1E6\U0001F1E7";
    const std::u16string accent = u"\u0301";
    struct Case {
        const char* name;
        std::u16string text;
    };
    std::u16string oddFlags = u"\U0001F1E6";
    // One indicator and 500 pairs make 1001. Pairing runs from the front of the run, so the last
    // indicator stands alone, which a search from the back learns only by knowing whether the run
    // is odd.
    for (int k = 0; k < 500; ++k)
        oddFlags += flag;
    std::u16string accents = u"e";
    for (int k = 0; k < 2000; ++k)
        accents += accent;
    std::u16string joined;
    // The accent between pictograph and joiner does not break the chain, so all 301 pictographs
    // are one cluster.
    for (int k = 0; k < 300; ++k)
        joined += u"\U0001F600\u0301\u200D";
    joined += u"\U0001F600";
    const std::vector<Case> cases = {
        {"an odd run of regional indicators", u"x" + oddFlags + u"yz"},
        {"one letter with thousands of accents", accents + u"ab"},
        {"pictographs joined into one cluster", u"a" + joined + u"bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::size_t> boundaries = test::icuGraphemeBoundaries(c.text);
        // The two letters at the end take up the first two clusters, so 3 reaches into the run:
        // for the flags it is the lone last indicator, at offset 2001 of 2005. The accented text
        // has just three clusters, so 3 and 4 both give 0.
        for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{4}}) {
            ScanSteps steps;
            const std::size_t expected =
                count < boundaries.size() ? boundaries[boundaries.size() - count - 1] : 0;
            EXPECT_EQ(graphemeClustersSuffixStart(c.text, count, steps), expected);
        }
    }
}

} // namespace
} // namespace qc
