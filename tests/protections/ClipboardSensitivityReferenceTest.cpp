/*
 * Runs the clipboard classifier against a separate reference classifier on 20,000 generated texts
 * and demands the same verdict from both. The texts are drawn from a list of examples and a list
 * of pieces; those the reference reports as near a threshold are left out. A tally of the expected
 * verdicts then shows whether the run reached every kind, and the absence of one, often enough for
 * the agreement to mean something.
 */
#include "protections/ClipboardSensitivity.h"

#include "protections/IcuReference.h"
#include "protections/ReferenceClassifier.h"

#include <gtest/gtest.h>

#include <map>

namespace qc {
namespace {

using Kind = ClipboardSensitivity::Kind;

std::u16string times(std::u16string_view piece, std::size_t count) {
    std::u16string text;
    for (std::size_t k = 0; k < count; ++k)
        text += piece;
    return text;
}

TEST(ClipboardSensitivity, AgreesWithThePlainReferenceOnManyTexts) {
    const test::ReferenceClassifier reference;
    // Examples of every kind and their neighbours, put together from pieces as elsewhere in these tests.
    const std::vector<std::u16string> examples = {
        u"-----BEGIN" + std::u16string(u" PRIVATE KEY-----\nMIIEvQ\n-----END"),
        u"x -----BEGIN pr\u0131vate key",
        u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIi.c2lnbmF0",
        u"token eyJabcde.abcde.abcde!",
        u"AK" + std::u16string(u"IAABCDEFGHIJ234567"),
        u"gh" + std::u16string(u"p_") + times(u"aB3", 10),
        u"sk" + std::u16string(u"-proj-") + times(u"aB3", 7),
        u"sk" + std::u16string(u"_test_") + times(u"x9", 8),
        u"4111 1111 1111 1111",
        u"pay 5500-0000-0000-0004 now",
        u"3400 0000 0000 009",
        u"card: 4111-1111-1111-1112.",
        u"\u0664\u0661\u0661\u0661 1111 1111 1111",
        u"6666666666666",
        u"Tr0ub4dor&3",
        u"aB3dE5gH7jK9",
        u"abcdefghij0123456789",
        u"aaabbbcccdddeeefffggghhh",
        u"\u212Aaabbbcccdddeeefffggghhh", // a Kelvin sign is a K
        u"e\u0301e\u0301\u00E9\u00E9abcdefghijklmnopq",
        u"a1!\U0001F468\u200D\U0001F469\u200D\U0001F467bcd",
        u"first.last+tag@mail.example.org",
        u"https://example.com/a?b=C9x",
        u"www.Example9.com",
        u"~/Projects/Secret9!",
        u"Reports2024/Budget-Q3",
        u"\u4E2D\u6587\u5BC6\u7801\u4E2D\u6587\u5BC6\u7801\u4E2D\u6587\u5BC6\u78011",
        u"  \n\t ",
    };
    // Pieces that upset the examples where scanning is delicate: white space, separators, starts
    // of markers and keys, and code points that join or extend characters. U+0663 and U+212A bring
    // in a digit and a letter from outside ASCII.
    const std::vector<std::u16string> pieces = {u" ", u"\n", u"\u00A0", u"a", u"Z", u"9", u"!", u"-", u"_",
                                                u".", u"/", u"@", u"://", u"\U0001F600", u"\u0301",
                                                u"\U0001F1E9\U0001F1EA", u"\u212A", u"\u0663", u"\u4E2D",
                                                u"-----BEGIN", u"KEY", u"eyJ", u"sk-", u"1",
                                                // a prepended mark, a spacing mark, a joiner, CR
                                                u"\u0600", u"\u0903", u"\u200D", u"\r"};
    test::EditedText texts(examples, pieces, 8);
    std::map<std::optional<Kind>, int> seen;
    for (int n = 0; n < 20000; ++n) {
        const std::u16string text = texts.next();
        const auto [expected, nearThreshold] = reference.classify(text);
        // A skipped text is not tallied either, so the counts below cover compared texts alone.
        if (nearThreshold) continue;
        ++seen[expected];
        // An assertion, so the first disagreement ends the test and prints its text.
        ASSERT_EQ(ClipboardSensitivity::classify(test::utf8(text)), expected) << test::utf8(text);
    }
    for (const std::optional<Kind> kind :
         {std::optional<Kind>(), std::optional<Kind>(Kind::privateKey), std::optional<Kind>(Kind::jwt),
          std::optional<Kind>(Kind::apiKey), std::optional<Kind>(Kind::creditCard),
          std::optional<Kind>(Kind::longSecret)}) {
        // Without this floor the loop could pass while hardly producing, say, a card number. A
        // kind that never came up is added by operator[] with a count of 0 and fails here.
        EXPECT_GT(seen[kind], 300) << (kind ? rawValue(*kind) : "none");
    }
}

} // namespace
} // namespace qc
