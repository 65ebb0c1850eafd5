/*
 * Turns the control settings' enum values into fixed text, with one overload per enum chosen by
 * the argument's type. The tree dump writes the results after labels such as size=, style= and
 * shortcut=. The overloads share no state and return string literals, so a caller may keep the
 * pointer and must not free it.
 */
#include "kit/ControlStyles.h"

namespace qc {

const char* name(ControlSize size) {
    switch (size) {
    case ControlSize::mini:
        return "mini";
    case ControlSize::small:
        return "small";
    case ControlSize::regular:
        return "regular";
    case ControlSize::large:
        return "large";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer;
    // without this line such a call would run off the end of the function, which is undefined.
    // Leaving out a default label lets compilers warn when a new enumerator has no case.
    return "?";
}

const char* name(ToggleStyle style) {
    switch (style) {
    case ToggleStyle::automatic:
        return "automatic";
    // The text drops the enumerator's suffix, so a dump reads style=switch and searching it for
    // switchStyle finds nothing.
    case ToggleStyle::switchStyle:
        return "switch";
    case ToggleStyle::checkbox:
        return "checkbox";
    case ToggleStyle::button:
        return "button";
    }
    return "?";
}

const char* name(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::automatic:
        return "automatic";
    case ButtonStyle::plain:
        return "plain";
    case ButtonStyle::borderless:
        return "borderless";
    case ButtonStyle::bordered:
        return "bordered";
    case ButtonStyle::borderedProminent:
        return "borderedProminent";
    case ButtonStyle::link:
        return "link";
    }
    return "?";
}

const char* name(KeyboardShortcut shortcut) {
    switch (shortcut) {
    case KeyboardShortcut::none:
        return "none";
    case KeyboardShortcut::defaultAction:
        return "defaultAction";
    case KeyboardShortcut::cancelAction:
        return "cancelAction";
    }
    return "?";
}

const char* name(MenuStyle style) {
    switch (style) {
    case MenuStyle::automatic:
        return "automatic";
    case MenuStyle::borderlessButton:
        return "borderlessButton";
    case MenuStyle::button:
        return "button";
    }
    return "?";
}

const char* name(PickerStyle style) {
    switch (style) {
    case PickerStyle::automatic:
        return "automatic";
    case PickerStyle::menu:
        return "menu";
    case PickerStyle::segmented:
        return "segmented";
    case PickerStyle::radioGroup:
        return "radioGroup";
    }
    return "?";
}

const char* name(SymbolRendering rendering) {
    switch (rendering) {
    case SymbolRendering::monochrome:
        return "monochrome";
    case SymbolRendering::hierarchical:
        return "hierarchical";
    case SymbolRendering::palette:
        return "palette";
    case SymbolRendering::multicolor:
        return "multicolor";
    }
    return "?";
}

} // namespace qc
