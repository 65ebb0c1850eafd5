#include "protections/ClipboardSensitivity.h"

#include "protections/AsciiFinder.h"
#include "protections/CharacterTraits.h"
#include "protections/GraphemeClusters.h"
#include "protections/ScanSteps.h"
#include "protections/SensitivityScanners.h"
#include "protections/Utf8ToUtf16.h"
#include "protections/Wipe.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace qc {
namespace {

// ICU takes lengths as 32-bit integers; longer texts go through it in pieces of this many units or bytes.
constexpr std::size_t kIcuPiece = std::size_t{1} << 24;

// Where the text's trailing white space starts, by characters: a character is white space when its first
// code point is, and goes whole, with the marks that extend it. `text` starts at a character boundary.
std::size_t trailingWhiteSpaceStart(std::u16string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // The marks that would extend a character ending at `end`.
        std::size_t p = end;
        while (p > 0) {
            const CodePoint c = codePointBefore(text, p);
            const unsigned kind = clusterBreakOf(characterProperties(c.value));
            if (kind != U_GCB_EXTEND && kind != U_GCB_ZWJ && kind != U_GCB_SPACING_MARK) break;
            p -= c.units;
        }
        if (p == 0) break; // they extend the text's first character
        const CodePoint c = codePointBefore(text, p);
        const std::uint16_t properties = characterProperties(c.value);
        if ((properties & trait::whiteSpace) == 0) break;
        std::size_t start = p - c.units;
        const unsigned kind = clusterBreakOf(properties);
        if (kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF) {
            // Nothing extends a control: marks after one are a character of their own, not white space.
            if (p != end) break;
            if (kind == U_GCB_LF && start > 0 && text[start - 1] == u'\r') --start;
        } else if (start > 0 &&
                   clusterBreakOf(characterProperties(codePointBefore(text, start).value)) == U_GCB_PREPEND) {
            // The other white space is of the class Other, which starts a character unless a prepended
            // mark stands before it: then it belongs to the character the mark begins.
            break;
        }
        end = start;
    }
    return end;
}

// The text without white space and line breaks at either end, removed by characters as the rules count
// them: a blank followed by a combining mark is one character, white space, and goes with its mark.
std::u16string_view trimmed(std::u16string_view text, ScanSteps& steps) {
    std::size_t begin = 0;
    for (GraphemeClusterCursor cursor(text); !cursor.done();) {
        const Cluster cluster = cursor.next();
        if ((cluster.properties & trait::whiteSpace) == 0) break;
        begin = cluster.end;
    }
    const std::size_t end = begin + trailingWhiteSpaceStart(text.substr(begin));
    steps.add(begin + (text.size() - end));
    return text.substr(begin, end - begin);
}

// Whether the upper-cased text contains `needle` (upper case already). Upper-casing without a language is
// the same code point by code point, so pieces can be cased apart; a needle's worth of the previous piece
// is kept so a match across two pieces is found.
bool upperCasedContains(std::u16string_view text, std::u16string_view needle, ScanSteps& steps) {
    constexpr std::size_t kPiece = 4096;
    // The end of the previous piece (a needle's length but one), then the piece upper-cased: a code unit
    // upper-cases to at most three. It holds the text, so it is wiped when it goes.
    const std::size_t carried = needle.size() - 1;
    std::u16string buffer(carried + 3 * kPiece, u'\0');
    const WipeOnExit wipeBuffer(buffer.data(), buffer.size() * sizeof(char16_t));
    std::size_t kept = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t end = std::min(text.size(), offset + kPiece);
        if (end < text.size() && isLowSurrogate(text[end]) && isHighSurrogate(text[end - 1])) --end;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            u_strToUpper(buffer.data() + kept, static_cast<int32_t>(3 * kPiece), text.data() + offset,
                         static_cast<int32_t>(end - offset), "", &status);
        if (U_FAILURE(status)) return false;
        const std::u16string_view window(buffer.data(), kept + static_cast<std::size_t>(length));
        if (window.find(needle) != std::u16string_view::npos) return true;
        const std::size_t next = std::min(window.size(), carried);
        std::char_traits<char16_t>::move(buffer.data(), window.data() + window.size() - next, next);
        kept = next;
        steps.add(end - offset);
        offset = end;
    }
    return false;
}

// Characters that are neither letters, numbers nor white space, other than the five that paths and
// tokens are made of.
bool isSpecial(std::uint16_t traits, std::u16string_view character) {
    return (traits & (trait::letter | trait::numeric | trait::whiteSpace)) == 0 &&
           !(character.size() == 1 &&
             std::u16string_view(u"-_.~/").find(character[0]) != std::u16string_view::npos);
}

constexpr std::array<bool, 128> makeAsciiSpecials() {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
        table[c] = (detail::asciiProperties[c] & (trait::letter | trait::numeric | trait::whiteSpace)) == 0 &&
                   std::u16string_view(u"-_.~/").find(c) == std::u16string_view::npos;
    }
    return table;
}
constexpr std::array<bool, 128> kAsciiSpecials = makeAsciiSpecials();

bool isAscii(std::u16string_view text) {
    std::uint64_t any = 0; // four code units at a time
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t units = 0;
        std::memcpy(&units, text.data() + i, sizeof units);
        any |= units;
    }
    for (; i < text.size(); ++i)
        any |= text[i];
    return (any & 0xFF80FF80FF80FF80) == 0;
}

// ASCII without CR (so without CR LF, the one ASCII pair that is one character), four units at a time.
bool isAsciiWithoutCarriageReturn(std::u16string_view text) {
    constexpr std::uint64_t kLanes = 0x0001000100010001;
    std::uint64_t flags = 0;
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t units = 0;
        std::memcpy(&units, text.data() + i, sizeof units);
        const std::uint64_t carriageReturns = units ^ (u'\r' * kLanes); // a zero lane where one is
        flags |=
            (units & 0xFF80 * kLanes) | ((carriageReturns - kLanes) & ~carriageReturns & 0x8000 * kLanes);
    }
    for (; i < text.size(); ++i)
        flags |= text[i] >= 0x80 || text[i] == u'\r';
    return flags == 0;
}

// What the exclusions of looksLikeSecret look for, by ASCII character: a special character, and the
// characters without which a text can hold no web address, path or e-mail address.
constexpr std::uint8_t kSpecial = 1 << 0;
constexpr std::uint8_t kColon = 1 << 1;
constexpr std::uint8_t kSlash = 1 << 2;
constexpr std::uint8_t kAt = 1 << 3;

constexpr std::array<std::uint8_t, 128> makeAsciiMarks() {
    std::array<std::uint8_t, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
        if (kAsciiSpecials[c]) table[c] |= kSpecial;
    }
    table[':'] |= kColon;
    table['/'] |= kSlash;
    table['@'] |= kAt;
    return table;
}
constexpr std::array<std::uint8_t, 128> kAsciiMarks = makeAsciiMarks();

// One pass over a text's characters: white space anywhere stops it.
struct CharacterFacts {
    bool whiteSpace = false;
    std::size_t count = 0;
    std::uint16_t traits = 0; // the trait bits of every character, or-ed
    std::uint8_t marks = 0;   // kSpecial and the others, or-ed
};

CharacterFacts characterFacts(std::u16string_view text) {
    CharacterFacts facts;
    std::size_t i = 0;
    const char16_t* const units = text.data();
    // ASCII first, a code unit a character (CR LF is white space, which ends the pass anyway), four at
    // a time while all four are ASCII and none is white space.
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t four = 0;
        std::memcpy(&four, units + i, sizeof four);
        if ((four & 0xFF80FF80FF80FF80) != 0) break;
        std::uint16_t traits = 0;
        std::uint8_t marks = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            traits |= detail::asciiProperties[units[i + k]];
            marks |= kAsciiMarks[units[i + k]];
        }
        if ((traits & trait::whiteSpace) != 0) return {true, 0, 0, 0};
        facts.traits |= traits;
        facts.marks |= marks;
    }
    for (; i < text.size() && units[i] < 0x80; ++i) {
        const std::uint16_t traits = detail::asciiProperties[units[i]];
        if ((traits & trait::whiteSpace) != 0) return {true, 0, 0, 0};
        facts.traits |= traits;
        facts.marks |= kAsciiMarks[units[i]];
    }
    if (i == text.size()) {
        facts.count = text.size();
        return facts;
    }
    facts = CharacterFacts{};
    // Plain paths and e-mail addresses are ASCII (but for a line terminator at the end, which is white
    // space), so only a web address is left to look for.
    facts.marks = kColon;
    for (GraphemeClusterCursor cursor(text); !cursor.done();) {
        const std::size_t start = cursor.position();
        const Cluster cluster = cursor.next();
        const std::uint16_t traits = cluster.properties;
        if ((traits & trait::whiteSpace) != 0) return {true, 0, 0, 0};
        facts.traits |= traits;
        if (isSpecial(traits, text.substr(start, cluster.end - start))) facts.marks |= kSpecial;
        ++facts.count;
    }
    return facts;
}

bool startsWithWww(std::u16string_view text) {
    if (text.size() < 4 || text[3] != u'.') return false;
    return std::all_of(text.begin(), text.begin() + 3,
                       [](char16_t unit) { return unit == u'w' || unit == u'W'; });
}

// Copies of pieces of the text, wiped when they go.
class WipedStrings {
public:
    WipedStrings() = default;
    ~WipedStrings() {
        for (std::u16string& text : texts_)
            wipe(text);
    }
    WipedStrings(const WipedStrings&) = delete;
    WipedStrings& operator=(const WipedStrings&) = delete;

    std::u16string_view emplace_back(std::u16string_view text) { return texts_.emplace_back(text); }

private:
    std::deque<std::u16string> texts_; // a deque never moves what it holds
};

// Counts of the distinct characters of a text. Characters are equal when canonically equivalent, so
// each is counted by its NFC form; most texts are NFC already and skip that step.
class CharacterCounts {
public:
    // Each code unit, all ASCII, as a character.
    void addAscii(std::u16string_view text) {
        // Four sets of counts, summed at the end, so that neighbouring equal characters do not wait on
        // each other's count.
        std::array<std::array<std::size_t, 128>, 4> lanes{};
        std::size_t i = 0;
        for (; i + 4 <= text.size(); i += 4) {
            for (std::size_t k = 0; k < 4; ++k)
                ++lanes[k][text[i + k]];
        }
        for (; i < text.size(); ++i)
            ++lanes[0][text[i]];
        for (std::size_t c = 0; c < ascii_.size(); ++c)
            ascii_[c] += lanes[0][c] + lanes[1][c] + lanes[2][c] + lanes[3][c];
        total_ += text.size();
    }

    // A character of the text, which outlives the counts, or (`copy`) one made for the moment, which the
    // counts keep a copy of until they go.
    void add(std::u16string_view character, bool copy = false) {
        if (character.size() == 1 && character[0] < ascii_.size()) {
            ++ascii_[character[0]];
        } else if (character.size() == 1 && !isHighSurrogate(character[0]) && !isLowSurrogate(character[0])) {
            if (bmp_.empty()) bmp_.assign(0x10000, 0);
            ++bmp_[character[0]];
        } else {
            if (copy && !others_.contains(character)) character = copies_.emplace_back(character);
            ++others_[character];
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
    // Keyed by the characters where they stand in the text, or in copies_ (which never moves them).
    std::unordered_map<std::u16string_view, std::size_t> others_;
    WipedStrings copies_;
    std::size_t total_ = 0;
};

// ICU's copy of a piece of the text.
void wipe(icu::UnicodeString& text) {
    const int32_t capacity = text.getCapacity();
    if (char16_t* units = text.getBuffer(capacity)) {
        wipeMemory(units, static_cast<std::size_t>(capacity) * sizeof(char16_t));
        text.releaseBuffer(0);
    }
}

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
    // Only as much of the text is converted as is judged: first enough to tell whether it is within the
    // limit, then, for a longer one, its head and its tail apart; the middle is never converted.
    {
        std::size_t bytesRead = 0;
        const Utf16Text start = utf16FromUtf8(text, wholeTextLimit + 1, bytesRead);
        steps.add(start.size());
        if (start.size() <= wholeTextLimit) return classifyText(start.view(), steps); // the whole text
        const std::size_t headEnd = graphemeClustersPrefixEnd(start.view(), boundedPartCharacters, steps);
        // Characters so long that the head does not end within the start (or its end cannot be told
        // there): the text is converted whole.
        if (headEnd == start.size()) return classifyConverted(text, steps);
        if (const auto kind = classifyText(start.view().substr(0, headEnd), steps)) return kind;
    }
    // The tail: the end of the bytes converted from a point between two sequences, in a stretch that
    // doubles until the last characters, and a boundary before them, can be told from it alone. The first
    // stretch holds them in most texts: a character is seldom more than four bytes.
    for (std::size_t stretch = 4 * (boundedPartCharacters + 64);; stretch *= 2) {
        const std::size_t from =
            stretch >= text.size() ? 0 : utf8SequenceStartAtOrBefore(text, text.size() - stretch);
        const Utf16Text tail = utf16FromUtf8(text.substr(from));
        steps.add(tail.size());
        const std::optional<std::size_t> tailStart =
            from == 0 ? graphemeClustersSuffixStart(tail.view(), boundedPartCharacters, steps)
                      : graphemeClustersSuffixStartInTail(tail.view(), boundedPartCharacters, steps);
        if (tailStart) return classifyText(tail.view().substr(*tailStart), steps);
    }
}

// The bounding on a text converted whole.
std::optional<ClipboardSensitivity::Kind> ClipboardSensitivity::classifyExcerpt(std::string_view head,
                                                                                std::string_view tail) {
    ScanSteps steps;
    return classifyExcerpt(head, tail, steps);
}

// As classify() judges a text over the limit, with only its ends at hand.
std::optional<ClipboardSensitivity::Kind>
ClipboardSensitivity::classifyExcerpt(std::string_view head, std::string_view tail, ScanSteps& steps) {
    {
        std::size_t bytesRead = 0;
        const Utf16Text start = utf16FromUtf8(head, wholeTextLimit + 1, bytesRead);
        steps.add(start.size());
        const std::size_t headEnd = graphemeClustersPrefixEnd(start.view(), boundedPartCharacters, steps);
        if (headEnd < start.size()) {
            if (const auto kind = classifyText(start.view().substr(0, headEnd), steps)) return kind;
        } else {
            // Characters so long that the head does not end within the start: all the kept head is
            // converted, up to a point between two sequences, so that a sequence cut by the end of what was
            // kept is not read as another character.
            const std::size_t cut = utf8SequenceStartAtOrBefore(head, head.size() < 4 ? 0 : head.size() - 4);
            const Utf16Text whole = utf16FromUtf8(head.substr(0, cut));
            steps.add(whole.size());
            const std::size_t end = graphemeClustersPrefixEnd(whole.view(), boundedPartCharacters, steps);
            if (const auto kind = classifyText(whole.view().substr(0, end), steps)) return kind;
        }
    }
    // The tail as classify() finds it, within the kept bytes: it starts past a point between two
    // sequences, since the kept bytes may begin inside one.
    for (std::size_t stretch = 4 * (boundedPartCharacters + 64);; stretch *= 2) {
        const bool all = stretch + 3 >= tail.size();
        std::size_t from = 0;
        if (!all) {
            from = utf8SequenceStartAtOrBefore(tail, tail.size() - stretch);
        } else {
            // A byte that is no continuation byte starts a sequence, and so does one after three of them.
            while (from < 3 && from < tail.size() && (static_cast<unsigned char>(tail[from]) & 0xc0) == 0x80)
                ++from;
        }
        const Utf16Text converted = utf16FromUtf8(tail.substr(from));
        steps.add(converted.size());
        const std::u16string_view view = converted.view();
        if (const auto tailStart = graphemeClustersSuffixStartInTail(view, boundedPartCharacters, steps))
            return classifyText(view.substr(*tailStart), steps);
        // Fewer characters than a tail in all that was kept: those after the first, which may have begun
        // before the kept bytes.
        if (all)
            return view.empty() ? std::nullopt
                                : classifyText(view.substr(graphemeClusterEnd(view, 0)), steps);
    }
}

std::optional<ClipboardSensitivity::Kind> ClipboardSensitivity::classifyConverted(std::string_view text,
                                                                                  ScanSteps& steps) {
    const Utf16Text utf16 = utf16FromUtf8(text);
    const std::u16string_view whole = utf16.view();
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
    const sensitivity::PairScan pairs =
        sensitivity::scanPairs(trimmedText, sensitivity::allVendorKeyForms, steps);
    if (isPEMPrivateKey(trimmedText, pairs, steps)) return Kind::privateKey;
    if (sensitivity::containsJwt(trimmedText, steps, pairs.jwt)) return Kind::jwt;
    if (containsAPIKey(trimmedText, pairs, steps)) return Kind::apiKey;
    if (containsCreditCard(trimmedText, steps)) return Kind::creditCard;
    if (looksLikeSecret(trimmedText, steps)) return Kind::longSecret;
    return std::nullopt;
}

bool ClipboardSensitivity::isPEMPrivateKey(std::u16string_view text, const sensitivity::PairScan& pairs,
                                           ScanSteps& steps) {
    static constexpr AsciiFinder armour(u"-----BEGIN");
    if (pairs.armour == sensitivity::npos) return false;
    steps.add(text.size() - pairs.armour);
    if (armour.find(text, pairs.armour) == AsciiFinder::npos) return false;
    return upperCasedContains(text, u"PRIVATE KEY", steps);
}

bool ClipboardSensitivity::containsAPIKey(std::u16string_view text, const sensitivity::PairScan& pairs,
                                          ScanSteps& steps) {
    if (pairs.vendorKey) return true;
    if (pairs.secretKey == sensitivity::npos) return false;
    sensitivity::SecretKeyMatches matches(text, steps, pairs.secretKey);
    while (const auto body = matches.next()) {
        bool upper = false;
        bool numeric = false;
        for (std::size_t i = 0; i < body->size(); ++i) {
            const std::uint16_t traits = characterProperties((*body)[i]); // the body is ASCII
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
    // A candidate holds 13 to 19 digits, of one or two code units each.
    std::array<char16_t, 38> digits{};
    const WipeOnExit wipeDigits(digits.data(), sizeof digits);
    while (const auto candidate = candidates.next()) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < candidate->size();) {
            const char16_t unit = (*candidate)[i];
            if (unit < 0x80) { // a blank, a hyphen or an ASCII digit
                if (unit != u' ' && unit != u'-' && count < digits.size()) digits[count++] = unit;
                ++i;
                continue;
            }
            const CodePoint c = codePointAt(*candidate, i);
            if ((characterProperties(c.value) & trait::numeric) != 0 && count + c.units <= digits.size()) {
                for (std::size_t k = 0; k < c.units; ++k)
                    digits[count++] = (*candidate)[i + k];
            }
            i += c.units;
        }
        steps.add(candidate->size());
        if (isPlausibleCard(std::u16string_view(digits.data(), count))) return true;
    }
    return false;
}

bool ClipboardSensitivity::isPlausibleCard(std::u16string_view digits) {
    if (isAscii(digits)) { // one character a digit
        if (digits.size() < 13 || digits.size() > 19) return false;
        if (digits[0] < u'2' || digits[0] > u'6') return false;
        const bool twoDifferent = std::any_of(digits.begin() + 1, digits.end(),
                                              [first = digits[0]](char16_t unit) { return unit != first; });
        return twoDifferent && luhnValid(digits);
    }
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
    static constexpr std::array<int, 10> kDoubled = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9}; // 2d, less 9 above 9
    int sum = 0;
    bool doubled = false;
    for (std::size_t end = digits.size(); end > 0;) {
        int value = static_cast<int>(digits[end - 1]) - u'0';
        if (value >= 0 && value <= 9) {
            --end;
        } else {
            const CodePoint c = codePointBefore(digits, end);
            end -= c.units;
            value = u_charDigitValue(static_cast<UChar32>(c.value));
            if (value < 0) return false;
        }
        sum += doubled ? kDoubled[static_cast<std::size_t>(value)] : value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool ClipboardSensitivity::looksLikeSecret(std::u16string_view text, ScanSteps& steps) {
    // The exclusions all say no, so their order is free: white space, found in the pass over the
    // characters, ends most texts soonest.
    const CharacterFacts facts = characterFacts(text);
    steps.add(text.size());
    if (facts.whiteSpace) return false; // words, not a token
    // Addresses, paths and e-mail addresses are not secrets, whatever their characters.
    static constexpr AsciiFinder scheme(u"://");
    if ((facts.marks & kColon) != 0 && scheme.find(text) != AsciiFinder::npos) return false;
    if (startsWithWww(text)) return false;
    for (const std::u16string_view prefix : {u"/", u"~/", u"./", u"../"}) {
        if (text.starts_with(prefix)) return false;
    }
    if ((facts.marks & kSlash) != 0 && text.find(u'/') != std::u16string_view::npos &&
        sensitivity::isPlainPath(text)) {
        return false;
    }
    if ((facts.marks & kAt) != 0 && sensitivity::isEmailAddress(text)) return false;
    steps.add(text.size());
    if (facts.count < 8) return false;

    const bool lower = (facts.traits & trait::lowercase) != 0;
    const bool upper = (facts.traits & trait::uppercase) != 0;
    const bool numeric = (facts.traits & trait::numeric) != 0;
    if ((facts.marks & kSpecial) != 0 && (lower || upper) && numeric) return true;
    if (lower && upper && numeric && facts.count >= 12) return true;
    return facts.count >= 20 && isAlphanumericToken(text, steps) && shannonEntropyBits(text, steps) >= 3.0;
}

bool ClipboardSensitivity::isAlphanumericToken(std::u16string_view text, ScanSteps& steps) {
    steps.add(text.size());
    if (isAscii(text)) {
        constexpr std::uint16_t kAlphanumeric = trait::letter | trait::numeric;
        std::size_t i = 0;
        for (; i + 4 <= text.size(); i += 4) { // every one of four, at once
            const std::uint16_t all =
                detail::asciiProperties[text[i]] & detail::asciiProperties[text[i + 1]] &
                detail::asciiProperties[text[i + 2]] & detail::asciiProperties[text[i + 3]];
            if ((all & kAlphanumeric) == 0 &&
                !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i),
                             text.begin() + static_cast<std::ptrdiff_t>(i + 4), [](char16_t unit) {
                                 return (detail::asciiProperties[unit] & kAlphanumeric) != 0;
                             })) {
                return false;
            }
        }
        for (; i < text.size(); ++i) {
            if ((detail::asciiProperties[text[i]] & kAlphanumeric) == 0) return false;
        }
        return true;
    }
    for (GraphemeClusterCursor cursor(text); !cursor.done();) {
        if ((cursor.next().properties & (trait::letter | trait::numeric)) == 0) return false;
    }
    return true;
}

double ClipboardSensitivity::shannonEntropyBits(std::u16string_view text, ScanSteps& steps) {
    steps.add(text.size());
    CharacterCounts counts;
    if (isAsciiWithoutCarriageReturn(text)) { // NFC, and one code unit a character
        counts.addAscii(text);
        return counts.entropyBits();
    }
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
    for (GraphemeClusterCursor cursor(text); !cursor.done();) {
        const std::size_t i = cursor.position();
        const std::size_t end = cursor.next().end;
        const std::u16string_view character = text.substr(i, end - i);
        if (end <= normalizedPrefix) {
            counts.add(character);
        } else {
            const icu::UnicodeString source(false, character.data(), static_cast<int32_t>(character.size()));
            icu::UnicodeString normalized = nfc->normalize(source, status);
            if (U_SUCCESS(status)) {
                counts.add(std::u16string_view(normalized.getBuffer(),
                                               static_cast<std::size_t>(normalized.length())),
                           true);
            }
            wipe(normalized);
            if (U_FAILURE(status)) return 0;
        }
    }
    return counts.entropyBits();
}

} // namespace qc
