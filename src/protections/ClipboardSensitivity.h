#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qc {

struct ScanSteps;
namespace sensitivity {
struct PairScan;
}

// Decides whether a clipboard text looks like a secret, and of which kind. Pure: it keeps nothing between
// calls, reads no settings and has no side effects. The text never leaves it (no log, no copy kept);
// only the kind does.
//
// "Character" here means a user-perceived character (an extended grapheme cluster); a character is a
// letter, number, white space, upper or lower case by the Unicode properties of its first code point.
// The patterns count in UTF-16 code units.
class ClipboardSensitivity {
public:
    enum class Kind {
        privateKey, // a PEM private-key block
        jwt,        // a JSON Web Token
        apiKey,     // a service API key or access token of a known form
        creditCard, // a plausible payment-card number
        longSecret, // a password or token judged by its characters
    };

    ClipboardSensitivity() = delete;

    // The kind of secret the text looks like; none when it does not look sensitive. The text is UTF-8, as
    // the clipboard gives it (an ill-formed sequence reads as U+FFFD). A text of more than
    // `wholeTextLimit` UTF-16 code units is judged by its first `boundedPartCharacters` characters, then
    // by its last ones; a secret only in the middle of such a text goes unseen.
    static std::optional<Kind> classify(std::string_view text);
    // The same, adding the work done to `steps` (see ScanSteps).
    static std::optional<Kind> classify(std::string_view text, ScanSteps& steps);

    static constexpr std::size_t wholeTextLimit = 1'000'000; // UTF-16 code units
    static constexpr std::size_t boundedPartCharacters = 256'000;

    // What a reader must keep of a huge text for it to be judged as the whole would be, so that it need
    // not hold the whole: a text of more than excerptHeadBytes + excerptTailBytes bytes may be handed
    // over as its first excerptHeadBytes and its last excerptTailBytes (classifyExcerpt). Such a text is
    // over wholeTextLimit whatever it holds, as a UTF-16 code unit takes at most three bytes. Its first
    // boundedPartCharacters characters lie within the head unless they average more than eleven bytes,
    // its last ones within the tail unless they average more than sixteen; past that (long runs of
    // combining marks) only the characters the kept bytes hold are judged.
    static constexpr std::size_t excerptHeadBytes = 3 * (wholeTextLimit + 1) + 4;
    static constexpr std::size_t excerptTailBytes = 16 * (boundedPartCharacters + 64);
    // A text of which only the first bytes (head) and the last (tail) were kept, the bytes between left
    // out; the text was longer than both together. Either may end or start inside a UTF-8 sequence.
    static std::optional<Kind> classifyExcerpt(std::string_view head, std::string_view tail);
    static std::optional<Kind> classifyExcerpt(std::string_view head, std::string_view tail,
                                               ScanSteps& steps);

    // The patterns, in ICU syntax, matched case-sensitively over the UTF-16 code units of the trimmed text.
    // The classifier runs the linear scanners of SensitivityScanners.h, which find exactly what these find
    // (tests hold the two against each other); ICU's engine backtracks too much on some of them.
    //
    // Three base64url segments joined by dots; a token's header is a JSON object, and "eyJ" is how
    // base64url begins such an object's text.
    static constexpr std::u16string_view jwtPattern =
        uR"(eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,})";
    // The vendors' published credential prefixes; none may follow a letter, digit or underscore.
    static constexpr std::array<std::u16string_view, 8> apiKeyPatterns = {
        uR"((?<![A-Za-z0-9_])AKIA[A-Z0-9]{16})",                         // cloud access-key identifier
        uR"((?<![A-Za-z0-9_])gh[pousr]_[A-Za-z0-9]{30,})",               // code host tokens
        uR"((?<![A-Za-z0-9_])github_pat_[A-Za-z0-9_]{22,})",             // code host fine-grained token
        uR"((?<![A-Za-z0-9_])glpat-[A-Za-z0-9_-]{20,})",                 // code host personal token
        uR"((?<![A-Za-z0-9_])npm_[A-Za-z0-9]{36})",                      // package registry token
        uR"((?<![A-Za-z0-9_])AIza[A-Za-z0-9_-]{35})",                    // cloud API key
        uR"((?<![A-Za-z0-9_])(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{16,})", // payment secret or restricted key
        uR"((?<![A-Za-z0-9_])xox[baprs]-[A-Za-z0-9-]{10,})",             // chat workspace token
    };
    // A secret key of the common "sk-" form; its body must also mix upper case and digits.
    static constexpr std::u16string_view skKeyPattern = uR"((?<![A-Za-z0-9_-])sk-([A-Za-z0-9_-]{20,}))";
    static constexpr std::u16string_view cardCandidatePattern = uR"(\b(?:\d[ -]?){13,19}\b)";
    static constexpr std::u16string_view plainPathPattern = uR"(^[A-Za-z0-9._~-]+(?:/[A-Za-z0-9._~-]+)+/?$)";
    static constexpr std::u16string_view emailPattern =
        uR"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$)";

private:
    static std::optional<Kind> classifyConverted(std::string_view text, ScanSteps& steps);
    static std::optional<Kind> classifyText(std::u16string_view text, ScanSteps& steps);
    // `pairs` is where the patterns open in the text (sensitivity::scanPairs).
    static bool isPEMPrivateKey(std::u16string_view text, const sensitivity::PairScan& pairs,
                                ScanSteps& steps);
    static bool containsAPIKey(std::u16string_view text, const sensitivity::PairScan& pairs,
                               ScanSteps& steps);
    static bool containsCreditCard(std::u16string_view text, ScanSteps& steps);
    static bool isPlausibleCard(std::u16string_view digits);
    static bool luhnValid(std::u16string_view digits);
    static bool looksLikeSecret(std::u16string_view text, ScanSteps& steps);
    static bool isAlphanumericToken(std::u16string_view text, ScanSteps& steps);
    static double shannonEntropyBits(std::u16string_view text, ScanSteps& steps);
};

// "privateKey", "jwt", "apiKey", "creditCard", "longSecret".
std::string_view rawValue(ClipboardSensitivity::Kind kind);
// Exactly one of the raw values (case-sensitive); absent otherwise.
std::optional<ClipboardSensitivity::Kind> sensitivityKindFromRaw(std::string_view raw);

} // namespace qc
