#pragma once

#include <string>
#include <string_view>

namespace qc {

// How a desktop writes key combinations: with the modifier glyphs (⌃ ⌥ ⇧ ⌘ and key symbols, "⌘⇧P"),
// or in words joined by "+" ("Ctrl+Shift+P"), as Linux desktops do.
enum class KeyNames { symbols, words };

// Key combinations in the texts the program shows. The stored and built-in texts are written with the
// glyphs; a desktop that writes keys in words shows each as that desktop would, with the modifiers as
// the hot keys bind them (Command is Ctrl, Option is Alt, Control is Super) in one fixed order, Ctrl,
// Alt, Shift, Super, whatever order the text held them in. With symbols every text stays as it is.
namespace KeyText {

// One combination: modifier glyphs in any order, then the key's name ("⌘⇧P", "⇧⌘↩").
std::string combination(std::string_view text, KeyNames names);
// Every combination in a sentence ("press ⌘V again"), each a run of modifier glyphs and a key of
// letters and digits; glyphs with no key after them are named alone ("Add ⌘, ⌥ or ⌃").
std::string inText(std::string_view text, KeyNames names);

} // namespace KeyText

} // namespace qc
