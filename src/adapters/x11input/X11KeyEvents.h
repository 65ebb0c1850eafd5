#pragma once

#include "adapters/x11input/X11Connection.h"
#include "platform/KeyEvents.h"

#include <memory>
#include <optional>
#include <vector>

namespace qc {

// The paste keys of every application on X11. X has no tap in front of all key events, but a client
// may grab keys on the root window: while a tap is enabled, the paste keystrokes (Control-V,
// Shift-Control-V and Shift-Insert) are grabbed, so each press comes here first. A swallowed press goes
// no further. A press that passes is typed again into the window with the focus through XTest, with the
// grabs lifted for that moment so that it is not caught a second time. Taps only ever see these keys.
// The grabs follow the keys that type V and Insert when the keyboard map changes.
//
// Enabling fails (the tap stays off) when another client holds one of the keys; a tap is refused
// outright where the server cannot replay keys, since every paste that passes would be lost there.
//
// A tap may keep a press (holdCurrentEvent) and decide later: the press then waits, and is typed again
// or dropped when the decision comes, while the main loop goes on. Until the key is let go, the grab
// that the press started sends the keyboard here, as it does while a handler runs.
class X11KeyEvents final : public KeyEvents {
public:
    explicit X11KeyEvents(X11Connection& connection);
    ~X11KeyEvents() override;
    X11KeyEvents(const X11KeyEvents&) = delete;
    X11KeyEvents& operator=(const X11KeyEvents&) = delete;

    std::unique_ptr<KeyTap> tapKeyDowns(Handler handler) override;

    // The key event a grabbed press stands for: Control acts as Command, as in this desktop's menus, and
    // Shift-Insert reads as Shift-Command-V, the paste it is here. None for a key that is no paste key.
    std::optional<KeyEvent> translate(const XKeyPress& press) const;

private:
    friend class X11KeyTap;
    struct TapState {
        Handler handler;
        bool enabled = false;
    };
    void setEnabled(TapState& tap, bool enabled);
    void remove(const std::shared_ptr<TapState>& tap);
    bool heard(const XKeyPress& press);
    using Taps = std::vector<std::shared_ptr<TapState>>;
    // Offers the press to taps[from...], then types it again unless one swallowed or kept it.
    void offer(const XKeyPress& press, const KeyEvent& event, const Taps& taps, std::size_t from);
    KeyDecision holdCurrentEvent(const TapState& tap);
    void deliver(const XKeyPress& press);
    void releaseGrabs();
    std::vector<XKeyGrab> pasteGrabs() const;
    void keyboardMapChanged();

    X11Connection& connection_;
    int listener_ = 0;
    int mapListener_ = 0;
    std::vector<std::shared_ptr<TapState>> taps_; // the newest first
    std::vector<XKeyGrab> grabs_;                 // held while any tap is enabled
    // The press a handler is deciding on, while it runs.
    struct Offered {
        const TapState* tap = nullptr;
        XKeyPress press;
        KeyEvent event;
        Taps taps;
        std::size_t next = 0; // the taps still to ask when it passes
        bool held = false;
    };
    std::optional<Offered> offered_;
    std::shared_ptr<X11KeyEvents*> self_ = std::make_shared<X11KeyEvents*>(this);
};

} // namespace qc
