/*
 * Translates shortcut symbols into words, for a lone combination through KeyText::combination and
 * for whole sentences through KeyText::inText. Command becomes Ctrl, Option becomes Alt and
 * Control becomes Super. Both functions take the naming style as an argument, and with the symbols
 * style they must hand the text back unchanged.
 */
#include "platform/KeyText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

TEST(KeyText, CombinationsInWordsTakeOneModifierOrder) {
    struct Case {
        const char* symbols;
        const char* words;
    };
    // In words the modifiers come out as Ctrl, Alt, Shift, Super, whatever order the symbols had.
    // Key names without a translation, such as "Key 200" or an accented letter, pass through, and
    // an empty combination stays empty.
    const std::vector<Case> cases{
        {"\u2318\u21E7P", "Ctrl+Shift+P"}, // the default, Command before Shift
        {"\u21E7\u2318P", "Ctrl+Shift+P"}, // the same keys as the recorder writes them
        {"\u2303\u2325\u21E7\u2318F12", "Ctrl+Alt+Shift+Super+F12"},
        {"\u2325\u2318K", "Ctrl+Alt+K"},
        {"\u2318Space", "Ctrl+Space"},
        {"\u2325\u2190", "Alt+Left"},
        {"\u2318\u21A9", "Ctrl+Return"},
        {"\u2303esc", "Super+Esc"},
        {"\u2303Key 200", "Super+Key 200"},
        {"\u2318\u2196", "Ctrl+Home"},
        {"\u2318\u2198", "Ctrl+End"},
        {"\u2318\u21DE", "Ctrl+Page Up"},
        {"\u2318\u21DF", "Ctrl+Page Down"},
        {"\u2325\u2326", "Alt+Delete"},
        {"\u2318Num +", "Ctrl+Num +"},
        {"\u2325\u00C9", "Alt+\u00C9"},
        {"P", "P"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbols);
        EXPECT_EQ(KeyText::combination(c.symbols, KeyNames::words), c.words);
        EXPECT_EQ(KeyText::combination(c.symbols, KeyNames::symbols), c.symbols);
    }
}

TEST(KeyText, SentencesNameTheirKeysInWords) {
    struct Case {
        const char* symbols;
        const char* words;
    };
    // A modifier directly before a key is joined to it with a plus; one followed by a space, a
    // comma or the end of the text becomes a bare word. Other symbols, such as the menu arrow, are
    // left alone.
    const std::vector<Case> cases{
        {"press \u2318V again", "press Ctrl+V again"},
        {"watches \u2318V, \u21E7\u2318V and \u2325\u21E7\u2318V and holds",
         "watches Ctrl+V, Ctrl+Shift+V and Ctrl+Alt+Shift+V and holds"},
        {"Add \u2318, \u2325 or \u2303 \u2014 a shortcut", "Add Ctrl, Alt or Super \u2014 a shortcut"},
        {"Edit \u25B8 Paste", "Edit \u25B8 Paste"},
        {"ends with \u2318", "ends with Ctrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbols);
        EXPECT_EQ(KeyText::inText(c.symbols, KeyNames::words), c.words);
        EXPECT_EQ(KeyText::inText(c.symbols, KeyNames::symbols), c.symbols);
    }
}

} // namespace
} // namespace qc
