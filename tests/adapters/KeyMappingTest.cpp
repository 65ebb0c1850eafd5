/*
 * Checks the two translations a hot key needs on X11: modifier flags into the server's modifier
 * mask, and key codes into keysyms. Both return an optional, and the tables hold rows that must
 * give no value as well as rows that must translate. The modifier positions are passed in as plain
 * numbers, so no X server is needed.
 */
#include "adapters/x11input/KeyMapping.h"

#include "platform/HotKeys.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

using namespace KeyModifiers;

TEST(KeyMapping, ModifiersFollowTheMenusOfThisDesktopAndTheServersModifierMap) {
    // Alt and Super where a common keyboard map puts them, and somewhere else.
    const XModifierBits usual{.alt = 8, .super = 64, .numLock = 16, .scrollLock = 0};
    const XModifierBits moved{.alt = 32, .super = 128, .numLock = 0, .scrollLock = 0};
    // A zero bit means that the server has no such modifier.
    const XModifierBits noSuper{.alt = 8, .super = 0, .numLock = 16, .scrollLock = 0};
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        XModifierBits bits;
        std::optional<std::uint16_t> expected;
    };
    // Shift and Control have fixed bits in X, 1 and 4, while Alt and Super come from the bits
    // passed in. With the moved map all four give 4 + 1 + 32 + 128 = 165. One flag that cannot be
    // translated voids the whole combination, as dropping it would leave a different shortcut.
    const std::vector<Case> cases{
        {"none", 0, usual, 0},
        {"Command is Control", command, usual, 4},
        {"Shift", shift, usual, 1},
        {"Command-Shift", command | shift, usual, 5},
        {"Option is Alt", option, usual, 8},
        {"Control is Super", control, usual, 64},
        {"all four, Alt and Super moved", command | shift | option | control, moved, 4 | 1 | 32 | 128},
        {"Control with no Super on the server", command | control, noSuper, std::nullopt},
        {"a bit of no modifier (Caps Lock)", command | 1024, usual, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xModifiersOf(c.modifiers, c.bits), c.expected);
    }
}

TEST(KeyMapping, KeyCodesNameTheKeyThatTypesTheirUSLayoutCharacter) {
    struct Case {
        std::uint32_t keyCode;
        std::optional<std::uint32_t> keysym;
    };
    // Key code 0 is a real key, so zero cannot serve as a mark for "no key". Printable keys expect
    // the character's own code as keysym.
    const std::vector<Case> cases{{0, 'a'},      {35, 'p'},          {9, 'v'},           {18, '1'},
                                  {50, '`'},     {36, 0xff0d},       {122, 0xffbe},      {111, 0xffc9},
                                  {126, 0xff52}, {10, std::nullopt}, {200, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(keysymOfKeyCode(c.keyCode), c.keysym);
    }
}

TEST(KeyMapping, KeysBeyondTheUSLettersAndSignsNameTheirKeysyms) {
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::optional<std::uint32_t> keysym;
    };
    // The ofSymbol rows make a round trip: a keysym wrapped as a key code must come back
    // unchanged, except 0, which gives no value.
    const std::vector<Case> cases{
        {"F13", 105, 0xffca},
        {"F19", 80, 0xffd0},
        {"Insert, where the Help key stands", 114, 0xff63},
        {"the keypad's 1", 83, 0xffb1},
        {"a letter of another layout", KeyCodes::ofSymbol(0xf6), 0xf6},
        {"a media key", KeyCodes::ofSymbol(0x1008ff14), 0x1008ff14},
        {"no symbol", KeyCodes::ofSymbol(0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysymOfKeyCode(c.keyCode), c.keysym);
    }
}

} // namespace
} // namespace qc
