#include "detection/JoinLink.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <vector>

namespace qc {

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

// Replaces every occurrence of a three-character percent escape, ignoring the letter case of its last
// character, in one left-to-right pass over the text (a replacement is not searched again).
void decodeEscape(std::string& text, char hexDigit, char hexLetter, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == hexDigit &&
            (text[i + 2] == hexLetter || text[i + 2] == hexLetter + ('a' - 'A'))) {
            out += replacement;
            i += 2;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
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

// All rows in one pattern, each host in its own capture group (group i + 1 for row i). Built once per
// process; a RegexPattern is immutable and may be shared between threads.
const icu::RegexPattern* combinedPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        std::string text(kBefore);
        text += "(?:";
        for (std::size_t i = 0; i < kJoinLinkServices.size(); ++i) {
            if (i > 0) text += '|';
            text += '(' + escapedHost(kJoinLinkServices[i].host) + ')';
        }
        text += ')';
        text += kAfter;
        return compile(text);
    }();
    return pattern.get();
}

const std::vector<std::unique_ptr<icu::RegexPattern>>& rowPatterns() {
    static const std::vector<std::unique_ptr<icu::RegexPattern>> patterns = [] {
        std::vector<std::unique_ptr<icu::RegexPattern>> list;
        for (const auto& service : kJoinLinkServices)
            list.push_back(compile(joinLinkPattern(service.host)));
        return list;
    }();
    return patterns;
}

// A matcher is not thread-safe but costly to make, so each thread keeps one and points it at each text.
icu::RegexMatcher* combinedMatcher() {
    thread_local const std::unique_ptr<icu::RegexMatcher> matcher =
        []() -> std::unique_ptr<icu::RegexMatcher> {
        const icu::RegexPattern* pattern = combinedPattern();
        if (!pattern) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> made(pattern->matcher(status));
        if (U_FAILURE(status)) return nullptr;
        return made;
    }();
    return matcher.get();
}

} // namespace

std::string joinLinkPattern(std::string_view host) {
    std::string pattern(kBefore);
    pattern += escapedHost(host);
    pattern += kAfter;
    return pattern;
}

std::optional<std::string> joinLinkText(const std::optional<std::string>& url,
                                        const std::optional<std::string>& notes,
                                        const std::optional<std::string>& location) {
    std::string text;
    bool first = true;
    for (const auto* part : {&url, &notes, &location}) {
        if (!*part) continue;
        if (!first) text += ' ';
        text += **part;
        first = false;
    }
    if (text.empty()) return std::nullopt;
    decodeEscape(text, '2', 'F', '/');
    decodeEscape(text, '3', 'A', ':');
    return text;
}

std::optional<std::string> joinLinkText(const CalendarEvent& event) {
    return joinLinkText(event.url, event.notes, event.location);
}

std::optional<JoinLinkService> joinLinkServiceIn(std::string_view linkText) {
    // Every link has a slash right after its host: a text without one needs no search.
    if (linkText.find('/') == std::string_view::npos) return std::nullopt;
    icu::RegexMatcher* matcher = combinedMatcher();
    if (!matcher) return std::nullopt;

    const icu::UnicodeString text = toUnicode(linkText);
    matcher->reset(text);
    // A match is a whole run of letters, digits, dots and hyphens ending in a host and a slash; the
    // look-behind keeps every match at the start of its run, so runs match one row each and never
    // overlap. A search from just past each match's slash therefore meets every run that a row's own
    // search would meet, and the best (lowest) row among them is the answer.
    // A search the engine gives up on (its backtracking limit, on a pathological run) finds no more links.
    std::optional<std::size_t> best;
    UErrorCode status = U_ZERO_ERROR;
    int64_t from = 0;
    while (matcher->find(from, status) && U_SUCCESS(status)) {
        for (std::size_t row = 0; row < kJoinLinkServices.size(); ++row) {
            const auto group = static_cast<int32_t>(row + 1);
            if (matcher->start(group, status) < 0) continue;
            if (!best || row < *best) best = row;
            from = matcher->end(group, status) + 1;
            break;
        }
        if (U_FAILURE(status) || best == 0u) break;
    }
    // The matcher must not keep pointing at a string that is about to go.
    static const icu::UnicodeString empty;
    matcher->reset(empty);
    if (!best) return std::nullopt;
    return kJoinLinkServices[*best];
}

std::optional<JoinLinkService> joinLinkService(const CalendarEvent& event) {
    const auto text = joinLinkText(event);
    if (!text) return std::nullopt;
    return joinLinkServiceIn(*text);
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
