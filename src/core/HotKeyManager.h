#pragma once

#include "platform/HotKeys.h"
#include "platform/Signal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace qc {

class Services;
class RunLoop;

// Binds the two global hot keys (the toggle and the peek) to key combinations, runs the action bound to
// a hot key on the main loop when it is pressed, and publishes which hot keys have no working
// combination. A new combination never leaves a hot key worse off: when it is refused, the previous one
// is registered again.
class HotKeyManager final {
public:
    // The raw value is the hot key's number in the system registration.
    enum class Shortcut : std::uint32_t { togglePrivacy = 1, peek = 2 };
    static constexpr std::array<Shortcut, 2> allCases{Shortcut::togglePrivacy, Shortcut::peek};
    static std::optional<Shortcut> fromRaw(std::uint32_t raw);
    // Every registration of the application carries this signature: 'QCTN', first character highest.
    static constexpr std::uint32_t signature = (std::uint32_t{'Q'} << 24) | (std::uint32_t{'C'} << 16) |
                                               (std::uint32_t{'T'} << 8) | std::uint32_t{'N'};

    explicit HotKeyManager(Services& services);
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    static HotKeyManager& shared();

    // Binds shortcut to the combination; true when the new combination is registered. When it is
    // refused the previous combination (with its action) is registered again and the result is false;
    // only when neither holds does the shortcut enter `unavailable`.
    bool registerHotKey(Shortcut shortcut, KeyCombination combination, std::function<void()> action);
    // A stored combination that names no key combination at all (a number outside the unsigned 32-bit
    // range): nothing is registered for it. The shortcut keeps a combination it holds already; without
    // one it enters `unavailable`.
    void refuseUnusable(Shortcut shortcut);

    // The combination live for shortcut, if any.
    std::optional<KeyCombination> registered(Shortcut shortcut) const;

    Signal<> objectWillChange;
    // Hot keys whose last binding left them without any registered combination.
    Published<std::set<Shortcut>> unavailable{objectWillChange};

private:
    bool installHandlerIfNeeded();
    bool attach(Shortcut shortcut, KeyCombination combination);
    void fire(std::uint32_t id);
    void markUnavailable(Shortcut shortcut, bool missing);

    HotKeys& hotKeys_;
    RunLoop& runLoop_;
    std::map<std::uint32_t, HotKeyRef> refs_;
    std::map<std::uint32_t, KeyCombination> registered_;
    std::map<std::uint32_t, std::function<void()>> actions_;
    bool handlerInstalled_ = false;
    // Presses hold this weakly: one that arrives after the manager is gone does nothing.
    std::shared_ptr<HotKeyManager*> self_ = std::make_shared<HotKeyManager*>(this);
};

std::string_view toString(HotKeyManager::Shortcut shortcut);

} // namespace qc
