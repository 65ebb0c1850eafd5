#include "support/StandIns.h"

namespace qc::test {
namespace {

using Strings = std::vector<std::string>;
using Mask = PrivacyEngine::DesktopMask;
using Source = PrivacySession::Source;

class EngineTest : public CoreTest {
protected:
    // Writes straight to the stored defaults instead of going through AppState::set. The tests
    // call it while privacy mode is off, so the values take effect at the next switch on.
    void setOff(const std::vector<std::string>& keys) {
        for (const auto& key : keys)
            sim.defaults.set(key, false);
    }
};

TEST_F(EngineTest, TargetFollowsPrivacyModeAndTheSixSettings) {
    struct Case {
        const char* name;
        bool active;
        std::vector<std::string> off;
        PrivacyEngine::Applied expected;
    };
    // In the expected values, the third field is Focus, on while either enableDoNotDisturb or
    // blockNotificationsWhileSharing is on; the fourth follows blockNotificationsWhileSharing
    // alone; the last two are the backdrop and the paste guard. The mask is iconsAndWidgets
    // whenever hideWidgets is on, whatever hideDesktopIcons says, iconsOnly when only the icons
    // are hidden, and empty when neither is.
    const std::vector<Case> cases{
        {"on, all settings on", true, {}, {true, Mask::iconsAndWidgets, true, true, true, true}},
        {"widgets alone give the widget cover",
         true,
         {"hideDesktopIcons"},
         {true, Mask::iconsAndWidgets, true, true, true, true}},
        {"icons alone give the icon cover",
         true,
         {"hideWidgets"},
         {true, Mask::iconsOnly, true, true, true, true}},
        {"neither gives no cover",
         true,
         {"hideWidgets", "hideDesktopIcons"},
         {true, std::nullopt, true, true, true, true}},
        {"Focus through blocking alone",
         true,
         {"enableDoNotDisturb"},
         {true, Mask::iconsAndWidgets, true, true, true, true}},
        {"Focus through its own setting alone",
         true,
         {"blockNotificationsWhileSharing"},
         {true, Mask::iconsAndWidgets, true, false, true, true}},
        {"no Focus",
         true,
         {"enableDoNotDisturb", "blockNotificationsWhileSharing"},
         {true, Mask::iconsAndWidgets, false, false, true, true}},
        {"no backdrop, no paste guard",
         true,
         {"changeWallpaper", "blockSensitivePaste"},
         {true, Mask::iconsAndWidgets, true, true, false, false}},
        {"off: everything off", false, {}, {}},
    };
    AppState& s = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.isPrivacyActive = false;
        for (const auto& key : {"hideWidgets", "hideDesktopIcons", "enableDoNotDisturb",
                                "blockNotificationsWhileSharing", "changeWallpaper", "blockSensitivePaste"}) {
            // Removing a key restores its default, and an absent key counts as on: the first case
            // turns nothing off and expects all protections.
            sim.defaults.remove(key);
        }
        setOff(c.off);
        // The switch comes after the settings are in place, so the engine computes its target from
        // the complete set.
        s.isPrivacyActive = c.active;
        EXPECT_EQ(engine().applied(), c.expected);
    }
}

TEST_F(EngineTest, ASettingChangeCallsOnlyTheProtectionWhoseEntryChanged) {
    struct Case {
        const char* name;
        std::vector<std::string> offBefore;
        bool active;
        const Setting<bool>* changed;
        bool value;
        Strings calls;
    };
    using namespace Settings;
    // The calls follow from the difference between the old and the new target. Turning hideWidgets
    // off changes the mask from iconsAndWidgets to iconsOnly, so the cover is set again; turning
    // hideDesktopIcons off under the widget cover leaves the mask alone, so the cover gets no
    // call. A wallpaper change also reapplies the cover, but only if there is one. The paste guard
    // is synced in all cases, even when nothing changed or privacy mode is off.
    const std::vector<Case> cases{
        {"unchanged input", {}, true, &hideWidgets, true, {"paste guard sync"}},
        {"widgets off, icons on",
         {},
         true,
         &hideWidgets,
         false,
         {"cover on icons on widgets off", "paste guard sync"}},
        {"icons off after widgets",
         {"hideWidgets"},
         true,
         &hideDesktopIcons,
         false,
         {"cover off icons off widgets off", "paste guard sync"}},
        {"widgets on over the icon cover",
         {"hideWidgets"},
         true,
         &hideWidgets,
         true,
         {"cover on icons on widgets on", "paste guard sync"}},
        {"icons off under the widget cover", {}, true, &hideDesktopIcons, false, {"paste guard sync"}},
        {"wallpaper off rebuilds the cover",
         {},
         true,
         &changeWallpaper,
         false,
         {"backdrop hide", "cover reapply", "paste guard sync"}},
        {"wallpaper on rebuilds the cover",
         {"changeWallpaper"},
         true,
         &changeWallpaper,
         true,
         {"backdrop show", "cover reapply", "paste guard sync"}},
        {"wallpaper off without a cover",
         {"hideWidgets", "hideDesktopIcons"},
         true,
         &changeWallpaper,
         false,
         {"backdrop hide", "paste guard sync"}},
        {"blocking off keeps the Focus of its own setting",
         {},
         true,
         &blockNotificationsWhileSharing,
         false,
         {"tracking cancel", "paste guard sync"}},
        {"blocking off takes the last reason for Focus",
         {"enableDoNotDisturb"},
         true,
         &blockNotificationsWhileSharing,
         false,
         {"focus off", "tracking cancel", "paste guard sync"}},
        {"Focus setting off while blocking holds it",
         {},
         true,
         &enableDoNotDisturb,
         false,
         {"paste guard sync"}},
        {"blocking on while on",
         {"blockNotificationsWhileSharing", "enableDoNotDisturb"},
         true,
         &blockNotificationsWhileSharing,
         true,
         {"focus on", "tracking begin", "paste guard sync"}},
        {"paste guard setting decides for itself",
         {},
         true,
         &blockSensitivePaste,
         false,
         {"paste guard sync"}},
        {"any change while off", {}, false, &hideWidgets, false, {"paste guard sync"}},
        {"wallpaper while off", {}, false, &changeWallpaper, false, {"paste guard sync"}},
    };
    AppState& s = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.isPrivacyActive = false;
        resetSettings();
        setOff(c.offBefore);
        s.isPrivacyActive = c.active;
        // Discards the calls made by switching off, resetting and switching on, leaving only those
        // of the one change below.
        journal.take();
        s.set(*c.changed, c.value);
        EXPECT_EQ(journal.take(), c.calls);
        // A setting changed while privacy mode is off must not apply anything; it waits for the
        // next switch on.
        if (!c.active) {
            EXPECT_EQ(engine().applied(), PrivacyEngine::Applied{});
        }
    }
}

// Both ways stop the tracking, but they must stay distinct: switching off calls end, while turning
// the blocking setting off during a session calls cancel, as the table above expects.
TEST_F(EngineTest, SwitchingOffEndsTrackingWithItsSummaryWhileTheSettingCancelsIt) {
    AppState& s = state();
    s.isPrivacyActive = true;
    journal.take();
    s.isPrivacyActive = false;
    Strings calls = journal.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "tracking end"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "tracking cancel"), calls.end());
}

TEST_F(EngineTest, ChimesFollowTheSessionSource) {
    struct Case {
        const char* name;
        bool soundOn;
        std::optional<Source> trigger;
        bool detecting;
        double secondsOn;
        Strings atOn, whileOn, atOff;
    };
    // Manual and calendar sessions chime at once; a detected one chimes after 3 s, and only if the
    // call is still detected then. The 2.9 s case stops just short of that. A session that never
    // chimed on does not chime off either, so its three lists are all empty.
    const std::vector<Case> cases{
        {"manual", true, std::nullopt, false, 1, {"sound Glass"}, {}, {"sound Bottle"}},
        {"calendar", true, Source::calendar, false, 1, {"sound Glass"}, {}, {"sound Bottle"}},
        {"detected call that holds", true, Source::detected, true, 3, {}, {"sound Glass"}, {"sound Bottle"}},
        {"detected call off within 3 s", true, Source::detected, true, 2.9, {}, {}, {}},
        {"detected but no longer detected at 3 s", true, Source::detected, false, 5, {}, {}, {}},
        {"sounds off", false, std::nullopt, false, 5, {}, {}, {}},
        {"sounds off, detected", false, Source::detected, true, 5, {}, {}, {}},
    };
    AppState& s = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.defaults.set(Keys::playNotificationSound, c.soundOn);
        stand.detectors.detecting = c.detecting;
        // Set before the switch on, because the engine reads the source of the session at that
        // moment.
        if (c.trigger) s.pendingArmTrigger = AppState::ArmTrigger{"session", *c.trigger};
        s.isPrivacyActive = true;
        // Keeps only the sound entries and drops the other protections' calls. Since it empties
        // the journal, each call reports just the sounds since the previous one.
        auto sounds = [&] {
            Strings out;
            for (auto& e : journal.take()) {
                if (e.rfind("sound ", 0) == 0) out.push_back(e);
            }
            return out;
        };
        EXPECT_EQ(sounds(), c.atOn);
        sim.runLoop.advance(c.secondsOn);
        EXPECT_EQ(sounds(), c.whileOn);
        s.isPrivacyActive = false;
        // Runs well past the 3 s mark, so a delayed chime left pending by a short session would
        // show up here.
        sim.runLoop.advance(10);
        EXPECT_EQ(sounds(), c.atOff) << "and a cancelled delayed chime never plays";
    }
}

TEST_F(EngineTest, TheDelayedChimeChecksPrivacyModeAndTheCallWhenItFalls) {
    AppState& s = state();
    chimesOn();
    stand.detectors.detecting = true;
    s.pendingArmTrigger = AppState::ArmTrigger{"Zoom", Source::detected};
    s.isPrivacyActive = true;
    sim.runLoop.advance(2);
    stand.detectors.detecting = false; // the call went quiet before the 3 s were up
    sim.runLoop.advance(1);
    s.isPrivacyActive = false;
    // The 2 s and 1 s advances reach the chime's due time with privacy mode on but the call gone,
    // so nothing plays then, and nothing plays at the end.
    EXPECT_TRUE(sim.sounds.played.empty());
}

TEST_F(EngineTest, ANewSwitchCancelsTheDelayedChime) {
    AppState& s = state();
    chimesOn();
    stand.detectors.detecting = true;
    s.pendingArmTrigger = AppState::ArmTrigger{"Zoom", Source::detected};
    s.isPrivacyActive = true;
    sim.runLoop.advance(1);
    s.isPrivacyActive = false;
    sim.runLoop.advance(1);
    s.isPrivacyActive = true; // by hand, while the call is still detected
    // The first session's chime was due 3 s after its start, which is 1 s into this second
    // session. Privacy mode is on and the call is detected at that point, so without the
    // cancellation a second Glass would play.
    sim.runLoop.advance(5);
    EXPECT_EQ(sim.sounds.played, (Strings{"Glass"})) << "the manual chime only, once";
}

TEST_F(EngineTest, TurningSoundsOffDuringASessionSilencesItsEnd) {
    AppState& s = state();
    chimesOn();
    s.isPrivacyActive = true;
    sim.defaults.set(Keys::playNotificationSound, false);
    s.isPrivacyActive = false;
    // Sounds are back on, so the silence of the second session comes from its delayed chime never
    // falling due, not from the setting.
    chimesOn();
    s.pendingArmTrigger = AppState::ArmTrigger{"Zoom", Source::detected};
    stand.detectors.detecting = false;
    s.isPrivacyActive = true;
    s.isPrivacyActive = false;
    EXPECT_EQ(sim.sounds.played, (Strings{"Glass"})) << "no chime off for a session that did not chime on";
}

TEST_F(EngineTest, AMissingSoundCountsAsPlayed) {
    AppState& s = state();
    chimesOn();
    sim.sounds.missing = {"Glass"};
    s.isPrivacyActive = true;
    s.isPrivacyActive = false;
    // The missing Glass is not recorded as played, yet the session still counts as having chimed
    // on, so its end plays Bottle.
    EXPECT_EQ(sim.sounds.played, (Strings{"Bottle"}));
}

TEST_F(EngineTest, DisplayObserversExistOnlyFromTheEnginesFirstUse) {
    AppState& s = state();
    s.isPrivacyActive = false;                  // no real switch
    s.set(Settings::presentModeEngaged, false); // a setting that does not reconcile
    s.set(Settings::calendarLeadMinutes, 30);
    // find looks the engine up without creating it; calling engine() or shared() here would defeat
    // the check.
    EXPECT_EQ(services.find<PrivacyEngine>(), nullptr);
    sim.windowServer.screenParametersChanged.emit();
    sim.windowServer.activeSpaceChanged.emit();
    // One second is longer than the 0.4 s delay of the second wallpaper repair, so a delayed
    // reaction would be caught too.
    sim.runLoop.advance(1);
    EXPECT_TRUE(journal.take().empty());
    EXPECT_EQ(sim.windowServer.screenParametersChanged.slotCount(), 0u);

    state().protectionSummary(); // reading the status line is a first use
    EXPECT_EQ(sim.windowServer.screenParametersChanged.slotCount(), 1u);
    EXPECT_EQ(sim.windowServer.activeSpaceChanged.slotCount(), 1u);
}

TEST_F(EngineTest, ADisplayChangeRepairsWallpapersAndRebuildsWhatIsShown) {
    struct Case {
        const char* name;
        bool active;
        std::vector<std::string> off;
        Strings calls;
    };
    const std::vector<Case> cases{
        {"off: wallpapers only", false, {}, {"wallpaper heal"}},
        {"on: cover and backdrop rebuilt", true, {}, {"wallpaper heal", "cover reapply", "backdrop show"}},
        {"on without backdrop", true, {"changeWallpaper"}, {"wallpaper heal", "cover reapply"}},
    };
    AppState& s = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.isPrivacyActive = false;
        sim.defaults.remove("changeWallpaper");
        setOff(c.off);
        s.isPrivacyActive = c.active;
        // Besides saving the state for the comparison below, this creates the engine in the first
        // case, where no real switch has happened and no observer would be connected yet.
        const auto applied = engine().applied();
        journal.take();
        sim.windowServer.screenParametersChanged.emit();
        EXPECT_TRUE(journal.take().empty()) << "handled on a later turn of the run loop";
        sim.runLoop.runUntilIdle();
        EXPECT_EQ(journal.take(), c.calls);
        // The rebuild repeats calls for what is already shown and must leave the recorded state as
        // it was.
        EXPECT_EQ(engine().applied(), applied);
    }
}

TEST_F(EngineTest, ASpaceChangeRepairsWallpapersAtOnceAndAgainAfterFourTenthsOfASecond) {
    // The engine has to exist before the first event, or nothing would be listening in the pass
    // with privacy mode off.
    engine();
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "on" : "off");
        state().isPrivacyActive = active;
        journal.take();
        sim.windowServer.activeSpaceChanged.emit();
        sim.runLoop.runUntilIdle();
        // Unlike a display change, a space change does not rebuild the cover or the backdrop, even
        // while privacy mode is on.
        EXPECT_EQ(journal.take(), (Strings{"wallpaper heal"}));
        sim.runLoop.advance(0.2);
        sim.windowServer.activeSpaceChanged.emit(); // a second change does not cancel the first repair
        sim.runLoop.runUntilIdle();
        EXPECT_EQ(journal.take(), (Strings{"wallpaper heal"}));
        sim.runLoop.advance(0.199);
        EXPECT_TRUE(journal.take().empty());
        // Counting from the first change at 0 s: the second comes at 0.2 s, nothing happens up to
        // 0.399 s, the first change's repeat falls at 0.4 s and the second's at 0.6 s. Each change
        // keeps its own timer.
        sim.runLoop.advance(0.001);
        EXPECT_EQ(journal.take(), (Strings{"wallpaper heal"}));
        sim.runLoop.advance(0.2);
        EXPECT_EQ(journal.take(), (Strings{"wallpaper heal"}));
        sim.runLoop.advance(10);
        EXPECT_TRUE(journal.take().empty());
    }
}

} // namespace
} // namespace qc::test

namespace qc::test {
namespace {

TEST(EngineLifetime, ADisplayChangeHandledAfterTheEngineIsGoneDoesNothing) {
    SimPlatform sim;
    Journal journal{sim.sounds};
    {
        Services services(sim.platform());
        StandIns stand(services, journal);
        // Creates the engine, which connects its display observers; without it the event below
        // would queue nothing.
        PrivacyEngine::shared();
        sim.windowServer.screenParametersChanged.emit(); // its handler waits for the next turn
    }
    // The next application on the same desktop: a handler of the engine that is gone must neither
    // reach for it nor act on the protections of this one.
    Services next(sim.platform());
    StandIns nextStand(next, journal);
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(journal.take().empty());
    EXPECT_EQ(next.find<PrivacyEngine>(), nullptr) << "no engine was created for the stale event";
}

} // namespace
} // namespace qc::test
