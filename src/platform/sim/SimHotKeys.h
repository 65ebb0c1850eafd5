#pragma once

#include "platform/HotKeys.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qc {

// Global hot keys on the simulated desktop: other applications may hold combinations, and a test
// presses keys. The handler hears a press at once, as the system's event dispatch would call it.
class SimHotKeys final : public HotKeys {
public:
    struct Registration {
        KeyCombination combination;
        HotKeyID id;
        bool operator==(const Registration&) const = default;
    };

    bool installPressedHandler(PressedHandler handler) override;
    std::optional<HotKeyRef> registerHotKey(KeyCombination combination, HotKeyID id) override;
    bool unregisterHotKey(HotKeyRef ref) override;

    // The user presses a combination anywhere on the desktop. True when this application holds it and a
    // handler heard it.
    bool press(KeyCombination combination);
    // A hot-key event whose identity cannot be read reaches the handler.
    void pressUnreadable();

    // This application's live registrations, in the order they were made.
    std::vector<Registration> registrations() const;
    // The combination registered under a hot key's number, if any.
    std::optional<KeyCombination> combinationOf(std::uint32_t id) const;
    bool handlerInstalled() const { return static_cast<bool>(handler_); }

    // Combinations other applications or the system hold: registering one is refused.
    std::set<KeyCombination> takenByOthers;
    // The desktop refuses to install the handler (no global hot keys here).
    bool refuseHandler = false;
    // Every installation attempt, refused or not.
    int handlerInstallations = 0;

private:
    PressedHandler handler_;
    std::map<HotKeyRef, Registration> live_;
    std::uint64_t nextRef_ = 1;
};

} // namespace qc
