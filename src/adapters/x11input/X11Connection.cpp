/*
 * Runs one X connection for key grabs, key replay and clipboard notices. Events are taken from
 * xcb's queue in dispatchPending and handed to the registered listeners; a key press goes from one
 * listener to the next until one takes it. Calls that wait for the server may leave events in that
 * queue, so they post a dispatch to the run loop. Grabbing and replaying both depend on the
 * modifier map, which is read at construction and again when the keyboard mapping changes.
 */
#include "adapters/x11input/X11Connection.h"

#include "platform/RunLoop.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

namespace qc {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

constexpr std::uint32_t kNumLock = 0xff7f;
constexpr std::uint32_t kScrollLock = 0xff14;
// Meta keys count as Alt: readModifierMap files both under bits_.alt.
constexpr std::uint32_t kMetaL = 0xffe7;
constexpr std::uint32_t kMetaR = 0xffe8;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kSuperL = 0xffeb;
constexpr std::uint32_t kSuperR = 0xffec;

// Index of Mod1 among the eight modifiers (Shift, Lock, Control, Mod1..Mod5).
constexpr int kFirstFreeModifier = 3;

} // namespace

void X11Connection::ConnectionCloser::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

void X11Connection::SymbolsFree::operator()(_XCBKeySymbols* symbols) const {
    xcb_key_symbols_free(symbols);
}

// A failed connection throws nothing: the object exists, usable() is false, fd() is -1, and grab,
// replay and the clipboard calls are turned down.
X11Connection::X11Connection(RunLoop& runLoop, const char* display)
    : runLoop_(runLoop), displayName_(display ? display : "") {
    int screenNumber = 0;
    // xcb_connect hands back a connection object even when it fails; it is closed all the same.
    connection_.reset(xcb_connect(display, &screenNumber));
    if (!usable()) return;
    xcb_connection_t* c = connection_.get();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    // Without a screen there is no root window to grab keys on; dropping the connection makes
    // usable() false.
    if (screens.rem == 0) {
        connection_.reset();
        return;
    }
    root_ = screens.data->root;
    symbols_.reset(xcb_key_symbols_alloc(c));
    // Extension data belongs to xcb and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(c, &xcb_test_id);
    canReplay_ = test && test->present;
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        // The server answers XFixes requests only after the client has said which version it speaks.
        XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        // Its size includes the closing zero, which is not part of the atom's name: 10 - 1 = 9
        // characters are sent.
        static constexpr char kClipboard[] = "CLIPBOARD";
        XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kClipboard - 1, kClipboard), nullptr));
        // Both are set together, so a known first event also means a known atom; later code tests
        // only the first.
        if (version && atom) {
            fixesFirstEvent_ = fixes->first_event;
            clipboardAtom_ = atom->atom;
        }
    }
    // Comes after the key symbols are allocated, because it looks up keysyms through them.
    readModifierMap();
}

// Clears the shared pointer to this object, so a dispatch still waiting in the run loop returns
// without touching it.
X11Connection::~X11Connection() {
    *self_ = nullptr;
}

// An xcb connection in error does not recover, so once this turns false it stays false.
bool X11Connection::usable() const {
    return connection_ && xcb_connection_has_error(connection_.get()) == 0;
}

int X11Connection::fd() const {
    return usable() ? xcb_get_file_descriptor(connection_.get()) : -1;
}

int X11Connection::addListener(Listener listener) {
    // The three kinds of listener draw their tokens from this one counter.
    const int token = nextToken_++;
    listeners_[token] = std::move(listener);
    return token;
}

void X11Connection::removeListener(int token) {
    listeners_.erase(token);
}

int X11Connection::addMapListener(MapListener listener) {
    const int token = nextToken_++;
    mapListeners_[token] = std::move(listener);
    return token;
}

void X11Connection::removeMapListener(int token) {
    mapListeners_.erase(token);
}

// The server is asked for clipboard changes only while someone listens: the first listener starts
// them, and removing the last one stops them. A return of 0 means that nothing was registered.
int X11Connection::addClipboardListener(ClipboardListener listener) {
    if (clipboardListeners_.empty() && !followClipboard(true)) return 0;
    const int token = nextToken_++;
    clipboardListeners_[token] = std::move(listener);
    return token;
}

void X11Connection::removeClipboardListener(int token) {
    // The erase count matters: an unknown token given while nobody listens sends no request.
    if (clipboardListeners_.erase(token) > 0 && clipboardListeners_.empty()) followClipboard(false);
}

bool X11Connection::followClipboard(bool follow) {
    if (!usable() || !fixesFirstEvent_) return false;
    xcb_connection_t* c = connection_.get();
    const std::uint32_t mask = follow ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE
                                      : 0;
    // Checked, so that a change made after this returns is sure to be heard.
    XcbReply<xcb_generic_error_t> error{
        xcb_request_check(c, xcb_xfixes_select_selection_input_checked(c, root_, clipboardAtom_, mask))};
    dispatchSoon();
    return !error && usable();
}

void X11Connection::readModifierMap() {
    xcb_connection_t* c = connection_.get();
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    dispatchSoon();
    // Reset first, so that a failed reply leaves no modifier bits instead of those of an earlier
    // map.
    bits_ = {};
    modifierKeys_.assign(8, {});
    if (!reply || !symbols_) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        const auto bit = static_cast<std::uint16_t>(1U << modifier);
        for (int k = 0; k < perModifier; ++k) {
            // The reply is a flat table of eight rows padded with 0. With 4 codes per modifier,
            // the second key of Mod1 is codes[3 * 4 + 1], or codes[13].
            const xcb_keycode_t code = codes[modifier * perModifier + k];
            if (code == 0) continue;
            modifierKeys_[static_cast<std::size_t>(modifier)].push_back(code);
            // Shift, Lock and Control have fixed meanings. Their keys are recorded for replay but
            // not searched for Alt, Super or the other locks.
            if (modifier < kFirstFreeModifier) continue;
            // A key can carry a modifier's keysym in a shifted column only, so more than the first
            // is looked at.
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols_.get(), code, column);
                // The first modifier found wins: with Alt on Mod1 (8) and Meta on Mod4 (64), alt
                // stays 8.
                auto take = [&](std::uint16_t& field) {
                    if (field == 0) field = bit;
                };
                if (sym == kNumLock) take(bits_.numLock);
                if (sym == kScrollLock) take(bits_.scrollLock);
                if (sym == kAltL || sym == kAltR || sym == kMetaL || sym == kMetaR) take(bits_.alt);
                if (sym == kSuperL || sym == kSuperR) take(bits_.super);
            }
        }
    }
}

// Caps Lock has a fixed bit. The other two are 0 when no modifier carries them and then add
// nothing.
std::uint16_t X11Connection::lockMask() const {
    return static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | bits_.numLock | bits_.scrollLock);
}

std::vector<std::uint16_t> X11Connection::lockCombinations() const {
    // Every subset of the lock bits, none included.
    const std::uint16_t mask = lockMask();
    std::vector<std::uint16_t> combinations;
    // Subtracting 1 and masking gives the next smaller subset: a mask of 18 (2 and 16) yields 18,
    // 16, 2 and 0. The end is tested after the push so that 0 is included.
    for (std::uint16_t subset = mask;; subset = static_cast<std::uint16_t>((subset - 1) & mask)) {
        combinations.push_back(subset);
        if (subset == 0) break;
    }
    return combinations;
}

// Several keys may type one keysym, so there can be more than one code; the result is empty when
// no key types it.
std::vector<std::uint8_t> X11Connection::keycodesOf(std::uint32_t keysym) const {
    std::vector<std::uint8_t> codes;
    if (!symbols_) return codes;
    std::unique_ptr<xcb_keycode_t, FreeDeleter> found(xcb_key_symbols_get_keycode(symbols_.get(), keysym));
    if (!found) return codes;
    // xcb marks the end of the array with XCB_NO_SYMBOL and gives no length.
    for (const xcb_keycode_t* code = found.get(); *code != XCB_NO_SYMBOL; ++code)
        codes.push_back(*code);
    return codes;
}

// Takes either all the grabs or none. X compares modifiers exactly, so a key has to be grabbed
// again for each state of the locks: with Caps Lock and Num Lock mapped, two keys take 2 * 4 = 8
// requests.
bool X11Connection::grab(const std::vector<XKeyGrab>& grabs) {
    if (!usable() || grabs.empty()) return false;
    xcb_connection_t* c = connection_.get();
    // The requests are all sent before the first is checked, so the grabs do not cost a round trip
    // each.
    std::vector<xcb_void_cookie_t> cookies;
    for (const XKeyGrab& g : grabs) {
        for (std::uint16_t locks : lockCombinations()) {
            cookies.push_back(xcb_grab_key_checked(c, 0, root_,
                                                   static_cast<std::uint16_t>(g.modifiers | locks), g.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    // The loop carries on after a refusal, so that the error of each request is fetched and freed.
    bool granted = true;
    for (xcb_void_cookie_t cookie : cookies) {
        // BadAccess: another client holds this key with these modifiers.
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(c, cookie)}) granted = false;
    }
    dispatchSoon();
    if (!granted) ungrab(grabs);
    return granted && usable();
}

void X11Connection::ungrab(const std::vector<XKeyGrab>& grabs) {
    if (!usable()) return;
    xcb_connection_t* c = connection_.get();
    // Ungrabbing touches this client's grabs only; one it never got is passed over.
    for (const XKeyGrab& g : grabs) {
        for (std::uint16_t locks : lockCombinations())
            xcb_ungrab_key(c, g.keycode, root_, static_cast<std::uint16_t>(g.modifiers | locks));
    }
    // A round trip: once it returns the server has let go, and another client may take the keys.
    XcbReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    dispatchSoon();
}

// Passes a grabbed press on to the window with the focus. The suspended grabs must be gone before
// the keys are faked, or this client would catch its own replay. They are taken again at the end,
// and that outcome is the result once the keys have been sent.
bool X11Connection::replay(const XKeyPress& press, const std::vector<XKeyGrab>& suspended) {
    if (!usable() || !canReplay_) return false;
    xcb_connection_t* c = connection_.get();
    // The press started an active grab of the whole keyboard that would last until the key's release.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    ungrab(suspended);
    // The modifiers the press was made with may be up again by now (a quick typist, a key tool): those
    // are held for the replay and let go after it.
    XcbReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    auto isDown = [&](std::uint8_t code) {
        // The keymap holds one bit per key: key code 38 is bit 6 of byte 4. Without a reply each
        // key counts as up.
        return keymap && ((keymap->keys[code / 8] >> (code % 8)) & 1) != 0;
    };
    std::vector<std::uint8_t> held;
    for (std::size_t modifier = 0; modifier < modifierKeys_.size(); ++modifier) {
        const auto bit = static_cast<std::uint16_t>(1U << modifier);
        // Locks are left out because pressing a lock key would toggle it. A modifier without a key
        // cannot be held at all.
        if ((press.state & bit) == 0 || (lockMask() & bit) != 0 || modifierKeys_[modifier].empty()) continue;
        bool down = false;
        for (std::uint8_t code : modifierKeys_[modifier])
            down = down || isDown(code);
        // One key of the modifier being down is enough, left or right; otherwise its first key
        // stands in.
        if (!down) held.push_back(modifierKeys_[modifier].front());
    }
    auto fake = [&](std::uint8_t type, std::uint8_t code) {
        xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    };
    for (std::uint8_t code : held)
        fake(XCB_KEY_PRESS, code);
    // A key still down would make the replay a repeat of it, which the server may drop: it is let go
    // first (the window with the focus sees only a release).
    if (isDown(press.keycode)) fake(XCB_KEY_RELEASE, press.keycode);
    fake(XCB_KEY_PRESS, press.keycode);
    fake(XCB_KEY_RELEASE, press.keycode);
    // A faked key stays down until a release is faked, so without this the modifiers would stick.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
    // The server delivers faked keys as it receives them, before the grabs that follow.
    return grab(suspended);
}

// While a reply is awaited, xcb may read events into its own queue, and the socket then shows
// nothing left to read. The posted dispatch delivers them, outside the call that read them. The
// flag keeps a single dispatch waiting however often this is called.
void X11Connection::dispatchSoon() {
    if (dispatchPosted_) return;
    dispatchPosted_ = true;
    runLoop_.post([weak = std::weak_ptr<X11Connection*>(self_)] {
        auto self = weak.lock();
        if (!self || !*self) return;
        (*self)->dispatchPosted_ = false;
        (*self)->dispatchPending();
    });
}

void X11Connection::dispatchPending() {
    if (!usable()) return;
    xcb_connection_t* c = connection_.get();
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit only marks an event sent by another client; left in, the type would not
        // match the constants.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event.get());
            lastReleasedKey_ = release->detail;
            lastReleaseTime_ = release->time;
            continue;
        }
        if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
            if (mapping->request == XCB_MAPPING_POINTER) continue;
            // The symbols are refreshed before the modifier map, which reads them, and both before
            // the listeners, which may ask for key codes again.
            if (symbols_) xcb_refresh_keyboard_mapping(symbols_.get(), mapping);
            readModifierMap();
            // The listeners run from a copy, so they may add or remove entries. One removed during
            // the round is still called.
            std::vector<MapListener> listeners;
            for (const auto& entry : mapListeners_)
                listeners.push_back(entry.second);
            for (const auto& listener : listeners)
                listener();
            continue;
        }
        // The server assigns extension event numbers at run time, so this type is an offset from
        // the first event it reported.
        if (fixesFirstEvent_ && type == *fixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
            if (notify->selection != clipboardAtom_) continue;
            const XClipboardChange change{notify->owner, notify->selection_timestamp};
            std::vector<ClipboardListener> listeners;
            for (const auto& entry : clipboardListeners_)
                listeners.push_back(entry.second);
            for (const auto& listener : listeners)
                listener(change);
            continue;
        }
        if (type != XCB_KEY_PRESS) continue;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        // Auto-repeat arrives as a release and a press of the same key with the same time; the
        // last field marks such a press.
        const XKeyPress press{key->detail, key->state, key->time,
                              key->detail == lastReleasedKey_ && key->time == lastReleaseTime_};
        // Tokens are copied here, not listeners: one removed during the round is no longer found
        // and is skipped, and one added waits for the next press.
        std::vector<int> tokens;
        for (const auto& entry : listeners_)
            tokens.push_back(entry.first);
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            auto found = listeners_.find(*it);
            if (found == listeners_.end()) continue;
            // A copy: a listener may remove itself while it runs.
            Listener listener = found->second;
            // A listener that returns true has taken the press, and the remaining ones do not see
            // it.
            if (listener(press)) break;
        }
        // A listener may have used the connection and found it broken, so it is checked before the
        // next poll.
        if (!usable()) return;
    }
}

} // namespace qc
