#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qc {

// Modifier flags of a key event, as the desktop's event flags carry them.
namespace KeyFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t function = 0x800000;
} // namespace KeyFlags

// Virtual key codes name a key by its position on the ANSI layout, whatever the layout types there.
namespace KeyCodes {
inline constexpr std::uint16_t v = 9;
} // namespace KeyCodes

// One event as a key tap sees it.
struct KeyEvent {
    enum class Type {
        keyDown,
        // The system switched the tap off because a callback took too long, or because of user input;
        // the tap no longer sees keys until it is enabled again.
        tapDisabledByTimeout,
        tapDisabledByUserInput,
    };
    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    // What the key types with no modifier held, in the current keyboard layout; none when the event
    // cannot be read as text.
    std::optional<std::string> charactersIgnoringModifiers;
    // Made by holding the key down rather than by a fresh press.
    bool isAutorepeat = false;

    bool operator==(const KeyEvent&) const = default;
};

// What a tap does with a key event: lets it go on to the application in front, drops it, or keeps it
// until it decides (see KeyTap::holdCurrentEvent).
enum class KeyDisposition { pass, swallow, later };

// The decision on a key event a tap kept: pass sends it on to the application in front (as it would
// have gone), swallow drops it. Called on the main thread; only the first call counts.
using KeyDecision = std::function<void(KeyDisposition)>;

// An installed tap. Destroying it disables it and takes it out of the event stream.
class KeyTap {
public:
    virtual ~KeyTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    // Whether it sees keys now; the system may switch it off (see KeyEvent::Type).
    virtual bool isEnabled() const = 0;
    // Only inside this tap's handler: keeps the event it is handling, which then waits, and the handler
    // returns later; the event goes on or is dropped when the decision is called. None where the
    // keyboard cannot keep an event (the handler must then decide at once); `later` without a held
    // event passes it.
    virtual KeyDecision holdCurrentEvent() { return {}; }
};

// The session's keyboard: a tap in front of every application that sees each key-down first.
class KeyEvents {
public:
    // Called on the main thread while the event waits, so it must return quickly. Notices that the tap
    // was disabled arrive the same way; their disposition is ignored.
    using Handler = std::function<KeyDisposition(const KeyEvent&)>;

    virtual ~KeyEvents() = default;
    // A tap at the head of the session's key-down events, made disabled (enable it to start). None when
    // the system refuses one.
    virtual std::unique_ptr<KeyTap> tapKeyDowns(Handler handler) = 0;
};

} // namespace qc
