#include "detection/JoinLink.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qc {

// How the search stays fast without leaving the patterns' meaning.
//
// Under the case-insensitive option the class [A-Za-z0-9.-] holds the ASCII letters, digits, dot and
// hyphen and two more characters, U+017F (long s, a form of s) and U+212A (Kelvin sign, a form of k).
// A match of any row starts where the character before is outside that class and runs over class
// characters only up to its slash (the hosts contain none of the letter pairs that a ligature folds to,
// such as "st" or "ff", so no other character can stand for host letters). A match is therefore a whole
// maximal run of class characters followed by a slash and one character that is not white space, and
// each run can match one row at most, since no host ends another host.
//
// So one pass over the text finds each slash, walks back over its run, and compares the run's end with
// the hosts (folding case as the engine does); only a run that ends in a host goes to the engine, which
// matches that host's pattern anchored at the run's start over the run, the slash and the next
// character, and so has the last word on labels, letter case and white space. The lowest row found wins,
// and the pass stops at row 0. joinLinkServiceRowByRow, the plain search, is the check on all of this.

namespace {

constexpr std::string_view kBefore = "(?<![A-Za-z0-9.-])(?:[A-Za-z0-9-]+\\.)*";
constexpr std::string_view kAfter = "/[^\\s]";

std::string escapedHost(std::string_view host) {
    std::string out;
    for (char c : host) {
        if (c == '.') out += '\\';
        out += c;
    }
    return out;
}

icu::UnicodeString toUnicode(std::string_view text) {
    // Calendar texts are far below 2 GiB; a longer one is searched in its first 2 GiB.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toUnicode(pattern), UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status)) return nullptr; // the patterns are fixed: a failure is a bug the tests catch
    return compiled;
}

// The six rows' patterns, compiled once per process; a RegexPattern is immutable and may be shared
// between threads.
const std::vector<std::unique_ptr<icu::RegexPattern>>& rowPatterns() {
    static const std::vector<std::unique_ptr<icu::RegexPattern>> patterns = [] {
        std::vector<std::unique_ptr<icu::RegexPattern>> list;
        for (const auto& service : kJoinLinkServices)
            list.push_back(compile(joinLinkPattern(service.host)));
        return list;
    }();
    return patterns;
}

// A matcher is not thread-safe but costly to make, so each thread keeps one per row and points it at each
// text.
icu::RegexMatcher* rowMatcher(std::size_t row) {
    using Matchers = std::vector<std::unique_ptr<icu::RegexMatcher>>;
    thread_local const Matchers matchers = [] {
        Matchers made;
        for (const auto& pattern : rowPatterns()) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern ? pattern->matcher(status) : nullptr);
            made.push_back(U_SUCCESS(status) ? std::move(matcher) : nullptr);
        }
        return made;
    }();
    return matchers[row].get();
}

// Each ASCII byte's folded form when it is a class character, else 0.
constexpr std::array<char, 128> kAsciiClass = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            table[c] = static_cast<char>(c);
        if (c >= 'A' && c <= 'Z') table[c] = static_cast<char>(c - 'A' + 'a');
    }
    return table;
}();

struct ClassChar {
    std::size_t bytes = 0; // 0: the character ending here is outside the class
    char folded = 0;       // its lower-case ASCII form
};

// The class character whose UTF-8 form ends just before `end`. Neither U+017F (C5 BF) nor U+212A (E2 84 AA)
// can be taken into a longer sequence by the bytes before them, so reading backwards is safe also in
// malformed text.
inline ClassChar classCharBefore(std::string_view text, std::size_t end) {
    if (end == 0) return {};
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
        const char folded = kAsciiClass[last];
        return {folded ? 1u : 0u, folded};
    }
    const auto byte = [&](std::size_t fromEnd) { return static_cast<unsigned char>(text[end - fromEnd]); };
    if (end >= 2 && byte(2) == 0xC5 && last == 0xBF) return {2, 's'};
    if (end >= 3 && byte(3) == 0xE2 && byte(2) == 0x84 && last == 0xAA) return {3, 'k'};
    return {};
}

// The rows whose host ends in a letter, as a bit set.
constexpr unsigned rowsEndingIn(char letter) {
    unsigned rows = 0;
    for (std::size_t row = 0; row < kJoinLinkServices.size(); ++row) {
        if (kJoinLinkServices[row].host.back() == letter) rows |= 1u << row;
    }
    return rows;
}

// Whether the engine matches one row's pattern at the start of a run, its slash and the next character.
bool engineMatches(std::size_t row, std::string_view snippet) {
    icu::RegexMatcher* matcher = rowMatcher(row);
    if (!matcher) return false;
    const icu::UnicodeString text = toUnicode(snippet);
    matcher->reset(text);
    UErrorCode status = U_ZERO_ERROR;
    // An engine that gives up (its backtracking limit, on a pathological run) reports no link.
    const bool matched = matcher->lookingAt(status) && U_SUCCESS(status);
    // The matcher must not keep pointing at a string that is about to go.
    static const icu::UnicodeString empty;
    matcher->reset(empty);
    return matched;
}

// The bytes of the UTF-8 sequence a lead byte starts; 1 for a byte that starts none (the engine reads it as
// a replacement character, as it would in the whole text).
std::size_t utf8Length(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// The engine's verdict on a run, its slash and the next character depends on nothing else, and real links
// repeat those few characters (a service's host and the first character of its path) across a calendar,
// while a match costs the engine far more than the rest of an event's search. So each thread remembers
// its verdicts on short snippets; the memory is bounded by forgetting everything when it fills.
struct SnippetHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
bool engineMatchesRemembered(std::size_t row, std::string_view snippet) {
    constexpr std::size_t kLongestRemembered = 64;
    constexpr std::size_t kMostRemembered = 1024;
    if (snippet.size() > kLongestRemembered) return engineMatches(row, snippet);
    thread_local std::unordered_map<std::string, bool, SnippetHash, std::equal_to<>> verdicts;
    if (auto it = verdicts.find(snippet); it != verdicts.end()) return it->second;
    if (verdicts.size() >= kMostRemembered) verdicts.clear();
    const bool matched = engineMatches(row, snippet);
    verdicts.emplace(snippet, matched);
    return matched;
}

// The row whose host ends the run before `slash`, as the whole run or after a dot, and where the run
// starts; none for other runs. The walk back compares the folded characters with every host that still
// fits and stops as soon as none does, which for most slashes is at the first or second character.
struct HostRun {
    std::size_t row = 0;
    std::size_t start = 0;
};
// A quick test that rules out most slashes before the walk: the eight bytes before the slash, with bit 5
// set in each (which folds ASCII capitals to lower case), end in no host's last eight characters. Setting
// the bit also maps a few other ASCII bytes onto host characters, so passing only sends the slash on to
// the walk; so does a byte outside ASCII, since the long s and the Kelvin sign fold to host letters.
struct HostTail {
    std::uint64_t mask = 0;     // the bytes of the word that the host's tail covers
    std::uint64_t expected = 0; // those bytes as the host's tail
};
constexpr std::uint64_t everyByte(std::uint8_t byte) {
    return 0x0101010101010101ULL * byte;
}
constexpr std::array<HostTail, kJoinLinkServices.size()> kHostTails = [] {
    std::array<HostTail, kJoinLinkServices.size()> tails{};
    for (std::size_t row = 0; row < kJoinLinkServices.size(); ++row) {
        const std::string_view host = kJoinLinkServices[row].host;
        const std::size_t length = std::min<std::size_t>(host.size(), 8);
        std::array<unsigned char, 8> mask{};
        std::array<unsigned char, 8> expected{};
        for (std::size_t k = 0; k < length; ++k) {
            mask[8 - length + k] = 0xFF;
            expected[8 - length + k] = static_cast<unsigned char>(host[host.size() - length + k]);
        }
        // In memory order, so that a word loaded from the text compares whatever the byte order.
        tails[row] = {std::bit_cast<std::uint64_t>(mask), std::bit_cast<std::uint64_t>(expected)};
    }
    return tails;
}();

bool mayEndInHost(std::string_view text, std::size_t slash) {
    if (slash < 8) return true;
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + slash - 8, sizeof word);
    if ((word & everyByte(0x80)) != 0) return true;
    word |= everyByte(0x20);
    for (const HostTail& tail : kHostTails) {
        if ((word & tail.mask) == tail.expected) return true;
    }
    return false;
}

std::optional<HostRun> hostRunBefore(std::string_view text, std::size_t slash) {
    if (!mayEndInHost(text, slash)) return std::nullopt;
    const ClassChar last = classCharBefore(text, slash);
    // Most slashes end here: only three letters end a host.
    unsigned possible = last.folded == 's'   ? rowsEndingIn('s')
                        : last.folded == 'm' ? rowsEndingIn('m')
                        : last.folded == 't' ? rowsEndingIn('t')
                                             : 0u;
    std::optional<std::size_t> found;
    std::size_t pos = slash;
    for (std::size_t k = 0; possible != 0 && !found; ++k) {
        const ClassChar c = k == 0 ? last : classCharBefore(text, pos);
        for (unsigned rows = possible; rows != 0; rows &= rows - 1) {
            const auto row = static_cast<std::size_t>(std::countr_zero(rows));
            const std::string_view host = kJoinLinkServices[row].host;
            const bool fits = k < host.size() ? c.bytes != 0 && c.folded == host[host.size() - 1 - k]
                                              : c.bytes == 0 || c.folded == '.';
            if (!fits) {
                possible &= ~(1u << row);
            } else if (k == host.size()) {
                found = row; // no host ends another, so no longer host can fit as well
                break;
            }
        }
        if (c.bytes == 0) break;
        pos -= c.bytes;
    }
    if (!found) return std::nullopt;
    for (ClassChar c = classCharBefore(text, pos); c.bytes != 0; c = classCharBefore(text, pos))
        pos -= c.bytes;
    return HostRun{*found, pos};
}

// The lowest row whose link stands in one decoded text.
std::optional<std::size_t> bestRow(std::string_view text) {
    std::optional<std::size_t> best;
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos;
         slash = text.find('/', slash + 1)) {
        if (slash + 1 >= text.size()) break; // nothing after the slash
        const auto run = hostRunBefore(text, slash);
        if (!run || (best && run->row >= *best)) continue;
        const std::size_t end = std::min(text.size(), slash + 1 + utf8Length(text[slash + 1]));
        if (engineMatchesRemembered(run->row, text.substr(run->start, end - run->start))) best = run->row;
        if (best == 0u) break;
    }
    return best;
}

// Decodes "%2F" to "/" and "%3A" to ":", ignoring the case of the escape's letter. One left-to-right pass
// does both: neither escape overlaps the other, and a decoded character never forms a new escape.
void appendDecoded(std::string& out, std::string_view text) {
    std::size_t copied = 0;
    for (std::size_t i = text.find('%'); i != std::string_view::npos && i + 2 < text.size();
         i = text.find('%', i + 1)) {
        const char digit = text[i + 1];
        const char letter = static_cast<char>(text[i + 2] | 0x20);
        if ((digit == '2' && letter == 'f') || (digit == '3' && letter == 'a')) {
            out.append(text.substr(copied, i - copied));
            out += digit == '2' ? '/' : ':';
            copied = i + 3;
            i += 2;
        }
    }
    out.append(text.substr(copied));
}

} // namespace

std::string joinLinkPattern(std::string_view host) {
    std::string pattern(kBefore);
    pattern += escapedHost(host);
    pattern += kAfter;
    return pattern;
}

std::optional<std::string> joinLinkText(const SharedText& url, const SharedText& notes,
                                        const SharedText& location) {
    std::string text;
    bool first = true;
    for (const auto* part : {&url, &notes, &location}) {
        if (!*part) continue;
        if (!first) text += ' ';
        appendDecoded(text, **part);
        first = false;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> joinLinkText(const CalendarEvent& event) {
    return joinLinkText(event.url, event.notes, event.location);
}

std::optional<JoinLinkService> joinLinkServiceIn(std::string_view linkText) {
    const auto row = bestRow(linkText);
    if (!row) return std::nullopt;
    return kJoinLinkServices[*row];
}

std::optional<JoinLinkService> joinLinkService(const CalendarEvent& event) {
    // The link text joins the fields with a space, which no link can span (a run stops at it, and a
    // slash before it has nothing after it), and no escape spans it either: so each field is searched
    // on its own, decoded only when it holds a percent sign, and the lowest row of the three wins.
    std::optional<std::size_t> best;
    std::string decoded;
    for (const auto* field : {&event.url, &event.notes, &event.location}) {
        if (!*field) continue;
        std::string_view text = **field;
        if (text.find('%') != std::string_view::npos) {
            decoded.clear();
            appendDecoded(decoded, text);
            text = decoded;
        }
        const auto row = bestRow(text);
        if (row && (!best || *row < *best)) best = row;
        if (best == 0u) break;
    }
    if (!best) return std::nullopt;
    return kJoinLinkServices[*best];
}

std::optional<JoinLinkService> joinLinkServiceRowByRow(std::string_view linkText) {
    const icu::UnicodeString text = toUnicode(linkText);
    const auto& patterns = rowPatterns();
    for (std::size_t row = 0; row < patterns.size(); ++row) {
        if (!patterns[row]) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(patterns[row]->matcher(text, status));
        if (U_FAILURE(status)) continue;
        if (matcher->find(status) && U_SUCCESS(status)) return kJoinLinkServices[row];
    }
    return std::nullopt;
}

} // namespace qc
