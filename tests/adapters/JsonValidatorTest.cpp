/*
 * Compares the validator's verdict with that of nlohmann's parser, first on hand-picked edge
 * cases, then on documents damaged at random. Those texts carry no expected verdict, so the
 * library decides what counts as valid. Only the nesting test states its own answers.
 */
#include "adapters/posix/JsonValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace qc {
namespace {

TEST(JsonValidator, AgreesWithTheJsonLibraryOnTrickyTexts) {
    // The numbers at the end probe the range of a double: 1e400 overflows and the library refuses
    // it, 1e-400 merely rounds to zero, and 123456789e300 is about 1.23e308, still under the limit
    // near 1.8e308.
    const std::vector<std::string> texts{
        "[]",
        "{}",
        " [ ] ",
        "[1,2]",
        "[1,]",
        "[,1]",
        "{\"a\":1}",
        "{\"a\" : [true,false,null]}",
        "{\"a\"}",
        "{\"a\":}",
        "{a:1}",
        "{\"a\":1,}",
        "[01]",
        "[-0]",
        "[-]",
        "[1.]",
        "[.5]",
        "[1e5]",
        "[1E+5]",
        "[1e]",
        "[1.5e-3]",
        "[\"\\u00e9\"]",
        "[\"\\ud83d\\ude00\"]",
        "[\"\\ud83d\"]",
        "[\"\\ude00\"]",
        "[\"\\x\"]",
        "[\"a\nb\"]",
        "[\"\xc3\xa9\"]",
        "[\"\xc3\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xf4\x90\x80\x80\"]",
        "[\"\xe0\x80\xaf\"]",
        "[tru]",
        "[true false]",
        "[1] [2]",
        "",
        " ",
        "[",
        "]",
        "[[[]]]",
        "[[[]]",
        "{\"a\":{\"b\":[{}]}}",
        "[\"\\/\"]",
        "[1 2]",
        "{\"a\":1 \"b\":2}",
        "\"text\"",
        "12",
        "nul",
        "[1e400]",
        "[-1e400]",
        "[1e-400]",
        "[123456789e300]",
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(isValidJson(t), nlohmann::json::accept(t));
    }
}

TEST(JsonValidator, AgreesWithTheJsonLibraryOnMutatedDocuments) {
    const std::vector<std::string> seeds{
        R"([{"start":788123456.123,"end":788123499.5,"label":"Turned on manually","source":"manual"}])",
        R"([{"bundleId":"com.example.a","name":"A \u00e9 \"q\"","coversCamera":false},{"x":[1,-2.5e3,null]}])",
        "[\"\xe2\x82\xac\xf0\x9f\x98\x80\", {\"k\": {}}, []]",
    };
    // The last six bytes let an edit break UTF-8 sequences or put a raw control character into the
    // text.
    const std::string alphabet = "[]{}\",:\\ -+.eE0123456789tfnul\xc3\xa9\xed\xa0\x80\x01";
    // The fixed seed repeats the same texts on each run, so a mismatch can be reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 20000; ++round) {
        std::string t = seeds[static_cast<std::size_t>(round) % seeds.size()];
        int edits = 1 + static_cast<int>(random() % 4);
        // The empty check keeps the modulo below from dividing by zero, should a seed shorter than
        // the number of edits be added.
        for (int e = 0; e < edits && !t.empty(); ++e) {
            std::size_t at = random() % t.size();
            switch (random() % 3) {
            case 0:
                t.erase(at, 1);
                break;
            case 1:
                t.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                t[at] = alphabet[random() % alphabet.size()];
                break;
            }
        }
        ASSERT_EQ(isValidJson(t), nlohmann::json::accept(t)) << t;
    }
}

TEST(JsonValidator, DeepNestingNeedsNoStack) {
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_TRUE(isValidJson(deep));
    // Now 999,999 openings face 1,000,000 closings, so the last bracket closes nothing.
    EXPECT_FALSE(isValidJson(deep.substr(1)));
}

} // namespace
} // namespace qc
