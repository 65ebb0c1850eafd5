/*
 * Turns key combinations into grabs on the root window and matches the presses that come back
 * against them. Registering translates a combination into X keycodes and modifiers, has the
 * connection grab them and stores them in live_, where heard() looks up each press. When the
 * keyboard map changes, the stored grabs are replaced under the same HotKeyRef, so references
 * already given out stay valid.
 */
#include "adapters/x11input/X11HotKeys.h"

#include <algorithm>

namespace qc {

X11HotKeys::X11HotKeys(X11Connection& connection) : connection_(connection) {
    listener_ = connection_.addListener([this](const XKeyPress& press) { return heard(press); });
    mapListener_ = connection_.addMapListener([this] { keyboardMapChanged(); });
}

X11HotKeys::~X11HotKeys() {
    connection_.removeListener(listener_);
    connection_.removeMapListener(mapListener_);
    for (const auto& entry : live_)
        connection_.ungrab(entry.second.grabs);
}

bool X11HotKeys::installPressedHandler(PressedHandler handler) {
    if (!connection_.usable() || !handler) return false;
    handler_ = std::move(handler);
    return true;
}

std::optional<HotKeyRef> X11HotKeys::registerHotKey(KeyCombination combination, HotKeyID id) {
    const bool ours = std::any_of(live_.begin(), live_.end(),
                                  [&](const auto& entry) { return entry.second.combination == combination; });
    // The server would accept a second grab of the same key from the same client, and releasing
    // either one would then silence both, so duplicates are refused here.
    if (ours) return std::nullopt;
    std::vector<XKeyGrab> grabs = grabsFor(combination);
    if (grabs.empty() || !connection_.grab(grabs)) return std::nullopt;
    const HotKeyRef ref{nextRef_++};
    live_[ref] = Registration{combination, id, std::move(grabs)};
    return ref;
}

std::vector<XKeyGrab> X11HotKeys::grabsFor(KeyCombination combination) const {
    std::vector<XKeyGrab> grabs;
    const auto keysym = keysymOfKeyCode(combination.keyCode);
    const auto modifiers = xModifiersOf(combination.modifiers, connection_.modifierBits());
    if (!keysym || !modifiers) return grabs;
    // Several keys may type the same keysym; each gets its own grab, and any of them fires the hot
    // key.
    for (std::uint8_t code : connection_.keycodesOf(*keysym))
        grabs.push_back(XKeyGrab{code, *modifiers});
    return grabs;
}

void X11HotKeys::keyboardMapChanged() {
    for (auto& entry : live_) {
        Registration& registration = entry.second;
        std::vector<XKeyGrab> grabs = grabsFor(registration.combination);
        if (grabs == registration.grabs) continue;
        connection_.ungrab(registration.grabs);
        // A key another client holds in the new map leaves the hot key silent until it is bound again.
        if (grabs.empty() || !connection_.grab(grabs)) grabs.clear();
        registration.grabs = std::move(grabs);
    }
}

bool X11HotKeys::unregisterHotKey(HotKeyRef ref) {
    auto it = live_.find(ref);
    if (it == live_.end()) return false;
    connection_.ungrab(it->second.grabs);
    live_.erase(it);
    return true;
}

bool X11HotKeys::heard(const XKeyPress& press) {
    // The low eight bits are the modifiers; pointer buttons sit above them. Control with Caps Lock
    // on arrives as 6 and, with the lock bit 2 removed, compares as 4.
    const XKeyGrab pressed{press.keycode,
                           static_cast<std::uint16_t>(press.state & 0xff & ~connection_.lockMask())};
    for (const auto& entry : live_) {
        const auto& grabs = entry.second.grabs;
        if (std::find(grabs.begin(), grabs.end(), pressed) == grabs.end()) continue;
        // Holding the keys down fires once.
        if (!press.isAutorepeat && handler_) {
            // A copy: the handler may install another one while it runs.
            auto handler = handler_;
            handler(entry.second.id);
        }
        // Repeats are taken too, so no other listener is offered them.
        return true;
    }
    return false;
}

} // namespace qc
