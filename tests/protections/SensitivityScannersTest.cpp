#include "protections/SensitivityScanners.h"

#include "protections/AsciiFinder.h"
#include "protections/ClipboardSensitivity.h"
#include "protections/IcuReference.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

std::u16string repeated(std::u16string_view piece, std::size_t times) {
    std::u16string text;
    for (std::size_t k = 0; k < times; ++k)
        text += piece;
    return text;
}

// Runs `check` on the given shapes and on many edits of the examples. `check` returns whether ICU found
// something; a comparison is only worth the matches and near misses among the texts, so both outcomes
// must occur often.
template <class Check>
void forManyTexts(std::vector<std::u16string> examples, std::vector<std::u16string> pieces, unsigned seed,
                  const std::vector<std::u16string>& shapes, Check check) {
    for (const std::u16string& shape : shapes)
        check(shape);
    test::EditedText texts(std::move(examples), std::move(pieces), seed);
    int found = 0;
    constexpr int kTexts = 20000;
    for (int n = 0; n < kTexts; ++n)
        found += check(texts.next()) ? 1 : 0;
    EXPECT_GT(found, kTexts / 10);
    EXPECT_GT(kTexts - found, kTexts / 10);
}

Spans spansOf(const std::u16string& text, const std::vector<std::u16string_view>& matches) {
    Spans spans;
    for (const std::u16string_view match : matches) {
        const auto start = static_cast<std::size_t>(match.data() - text.data());
        spans.emplace_back(start, start + match.size());
    }
    return spans;
}

TEST(SensitivityScanners, TokenShapeIsFoundExactlyWhereTheIcuPatternFindsIt) {
    const test::IcuPattern pattern(ClipboardSensitivity::jwtPattern);
    ASSERT_TRUE(pattern.valid());
    // Headers repeated without dots make ICU's search quadratic; these are small enough for it.
    const std::vector<std::u16string> shapes = {
        repeated(u"eyJ", 400),
        repeated(u"eyJ", 400) + u".abcde.abcde",
        u"eyJ" + repeated(u"eyJ.", 300) + u"abcde",
        repeated(u"eyJabcde.", 200),
        repeated(u"eyJab.", 200) + u"eyJabcde",
    };
    forManyTexts({u"eyJabcde.abcde.abcde", u"eyJhbGciOi.eyJzdWIi.c2lnbmF0", u"a eyJ_-Z9x.Y-_9z.00000 b",
                  u"xeyJabcde.abcde.eyJabcde.abcde"},
                 {u"eyJ", u".", u"..", u"a", u"_", u"-", u" ", u"=", u"\u00E9", u"\U0001F600"}, 1, shapes,
                 [&](const std::u16string& text) {
                     ScanSteps steps;
                     const bool expected = pattern.finds(text);
                     EXPECT_EQ(sensitivity::containsJwt(text, steps), expected) << test::utf8(text);
                     return expected;
                 });
}

TEST(SensitivityScanners, EachVendorFormIsFoundExactlyWhereItsPatternFindsIt) {
    const std::u16string upper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::u16string mixed = u"aB3dE5gH7jK9mN1pQ2sT4vW6yZ8bC0eF1hI2";
    const std::u16string token = u"aB3_-E5gH7jK9mN1p_-Q2sT4vW6yZ8bC0eF1h";
    // One example of each form, at exactly its least length, alone or among words.
    const std::vector<std::vector<std::u16string>> examples = {
        {u"AKIA" + upper.substr(0, 16), u"id=AKIA" + upper.substr(10, 16) + u"Z"},
        {u"ghp_" + mixed.substr(0, 30), u"token gho_" + mixed.substr(2, 30), u"ghu_" + mixed,
         u"(ghs_" + mixed, u"ghr_" + mixed},
        {u"github_pat_" + mixed.substr(0, 22), u"x github_pat_" + token.substr(2, 22) + u"."},
        {u"glpat-" + token.substr(0, 20), u" glpat-" + token},
        {u"npm_" + mixed.substr(0, 36), u"=npm_" + mixed.substr(0, 36) + u"-x"},
        {u"AIza" + token.substr(0, 35), u"key:AIza" + token.substr(1, 35)},
        {u"sk_live_" + mixed.substr(0, 16), u"rk_test_" + mixed.substr(3, 16), u"x sk_test_" + mixed},
        {u"xoxb-" + token.substr(3, 10), u"xoxp-1-2-3-4-5-6", u"=xoxa-" + mixed.substr(0, 12),
         u"xoxr-0000000000", u"xoxs-aaaaaaaaaa"},
    };
    const std::vector<std::u16string> pieces = {u"A", u"a", u"9",      u"_",  u"-",
                                                u".", u" ", u"\u00E9", u"sk", u"gh"};
    std::vector<test::IcuPattern> patterns;
    for (const std::u16string_view source : ClipboardSensitivity::apiKeyPatterns) {
        patterns.emplace_back(source);
        ASSERT_TRUE(patterns.back().valid());
    }
    std::vector<std::u16string> everyExample;
    for (std::size_t form = 0; form < examples.size(); ++form) {
        SCOPED_TRACE(form);
        everyExample.insert(everyExample.end(), examples[form].begin(), examples[form].end());
        forManyTexts(
            examples[form], pieces, static_cast<unsigned>(20 + form), {}, [&](const std::u16string& text) {
                ScanSteps steps;
                const bool expected = patterns[form].finds(text);
                EXPECT_EQ(sensitivity::containsVendorKey(text, static_cast<std::uint8_t>(1u << form), steps),
                          expected)
                    << test::utf8(text);
                return expected;
            });
    }
    forManyTexts(everyExample, pieces, 2, {}, [&](const std::u16string& text) {
        bool any = false;
        for (const test::IcuPattern& pattern : patterns)
            any = any || pattern.finds(text);
        ScanSteps steps;
        EXPECT_EQ(sensitivity::containsVendorKey(text, sensitivity::allVendorKeyForms, steps), any)
            << test::utf8(text);
        return any;
    });
}

TEST(SensitivityScanners, SecretKeyBodiesAreTheIcuPatternsCapturesInOrder) {
    const test::IcuPattern pattern(ClipboardSensitivity::skKeyPattern);
    ASSERT_TRUE(pattern.valid());
    forManyTexts({u"sk-abcdefghij0123456789", u"sk-proj-AbCdEfGhIjKlMnOpQrSt12",
                  u"a sk-ABCDEFGHIJKLMNOPQRST b", u"sk-aaaaaaaaaaaaaaaaaaaa sk-bbbbbbbbbbbbbbbbbbbb"},
                 {u"sk-", u"-", u"_", u"x", u"9", u" ", u".", u"\u00E9"}, 3, {repeated(u"sk-", 100)},
                 [&](const std::u16string& text) {
                     ScanSteps steps;
                     sensitivity::SecretKeyMatches matches(text, steps);
                     std::vector<std::u16string_view> bodies;
                     while (const auto body = matches.next())
                         bodies.push_back(*body);
                     const Spans expected = pattern.matches(text, 1);
                     EXPECT_EQ(spansOf(text, bodies), expected) << test::utf8(text);
                     return !expected.empty();
                 });
}

TEST(SensitivityScanners, CardCandidatesAreTheIcuPatternsMatchesInOrder) {
    const test::IcuPattern pattern(ClipboardSensitivity::cardCandidatePattern);
    ASSERT_TRUE(pattern.valid());
    // Other scripts' digits, combining marks and format characters test ICU's \d and \b.
    forManyTexts(
        {u"4111 1111 1111 1111", u"4111-1111-1111-1111", u"4111111111111111", u"1234567890123",
         u"1234 5678 9012 3456 789", u"12345678901234567890", u"card 5500-0000-0000-0004, thanks",
         u"\u0664\u0661\u0661\u0661 1111 1111 1111"},
        {u"1", u" ", u"-", u"  ", u"a", u"_", u".", u"\u0663", u"\uFF10", u"\U0001D7CE", u"\u0301", u"\u200D",
         u"\u00AD"},
        4, {repeated(u"1", 60), repeated(u"1 ", 60), repeated(u"12-", 40) + u"a", repeated(u"1\u0301", 30)},
        [&](const std::u16string& text) {
            ScanSteps steps;
            sensitivity::CardCandidates candidates(text, steps);
            std::vector<std::u16string_view> matches;
            while (const auto match = candidates.next())
                matches.push_back(*match);
            const Spans expected = pattern.matches(text);
            EXPECT_EQ(spansOf(text, matches), expected) << test::utf8(text);
            return !expected.empty();
        });
}

TEST(SensitivityScanners, PathsAndEmailAddressesMatchAsTheIcuPatternsDo) {
    const test::IcuPattern path(ClipboardSensitivity::plainPathPattern);
    const test::IcuPattern email(ClipboardSensitivity::emailPattern);
    ASSERT_TRUE(path.valid());
    ASSERT_TRUE(email.valid());
    // Line terminators at the end test ICU's $.
    const std::vector<std::u16string> terminators = {u"\n", u"\r\n", u"\r", u"\u2028", u"\u0085"};
    std::vector<std::u16string> pieces = {u"/", u"//", u".", u"~", u"@", u" ", u"\u00E9", u"%", u"+", u"a"};
    pieces.insert(pieces.end(), terminators.begin(), terminators.end());
    forManyTexts({u"src/main.cpp", u"usr/local/bin/", u"a.b/c~d/e-f_g", u"x/y\n", u"docs/README.md\r\n"},
                 pieces, 5, {}, [&](const std::u16string& text) {
                     const bool expected = path.finds(text);
                     EXPECT_EQ(sensitivity::isPlainPath(text), expected) << test::utf8(text);
                     return expected;
                 });
    forManyTexts({u"a.b+c@d-e.co", u"x@y.com", u"first%last@host.example.org\n", u"a_b@c.d.ef\r\n"}, pieces,
                 6, {}, [&](const std::u16string& text) {
                     const bool expected = email.finds(text);
                     EXPECT_EQ(sensitivity::isEmailAddress(text), expected) << test::utf8(text);
                     return expected;
                 });
}

TEST(SensitivityScanners, PairScanFindsWhereEachPatternFirstOpens) {
    test::EditedText texts(
        {u"-----BEGIN x", u"a eyJb.c", u"sk-abc", u"x----- eyJ sk- --", u"\u00E9sk-\U0001F600eyJ"},
        {u"-", u"e", u"y", u"J", u"s", u"k", u" ", u"\u00E9", u"\U0001F600"}, 10);
    for (int n = 0; n < 20000; ++n) {
        const std::u16string text = texts.next();
        const std::u16string_view view = text;
        ScanSteps steps;
        const sensitivity::PairScan scan =
            sensitivity::scanPairs(text, sensitivity::allVendorKeyForms, steps);
        ASSERT_EQ(scan.armour, view.find(u"-----")) << test::utf8(text);
        ASSERT_EQ(scan.jwt, view.find(u"eyJ")) << test::utf8(text);
        ASSERT_EQ(scan.secretKey, view.find(u"sk-")) << test::utf8(text);
    }
}

TEST(SensitivityScanners, AsciiFinderFindsWhatAPlainSearchFinds) {
    const std::vector<std::u16string> needles = {u"-----BEGIN", u"://", u"eyJ", u"sk-", u"a", u"aab"};
    test::EditedText texts({u"x-----BEGIN y", u"https://a", u"eyJeyJ", u"a sk-b", u"aaab", u"----BEGIN"},
                           {u"-", u"a", u"b", u":", u"/", u"\u00E9", u"\U0001F600"}, 9);
    for (int n = 0; n < 5000; ++n) {
        const std::u16string text = texts.next();
        for (const std::u16string& needle : needles) {
            const AsciiFinder finder(needle);
            for (std::size_t from = 0; from <= text.size(); from += 3) {
                ASSERT_EQ(finder.find(text, from), std::u16string_view(text).find(needle, from))
                    << test::utf8(text) << " / " << test::utf8(needle);
            }
        }
    }
}

} // namespace
} // namespace qc
