#pragma once

#include "adapters/x11input/KeyMapping.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols; // xcb_key_symbols_t

namespace qc {

class RunLoop;

// A key press that reached this program through one of its grabs.
struct XKeyPress {
    std::uint8_t keycode = 0;
    std::uint16_t state = 0;   // the X modifier state when it was pressed, lock modifiers included
    std::uint32_t time = 0;    // server time
    bool isAutorepeat = false; // made by holding the key down
};

// The CLIPBOARD selection went to another owner (none when its owner let go, closed or lost its window).
struct XClipboardChange {
    std::uint32_t owner = 0; // the owning window; 0 for none
    std::uint32_t time = 0;  // server time of the change
};

// A passive grab of one key with an exact set of modifiers (lock modifiers aside) on the root window.
struct XKeyGrab {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;

    auto operator<=>(const XKeyGrab&) const = default;
};

// This program's own connection to the X server for the keyboard: key grabs on the root window, the
// keyboard map, key presses replayed through the XTest extension, and the clipboard owner's changes
// (XFixes), which must come in order with the paste keys. Qt keeps its connection for its
// windows; grabs made here belong to this one. Everything runs on the main thread: the owner watches
// fd() and calls dispatchPending() when it is readable.
class X11Connection {
public:
    // display: the X display's name; null for $DISPLAY.
    explicit X11Connection(RunLoop& runLoop, const char* display = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Connected, and the connection has not failed since.
    bool usable() const;
    // The server can replay keys (it offers the XTest extension).
    bool canReplay() const { return canReplay_; }
    // The socket to watch for readability; -1 when not connected.
    int fd() const;
    // The display connected to, as it was named; empty for $DISPLAY.
    const std::string& displayName() const { return displayName_; }
    // Reads everything the server sent and offers each key press to the listeners, the newest first,
    // until one takes it.
    void dispatchPending();

    // Hears key presses; returns true when the press was one of its own.
    using Listener = std::function<bool(const XKeyPress&)>;
    int addListener(Listener listener);
    void removeListener(int token);

    // Hears that the keyboard map changed (another layout, a remapped key): grabs name keys by their
    // keycode, so a grab made for a keysym may have to move.
    using MapListener = std::function<void()>;
    int addMapListener(MapListener listener);
    void removeMapListener(int token);

    // Hears every change of the CLIPBOARD selection's owner (XFixes selection events on the root window).
    // They come on this connection, in the server's order with the key presses: when a press is offered
    // to the listeners, every change the server made before it has been heard. Returns 0, and nothing is
    // followed, where the server has no XFixes extension.
    using ClipboardListener = std::function<void(const XClipboardChange&)>;
    int addClipboardListener(ClipboardListener listener);
    void removeClipboardListener(int token);

    const XModifierBits& modifierBits() const { return bits_; }
    // The modifier bits that only say which locks are on: a grab holds whatever their state.
    std::uint16_t lockMask() const;
    // Every key that types keysym in some shift level of the current map.
    std::vector<std::uint8_t> keycodesOf(std::uint32_t keysym) const;

    // Grabs every key, each in every combination of the lock modifiers. All or nothing: when the server
    // refuses one (another client holds it), none is left grabbed and the result is false.
    bool grab(const std::vector<XKeyGrab>& grabs);
    // Lets go of grabs made by grab(); done at the server when it returns.
    void ungrab(const std::vector<XKeyGrab>& grabs);
    // Delivers press again to the window with the focus, as if it were typed there with the modifiers it
    // was pressed with: ends the keyboard grab that the press started, lifts `suspended` so that the
    // replay is not caught by them, sends the key through XTest, then grabs `suspended` again. False when
    // the server no longer lets them be grabbed.
    bool replay(const XKeyPress& press, const std::vector<XKeyGrab>& suspended);

private:
    void readModifierMap();
    bool followClipboard(bool follow);
    void dispatchSoon();
    std::vector<std::uint16_t> lockCombinations() const;

    struct ConnectionCloser {
        void operator()(xcb_connection_t* connection) const;
    };
    struct SymbolsFree {
        void operator()(_XCBKeySymbols* symbols) const;
    };

    RunLoop& runLoop_;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection_;
    std::unique_ptr<_XCBKeySymbols, SymbolsFree> symbols_;
    std::uint32_t root_ = 0;
    bool canReplay_ = false;
    XModifierBits bits_;
    // The keys that act as each of the eight modifiers (Shift, Lock, Control, Mod1..Mod5).
    std::vector<std::vector<std::uint8_t>> modifierKeys_;
    std::map<int, Listener> listeners_;
    std::map<int, MapListener> mapListeners_;
    std::map<int, ClipboardListener> clipboardListeners_;
    std::string displayName_;
    // The first event code of XFixes; none without the extension.
    std::optional<std::uint8_t> fixesFirstEvent_;
    std::uint32_t clipboardAtom_ = 0;
    int nextToken_ = 1;
    // The last release seen: X repeats a held key as a release and a press at the same server time.
    std::uint8_t lastReleasedKey_ = 0;
    std::uint32_t lastReleaseTime_ = 0;
    // Queued events are waiting: a round trip of our own may read them off the socket, after which
    // the socket no longer wakes the owner for them.
    bool dispatchPosted_ = false;
    std::shared_ptr<X11Connection*> self_ = std::make_shared<X11Connection*>(this);
};

} // namespace qc
