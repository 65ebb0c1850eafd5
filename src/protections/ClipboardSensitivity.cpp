#include "protections/ClipboardSensitivity.h"

#include "protections/CharacterTraits.h"
#include "protections/GraphemeClusters.h"
#include "protections/ScanSteps.h"
#include "protections/SensitivityScanners.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace qc {
namespace {

// ICU takes lengths as 32-bit integers; longer texts go through it in pieces of this many units or bytes.
constexpr std::size_t kIcuPiece = std::size_t{1} << 24;

bool isUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The text as UTF-16, each ill-formed UTF-8 sequence replaced by U+FFFD. Pieces end before a byte that
// cannot continue a sequence, so the replacements are the same as for one conversion of the whole.
std::u16string toUtf16(std::string_view utf8) {
    std::u16string result(utf8.size(), u'\0'); // never more units than bytes
    std::size_t written = 0;
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        std::size_t end = std::min(utf8.size(), offset + kIcuPiece);
        while (end < utf8.size() && end > offset + 1 && isUtf8Continuation(utf8[end]))
            --end;
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(result.data() + written, static_cast<int32_t>(result.size() - written), &length,
                             utf8.data() + offset, static_cast<int32_t>(end - offset), 0xFFFD, nullptr,
                             &status);
        if (U_FAILURE(status)) return {};
        written += static_cast<std::size_t>(length);
        offset = end;
    }
    result.resize(written);
    return result;
}

// The text without white space and line breaks at either end.
std::u16string_view trimmed(std::u16string_view text, ScanSteps& steps) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const CodePoint c = codePointAt(text, begin);
        if ((characterTraits(c.value) & trait::whiteSpace) == 0) break;
        begin += c.units;
    }
    while (end > begin) {
        const CodePoint c = codePointBefore(text, end);
        if ((characterTraits(c.value) & trait::whiteSpace) == 0) break;
        end -= c.units;
    }
    steps.add(begin + (text.size() - end));
    return text.substr(begin, end - begin);
}

// Whether the upper-cased text contains `needle` (upper case already). Upper-casing without a language is
// the same code point by code point, so pieces can be cased apart; a needle's worth of the previous piece
// is kept so a match across two pieces is found.
bool upperCasedContains(std::u16string_view text, std::u16string_view needle, ScanSteps& steps) {
    constexpr std::size_t kPiece = 4096;
    std::u16string window;
    std::u16string upper(3 * kPiece, u'\0'); // a code unit upper-cases to at most three
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t end = std::min(text.size(), offset + kPiece);
        if (end < text.size() && isLowSurrogate(text[end]) && isHighSurrogate(text[end - 1])) --end;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), text.data() + offset,
                         static_cast<int32_t>(end - offset), "", &status);
        if (U_FAILURE(status)) return false;
        window.append(upper.data(), static_cast<std::size_t>(length));
        if (window.find(needle) != std::u16string::npos) return true;
        window.erase(0, window.size() - std::min(window.size(), needle.size() - 1));
        steps.add(end - offset);
        offset = end;
    }
    return false;
}

bool startsWithWww(std::u16string_view text) {
    if (text.size() < 4 || text[3] != u'.') return false;
    return std::all_of(text.begin(), text.begin() + 3,
                       [](char16_t unit) { return unit == u'w' || unit == u'W'; });
}

// Counts of the distinct characters of a text. Characters are equal when canonically equivalent, so
// each is counted by its NFC form; most texts are NFC already and skip that step.
class CharacterCounts {
public:
    void add(std::u16string_view character) {
        if (character.size() == 1 && character[0] < ascii_.size()) {
            ++ascii_[character[0]];
        } else if (character.size() == 1 && !isHighSurrogate(character[0]) && !isLowSurrogate(character[0])) {
            if (bmp_.empty()) bmp_.assign(0x10000, 0);
            ++bmp_[character[0]];
        } else {
            ++others_[std::u16string(character)];
        }
        ++total_;
    }

    double entropyBits() const {
        if (total_ == 0) return 0;
        const double n = static_cast<double>(total_);
        double bits = 0;
        auto term = [&bits, n](std::size_t count) {
            if (count == 0) return;
            const double p = static_cast<double>(count) / n;
            bits -= p * std::log2(p);
        };
        for (const std::size_t count : ascii_)
            term(count);
        for (const std::size_t count : bmp_)
            term(count);
        for (const auto& [character, count] : others_)
            term(count);
        return bits;
    }

private:
    std::array<std::size_t, 128> ascii_{};
    std::vector<std::size_t> bmp_; // single code points of the Basic Multilingual Plane, on first use
    std::unordered_map<std::u16string, std::size_t> others_;
    std::size_t total_ = 0;
};

} // namespace

std::string_view rawValue(ClipboardSensitivity::Kind kind) {
    using Kind = ClipboardSensitivity::Kind;
    switch (kind) {
    case Kind::privateKey:
        return "privateKey";
    case Kind::jwt:
        return "jwt";
    case Kind::apiKey:
        return "apiKey";
    case Kind::creditCard:
        return "creditCard";
    case Kind::longSecret:
        return "longSecret";
    }
    return "privateKey";
}

std::optional<ClipboardSensitivity::Kind> sensitivityKindFromRaw(std::string_view raw) {
    using Kind = ClipboardSensitivity::Kind;
    for (const Kind kind : {Kind::privateKey, Kind::jwt, Kind::apiKey, Kind::creditCard, Kind::longSecret}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

std::optional<ClipboardSensitivity::Kind> ClipboardSensitivity::classify(std::string_view text) {
    ScanSteps steps;
    return classify(text, steps);
}

std::optional<ClipboardSensitivity::Kind> ClipboardSensitivity::classify(std::string_view text,
                                                                         ScanSteps& steps) {
    const std::u16string utf16 = toUtf16(text);
    const std::u16string_view whole = utf16;
    steps.add(whole.size());
    if (whole.size() <= wholeTextLimit) return classifyText(whole, steps);
    const std::size_t headEnd = graphemeClustersPrefixEnd(whole, boundedPartCharacters, steps);
    if (const auto kind = classifyText(whole.substr(0, headEnd), steps)) return kind;
    if (headEnd == whole.size()) return std::nullopt; // the head was the whole text
    return classifyText(whole.substr(graphemeClustersSuffixStart(whole, boundedPartCharacters, steps)),
                        steps);
}

std::optional<ClipboardSensitivity::Kind> ClipboardSensitivity::classifyText(std::u16string_view text,
                                                                             ScanSteps& steps) {
    const std::u16string_view trimmedText = trimmed(text, steps);
    if (trimmedText.empty()) return std::nullopt;
    if (isPEMPrivateKey(trimmedText, steps)) return Kind::privateKey;
    if (sensitivity::containsJwt(trimmedText, steps)) return Kind::jwt;
    if (containsAPIKey(trimmedText, steps)) return Kind::apiKey;
    if (containsCreditCard(trimmedText, steps)) return Kind::creditCard;
    if (looksLikeSecret(trimmedText, steps)) return Kind::longSecret;
    return std::nullopt;
}

bool ClipboardSensitivity::isPEMPrivateKey(std::u16string_view text, ScanSteps& steps) {
    steps.add(text.size());
    if (text.find(u"-----BEGIN") == std::u16string_view::npos) return false;
    return upperCasedContains(text, u"PRIVATE KEY", steps);
}

bool ClipboardSensitivity::containsAPIKey(std::u16string_view text, ScanSteps& steps) {
    if (sensitivity::containsVendorKey(text, sensitivity::allVendorKeyForms, steps)) return true;
    sensitivity::SecretKeyMatches matches(text, steps);
    while (const auto body = matches.next()) {
        bool upper = false;
        bool numeric = false;
        for (std::size_t i = 0; i < body->size(); ++i) {
            const std::uint16_t traits = characterTraits((*body)[i]); // the body is ASCII
            upper = upper || (traits & trait::uppercase) != 0;
            numeric = numeric || (traits & trait::numeric) != 0;
        }
        steps.add(body->size());
        if (upper && numeric) return true;
    }
    return false;
}

bool ClipboardSensitivity::containsCreditCard(std::u16string_view text, ScanSteps& steps) {
    sensitivity::CardCandidates candidates(text, steps);
    std::u16string digits;
    while (const auto candidate = candidates.next()) {
        digits.clear();
        for (std::size_t i = 0; i < candidate->size();) {
            const CodePoint c = codePointAt(*candidate, i);
            if ((characterTraits(c.value) & trait::numeric) != 0)
                digits.append(candidate->substr(i, c.units));
            i += c.units;
        }
        steps.add(candidate->size());
        if (isPlausibleCard(digits)) return true;
    }
    return false;
}

bool ClipboardSensitivity::isPlausibleCard(std::u16string_view digits) {
    const std::size_t count = graphemeClusterCount(digits);
    if (count < 13 || count > 19) return false;
    const std::u16string_view first = digits.substr(0, graphemeClusterEnd(digits, 0));
    if (first.size() != 1 || first[0] < u'2' || first[0] > u'6') return false;
    bool twoDifferent = false;
    for (std::size_t i = first.size(); i < digits.size() && !twoDifferent;) {
        const std::size_t end = graphemeClusterEnd(digits, i);
        twoDifferent = digits.substr(i, end - i) != first;
        i = end;
    }
    return twoDifferent && luhnValid(digits);
}

bool ClipboardSensitivity::luhnValid(std::u16string_view digits) {
    int sum = 0;
    bool doubled = false;
    for (std::size_t end = digits.size(); end > 0;) {
        const CodePoint c = codePointBefore(digits, end);
        end -= c.units;
        const int value = u_charDigitValue(static_cast<UChar32>(c.value));
        if (value < 0) return false;
        sum += doubled ? (value < 5 ? 2 * value : 2 * value - 9) : value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool ClipboardSensitivity::looksLikeSecret(std::u16string_view text, ScanSteps& steps) {
    // Addresses, paths and e-mail addresses are not secrets, whatever their characters.
    steps.add(text.size());
    if (text.find(u"://") != std::u16string_view::npos) return false;
    if (startsWithWww(text)) return false;
    for (const std::u16string_view prefix : {u"/", u"~/", u"./", u"../"}) {
        if (text.starts_with(prefix)) return false;
    }
    if (text.find(u'/') != std::u16string_view::npos && sensitivity::isPlainPath(text)) return false;
    if (sensitivity::isEmailAddress(text)) return false;

    std::size_t count = 0;
    bool lower = false;
    bool upper = false;
    bool numeric = false;
    bool special = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = graphemeClusterEnd(text, i);
        const std::uint16_t traits = characterTraits(codePointAt(text, i).value);
        if ((traits & trait::whiteSpace) != 0) return false; // words, not a token
        lower = lower || (traits & trait::lowercase) != 0;
        upper = upper || (traits & trait::uppercase) != 0;
        numeric = numeric || (traits & trait::numeric) != 0;
        if ((traits & (trait::letter | trait::numeric)) == 0 &&
            !(end - i == 1 && std::u16string_view(u"-_.~/").find(text[i]) != std::u16string_view::npos)) {
            special = true;
        }
        ++count;
        i = end;
    }
    steps.add(text.size());
    if (count < 8) return false;
    if (special && (lower || upper) && numeric) return true;
    if (lower && upper && numeric && count >= 12) return true;
    return count >= 20 && isAlphanumericToken(text, steps) && shannonEntropyBits(text, steps) >= 3.0;
}

bool ClipboardSensitivity::isAlphanumericToken(std::u16string_view text, ScanSteps& steps) {
    steps.add(text.size());
    for (std::size_t i = 0; i < text.size(); i = graphemeClusterEnd(text, i)) {
        if ((characterTraits(codePointAt(text, i).value) & (trait::letter | trait::numeric)) == 0)
            return false;
    }
    return true;
}

double ClipboardSensitivity::shannonEntropyBits(std::u16string_view text, ScanSteps& steps) {
    steps.add(text.size());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return 0;
    // Characters inside the leading part that is NFC already are counted as they stand.
    std::size_t normalizedPrefix = 0;
    while (normalizedPrefix < text.size()) {
        const std::size_t length = std::min(kIcuPiece, text.size() - normalizedPrefix);
        const icu::UnicodeString piece(false, text.data() + normalizedPrefix, static_cast<int32_t>(length));
        const auto span = static_cast<std::size_t>(nfc->spanQuickCheckYes(piece, status));
        if (U_FAILURE(status)) return 0;
        normalizedPrefix += span;
        if (span < length) break;
    }
    CharacterCounts counts;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = graphemeClusterEnd(text, i);
        const std::u16string_view character = text.substr(i, end - i);
        if (end <= normalizedPrefix) {
            counts.add(character);
        } else {
            const icu::UnicodeString source(false, character.data(), static_cast<int32_t>(character.size()));
            const icu::UnicodeString normalized = nfc->normalize(source, status);
            if (U_FAILURE(status)) return 0;
            counts.add(
                std::u16string_view(normalized.getBuffer(), static_cast<std::size_t>(normalized.length())));
        }
        i = end;
    }
    return counts.entropyBits();
}

} // namespace qc
