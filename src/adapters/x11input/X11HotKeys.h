#pragma once

#include "adapters/x11input/X11Connection.h"
#include "platform/HotKeys.h"

#include <map>
#include <vector>

namespace qc {

// Global hot keys on X11: each combination is a key grab on the root window, so its presses come to
// this program whichever window has the focus. A combination is grabbed in every state of Caps Lock,
// Num Lock and Scroll Lock, so that a lock left on does not silence it, and moves to the key that types
// its character when the keyboard map changes. Another client holding it (the
// server answers BadAccess) makes the registration fail. Presses reach the handler on the main thread.
class X11HotKeys final : public HotKeys {
public:
    explicit X11HotKeys(X11Connection& connection);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    bool installPressedHandler(PressedHandler handler) override;
    std::optional<HotKeyRef> registerHotKey(KeyCombination combination, HotKeyID id) override;
    bool unregisterHotKey(HotKeyRef ref) override;

private:
    bool heard(const XKeyPress& press);
    std::vector<XKeyGrab> grabsFor(KeyCombination combination) const;
    void keyboardMapChanged();

    struct Registration {
        KeyCombination combination;
        HotKeyID id;
        std::vector<XKeyGrab> grabs;
    };
    X11Connection& connection_;
    int listener_ = 0;
    int mapListener_ = 0;
    PressedHandler handler_;
    std::map<HotKeyRef, Registration> live_;
    std::uint64_t nextRef_ = 1;
};

} // namespace qc
