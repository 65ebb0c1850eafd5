#pragma once

#include <cstdint>
#include <optional>

namespace qc {

// The X modifier bits that stand for Alt, Super and the lock keys on this server: they move between
// Mod1..Mod5 with the keyboard map, so they are read from the server's modifier map, never assumed.
struct XModifierBits {
    std::uint16_t alt = 0;
    std::uint16_t super = 0;
    std::uint16_t numLock = 0;
    std::uint16_t scrollLock = 0;
};

// The X keysym a key code stands for: what its key types on the US layout (the code of "P" gives the
// keysym "p"), or the keysym a code names by itself (KeyCodes::ofSymbol); none for a code with no key
// here. The program's hot-key recorder reads keys by what
// they type, so the key that types this keysym in the current keyboard map is the key the user pressed,
// whatever the layout.
std::optional<std::uint32_t> keysymOfKeyCode(std::uint32_t keyCode);

// The X modifier mask of a modifier mask of the stored settings. Control acts as Command (the menus of
// this desktop put their shortcuts there), the Super key as Control, Alt as Option. None when a bit has
// no modifier on this server, or the mask holds a bit of no modifier at all.
std::optional<std::uint16_t> xModifiersOf(std::uint32_t modifiers, const XModifierBits& bits);

} // namespace qc
