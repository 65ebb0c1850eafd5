#pragma once

namespace qc {

enum class ControlSize { mini, small, regular, large };

// switchStyle is the sliding switch (the keyword `switch` is taken).
enum class ToggleStyle { automatic, switchStyle, checkbox, button };

// automatic is the platform's default push button; plain draws only the label, with no bezel.
enum class ButtonStyle { automatic, plain, borderless, bordered, borderedProminent, link };

// defaultAction answers Return (and is drawn as the default button); cancelAction answers Escape.
enum class KeyboardShortcut { none, defaultAction, cancelAction };

enum class MenuStyle { automatic, borderlessButton, button };

enum class PickerStyle { automatic, menu, segmented, radioGroup };

enum class SymbolRendering { monochrome, hierarchical, palette, multicolor };

const char* name(ControlSize size);
const char* name(ToggleStyle style);
const char* name(ButtonStyle style);
const char* name(KeyboardShortcut shortcut);
const char* name(MenuStyle style);
const char* name(PickerStyle style);
const char* name(SymbolRendering rendering);

} // namespace qc
