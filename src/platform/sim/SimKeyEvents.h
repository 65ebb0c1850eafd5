#pragma once

#include "platform/KeyEvents.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qc {

// The session's keyboard as a test plays it: a test presses keys and learns whether the event went on
// to the application in front or was swallowed by a tap; it can also refuse taps, refuse to enable
// them, and switch them off as the system does. A tap must not outlive the SimKeyEvents that made it.
class SimKeyEvents final : public KeyEvents {
public:
    SimKeyEvents() = default;
    ~SimKeyEvents() { *self_ = nullptr; }
    SimKeyEvents(const SimKeyEvents&) = delete;
    SimKeyEvents& operator=(const SimKeyEvents&) = delete;

    std::unique_ptr<KeyTap> tapKeyDowns(Handler handler) override;

    // A key-down from the user's keyboard: every enabled tap sees it, the newest first (each is
    // inserted at the head), until one swallows it. With no enabled tap it simply passes. `later` when a
    // tap kept it: its decision lands in lateDecisions.
    KeyDisposition press(const KeyEvent& event);
    // The decisions on kept key events, in the order they were made.
    const std::vector<KeyDisposition>& lateDecisions() const { return lateDecisions_; }
    // The system switches every tap off and tells each one why, as after a callback that took too long
    // (tapDisabledByTimeout) or after secure input (tapDisabledByUserInput).
    void disableTaps(KeyEvent::Type why);
    // Every tap goes off without a word.
    void disableTapsSilently();

    // The taps that exist now, and those of them that see keys.
    std::size_t tapCount() const { return taps_.size(); }
    std::size_t enabledTapCount() const;
    // Every tap made since the start.
    std::size_t tapsMade() const { return made_; }

    // The system refuses new taps.
    bool refuseTaps = false;
    // Enabling a tap leaves it off.
    bool refuseEnabling = false;

private:
    friend class SimKeyTap;
    struct TapState {
        Handler handler;
        bool enabled = false;
        bool removed = false;
    };
    void remove(const std::shared_ptr<TapState>& tap);
    KeyDecision holdCurrentEvent();

    // Set while a handler runs: whether it kept the event.
    bool handling_ = false;
    bool held_ = false;
    std::vector<KeyDisposition> lateDecisions_;
    std::shared_ptr<SimKeyEvents*> self_ = std::make_shared<SimKeyEvents*>(this);

    std::vector<std::shared_ptr<TapState>> taps_; // the newest first
    std::size_t made_ = 0;
};

} // namespace qc
