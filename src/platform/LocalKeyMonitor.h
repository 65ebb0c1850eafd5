#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qc {

// Modifier flags of a key event, as the system's events carry them: the device-independent flags sit
// above the low 16 bits, which hold device-dependent detail (which of the two Shift keys, for instance).
namespace EventFlags {
inline constexpr std::uint32_t capsLock = 1u << 16;
inline constexpr std::uint32_t shift = 1u << 17;
inline constexpr std::uint32_t control = 1u << 18;
inline constexpr std::uint32_t option = 1u << 19;
inline constexpr std::uint32_t command = 1u << 20;
inline constexpr std::uint32_t deviceIndependentMask = 0xFFFF0000u;
} // namespace EventFlags

// One key event delivered to this application.
struct LocalKeyEvent {
    enum class Type { keyDown, flagsChanged };

    Type type = Type::keyDown;
    // The key's code (KeyCodes in HotKeys.h): its virtual key code on the US layout (0 is A, 35 is P, 53
    // is Escape), else the desktop's own symbol for it.
    std::uint32_t keyCode = 0;
    std::uint32_t modifierFlags = 0;
    // The characters the key types without any modifier ("p" for the P key); none for keys that type
    // nothing, and for modifier changes.
    std::optional<std::string> charactersIgnoringModifiers;
    // The desktop's own name for a key that types nothing and that no table of the program names
    // ("F20", "Num 5", "Media Play"); none where the desktop has none.
    std::optional<std::string> keyName;

    bool operator==(const LocalKeyEvent&) const = default;
};

// Which events a monitor hears, as a mask of event types: key-down is bit 10, flags-changed bit 12.
namespace KeyEventMask {
inline constexpr std::uint64_t keyDown = 1u << 10;
inline constexpr std::uint64_t flagsChanged = 1u << 12;
} // namespace KeyEventMask

// A monitor of the key events delivered to this application's own windows (never another
// application's). A monitor's handler sees each event it asked for before any control does; returning
// true swallows the event, so it reaches nothing else.
class LocalKeyMonitor {
public:
    using Handler = std::function<bool(const LocalKeyEvent&)>;
    using Token = std::uint64_t;

    virtual ~LocalKeyMonitor() = default;
    // Installs a monitor for the events in mask; none when the system returns none.
    virtual std::optional<Token> addMonitor(std::uint64_t mask, Handler handler) = 0;
    // Removes it; a token already removed, or never given, is ignored.
    virtual void removeMonitor(Token token) = 0;
};

} // namespace qc
