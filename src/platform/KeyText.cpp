/*
 * Rewrites modifier glyphs as words in two ways: combination() takes the whole text as one key
 * combination, while inText() scans a sentence and replaces the runs it finds. Both gather a run
 * into a bit mask through readModifiers() and spell it with modifierWords(), which is what makes
 * the order of the glyphs irrelevant.
 */
#include "platform/KeyText.h"

#include <array>
#include <optional>

namespace qc::KeyText {

namespace {

// In the order they are written in words.
enum Modifier : unsigned { ctrl = 1, alt = 2, shift = 4, super = 8 };

struct Glyph {
    std::string_view text;
    Modifier modifier;
};
constexpr std::array<Glyph, 4> kGlyphs{{
    {"\u2318", ctrl},  // Command
    {"\u2325", alt},   // Option
    {"\u21E7", shift}, // Shift
    {"\u2303", super}, // Control
}};

// The named keys whose names are symbols, in words.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kKeys{{
    {"\u21A9", "Return"},
    {"\u21E5", "Tab"},
    {"\u232B", "Backspace"},
    {"esc", "Esc"},
    {"\u2190", "Left"},
    {"\u2192", "Right"},
    {"\u2193", "Down"},
    {"\u2191", "Up"},
    {"\u2196", "Home"},
    {"\u2198", "End"},
    {"\u21DE", "Page Up"},
    {"\u21DF", "Page Down"},
    {"\u2326", "Delete"},
}};

// Sets `length`, in bytes, only on a match. `at` must not exceed the text's size, or substr
// throws; a glyph cut short at the end simply fails to match.
std::optional<Modifier> glyphAt(std::string_view text, std::size_t at, std::size_t& length) {
    for (const Glyph& g : kGlyphs) {
        if (text.substr(at, g.text.size()) == g.text) {
            length = g.text.size();
            return g.modifier;
        }
    }
    return std::nullopt;
}

std::string modifierWords(unsigned held) {
    std::string words;
    // The order of this list fixes the order of the words: ⇧⌘ gives 4 | 1 = 5, written
    // "Ctrl+Shift".
    for (auto [bit, word] : {std::pair{ctrl, "Ctrl"}, {alt, "Alt"}, {shift, "Shift"}, {super, "Super"}}) {
        if (!(held & bit)) continue;
        if (!words.empty()) words += '+';
        words += word;
    }
    return words;
}

std::string keyWord(std::string_view key) {
    for (const auto& [symbol, word] : kKeys) {
        if (key == symbol) return std::string(word);
    }
    return std::string(key);
}

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The modifiers of a run of glyphs at `at`; `at` moves past it.
unsigned readModifiers(std::string_view text, std::size_t& at) {
    unsigned held = 0;
    std::size_t length = 0;
    while (at < text.size()) {
        const auto modifier = glyphAt(text, at, length);
        if (!modifier) break;
        // A repeated glyph sets the same bit again, so it is written once.
        held |= *modifier;
        at += length;
    }
    return held;
}

} // namespace

std::string combination(std::string_view text, KeyNames names) {
    if (names == KeyNames::symbols) return std::string(text);
    std::size_t at = 0;
    const unsigned held = readModifiers(text, at);
    // With no leading modifier the whole text is the key's name; a name not in kKeys comes back
    // unchanged.
    if (held == 0) return keyWord(text);
    const std::string_view key = text.substr(at);
    std::string words = modifierWords(held);
    if (!key.empty()) words += "+" + keyWord(key);
    return words;
}

std::string inText(std::string_view text, KeyNames names) {
    if (names == KeyNames::symbols) return std::string(text);
    std::string shown;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        if (!glyphAt(text, at, length)) {
            // Copying single bytes keeps other multi-byte characters whole, as every byte is
            // passed on in order.
            shown += text[at++];
            continue;
        }
        // A glyph was just matched here, so this moves `at` forward and the loop cannot stall.
        const unsigned held = readModifiers(text, at);
        std::size_t end = at;
        while (end < text.size() && isKeyCharacter(text[end]))
            ++end;
        if (end == at) {
            // Glyphs named on their own: each its word.
            shown += modifierWords(held);
            continue;
        }
        // For "press ⌘V again" the key run stops at the space, giving "Ctrl+V"; scanning resumes
        // there.
        shown += modifierWords(held) + "+" + std::string(text.substr(at, end - at));
        at = end;
    }
    return shown;
}

} // namespace qc::KeyText
