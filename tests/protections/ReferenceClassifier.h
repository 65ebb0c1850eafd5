#pragma once

// The classification written plainly from its description, for tests and fuzzing to hold the classifier
// against.

#include "protections/ClipboardSensitivity.h"
#include "protections/IcuReference.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc::test {

// The classification written plainly from its description, with ICU's regular expressions, BreakIterator,
// case mapping and normaliser: slow, and quadratic on some texts, but independent of the classifier's
// scanners, cluster rules and fast paths. For texts within the whole-text limit.
class ReferenceClassifier {
public:
    using Kind = ClipboardSensitivity::Kind;

    ReferenceClassifier()
        : jwt_(ClipboardSensitivity::jwtPattern), secretKey_(ClipboardSensitivity::skKeyPattern),
          card_(ClipboardSensitivity::cardCandidatePattern), path_(ClipboardSensitivity::plainPathPattern),
          email_(ClipboardSensitivity::emailPattern) {
        for (const std::u16string_view source : ClipboardSensitivity::apiKeyPatterns)
            vendorKeys_.emplace_back(source);
    }

    // The kind, and whether the text's entropy lay so near the threshold that the order of summing could
    // decide it.
    std::pair<std::optional<Kind>, bool> classify(std::u16string_view whole) const {
        nearThreshold_ = false;
        const std::u16string text = trimmed(whole);
        if (text.empty()) return {std::nullopt, false};
        if (isPrivateKey(text)) return {Kind::privateKey, false};
        if (jwt_.finds(text)) return {Kind::jwt, false};
        if (containsApiKey(text)) return {Kind::apiKey, false};
        if (containsCard(text)) return {Kind::creditCard, false};
        if (looksLikeSecret(text)) return {Kind::longSecret, nearThreshold_};
        return {std::nullopt, nearThreshold_};
    }

private:
    static UChar32 firstCodePoint(const std::u16string& character) {
        return test::unicodeString(character).char32At(0);
    }
    static bool isWhiteSpace(const std::u16string& c) { return u_isUWhiteSpace(firstCodePoint(c)); }
    static bool isLetter(const std::u16string& c) { return u_isUAlphabetic(firstCodePoint(c)); }
    static bool isUpper(const std::u16string& c) { return u_isUUppercase(firstCodePoint(c)); }
    static bool isLower(const std::u16string& c) { return u_isULowercase(firstCodePoint(c)); }
    static bool isNumber(const std::u16string& c) {
        return u_getIntPropertyValue(firstCodePoint(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    }

    static std::vector<std::u16string> characters(std::u16string_view text) {
        std::vector<std::u16string> result;
        std::size_t start = 0;
        for (const std::size_t end : test::icuGraphemeBoundaries(text)) {
            result.emplace_back(text.substr(start, end - start));
            start = end;
        }
        return result;
    }

    // Whole characters whose first code point is white space, from both ends.
    static std::u16string trimmed(std::u16string_view text) {
        const std::vector<std::u16string> chars = characters(text);
        std::size_t first = 0;
        std::size_t last = chars.size();
        while (first < last && isWhiteSpace(chars[first]))
            ++first;
        while (last > first && isWhiteSpace(chars[last - 1]))
            --last;
        std::u16string result;
        for (std::size_t k = first; k < last; ++k)
            result += chars[k];
        return result;
    }

    static bool isPrivateKey(const std::u16string& text) {
        if (text.find(u"-----BEGIN") == std::u16string::npos) return false;
        icu::UnicodeString upper = test::unicodeString(text);
        upper.toUpper(icu::Locale::getRoot());
        return upper.indexOf(u"PRIVATE KEY") >= 0;
    }

    bool containsApiKey(const std::u16string& text) const {
        for (const test::IcuPattern& pattern : vendorKeys_) {
            if (pattern.finds(text)) return true;
        }
        for (const auto& [start, end] : secretKey_.matches(text, 1)) {
            bool upper = false;
            bool number = false;
            for (const std::u16string& c : characters(std::u16string_view(text).substr(start, end - start))) {
                upper = upper || isUpper(c);
                number = number || isNumber(c);
            }
            if (upper && number) return true;
        }
        return false;
    }

    bool containsCard(const std::u16string& text) const {
        for (const auto& [start, end] : card_.matches(text)) {
            std::u16string digits;
            for (const std::u16string& c : characters(std::u16string_view(text).substr(start, end - start))) {
                if (isNumber(c)) digits += c;
            }
            if (isPlausibleCard(digits)) return true;
        }
        return false;
    }

    static bool isPlausibleCard(const std::u16string& digits) {
        const std::vector<std::u16string> chars = characters(digits);
        if (chars.size() < 13 || chars.size() > 19) return false;
        if (chars[0] < u"2" || chars[0] > u"6") return false;
        bool twoDifferent = false;
        for (const std::u16string& c : chars)
            twoDifferent = twoDifferent || c != chars[0];
        if (!twoDifferent) return false;
        int sum = 0;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            const int value = u_charDigitValue(firstCodePoint(chars[chars.size() - 1 - k]));
            if (value < 0) return false;
            sum += k % 2 == 1 ? (value < 5 ? 2 * value : 2 * value - 9) : value;
        }
        return sum % 10 == 0;
    }

    bool looksLikeSecret(const std::u16string& text) const {
        const std::vector<std::u16string> chars = characters(text);
        for (const std::u16string& c : chars) {
            if (isWhiteSpace(c)) return false;
        }
        if (text.find(u"://") != std::u16string::npos) return false;
        icu::UnicodeString lower = test::unicodeString(text);
        lower.toLower(icu::Locale::getRoot());
        if (lower.startsWith(u"www.")) return false;
        for (const std::u16string_view prefix : {u"/", u"~/", u"./", u"../"}) {
            if (std::u16string_view(text).starts_with(prefix)) return false;
        }
        if (text.find(u'/') != std::u16string::npos && path_.finds(text)) return false;
        if (email_.finds(text)) return false;
        if (chars.size() < 8) return false;
        bool lowerCase = false;
        bool upperCase = false;
        bool number = false;
        bool special = false;
        bool alphanumeric = true;
        for (const std::u16string& c : chars) {
            lowerCase = lowerCase || isLower(c);
            upperCase = upperCase || isUpper(c);
            number = number || isNumber(c);
            if (!isLetter(c) && !isNumber(c) && !isWhiteSpace(c) &&
                std::u16string(u"-_.~/").find(c) == std::u16string::npos)
                special = true;
            alphanumeric = alphanumeric && (isLetter(c) || isNumber(c));
        }
        if (special && (lowerCase || upperCase) && number) return true;
        if (lowerCase && upperCase && number && chars.size() >= 12) return true;
        if (chars.size() < 20 || !alphanumeric) return false;
        const double bits = entropyBits(chars);
        nearThreshold_ = std::abs(bits - 3.0) < 1e-9 && bits != 3.0;
        return bits >= 3.0;
    }

    static double entropyBits(const std::vector<std::u16string>& chars) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        std::map<std::u16string, int> counts;
        for (const std::u16string& c : chars) {
            const icu::UnicodeString normalized = nfc->normalize(test::unicodeString(c), status);
            ++counts[std::u16string(normalized.getBuffer(), static_cast<std::size_t>(normalized.length()))];
        }
        double bits = 0;
        for (const auto& [c, count] : counts) {
            const double p = count / static_cast<double>(chars.size());
            bits -= p * std::log2(p);
        }
        return bits;
    }

    test::IcuPattern jwt_;
    std::vector<test::IcuPattern> vendorKeys_;
    test::IcuPattern secretKey_;
    test::IcuPattern card_;
    test::IcuPattern path_;
    test::IcuPattern email_;
    mutable bool nearThreshold_ = false;
};

} // namespace qc::test
