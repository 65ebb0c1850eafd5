/*
 * Passes simulated key-downs through a list of taps and records the decisions that come late. Each
 * tap's state is shared between its SimKeyTap and the list in SimKeyEvents; destroying the
 * SimKeyTap takes the state off the list. press() asks the enabled taps in turn. A handler that
 * wants to decide afterwards calls holdCurrentEvent() while it runs, returns `later`, and calls
 * the KeyDecision when it is ready.
 */
#include "platform/sim/SimKeyEvents.h"

#include <algorithm>

namespace qc {

class SimKeyTap final : public KeyTap {
public:
    SimKeyTap(SimKeyEvents& owner, std::shared_ptr<SimKeyEvents::TapState> state)
        : owner_(owner), state_(std::move(state)) {}
    ~SimKeyTap() override { owner_.remove(state_); }
    SimKeyTap(const SimKeyTap&) = delete;
    SimKeyTap& operator=(const SimKeyTap&) = delete;

    // A refused enabling is not reported; the caller finds out through isEnabled().
    void setEnabled(bool enabled) override { state_->enabled = enabled && !owner_.refuseEnabling; }
    bool isEnabled() const override { return state_->enabled; }
    KeyDecision holdCurrentEvent() override { return owner_.holdCurrentEvent(); }

private:
    SimKeyEvents& owner_;
    std::shared_ptr<SimKeyEvents::TapState> state_;
};

std::unique_ptr<KeyTap> SimKeyEvents::tapKeyDowns(Handler handler) {
    if (refuseTaps || !handler) return nullptr;
    // A new tap starts switched off and hears no keys until setEnabled(true).
    auto state = std::make_shared<TapState>(TapState{std::move(handler), false, false});
    taps_.insert(taps_.begin(), state);
    ++made_;
    return std::make_unique<SimKeyTap>(*this, std::move(state));
}

void SimKeyEvents::remove(const std::shared_ptr<TapState>& tap) {
    // The flag reaches snapshots that press() or disableTaps() is still walking; erasing from
    // taps_ alone would not.
    tap->removed = true;
    tap->enabled = false;
    std::erase(taps_, tap);
}

KeyDecision SimKeyEvents::holdCurrentEvent() {
    if (!handling_) return {};
    held_ = true;
    // The weak pointer turns a decision made after the SimKeyEvents is gone into a no-op; the
    // shared flag lets all copies of one decision count once.
    return [weak = std::weak_ptr<SimKeyEvents*>(self_),
            decided = std::make_shared<bool>(false)](KeyDisposition disposition) {
        auto self = weak.lock();
        if (!self || !*self || *decided) return;
        *decided = true;
        (*self)->lateDecisions_.push_back(disposition == KeyDisposition::swallow ? KeyDisposition::swallow
                                                                                 : KeyDisposition::pass);
    };
}

KeyDisposition SimKeyEvents::press(const KeyEvent& event) {
    // A handler may remove taps (its own too) while the event travels: work on a snapshot.
    const auto snapshot = taps_;
    for (const auto& tap : snapshot) {
        if (tap->removed || !tap->enabled) continue;
        handling_ = true;
        // Cleared for each tap: `later` stops the event only if this handler kept it, and
        // otherwise the next tap is asked.
        held_ = false;
        const KeyDisposition disposition = tap->handler(event);
        handling_ = false;
        if (disposition == KeyDisposition::swallow) return KeyDisposition::swallow;
        // A kept event goes no further until its decision (later taps are not asked again).
        if (disposition == KeyDisposition::later && held_) return KeyDisposition::later;
    }
    return KeyDisposition::pass;
}

void SimKeyEvents::disableTaps(KeyEvent::Type why) {
    const auto snapshot = taps_;
    for (const auto& tap : snapshot) {
        if (tap->removed) continue;
        // Switched off before the notice, so that a handler can enable its tap again from inside
        // it.
        tap->enabled = false;
        KeyEvent notice;
        notice.type = why;
        tap->handler(notice);
    }
}

void SimKeyEvents::disableTapsSilently() {
    for (const auto& tap : taps_)
        tap->enabled = false;
}

std::size_t SimKeyEvents::enabledTapCount() const {
    return static_cast<std::size_t>(
        std::count_if(taps_.begin(), taps_.end(), [](const auto& tap) { return tap->enabled; }));
}

} // namespace qc
