/*
 * Holds this application's hot keys in a map keyed by a rising reference and routes a simulated
 * press to the one installed handler. Registration keeps each combination to a single live entry,
 * which lets press() stop at the first match. Registering needs no handler, but a press goes
 * unheard until one is installed.
 */
#include "platform/sim/SimHotKeys.h"

#include <algorithm>

namespace qc {

bool SimHotKeys::installPressedHandler(PressedHandler handler) {
    ++handlerInstallations;
    // A refusal leaves the handler installed before in place.
    if (refuseHandler) return false;
    handler_ = std::move(handler);
    return true;
}

std::optional<HotKeyRef> SimHotKeys::registerHotKey(KeyCombination combination, HotKeyID id) {
    // The system refuses a combination that is held already, by another application or by this one.
    if (takenByOthers.contains(combination)) return std::nullopt;
    const bool ours = std::any_of(live_.begin(), live_.end(),
                                  [&](const auto& entry) { return entry.second.combination == combination; });
    if (ours) return std::nullopt;
    HotKeyRef ref{nextRef_++};
    live_[ref] = Registration{combination, id};
    return ref;
}

bool SimHotKeys::unregisterHotKey(HotKeyRef ref) {
    return live_.erase(ref) > 0;
}

bool SimHotKeys::press(KeyCombination combination) {
    if (!handler_) return false;
    for (const auto& [ref, registration] : live_) {
        if (registration.combination == combination) {
            // A copy: the handler may install another one while it runs.
            auto handler = handler_;
            handler(registration.id);
            // Returning at once matters: the handler may have unregistered this hot key, and going
            // on would use an erased map entry.
            return true;
        }
    }
    return false;
}

void SimHotKeys::pressUnreadable() {
    if (auto handler = handler_) handler(std::nullopt);
}

std::vector<SimHotKeys::Registration> SimHotKeys::registrations() const {
    std::vector<Registration> out;
    for (const auto& [ref, registration] : live_)
        out.push_back(registration);
    return out;
}

std::optional<KeyCombination> SimHotKeys::combinationOf(std::uint32_t id) const {
    for (const auto& [ref, registration] : live_) {
        // Numbers are not checked for duplicates; the oldest registration wins.
        if (registration.id.id == id) return registration.combination;
    }
    return std::nullopt;
}

} // namespace qc
