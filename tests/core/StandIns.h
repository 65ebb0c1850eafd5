/*
 * Turns the core's calls on its services into lines of text that a test can compare with an
 * expected list. The recorders derive from the real service types, override the calls of interest
 * to append a line to one shared Journal, and answer queries from public fields. StandIns
 * registers them in a Services under their base types, so code that asks for a service reaches its
 * recorder. The CoreTest fixture builds platform, journal, services and recorders in that order; a
 * test then acts through state() or engine() and reads the result with journal.take().
 */
#pragma once

// Recording stand-ins for the services the core calls, all writing into one journal so that a test can
// check the order of calls across them. Sounds are read from SimSounds::played as they happen: every entry
// first takes in the sounds played since the previous one.

#include "core/AppState.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "detection/CalendarAutoArm.h"
#include "detection/MeetingDetector.h"
#include "platform/sim/SimPlatform.h"
#include "protections/ClipboardSanitizer.h"
#include "protections/DesktopHider.h"
#include "protections/NotificationBlocker.h"
#include "protections/NotificationShield.h"
#include "protections/StudioBackdrop.h"
#include "protections/WallpaperManager.h"
#include "protections/WindowBlurOverlay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc::test {

class Journal {
public:
    // Keeps only a reference, so the SimSounds must outlive the journal. Sounds played before
    // construction count as unseen and come out with the first entry.
    explicit Journal(const SimSounds& sounds) : sounds_(sounds) {}

    // A sound "x" played before add("focus on") gives "sound x", then "focus on".
    void add(std::string entry) {
        takeSounds();
        entries_.push_back(std::move(entry));
    }
    // Everything recorded since the last take, then starts afresh.
    std::vector<std::string> take() {
        // Without this, sounds played after the last entry would turn up only in the next take.
        takeSounds();
        // Empties the entries but leaves soundsSeen_ alone, so sounds already reported are not
        // reported again.
        return std::exchange(entries_, {});
    }

private:
    // Copies the sounds from soundsSeen_ up to the end of the list: with 2 seen and 4 played it
    // appends played[2] and played[3]. This relies on the played list only growing.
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

struct RecordingDesktopHider final : DesktopHider {
    RecordingDesktopHider(Services& s, Journal& j) : DesktopHider(s), journal(j) {}
    // Does not call the base class, so nothing is really hidden. The arguments true, true, false
    // give "cover on icons on widgets off".
    void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets) override {
        journal.add("cover " + onOff(hidden) + " icons " + onOff(hideIcons) + " widgets " +
                    onOff(hideWidgets));
        // Runs after the entry is written, so whatever the callback sets off is journaled behind
        // the cover line. The check is needed because calling an empty std::function throws.
        if (onSetHidden) onSetHidden();
    }
    void reapplyIfActive() override { journal.add("cover reapply"); }
    Journal& journal;
    std::function<void()> onSetHidden; // lets a test act from inside the call
};

struct RecordingNotificationShield final : NotificationShield {
    RecordingNotificationShield(Services& s, Journal& j) : NotificationShield(s), journal(j) {}
    void setDoNotDisturb(bool on) override { journal.add("focus " + onOff(on)); }
    // This answer and the next come from fields that setDoNotDisturb does not touch. A test must
    // set running and outcome itself to play a switch that is under way or has ended.
    bool inFlight() const override { return running; }
    std::optional<Outcome> lastOnOutcome() const override { return outcome; }
    Journal& journal;
    bool running = false;
    std::optional<Outcome> outcome;
};

struct RecordingNotificationBlocker final : NotificationBlocker {
    RecordingNotificationBlocker(Services& s, Journal& j) : NotificationBlocker(s), journal(j) {}
    void begin() override { journal.add("tracking begin"); }
    void end() override { journal.add("tracking end"); }
    void cancel() override { journal.add("tracking cancel"); }
    Journal& journal;
};

struct RecordingStudioBackdrop final : StudioBackdrop {
    RecordingStudioBackdrop(Services& s, Journal& j) : StudioBackdrop(s), journal(j) {}
    void show() override {
        journal.add("backdrop show");
        // Kept in step with the calls, so that code asking isShown() after show() or hide() gets a
        // consistent answer.
        shown = true;
    }
    void hide() override {
        journal.add("backdrop hide");
        shown = false;
    }
    bool isShown() const override { return shown; }
    Journal& journal;
    bool shown = false;
};

struct RecordingClipboardSanitizer final : ClipboardSanitizer {
    RecordingClipboardSanitizer(Services& s, Journal& j) : ClipboardSanitizer(s), journal(j) {}
    void syncState() override { journal.add("paste guard sync"); }
    Journal& journal;
};

struct RecordingWindowBlurOverlay final : WindowBlurOverlay {
    RecordingWindowBlurOverlay(Services& s, Journal& j) : WindowBlurOverlay(s), journal(j) {}
    void updateAppBlurs(bool active) override { journal.add("masking " + onOff(active)); }
    // A query, so it leaves no line in the journal; the group is empty unless the test fills it.
    std::set<std::uint32_t> frontWindowGroup() override { return frontGroup; }
    Journal& journal;
    std::set<std::uint32_t> frontGroup;
};

struct RecordingWallpaperManager final : WallpaperManager {
    RecordingWallpaperManager(Services& s, Journal& j) : WallpaperManager(s), journal(j) {}
    void healStrandedSpaces() override { journal.add("wallpaper heal"); }
    Journal& journal;
};

struct RecordingCalendarAutoArm final : CalendarAutoArm {
    RecordingCalendarAutoArm(Services& s, Journal& j) : CalendarAutoArm(s), journal(j) {}
    void evaluate() override { journal.add("calendar evaluate"); }
    void sessionDismissedByUser() override { journal.add("calendar dismissed by user"); }
    void sessionPaused() override { journal.add("calendar paused"); }
    Journal& journal;
};

struct RecordingMeetingDetector final : MeetingDetector {
    RecordingMeetingDetector(Services& s, Journal& j) : MeetingDetector(s), journal(j) {}
    // Answers from the field alone. recheckNow() only leaves a line and never changes it, so a
    // test sets detecting to start or end a meeting.
    bool isDetectingNow() const override { return detecting; }
    void recheckNow() override { journal.add("detection recheck"); }
    Journal& journal;
    bool detecting = false;
};

// Installs every stand-in into the services (before anything uses them).
struct StandIns {
    // Each put hands ownership of the recorder to the services and gives back a reference of the
    // recorder's own type, which lets tests reach its extra fields without a cast.
    StandIns(Services& s, Journal& j)
        : hider(s.put<DesktopHider>(std::make_unique<RecordingDesktopHider>(s, j))),
          shield(s.put<NotificationShield>(std::make_unique<RecordingNotificationShield>(s, j))),
          blocker(s.put<NotificationBlocker>(std::make_unique<RecordingNotificationBlocker>(s, j))),
          backdrop(s.put<StudioBackdrop>(std::make_unique<RecordingStudioBackdrop>(s, j))),
          sanitizer(s.put<ClipboardSanitizer>(std::make_unique<RecordingClipboardSanitizer>(s, j))),
          overlay(s.put<WindowBlurOverlay>(std::make_unique<RecordingWindowBlurOverlay>(s, j))),
          wallpaper(s.put<WallpaperManager>(std::make_unique<RecordingWallpaperManager>(s, j))),
          calendar(s.put<CalendarAutoArm>(std::make_unique<RecordingCalendarAutoArm>(s, j))),
          detector(s.put<MeetingDetector>(std::make_unique<RecordingMeetingDetector>(s, j))) {}

    // These references point at objects the services own, so a StandIns must not be used after its
    // Services is gone.
    RecordingDesktopHider& hider;
    RecordingNotificationShield& shield;
    RecordingNotificationBlocker& blocker;
    RecordingStudioBackdrop& backdrop;
    RecordingClipboardSanitizer& sanitizer;
    RecordingWindowBlurOverlay& overlay;
    RecordingWallpaperManager& wallpaper;
    RecordingCalendarAutoArm& calendar;
    RecordingMeetingDetector& detector;
};

// A fresh simulated platform with every service the core calls replaced by a recorder. The journal is
// declared before the services so that it outlives the recorders that write into it.
class CoreTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and each needs the ones above it: the
    // journal reads sim.sounds, the services take the platform, and the recorders need both
    // services and journal.
    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};

    // Looked up at each call instead of being kept, because a derived fixture may build a second
    // Services and then expects shared() to give the state belonging to that one.
    AppState& state() { return AppState::shared(); }
    PrivacyEngine& engine() { return PrivacyEngine::shared(); }
    PrivacyHistory& history() { return PrivacyHistory::shared(); }
    Date now() { return sim.runLoop.now(); }
    void chimesOn() { sim.defaults.set(Keys::playNotificationSound, true); }
    // Every setting back to its default, for tables of cases that share one application.
    void resetSettings() {
        // Removes the stored keys instead of writing default values. The entries are pointers to
        // settings of different types, hence the visit to read the key. Keys outside
        // Settings::all, such as a test's own, stay stored.
        for (const auto& setting : Settings::all) {
            sim.defaults.remove(std::string(std::visit([](auto* typed) { return typed->key; }, setting)));
        }
    }
};

} // namespace qc::test
