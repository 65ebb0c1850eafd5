#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace qc {

// Modifier masks of a key combination, added together (the values the stored settings use).
namespace KeyModifiers {
inline constexpr std::uint32_t command = 256;
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;
inline constexpr std::uint32_t control = 4096;
} // namespace KeyModifiers

// Key codes below 128 are the virtual key codes of the keys' places on the US layout (0 is A, 35 is P). A
// key with no such place (a letter of another layout, a media key) is named by the desktop's own symbol
// for it, an X keysym here, with this bit set: the hot keys of the desktop that named it read it back.
namespace KeyCodes {
inline constexpr std::uint32_t symbolTag = 1u << 30;
constexpr std::uint32_t ofSymbol(std::uint32_t symbol) {
    return symbolTag | (symbol & (symbolTag - 1));
}
constexpr std::optional<std::uint32_t> symbolOf(std::uint32_t keyCode) {
    if ((keyCode & symbolTag) == 0) return std::nullopt;
    return keyCode & (symbolTag - 1);
}
} // namespace KeyCodes

// A key code and a modifier mask.
struct KeyCombination {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    auto operator<=>(const KeyCombination&) const = default;
};

// Who a hot key belongs to: the application's four-character signature (first character in the most
// significant byte) and the hot key's own number.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    bool operator==(const HotKeyID&) const = default;
};

// A live registration, as the system hands it back.
struct HotKeyRef {
    std::uint64_t value = 0;

    auto operator<=>(const HotKeyRef&) const = default;
};

// Global hot keys: combinations that reach this application whichever application is in front.
class HotKeys {
public:
    // Hears every press of a registered combination, from the system's event dispatch (which may run on
    // any thread): the identity the combination was registered under, or none when the event carries
    // none that can be read. It must return at once.
    using PressedHandler = std::function<void(std::optional<HotKeyID>)>;

    virtual ~HotKeys() = default;

    // Installs the one handler for hot-key presses; false when the system refuses it.
    virtual bool installPressedHandler(PressedHandler handler) = 0;
    // Registers a combination under id; none when it is refused (another application or the system
    // holds it, or this desktop cannot express it).
    virtual std::optional<HotKeyRef> registerHotKey(KeyCombination combination, HotKeyID id) = 0;
    // Removes a registration; false when there was none.
    virtual bool unregisterHotKey(HotKeyRef ref) = 0;
};

} // namespace qc
