/*
 * Grabs the paste keystrokes while at least one tap is enabled and lets the enabled taps, newest
 * first, decide on each press. A press runs from heard() through translate() to offer(), which
 * calls the handlers, and deliver() types it again if none of them swallowed or kept it. The taps
 * share one set of grabs in grabs_, and a tap may only count as enabled while that set is held:
 * whenever it is lost, every tap is switched off. Handles and pending decisions reach the owner
 * through self_, which is nulled when the owner goes.
 */
#include "adapters/x11input/X11KeyEvents.h"

#include <algorithm>

namespace qc {

namespace {

constexpr std::uint32_t kKeysymV = 'v';
constexpr std::uint32_t kKeysymInsert = 0xff63;
constexpr std::uint16_t kShift = 1;
constexpr std::uint16_t kLock = 2;
constexpr std::uint16_t kControl = 4;

bool contains(const std::vector<std::uint8_t>& codes, std::uint8_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// The caller's handle to one tap. It may outlive the X11KeyEvents: once the owner's slot is nulled
// or freed, enabling does nothing, isEnabled() is false and holding gives an empty decision.
class X11KeyTap final : public KeyTap {
public:
    X11KeyTap(std::weak_ptr<X11KeyEvents*> owner, std::shared_ptr<X11KeyEvents::TapState> state)
        : owner_(std::move(owner)), state_(std::move(state)) {}
    ~X11KeyTap() override {
        if (auto owner = owner_.lock(); owner && *owner) (*owner)->remove(state_);
    }
    X11KeyTap(const X11KeyTap&) = delete;
    X11KeyTap& operator=(const X11KeyTap&) = delete;

    void setEnabled(bool enabled) override {
        if (auto owner = owner_.lock(); owner && *owner) (*owner)->setEnabled(*state_, enabled);
    }
    bool isEnabled() const override {
        auto owner = owner_.lock();
        // A failed connection does not clear the flag, so the connection is asked as well.
        return owner && *owner && state_->enabled && (*owner)->connection_.usable();
    }
    KeyDecision holdCurrentEvent() override {
        auto owner = owner_.lock();
        return owner && *owner ? (*owner)->holdCurrentEvent(*state_) : KeyDecision{};
    }

private:
    std::weak_ptr<X11KeyEvents*> owner_;
    std::shared_ptr<X11KeyEvents::TapState> state_;
};

X11KeyEvents::X11KeyEvents(X11Connection& connection) : connection_(connection) {
    listener_ = connection_.addListener([this](const XKeyPress& press) { return heard(press); });
    mapListener_ = connection_.addMapListener([this] { keyboardMapChanged(); });
}

// Nulling the slot comes first, so that taps and decisions still held elsewhere find no owner and
// leave this object alone.
X11KeyEvents::~X11KeyEvents() {
    *self_ = nullptr;
    connection_.removeListener(listener_);
    connection_.removeMapListener(mapListener_);
    releaseGrabs();
}

std::unique_ptr<KeyTap> X11KeyEvents::tapKeyDowns(Handler handler) {
    if (!handler || !connection_.usable() || !connection_.canReplay()) return nullptr;
    auto state = std::make_shared<TapState>();
    state->handler = std::move(handler);
    // A new tap goes in front, so it is asked before the older ones. It starts disabled, and
    // nothing is grabbed until setEnabled().
    taps_.insert(taps_.begin(), state);
    return std::make_unique<X11KeyTap>(self_, std::move(state));
}

void X11KeyEvents::setEnabled(TapState& tap, bool enabled) {
    if (enabled) {
        // Only the first tap to be enabled has to grab; later ones share what is held.
        if (grabs_.empty()) {
            std::vector<XKeyGrab> grabs = pasteGrabs();
            if (connection_.grab(grabs)) grabs_ = std::move(grabs);
        }
        // Failure shows only in isEnabled(). A map in which no key types V or Insert gives an
        // empty list and leaves the tap off too.
        tap.enabled = !grabs_.empty();
        return;
    }
    tap.enabled = false;
    // The tap's own flag is cleared before this count, so the last one to go off releases the
    // grabs.
    if (std::none_of(taps_.begin(), taps_.end(), [](const auto& t) { return t->enabled; })) releaseGrabs();
}

std::vector<XKeyGrab> X11KeyEvents::pasteGrabs() const {
    std::vector<XKeyGrab> grabs;
    // If keycode 55 types V, this adds {55, 4} and {55, 5}: Control alone, and Control with Shift.
    for (std::uint8_t code : connection_.keycodesOf(kKeysymV)) {
        grabs.push_back({code, kControl});
        grabs.push_back({code, static_cast<std::uint16_t>(kControl | kShift)});
    }
    for (std::uint8_t code : connection_.keycodesOf(kKeysymInsert))
        grabs.push_back({code, kShift});
    return grabs;
}

void X11KeyEvents::keyboardMapChanged() {
    if (grabs_.empty()) return;
    std::vector<XKeyGrab> grabs = pasteGrabs();
    if (grabs == grabs_) return;
    // The old set goes before the new one is grabbed: the two may have keys in common, and
    // ungrabbing afterwards would let go of those again.
    connection_.ungrab(grabs_);
    grabs_.clear();
    if (connection_.grab(grabs)) {
        grabs_ = std::move(grabs);
        return;
    }
    // The taps no longer see every paste; the guard's health check enables them again.
    for (const auto& tap : taps_)
        tap->enabled = false;
}

void X11KeyEvents::remove(const std::shared_ptr<TapState>& tap) {
    // Disabling first releases the grabs if this was the last enabled tap; erasing alone would
    // leave them held with nobody to ask.
    setEnabled(*tap, false);
    taps_.erase(std::remove(taps_.begin(), taps_.end(), tap), taps_.end());
}

void X11KeyEvents::releaseGrabs() {
    if (grabs_.empty()) return;
    connection_.ungrab(grabs_);
    grabs_.clear();
}

std::optional<KeyEvent> X11KeyEvents::translate(const XKeyPress& press) const {
    const std::uint16_t state = press.state;
    KeyEvent event;
    // Both paste keys are reported as V, so handlers need to know only one paste key.
    event.keyCode = KeyCodes::v;
    event.charactersIgnoringModifiers = "v";
    event.isAutorepeat = press.isAutorepeat;
    const XModifierBits& bits = connection_.modifierBits();
    if (state & kShift) event.flags |= KeyFlags::shift;
    if (state & kControl) event.flags |= KeyFlags::command;
    if (state & kLock) event.flags |= KeyFlags::capsLock;
    if (bits.alt != 0 && (state & bits.alt) != 0) event.flags |= KeyFlags::option;
    if (bits.super != 0 && (state & bits.super) != 0) event.flags |= KeyFlags::control;
    if (contains(connection_.keycodesOf(kKeysymV), press.keycode)) return event;
    // Shift-Insert carries no Control bit, so Command is added here: state 1 becomes Shift and
    // Command.
    if (contains(connection_.keycodesOf(kKeysymInsert), press.keycode) && (state & kShift) != 0) {
        event.flags |= KeyFlags::command;
        return event;
    }
    return std::nullopt;
}

bool X11KeyEvents::heard(const XKeyPress& press) {
    if (grabs_.empty()) return false;
    // Reduced to the form stored in grabs_: Shift-Control-V with Caps Lock on has state 7 and,
    // without the lock bit 2, matches the grab with 5.
    const XKeyGrab pressed{press.keycode,
                           static_cast<std::uint16_t>(press.state & 0xff & ~connection_.lockMask())};
    if (std::find(grabs_.begin(), grabs_.end(), pressed) == grabs_.end()) return false;
    const std::optional<KeyEvent> event = translate(press);
    if (!event) return false;
    // A copy: a handler may make or drop taps while it runs.
    offer(press, *event, taps_, 0);
    return true;
}

void X11KeyEvents::offer(const XKeyPress& press, const KeyEvent& event, const Taps& taps, std::size_t from) {
    for (std::size_t i = from; i < taps.size(); ++i) {
        const auto& tap = taps[i];
        // Read at each turn, so a tap that an earlier handler switched off is passed over.
        if (!tap->enabled) continue;
        Handler handler = tap->handler;
        // Saved and put back: a decision made inside a handler may offer another press.
        auto outer = std::exchange(offered_, Offered{tap.get(), press, event, taps, i + 1, false});
        const KeyDisposition disposition = handler(event);
        // Must be read before the outer press is put back, which overwrites the flag that
        // holdCurrentEvent() set.
        const bool held = offered_ && offered_->held;
        offered_ = std::move(outer);
        if (disposition == KeyDisposition::swallow) return;
        // An answer of later counts only if the handler really took a decision object. Otherwise
        // nobody could ever release the press, so it goes on to the next tap.
        if (disposition == KeyDisposition::later && held) return;
    }
    deliver(press);
}

KeyDecision X11KeyEvents::holdCurrentEvent(const TapState& tap) {
    // Only the tap whose handler is running can hold the press, and only once; others get an empty
    // decision.
    if (!offered_ || offered_->tap != &tap || offered_->held) return {};
    offered_->held = true;
    // Shared by all copies of the decision, so the first call settles the press and further calls
    // do nothing.
    auto decided = std::make_shared<bool>(false);
    return [weak = std::weak_ptr<X11KeyEvents*>(self_), press = offered_->press, event = offered_->event,
            taps = offered_->taps, next = offered_->next, decided](KeyDisposition disposition) {
        auto self = weak.lock();
        if (!self || !*self || *decided) return;
        *decided = true;
        // Any answer but swallow resumes with the tap after the one that held the press: if the
        // tap at index 1 held it, asking goes on from index 2, and the press is typed again if
        // nobody there stops it.
        if (disposition == KeyDisposition::swallow) return;
        (*self)->offer(press, event, taps, next);
    };
}

void X11KeyEvents::deliver(const XKeyPress& press) {
    if (grabs_.empty()) {
        // The last tap went off while the press waited: nothing is grabbed any more, so the key is only
        // typed again.
        connection_.replay(press, {});
        return;
    }
    // On failure grabs_ is emptied without an ungrab, since the set is no longer held. A stale
    // list would make setEnabled() believe the keys are still grabbed and skip grabbing them anew.
    if (!connection_.replay(press, grabs_)) {
        // Another client took a paste key while it was let go: the taps no longer see every paste.
        grabs_.clear();
        for (const auto& tap : taps_)
            tap->enabled = false;
    }
}

} // namespace qc
