#pragma once

// Recording stand-ins for the services the core calls, all writing into one journal so that a test can
// check the order of calls across them. Sounds are read from SimSounds::played as they happen: every entry
// first takes in the sounds played since the previous one.

#include "core/AppState.h"
#include "core/Detectors.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "core/Protections.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc::test {

class Journal {
public:
    explicit Journal(const SimSounds& sounds) : sounds_(sounds) {}

    void add(std::string entry) {
        takeSounds();
        entries_.push_back(std::move(entry));
    }
    // Everything recorded since the last take, then starts afresh.
    std::vector<std::string> take() {
        takeSounds();
        return std::exchange(entries_, {});
    }

private:
    void takeSounds() {
        while (soundsSeen_ < sounds_.played.size())
            entries_.push_back("sound " + sounds_.played[soundsSeen_++]);
    }
    const SimSounds& sounds_;
    std::size_t soundsSeen_ = 0;
    std::vector<std::string> entries_;
};

inline std::string onOff(bool b) {
    return b ? "on" : "off";
}

// Records every call the core makes on the protections.
struct RecordingProtections final : Protections {
    explicit RecordingProtections(Journal& j) : journal(j) {}
    void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets) override {
        journal.add("cover " + onOff(hidden) + " icons " + onOff(hideIcons) + " widgets " +
                    onOff(hideWidgets));
        if (onSetDesktopHidden) onSetDesktopHidden();
    }
    void reapplyDesktopCover() override { journal.add("cover reapply"); }
    void showBackdrop() override {
        journal.add("backdrop show");
        backdropShown = true;
    }
    void hideBackdrop() override {
        journal.add("backdrop hide");
        backdropShown = false;
    }
    bool isBackdropShown() const override { return backdropShown; }
    void healStrandedSpaces() override { journal.add("wallpaper heal"); }
    void setDoNotDisturb(bool on) override { journal.add("focus " + onOff(on)); }
    bool focusRunInFlight() const override { return focusRunning; }
    std::optional<FocusOutcome> lastFocusOnOutcome() const override { return focusOutcome; }
    void beginNotificationTracking() override { journal.add("tracking begin"); }
    void endNotificationTracking() override { journal.add("tracking end"); }
    void cancelNotificationTracking() override { journal.add("tracking cancel"); }
    void syncPasteGuard() override { journal.add("paste guard sync"); }
    void updateAppBlurs(bool active) override { journal.add("masking " + onOff(active)); }
    std::set<std::uint32_t> frontWindowGroup() override { return frontGroup; }

    Journal& journal;
    std::function<void()> onSetDesktopHidden; // lets a test act from inside the call
    bool backdropShown = false;
    bool focusRunning = false;
    std::optional<FocusOutcome> focusOutcome;
    std::set<std::uint32_t> frontGroup;
};

// Records every call the core makes on call detection and calendar auto-arm.
struct RecordingDetectors final : Detectors {
    explicit RecordingDetectors(Journal& j) : journal(j) {}
    bool isDetectingNow() const override { return detecting; }
    void recheckNow() override { journal.add("detection recheck"); }
    void evaluateCalendar() override { journal.add("calendar evaluate"); }
    void calendarSessionDismissedByUser() override { journal.add("calendar dismissed by user"); }
    void calendarSessionPaused() override { journal.add("calendar paused"); }
    void clearCalendarSessionKeys() override { sessionKeys.clear(); }

    Journal& journal;
    bool detecting = false;
    // Phase keys of the running calendar session, as calendar auto-arm keeps them.
    std::set<std::string> sessionKeys;
};

// Installs both recorders into a Services before anything uses them; a restarted Services gets its own
// (call it again on the new one), writing into the same journal.
struct StandIns {
    StandIns(Services& s, Journal& j)
        : protections(s.put<Protections>(std::make_unique<RecordingProtections>(j))),
          detectors(s.put<Detectors>(std::make_unique<RecordingDetectors>(j))) {}

    RecordingProtections& protections;
    RecordingDetectors& detectors;
};

// A fresh simulated platform with everything the core calls upward replaced by a recorder. The journal is
// declared before the services so that it outlives the recorders that write into it.
class CoreTest : public ::testing::Test {
protected:
    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};

    AppState& state() { return AppState::shared(); }
    PrivacyEngine& engine() { return PrivacyEngine::shared(); }
    PrivacyHistory& history() { return PrivacyHistory::shared(); }
    Date now() { return sim.runLoop.now(); }
    void chimesOn() { sim.defaults.set(Keys::playNotificationSound, true); }
    // Every setting back to its default, for tables of cases that share one application.
    void resetSettings() {
        for (const auto& setting : Settings::all) {
            sim.defaults.remove(std::string(std::visit([](auto* typed) { return typed->key; }, setting)));
        }
    }
};

} // namespace qc::test
