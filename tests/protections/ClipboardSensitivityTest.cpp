/*
 * Checks the clipboard classifier against hand-made texts whose verdict is known. Short texts run
 * through a table of hits and near misses; long ones place a key or token just inside or just
 * outside the head and tail that are read. Huge texts are judged twice, whole and from their first
 * and last bytes alone, and both verdicts must match the expected one. The rest covers the kinds'
 * raw names, a bound on scanning work and ill-formed UTF-8. Small builders at the top make the
 * fake keys, cards and blocks for the tables.
 */
#include "protections/ClipboardSensitivity.h"

#include "protections/IcuReference.h"
#include "protections/ScanSteps.h"

#include <gtest/gtest.h>

#include <string>

namespace qc {
namespace {

using Kind = ClipboardSensitivity::Kind;

// Fake secrets are put together from pieces at run time, so that no file of ours looks like a real
// credential to a secret scanner.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces)
        text += piece;
    return text;
}

// The count is of pieces, not bytes: 200,000 emoji of four bytes come to 800,000 bytes.
std::string times(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k)
        text += piece;
    return text;
}

// 36 letters and digits in both cases, to cut bodies from.
const std::string kMixed = joined({"aB3dE5gH7j", "K9mN1pQ2sT", "4vW6yZ8bC0", "eF1hI2"});

// The digits followed by their Luhn check digit.
std::string withCheckDigit(std::string digits) {
    // The digit next to the check digit is doubled, then every second one to its left. A doubled
    // digit of two figures counts as their sum: 7 gives 14 and then 5, which is 2 * 7 - 9. For
    // 411111111111111 the doubled digits give 8 + 7 * 2 = 22 and the others 7, in all 29.
    int sum = 0;
    bool doubled = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
        const int value = *it - '0';
        sum += doubled ? (value < 5 ? 2 * value : 2 * value - 9) : value;
    }
    // Brings the total to a multiple of ten: 29 gives 10 - 9 = 1. The outer % 10 matters when the
    // sum already ends in 0, where 10 would give the character after '9'.
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);
    return digits;
}

std::string grouped(const std::string& digits, char separator) {
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The i > 0 keeps a separator from the front, and none follows the last group: 16 digits
        // become four groups with three separators, 19 characters.
        if (i > 0 && i % 4 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

// The label goes into both the opening and the closing line, so rows with the same body and
// another label show that the verdict hangs on the label.
std::string pemBlock(std::string_view label, std::string_view body) {
    return joined({"-----", "BEGIN ", label, "-----\n", body, "\n-----END ", label, "-----\n"});
}

const std::string kPemBody =
    joined({"MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n", "BKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj\n"});
// Plain ASCII, so its size() is also its number of characters and code units; the long-text tests
// subtract that size to place the token at an exact spot.
const std::string kJwt =
    joined({"eyJhbGciOiJIUzI1NiJ9", ".", "eyJzdWIiOiIxMjM0In0", ".", "c2lnbmF0dXJlLXBhcnQ"});

// One table row: the name tells which row failed, the text is what gets classified, and an empty
// kind means that nothing sensitive should be found.
struct Case {
    const char* name;
    std::string text;
    std::optional<Kind> kind;
};

// Many rows sit on either side of a limit, so that a shifted limit shows up. Eight letters three
// times each give log2(8) = 3 bits, seven give log2(7), about 2.81. A row holding two kinds fixes
// the precedence: a token inside a private key block is still reported as a private key. A blank
// with its mark after abc!1234 is trimmed and leaves eight characters, a secret; after a line
// break the mark stands alone and is not trimmed, so the break stays inside the text and nothing
// is found.
std::vector<Case> cases() {
    const std::string card = withCheckDigit("411111111111111"); // 16 digits, starting with 4
    std::string brokenCard = card;
    // For given leading digits one check digit is valid, so moving the last digit by one, with 9
    // wrapping to 0, is sure to break the check: here the 1 becomes 2. Length, grouping and first
    // digit stay the same, which leaves the check as the reason for the other verdict.
    brokenCard.back() = brokenCard.back() == '9' ? '0' : static_cast<char>(brokenCard.back() + 1);
    return {
        // Blank texts and trimming.
        {"empty", "", std::nullopt},
        {"only blanks and line breaks", " \t\r\n \u00A0\u3000\n", std::nullopt},
        {"a password with blanks around it is judged without them", "  Tr0ub4dor&3 \n", Kind::longSecret},
        // A blank followed by a combining mark is one character, white space by its first code point: it
        // goes whole, at either end.
        {"a leading blank goes with its mark", " \u0301abc1234", std::nullopt},
        {"a trailing blank goes with its mark", "abc!1234 \u0301", Kind::longSecret},
        {"blanks with marks and line breaks only", " \u0301\u0301\r\n\u3000\u0308 ", std::nullopt},
        {"a mark after a line break is a character of its own", "abc!1234\n\u0301", std::nullopt},

        // Private keys.
        {"private key block", pemBlock("PRIVATE KEY", kPemBody), Kind::privateKey},
        {"labelled private key block", pemBlock("RSA PRIVATE KEY", kPemBody), Kind::privateKey},
        {"the words in lower case", joined({"-----", "BEGIN something private key"}), Kind::privateKey},
        {"a private key block holding a token", pemBlock("PRIVATE KEY", kJwt), Kind::privateKey},
        {"public key block", pemBlock("PUBLIC KEY", kPemBody), std::nullopt},
        {"certificate", pemBlock("CERTIFICATE", kPemBody), std::nullopt},
        {"begin in lower case", joined({"-----", "begin PRIVATE KEY-----"}), std::nullopt},
        {"a public key block's token is still a token", pemBlock("PUBLIC KEY", kJwt), Kind::jwt},

        // Tokens.
        {"token", kJwt, Kind::jwt},
        {"token in a sentence", "Authorization: Bearer " + kJwt + " (expires soon)", Kind::jwt},
        {"token with a short segment", joined({"the ", "eyJabcd", ".abcde.abcde", " here"}), std::nullopt},

        // Vendor keys, each at its least length and inside a sentence so that only its form can count.
        {"access-key identifier", "id " + joined({"AK", "IA", "ABCDEFGHIJ234567"}) + " end", Kind::apiKey},
        {"code host token", "t " + joined({"gh", "p_"}) + kMixed.substr(0, 30) + " end", Kind::apiKey},
        {"code host refresh token", "t " + joined({"gh", "r_"}) + kMixed.substr(0, 30) + " end",
         Kind::apiKey},
        {"fine-grained token", "t " + joined({"github", "_pat_"}) + kMixed.substr(0, 22) + " end",
         Kind::apiKey},
        {"personal token", "t " + joined({"gl", "pat-"}) + kMixed.substr(0, 20) + " end", Kind::apiKey},
        {"registry token", "t " + joined({"np", "m_"}) + kMixed.substr(0, 36) + " end", Kind::apiKey},
        {"cloud API key", "t " + joined({"AI", "za"}) + kMixed.substr(0, 35) + " end", Kind::apiKey},
        {"payment secret key", "t " + joined({"sk", "_live_"}) + kMixed.substr(0, 16) + " end", Kind::apiKey},
        {"payment restricted key", "t " + joined({"rk", "_test_"}) + kMixed.substr(0, 16) + " end",
         Kind::apiKey},
        {"workspace token", "t " + joined({"xo", "xb-"}) + "1234-abcd-5" + " end", Kind::apiKey},
        {"secret key mixing upper case and digits",
         "key " + joined({"sk", "-proj-"}) + kMixed.substr(0, 20) + " ok", Kind::apiKey},
        {"a secret key's body may not be short", "key " + joined({"sk", "-"}) + kMixed.substr(0, 19) + " ok",
         std::nullopt},
        {"a secret key without upper case", "key " + joined({"sk", "-"}) + "abcdefghij0123456789" + " ok",
         std::nullopt},
        {"a secret key without digits", "key " + joined({"sk", "-"}) + "abcdefghijABCDEFGHIJ" + " ok",
         std::nullopt},
        {"an identifier one character short", "id " + joined({"AK", "IA", "ABCDEFGHIJ23456"}) + " end",
         std::nullopt},
        {"an identifier inside a word", "id x" + joined({"AK", "IA", "ABCDEFGHIJ234567"}) + " end",
         std::nullopt},

        // Card numbers.
        {"card in groups of four", grouped(card, ' '), Kind::creditCard},
        {"card with hyphens", grouped(card, '-'), Kind::creditCard},
        {"card in a sentence", "my card is " + grouped(card, ' ') + ", thanks", Kind::creditCard},
        {"card failing the check", grouped(brokenCard, ' '), std::nullopt},
        {"card failing the check in a sentence", "card " + grouped(brokenCard, '-') + " ok", std::nullopt},
        {"thirteen equal digits that pass the check", "6666666666666", std::nullopt},
        {"thirteen digits", "pay " + withCheckDigit("422222222222"), Kind::creditCard},
        {"twelve digits", "pay " + withCheckDigit("42222222222"), std::nullopt},
        {"twenty digits", withCheckDigit(times("4", 19)), std::nullopt},
        {"starting with 1", grouped(withCheckDigit("111111111111111"), ' '), std::nullopt},
        {"starting with 7", grouped(withCheckDigit("711111111111111"), ' '), std::nullopt},
        {"starting with 8", grouped(withCheckDigit("811111111111111"), ' '), std::nullopt},
        {"starting with 9", grouped(withCheckDigit("911111111111111"), ' '), std::nullopt},

        // Addresses and paths.
        {"e-mail address", "first.last+tag@mail.example.org", std::nullopt},
        {"web address", "https://example.com/a?b=C9x", std::nullopt},
        {"address without scheme", "www.Example9.com", std::nullopt},
        {"home-relative path", "~/Projects/Secret9!", std::nullopt},
        {"relative path", "./build/Release9", std::nullopt},
        {"parent path", "../x/Y9z", std::nullopt},
        {"absolute path", "/usr/Local9/bin", std::nullopt},
        {"plain path", "Reports2024/Budget-Q3", std::nullopt},
        {"plain word", "Encyclopaedia", std::nullopt},

        // Passwords by their characters.
        {"eleven mixed characters", "aB3dE5gH7jK", std::nullopt},
        {"twelve mixed characters", "aB3dE5gH7jK9", Kind::longSecret},
        {"eight characters with a special one", "passw0r!", Kind::longSecret},
        {"seven characters with a special one", "pssw0r!", std::nullopt},
        {"a special character needs a letter too", "1234567!", std::nullopt},
        {"twenty equal letters", times("a", 20), std::nullopt},
        {"twenty distinct letters and digits", "abcdefghij0123456789", Kind::longSecret},
        {"entropy of exactly three bits", "aaabbbcccdddeeefffggghhh", Kind::longSecret},
        {"entropy just under three bits", "aaabbbcccdddeeefffggg", std::nullopt},
        {"nineteen distinct letters", "abcdefghijklmnopqrs", std::nullopt},

        // Characters, not code units or code points.
        {"seven characters, one a family of five code points",
         "a1!\U0001F468\u200D\U0001F469\u200D\U0001F467bcd", std::nullopt},
        {"eight characters, one a family", "a1!\U0001F468\u200D\U0001F469\u200D\U0001F467bcde",
         Kind::longSecret},
        {"seven characters, one a flag", "a1!\U0001F1E9\U0001F1EAbcd", std::nullopt},
        {"seven characters, one accented twice", "a1!e\u0301\u0323bcd", std::nullopt},
        {"an emoji is a special character", "abc123\U0001F511x", Kind::longSecret},
        {"letters of other scripts", "\u4E2D\u6587\u5BC6\u7801\u4E2D\u6587\u5BC6\u7801", std::nullopt},
        {"an accented letter counts as a letter", "\u00C9t\u00E91234\u00E9x", std::nullopt},
    };
}

TEST(ClipboardSensitivity, ClassifiesEachKindAndItsNearMisses) {
    // The vector returned by cases() lives until the loop ends, so the references into it stay
    // valid.
    for (const Case& c : cases()) {
        // Names the row in a failure message; the check below does not abort, so one run reports
        // every failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardSensitivity::classify(c.text), c.kind);
    }
}

// Checks both directions, so a name changed on one side alone is caught. The lookup must be
// case-sensitive: JWT in capitals gives no kind.
TEST(ClipboardSensitivity, KindsHaveTheirRawValues) {
    const std::vector<std::pair<Kind, std::string_view>> kinds = {{Kind::privateKey, "privateKey"},
                                                                  {Kind::jwt, "jwt"},
                                                                  {Kind::apiKey, "apiKey"},
                                                                  {Kind::creditCard, "creditCard"},
                                                                  {Kind::longSecret, "longSecret"}};
    for (const auto& [kind, raw] : kinds) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(sensitivityKindFromRaw(raw), kind);
    }
    EXPECT_EQ(sensitivityKindFromRaw("JWT"), std::nullopt);
    EXPECT_EQ(sensitivityKindFromRaw(""), std::nullopt);
}

// A text of `units` UTF-16 code units of one letter with a private key marker starting at `at`; the marker
// ends with the words, so that cutting off any character of it leaves no private key.
std::string letterTextWithKey(std::size_t units, std::size_t at) {
    // The marker is 22 ASCII characters. Callers must keep at + 22 within units: the subtraction
    // below is unsigned and would wrap round to an enormous count of letters. With ASCII
    // throughout, at is a byte, a code unit and a character position at once.
    const std::string marker = joined({"-----", "BEGIN PRIVATE KEY"});
    return std::string(at, 'a') + marker + std::string(units - at - marker.size(), 'a');
}

// The limit is counted in code units but the head and tail in characters, so the rows use
// characters of one, two and five units to catch a confusion of the two.
TEST(ClipboardSensitivity, LongTextsAreJudgedByTheirHeadAndTail) {
    constexpr std::size_t kLimit = ClipboardSensitivity::wholeTextLimit;
    constexpr std::size_t kPart = ClipboardSensitivity::boundedPartCharacters;
    // Length of the marker in letterTextWithKey: five hyphens and 17 characters of words. It must
    // follow any change to that marker, or the rows at the edges would test the wrong spots.
    constexpr std::size_t kMarker = 22;
    constexpr std::size_t kTail = kLimit + 1 - kPart; // where the tail starts in a text one unit too long
    const std::string emoji = "\U0001F600";           // one character, two code units
    const std::string kIdeograph = "\u4E2D";
    const std::string kLongCharacter = "a\u0301\u0301\u0301\u0301";
    // In the head rows the marker ends at index kPart - 1, the last one read, or at kPart, one too
    // far. In the tail rows it starts at kTail or one before, where its first hyphen is lost. With
    // long characters the tail is counted from the end: token, blank and kPart - 1 - kJwt.size()
    // characters make exactly kPart, and one more repeat pushes the token's first letter out.
    const std::vector<Case> longCases = {
        {"at the limit, a key in the middle is seen", letterTextWithKey(kLimit, kLimit / 2),
         Kind::privateKey},
        {"over the limit, a key in the middle is not", letterTextWithKey(kLimit + 1, kLimit / 2),
         std::nullopt},
        {"a key that ends the head is seen", letterTextWithKey(kLimit + 1, kPart - kMarker),
         Kind::privateKey},
        {"a key one character past the head is not", letterTextWithKey(kLimit + 1, kPart - kMarker + 1),
         std::nullopt},
        {"a key that starts the tail is seen", letterTextWithKey(kLimit + 1, kTail), Kind::privateKey},
        {"a key one character before the tail is not", letterTextWithKey(kLimit + 1, kTail - 1),
         std::nullopt},
        // Both parts are counted in characters: a token 200,000 emoji in (400,000 code units) is in the head,
        // one 300,000 emoji into a text of 600,000 is in neither part.
        {"the head counts characters", times(emoji, 200'000) + " " + kJwt + " " + times(emoji, 400'000),
         Kind::jwt},
        {"the middle counts characters", times(emoji, 300'000) + " " + kJwt + " " + times(emoji, 300'000),
         std::nullopt},
        // Characters of three bytes and one code unit.
        {"a token ending a long text outside ASCII", times(kIdeograph, kLimit) + " " + kJwt, Kind::jwt},
        {"a token in the middle of a long text outside ASCII",
         times(kIdeograph, kLimit / 2) + " " + kJwt + " " + times(kIdeograph, kLimit / 2), std::nullopt},
        // Characters of five code units: the tail holds the token whole, or all but its first character.
        {"a tail of long characters holding the token",
         std::string(2 * kLimit, 'a') + " " + kJwt + " " + times(kLongCharacter, kPart - 1 - kJwt.size()),
         Kind::jwt},
        {"a tail of long characters missing the token's first character",
         std::string(2 * kLimit, 'a') + " " + kJwt + " " + times(kLongCharacter, kPart - kJwt.size()),
         std::nullopt},
        // A head of 256,000 such characters is longer than the limit.
        {"a head of long characters",
         times(kLongCharacter, 210'000) + " " + kJwt + times(kLongCharacter, 90'000), Kind::jwt},
    };
    for (const Case& c : longCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardSensitivity::classify(c.text), c.kind);
    }
}

// What a reader keeps of a huge text: its first and its last bytes, cut wherever the counts fall.
std::optional<Kind> judgedByItsEnds(const std::string& text) {
    constexpr std::size_t kHead = ClipboardSensitivity::excerptHeadBytes;
    constexpr std::size_t kTail = ClipboardSensitivity::excerptTailBytes;
    // An expectation does not stop the helper, and a text shorter than kTail would make the
    // subtraction below wrap round and substr throw. More than kHead + kTail bytes also keeps the
    // two views from overlapping.
    EXPECT_GT(text.size(), kHead + kTail) << "the whole text would be kept";
    const std::string_view all(text);
    // Both arguments are views into the caller's text, cut by bytes, so a cut may fall inside a
    // UTF-8 sequence and classifyExcerpt has to cope with the broken end.
    return ClipboardSensitivity::classifyExcerpt(all.substr(0, kHead), all.substr(all.size() - kTail));
}

TEST(ClipboardSensitivity, AHugeTextKeptByItsEndsIsJudgedAsTheWholeIs) {
    constexpr std::size_t kPart = ClipboardSensitivity::boundedPartCharacters;
    constexpr std::size_t kMarker = 22;
    // A thousand bytes more than the two kept ends, so that judgedByItsEnds has a middle to drop
    // in the letter texts and in those built with filler.
    constexpr std::size_t kBig =
        ClipboardSensitivity::excerptHeadBytes + ClipboardSensitivity::excerptTailBytes + 1000;
    const std::string emoji = "\U0001F600";
    const std::string ideograph = "\u4E2D";
    const std::string longCharacter = "a\u0301\u0301\u0301\u0301"; // six bytes, five code units
    const std::string filler(kBig, 'a');
    // In the three cut rows one more blank moves the cut one byte further along the three-byte
    // ideographs, so each offset within a sequence occurs once whatever excerptTailBytes is. In
    // the long-character rows filler keeps the token at one end: behind filler the kept head is
    // letters alone, before it the kept tail is.
    const std::vector<Case> cases = {
        {"a key that ends the head", letterTextWithKey(kBig, kPart - kMarker), Kind::privateKey},
        {"a key one character past the head", letterTextWithKey(kBig, kPart - kMarker + 1), std::nullopt},
        {"a key that starts the tail", letterTextWithKey(kBig, kBig - kPart), Kind::privateKey},
        {"a key one character before the tail", letterTextWithKey(kBig, kBig - kPart - 1), std::nullopt},
        {"a key in the middle", letterTextWithKey(kBig, kBig / 2), std::nullopt},
        {"a head of four-byte characters", times(emoji, 200'000) + " " + kJwt + " " + times(emoji, 2'000'000),
         Kind::jwt},
        // The kept tail starts inside a three-byte sequence, at each of its bytes.
        {"a tail cut inside a character", times(ideograph, 2'400'000) + " " + kJwt, Kind::jwt},
        {"a tail cut one byte further", times(ideograph, 2'400'000) + "  " + kJwt, Kind::jwt},
        {"a tail cut two bytes further", times(ideograph, 2'400'000) + "   " + kJwt, Kind::jwt},
        {"a tail of long characters holding the token",
         filler + " " + kJwt + " " + times(longCharacter, kPart - 1 - kJwt.size()), Kind::jwt},
        {"a tail of long characters missing the token's first character",
         filler + " " + kJwt + " " + times(longCharacter, kPart - kJwt.size()), std::nullopt},
        {"a head of long characters",
         times(longCharacter, 210'000) + " " + kJwt + times(longCharacter, 90'000) + filler, Kind::jwt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardSensitivity::classify(c.text), c.kind);
        EXPECT_EQ(judgedByItsEnds(c.text), c.kind);
    }
}

// Work is measured in counted steps, not in time, so the result does not depend on the machine or
// its load.
TEST(ClipboardSensitivity, WorkStaysLinearOnShapesThatMakeBacktrackingSlow) {
    // Each shape repeated to 300,000 bytes; the steps count what every scan looked at, so a scan that went
    // back over the text for each position would exceed the budget many times over.
    const std::vector<std::pair<const char*, std::string>> shapes = {
        {"token headers without dots", "eyJ"},
        {"token headers with single dots", "eyJ."},
        {"secret key prefixes", joined({"sk", "-"})},
        {"vendor prefixes in hyphenated runs", joined({"AI", "za-"})},
        {"digits", "1"},
        {"digits with blanks", "1 "},
        {"digits with combining marks", "1\u0301 "},
        {"combining marks before digits", "\u0301\u0301\u0301\u0301\u0301\u0301 1"},
        {"regional indicators", "\U0001F1E6"},
        {"joined pictographs", "\U0001F600\u200D"},
        {"armour openings", joined({"-----", "BEGIN"})},
        {"path components", "a/"},
        {"mailbox and domain pieces", "a@a."},
    };
    for (const auto& [name, piece] : shapes) {
        SCOPED_TRACE(name);
        std::string text;
        // Whole pieces are added until the mark is reached or just passed, so no shape ends in a
        // cut sequence: the 7 bytes of a joined pictograph repeat 42,858 times, to 300,006 bytes.
        while (text.size() < 300'000)
            text += piece;
        // A fresh counter per shape, since the budget is for one text. The verdict is ignored, as
        // the effort is what counts here.
        ScanSteps steps;
        ClipboardSensitivity::classify(text, steps);
        EXPECT_LE(steps.count, ScanSteps::budget(text.size()));
    }
}

// The explicit lengths count bytes. In the second text abc123 and xy are eight letters and digits,
// too few for a password without a special character; E2 82 is a cut three-byte sequence whose
// replacement supplies one. The x after \x82 also ends the hex escape: a letter from a to f there
// would be read as part of it.
TEST(ClipboardSensitivity, IllFormedTextIsReadWithReplacementCharacters) {
    // No letter or digit is among these bytes, so nothing is found, however many replacement
    // characters they become.
    EXPECT_EQ(ClipboardSensitivity::classify(std::string("\xFF\xFE\xC3", 3)), std::nullopt);
    // A replacement character is special: with a letter and a digit, eight characters make a password.
    EXPECT_EQ(ClipboardSensitivity::classify(std::string("abc123\xE2\x82xy", 10)), Kind::longSecret);
}

} // namespace
} // namespace qc
