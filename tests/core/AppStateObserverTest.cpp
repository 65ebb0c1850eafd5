#include "support/StandIns.h"

namespace qc::test {
namespace {

using Strings = std::vector<std::string>;
using Source = PrivacySession::Source;

// Besides the stand-ins, the journal records the published session fields the observer writes, so the
// order of every step shows in one list.
class ObserverTest : public CoreTest {
protected:
    void SetUp() override {
        AppState& s = state();
        watches.push_back(s.currentArmSource.changed.connect([this](const std::optional<Source>& v) {
            journal.add("source " + (v ? std::string(rawValue(*v)) : "none"));
        }));
        // The newest session stands at the front of the list, so its end alone tells open from
        // closed: a first session still running gives "log 1 open".
        watches.push_back(history().sessions.changed.connect([this](const std::vector<PrivacySession>& list) {
            journal.add("log " + std::to_string(list.size()) +
                        (list.empty()       ? ""
                         : list.front().end ? " closed"
                                            : " open"));
        }));
        watches.push_back(s.calendarSessionEvents.changed.connect(
            [this](const auto& events) { journal.add("calendar events " + std::to_string(events.size())); }));
        watches.push_back(s.peekUntil.changed.connect(
            [this](const std::optional<Date>& v) { journal.add(v ? "peek set" : "peek none"); }));
        // Drops what was written up to here, so that a test's first take holds only its own steps.
        journal.take();
    }

    // An automatic switch-on as call detection or calendar arming makes it.
    void autoArm(const std::string& label, Source source) { state().armAutomatically({label, source}); }
    // A switch-off for a reason, or by the user when there is none.
    void disarm(std::optional<AppState::DisarmReason> reason, bool discard = false) {
        if (reason) {
            state().disarm(*reason, discard);
        } else {
            // The mark has to be set before the flag, because the assignment consumes it. No
            // reason is deposited, and that absence is what makes this the user's own switch-off.
            state().pendingDisarmDiscardsRecord = discard;
            state().isPrivacyActive = false;
        }
    }

    // Held in the fixture so that the subscriptions last through the test body.
    std::vector<Connection> watches;
};

TEST_F(ObserverTest, SwitchOnAndOffRunEveryStepInOrder) {
    chimesOn();
    // The lists are compared whole, so an added, missing or moved step fails. "peek none" appears
    // though no peek was running: the field is published as cleared at each switch, not only when
    // it held something.
    state().isPrivacyActive = true;
    EXPECT_EQ(journal.take(), (Strings{"sound Glass", "cover on icons on widgets on", "focus on",
                                       "tracking begin", "backdrop show", "paste guard sync", "masking on",
                                       "source manual", "peek none", "log 1 open"}));

    // The calendar hears of the dismissal last, once the source, the record, the covered events
    // and the peek have been settled.
    state().isPrivacyActive = false;
    EXPECT_EQ(journal.take(),
              (Strings{"sound Bottle", "cover off icons off widgets off", "focus off", "tracking end",
                       "backdrop hide", "paste guard sync", "masking off", "source none", "log 1 closed",
                       "calendar events 0", "peek none", "calendar dismissed by user"}));
}

// Deposits must not outlive an assignment that changes nothing, or a stale trigger or reason would
// be applied to the next real switch.
TEST_F(ObserverTest, SameValueOnlyConsumesThePendingFields) {
    AppState& s = state();
    chimesOn();
    int announcements = 0;
    Connection counter = s.objectWillChange.connect([&] { ++announcements; });

    // Off again: pending fields and the automatic-session marks are cleared, nothing else is told.
    const Date userOff = now() - 60;
    // A time in the past, so that a mark left alone can be told from one rewritten with the
    // current time.
    s.lastUserDisarmAt = userOff;
    s.autoArmed = true;
    s.calendarHoldUntil = now() + 600;
    s.pendingArmTrigger = AppState::ArmTrigger{"Standup", Source::calendar};
    disarm(AppState::DisarmReason::callEnded, true);
    EXPECT_TRUE(journal.take().empty());
    EXPECT_EQ(announcements, 1) << "the assignment itself still announces";
    EXPECT_FALSE(s.pendingArmTrigger || s.pendingDisarmReason || s.pendingDisarmDiscardsRecord);
    EXPECT_FALSE(s.autoArmed);
    EXPECT_FALSE(s.calendarHoldUntil);
    EXPECT_EQ(s.lastUserDisarmAt, userOff);
    EXPECT_TRUE(history().sessions().empty());

    // On again: no second session, no chime; the trigger is dropped; the automatic marks stay.
    autoArm("Zoom", Source::detected);
    // Drops the steps of the real switch-on, so that the empty journal expected below speaks only
    // for the repeated one.
    journal.take();
    const Date hold = now() + 900;
    s.calendarHoldUntil = hold;
    s.pendingArmTrigger = AppState::ArmTrigger{"Other", Source::calendar};
    s.pendingDisarmReason = AppState::DisarmReason::quit;
    s.isPrivacyActive = true;
    EXPECT_TRUE(journal.take().empty());
    EXPECT_FALSE(s.pendingArmTrigger || s.pendingDisarmReason || s.pendingDisarmDiscardsRecord);
    EXPECT_TRUE(s.autoArmed);
    EXPECT_EQ(s.calendarHoldUntil, hold);
    ASSERT_EQ(history().sessions().size(), 1u);
    EXPECT_EQ(history().sessions().front().label, "Zoom");
    EXPECT_EQ(s.currentArmSource(), Source::detected);
}

TEST_F(ObserverTest, AnAssignmentFromInsideTheObserverRunsAfterItWithItsOwnObserverRun) {
    // The hook assigns the flag while the switch-on's observer is still hiding the desktop. Its
    // own check of the flag keeps it from assigning again when the switch-off comes through the
    // same call.
    stand.protections.onSetDesktopHidden = [this] {
        if (state().isPrivacyActive()) state().isPrivacyActive = false;
    };
    state().isPrivacyActive = true;
    const Strings calls = journal.take();
    // The switch-on finishes first (the flag stays on meanwhile), then the switch-off runs whole.
    auto at = [&](const char* entry) { return std::find(calls.begin(), calls.end(), entry) - calls.begin(); };
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "cover on icons on widgets on"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "masking on"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "masking off"), 1);
    // The record opened by the switch-on has to be in the journal before the first uncovering
    // step, which shows that the two runs do not interleave.
    EXPECT_LT(at("log 1 open"), at("cover off icons off widgets off"));
    EXPECT_LT(at("cover off icons off widgets off"), at("log 1 closed"));
    EXPECT_FALSE(state().isPrivacyActive());
    EXPECT_FALSE(state().currentArmSource());
    EXPECT_FALSE(history().isRecording());
    EXPECT_FALSE(engine().applied().active) << "the protections end where the flag ends";
}

TEST_F(ObserverTest, APendingDiscardDepositedWithoutASwitchDoesNotReachTheNextSession) {
    // Deposited while the flag is off and with no assignment after them, so both are still waiting
    // when the manual session begins.
    state().pendingDisarmDiscardsRecord = true;
    state().pendingDisarmReason = AppState::DisarmReason::callEnded;
    state().isPrivacyActive = true; // the switch-on consumes them
    EXPECT_FALSE(state().pendingDisarmDiscardsRecord);
    EXPECT_FALSE(state().pendingDisarmReason);
    sim.runLoop.advance(60);
    state().isPrivacyActive = false;
    ASSERT_EQ(history().sessions().size(), 1u) << "the manual session's record stays";
    // Had callEnded survived the switch-on, this switch-off would have counted as an automatic one
    // and left the user's mark unset. Had the discard survived, the record would be gone.
    EXPECT_EQ(state().lastUserDisarmAt, now()) << "a switch-off by the user";
}

TEST_F(ObserverTest, SessionLabelAndSourceComeFromTheTriggerOrAreManual) {
    AppState& s = state();
    // The toggle deposits no trigger, so label and source fall back to the manual ones.
    s.toggleMasterState();
    EXPECT_EQ(s.currentArmSource(), Source::manual);
    EXPECT_EQ(history().sessions().front().label, "Turned on manually");
    EXPECT_EQ(history().sessions().front().source, Source::manual);
    s.toggleMasterState();
    EXPECT_EQ(s.lastUserDisarmAt, now()) << "a toggle off is the user's own";

    autoArm("Team sync", Source::calendar);
    EXPECT_EQ(s.currentArmSource(), Source::calendar);
    EXPECT_FALSE(s.pendingArmTrigger);
    // The calendar session is in front of the manual one recorded before it, which stays in the
    // list.
    EXPECT_EQ(history().sessions().front().label, "Team sync");
    EXPECT_EQ(history().sessions().front().source, Source::calendar);
    EXPECT_EQ(history().sessions().size(), 2u);
}

TEST_F(ObserverTest, ShortDetectedSessionsAndDiscardedOnesLeaveNoRecord) {
    struct Case {
        const char* name;
        Source source;
        double seconds;
        bool discard;
        bool kept;
    };
    // The minimum of three seconds holds for detected sessions only and includes its bound: 2.999
    // s leaves no record and 3 s does, while half a second from the calendar or no time at all by
    // hand is kept. A discard outranks both length and source, even after an hour.
    const std::vector<Case> cases{
        {"detected, 2 s", Source::detected, 2, false, false},
        {"detected, 2.999 s", Source::detected, 2.999, false, false},
        {"detected, 3 s", Source::detected, 3, false, true},
        {"detected, 4 s", Source::detected, 4, false, true},
        {"detected, 4 s, discarded", Source::detected, 4, true, false},
        {"calendar, 0.5 s", Source::calendar, 0.5, false, true},
        {"manual, 0 s", Source::manual, 0, false, true},
        {"manual, an hour, discarded", Source::manual, 3600, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the log so that the count below speaks for this case alone.
        history().clear();
        autoArm("session", c.source);
        sim.runLoop.advance(c.seconds);
        disarm(AppState::DisarmReason::callEnded, c.discard);
        EXPECT_EQ(history().sessions().size(), c.kept ? 1u : 0u);
        EXPECT_FALSE(state().pendingDisarmDiscardsRecord);
    }
}

TEST_F(ObserverTest, TheDisarmReasonDecidesWhatCalendarArmingIsTold) {
    using Reason = AppState::DisarmReason;
    struct Case {
        const char* name;
        std::optional<Reason> reason;
        bool userOff;
        Strings calendar;
        bool keysEmptied;
    };
    // A switch-off without a reason is the only one that moves lastUserDisarmAt. A pause is
    // reported to the calendar as such and leaves its session keys alone, as the user's dismissal
    // does. The other three reasons make no calendar entry in the journal but empty the keys.
    const std::vector<Case> cases{
        {"by the user", std::nullopt, true, {"calendar dismissed by user"}, false},
        {"pause", Reason::pause, false, {"calendar paused"}, false},
        {"call ended", Reason::callEnded, false, {}, true},
        {"calendar hold ended", Reason::calendarHoldEnded, false, {}, true},
        {"quit", Reason::quit, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Date earlier = now();
        state().lastUserDisarmAt = earlier;
        // Without these five seconds a mark rewritten at the switch-off would equal the earlier
        // one, and the comparison below could not tell them apart.
        sim.runLoop.advance(5);
        autoArm("Standup", Source::calendar);
        // Planted after the switch-on, so only the switch-off under test can have emptied them.
        stand.detectors.sessionKeys = {"occ#lead", "occ#start"};
        journal.take();
        disarm(c.reason);
        Strings calendarCalls;
        for (const auto& e : journal.take()) {
            // "calendar events 0" shares the prefix but comes from the fixture's watch on the
            // published list, not from a call to the calendar, so it is left out.
            if (e.rfind("calendar ", 0) == 0 && e != "calendar events 0") calendarCalls.push_back(e);
        }
        EXPECT_EQ(calendarCalls, c.calendar);
        EXPECT_EQ(state().lastUserDisarmAt, c.userOff ? now() : earlier);
        EXPECT_EQ(stand.detectors.sessionKeys.empty(), c.keysEmptied);
        EXPECT_FALSE(state().pendingDisarmReason);
    }
}

TEST_F(ObserverTest, EverySwitchOffClearsTheSessionFieldsButNotWhatDetectorsKeep) {
    AppState& s = state();
    autoArm("Standup", Source::calendar);
    // A peek needs a front window group; without one the peek fields would be empty before the
    // switch-off and the checks on them would prove nothing.
    stand.protections.frontGroup = {7};
    s.peekAtFrontWindow();
    s.calendarHoldUntil = now() + 600;
    s.addCalendarSessionEvent({"occ", "Standup", "Zoom", now() + 60, now() + 1800});
    const Date ending = now() + 10;
    s.callEndingAt = ending;
    s.activeMeetingApp = std::string("Zoom");
    s.isMeetingActive = true;
    s.nextMeeting = UpcomingMeeting{"Standup", now() + 60, "Zoom"};
    // Deposited while a session is already running, so no switch-on will take it. The switch-off
    // has to drop it, or the next session would carry the stale label.
    s.pendingArmTrigger = AppState::ArmTrigger{"stale", Source::detected};

    disarm(AppState::DisarmReason::calendarHoldEnded);
    EXPECT_FALSE(s.autoArmed);
    EXPECT_FALSE(s.calendarHoldUntil);
    EXPECT_TRUE(s.calendarSessionEvents().empty());
    EXPECT_FALSE(s.currentArmSource());
    EXPECT_FALSE(s.peekUntil());
    EXPECT_TRUE(s.peekWindowIDs.empty());
    EXPECT_FALSE(s.pendingArmTrigger);
    // The call and the next meeting can go on after the protections end, so these four keep their
    // values.
    EXPECT_EQ(s.callEndingAt(), ending);
    EXPECT_EQ(s.activeMeetingApp(), "Zoom");
    EXPECT_TRUE(s.isMeetingActive());
    EXPECT_TRUE(s.nextMeeting());
}

TEST_F(ObserverTest, PausingSwitchesOffOnlyAnAutomaticSession) {
    AppState& s = state();
    s.isPrivacyActive = true;
    s.pauseAutoArm(3600);
    EXPECT_TRUE(s.isPrivacyActive()) << "a session switched on by hand stays";
    // A pause is stored even when the running session stays on; its end is kept as seconds since
    // 1970.
    EXPECT_EQ(sim.defaults.doubleValue("autoArmPausedUntil"), (now() + 3600).secondsSince1970());
    EXPECT_TRUE(s.isAutoArmPaused());
    EXPECT_FALSE(s.isAutoArmPausedIndefinitely());
    s.isPrivacyActive = false;

    // The time of the user's switch-off just above. The pause ten seconds later also ends a
    // session, but must not move this mark.
    const Date userOff = now();
    sim.runLoop.advance(10);
    autoArm("Zoom", Source::detected);
    journal.take();
    // A pause without an end stores the distant future under the same key as a timed one, and
    // isAutoArmPausedIndefinitely tells the two apart.
    s.pauseAutoArm(std::nullopt);
    EXPECT_FALSE(s.isPrivacyActive());
    EXPECT_EQ(sim.defaults.doubleValue("autoArmPausedUntil"), Date::kDistantFutureSince1970);
    EXPECT_TRUE(s.isAutoArmPausedIndefinitely());
    EXPECT_EQ(s.lastUserDisarmAt, userOff);
    const Strings calls = journal.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "calendar paused"), calls.end());

    sim.runLoop.advance(3600 * 24 * 400);
    EXPECT_TRUE(s.isAutoArmPaused()) << "an indefinite pause outlasts any timed one";
}

TEST_F(ObserverTest, ResumingClearsThePauseAndTheUserSwitchOffThenRechecks) {
    AppState& s = state();
    for (bool calendarOn : {false, true}) {
        SCOPED_TRACE(calendarOn ? "calendar arming on" : "calendar arming off");
        sim.defaults.set("calendarAutoArm", calendarOn);
        // Both the pause and the user's mark are set again on each pass, because the resume in the
        // pass before cleared them.
        s.pauseAutoArm(std::nullopt);
        s.lastUserDisarmAt = now();
        journal.take();
        int announcements = 0;
        // Connected after the pause, so that only the resume is counted: it clears two things yet
        // announces once.
        Connection counter = s.objectWillChange.connect([&] { ++announcements; });
        s.resumeAutoArm();
        EXPECT_EQ(sim.defaults.doubleValue("autoArmPausedUntil"), 0.0);
        EXPECT_FALSE(s.isAutoArmPaused());
        EXPECT_FALSE(s.isAutoArmPausedIndefinitely());
        EXPECT_FALSE(s.lastUserDisarmAt);
        // With calendar arming on, the calendar is evaluated before detection is rechecked; with
        // it off, the calendar is not asked at all.
        const Strings expected =
            calendarOn ? Strings{"calendar evaluate", "detection recheck"} : Strings{"detection recheck"};
        EXPECT_EQ(journal.take(), expected);
        EXPECT_EQ(announcements, 1);
    }
}

TEST_F(ObserverTest, PeekLastsEightSecondsAndEndsAtEverySwitch) {
    AppState& s = state();
    s.peekAtFrontWindow(); // no front window group: nothing happens
    EXPECT_FALSE(s.peekUntil());
    EXPECT_TRUE(journal.take().empty());

    s.isPrivacyActive = true;
    stand.protections.frontGroup = {11, 12};
    s.peekAtFrontWindow();
    EXPECT_EQ(s.peekWindowIDs, (std::set<std::uint32_t>{11, 12}));
    EXPECT_EQ(s.peekUntil(), now() + 8);
    // The end is exclusive: at 7.9 s the peek still runs, at exactly 8 s it is over. Since the
    // fields outlast it, a value in peekUntil does not mean that a peek is running; isPeeking
    // answers that.
    sim.runLoop.advance(7.9);
    EXPECT_TRUE(s.isPeeking());
    sim.runLoop.advance(0.1);
    EXPECT_FALSE(s.isPeeking()) << "over when the 8 s are up";
    EXPECT_TRUE(s.peekUntil()) << "the fields stay until the next peek or switch";

    stand.protections.frontGroup = {13};
    s.peekAtFrontWindow();
    EXPECT_EQ(s.peekWindowIDs, (std::set<std::uint32_t>{13})) << "a second peek replaces the first";
    // The second peek has most of its eight seconds left, so it is the switch that ends it here,
    // not the clock.
    s.isPrivacyActive = false;
    EXPECT_FALSE(s.isPeeking());
    EXPECT_TRUE(s.peekWindowIDs.empty());

    // A peek taken while off must not uncover windows of the next session.
    s.peekAtFrontWindow();
    EXPECT_TRUE(s.isPeeking());
    s.isPrivacyActive = true;
    EXPECT_FALSE(s.isPeeking());
    EXPECT_FALSE(s.peekUntil());
    EXPECT_TRUE(s.peekWindowIDs.empty());
}

TEST_F(ObserverTest, PreMeetingArmHoldsUntilACoveredMeetingBegins) {
    AppState& s = state();
    EXPECT_FALSE(s.preMeetingEvent());
    autoArm("Standup", Source::calendar);
    EXPECT_FALSE(s.isPreMeetingArm()) << "no covered meeting yet";
    // Entered out of order: the list begins with the latest start, and "a" and "c" share the
    // earliest one. The pick therefore goes by start time first and by position only for the tie.
    s.addCalendarSessionEvent({"b", "Later", "Teams", now() + 120, now() + 900});
    s.addCalendarSessionEvent({"a", "First", "Zoom", now() + 60, now() + 900});
    s.addCalendarSessionEvent({"c", "Tie", "Meet", now() + 60, now() + 900});
    EXPECT_TRUE(s.isPreMeetingArm());
    EXPECT_EQ(s.preMeetingEvent(), (UpcomingMeeting{"First", now() + 60, "Zoom"}))
        << "ties go to the earlier entry";

    int announcements = 0;
    Connection counter = s.objectWillChange.connect([&] { ++announcements; });
    // The same identifier "a" updates the entry at index 1 instead of adding a fourth, and its
    // start moves from 60 s ahead to 30 s.
    s.addCalendarSessionEvent({"a", "First (moved)", "Zoom", now() + 30, now() + 900});
    EXPECT_EQ(announcements, 1);
    ASSERT_EQ(s.calendarSessionEvents().size(), 3u);
    EXPECT_EQ(s.calendarSessionEvents()[1].title, "First (moved)") << "replaced in place";

    // "First (moved)" begins now while "c" is still 30 s away and "b" 90 s, so one covered meeting
    // that has begun is enough to end the waiting state.
    sim.runLoop.advance(30);
    EXPECT_FALSE(s.isPreMeetingArm()) << "a start equal to now counts as begun";

    // The switch-off clears the covered events and the plain assignment opens a manual session, so
    // "d" is the only event left and the source alone decides.
    s.isPrivacyActive = false;
    s.isPrivacyActive = true;
    s.addCalendarSessionEvent({"d", "Manual", "Zoom", now() + 60, now() + 900});
    EXPECT_FALSE(s.isPreMeetingArm()) << "only a calendar session";
}

TEST_F(ObserverTest, NextArmDateIsTheMeetingStartLessTheLeadTime) {
    AppState& s = state();
    EXPECT_FALSE(s.nextArmDate());
    const Date ten = Date::since1970(1767607200); // 10:00 UTC on the simulated Monday
    s.nextMeeting = UpcomingMeeting{"Review", ten, "Zoom"};
    // With no lead time set the default of 15 minutes applies, which turns 10:00 into 09:45.
    EXPECT_EQ(s.nextArmDate(), ten - 15 * 60);
    // The meeting is not assigned again, so the new lead has to be read at the time of asking: one
    // minute gives 09:59.
    sim.defaults.set("calendarLeadMinutes", std::int64_t{1});
    EXPECT_EQ(s.nextArmDate(), ten - 60);
}

TEST_F(ObserverTest, PresentModeIsActiveOnlyWhilePrivacyModeIsOn) {
    AppState& s = state();
    EXPECT_FALSE(s.presentModeActive());
    s.isPrivacyActive = true;
    EXPECT_TRUE(s.presentModeActive());
    // The setting counts at once, in the middle of a session and without another switch.
    sim.defaults.set("presentModeEngaged", false);
    EXPECT_FALSE(s.presentModeActive());
}

TEST_F(ObserverTest, ProtectionSummaryNamesWhatIsEngaged) {
    using Outcome = FocusOutcome;
    using Guard = AppState::PasteGuardState;
    // With these three off, the desktop and wallpaper phrases both vanish and the text starts with
    // the windows.
    const std::vector<std::string> noDesktop{"hideWidgets", "hideDesktopIcons", "changeWallpaper"};
    struct Case {
        const char* name;
        bool active;
        std::vector<std::string> settingsOff;
        std::size_t enabledRules = 10;
        // Empty stands for no result so far, which reads as "Focus requested" wherever Focus is
        // wanted.
        std::optional<Outcome> outcome;
        bool inFlight = false;
        Guard guard = Guard::idle;
        std::string expected;
    };
    // Phrases follow a fixed order: desktop, wallpaper, windows, Focus, paste guard. Hiding either
    // widgets or icons is enough for the first. Present Mode's phrase takes the place of the count
    // of listed apps, so that count shows only with Present Mode off. Focus is wanted through
    // either of its two settings, and the guard is named only when it is wanted and not working.
    // With the flag off, only the listed apps are described.
    const std::vector<Case> cases{
        {"off, masking of listed apps off",
         false,
         {"blurConfidentialApps"},
         10,
         {},
         false,
         Guard::idle,
         "No protections are switched on."},
        {"off, no rule enabled", false, {}, 0, {}, false, Guard::idle, "No apps selected to cover."},
        {"off, one rule", false, {}, 1, {}, false, Guard::idle, "1 listed app covered."},
        {"off, ten rules", false, {}, 10, {}, false, Guard::idle, "10 listed apps covered."},
        {"on, defaults",
         true,
         {},
         10,
         {},
         false,
         Guard::idle,
         "Desktop hidden \u00B7 wallpaper covered \u00B7 every window but the one in front covered \u00B7 "
         "Focus "
         "requested."},
        {"on, confirmed Focus, masking off",
         true,
         {"presentModeEngaged", "blurConfidentialApps"},
         10,
         Outcome::confirmed(),
         false,
         Guard::idle,
         "Desktop hidden \u00B7 wallpaper covered \u00B7 notifications held."},
        {"on, Present Mode off",
         true,
         {"presentModeEngaged"},
         3,
         Outcome::unverified(),
         false,
         Guard::running,
         "Desktop hidden \u00B7 wallpaper covered \u00B7 3 listed apps covered \u00B7 Focus requested."},
        {"on, Focus failed", true, noDesktop, 10, Outcome::failed("no Shortcut"), false, Guard::idle,
         "every window but the one in front covered \u00B7 Focus Shortcut failed \u2014 banners can appear."},
        // The phrases stand as they are, whichever comes first.
        {"on, the backdrop first",
         true,
         {"hideWidgets", "hideDesktopIcons"},
         10,
         Outcome::confirmed(),
         false,
         Guard::idle,
         "wallpaper covered \u00B7 every window but the one in front covered \u00B7 notifications held."},
        {"on, a run in flight outranks the outcome", true, noDesktop, 10, Outcome::confirmed(), true,
         Guard::idle, "every window but the one in front covered \u00B7 Focus requested."},
        {"on, paste guard lacks Accessibility",
         true,
         {"presentModeEngaged", "blurConfidentialApps", "enableDoNotDisturb",
          "blockNotificationsWhileSharing"},
         10,
         {},
         false,
         Guard::needsAccessibility,
         "Desktop hidden \u00B7 wallpaper covered \u00B7 paste guard not running."},
        {"on, paste guard failed, only the guard wanted",
         true,
         {"presentModeEngaged", "blurConfidentialApps", "enableDoNotDisturb",
          "blockNotificationsWhileSharing", "hideWidgets", "hideDesktopIcons", "changeWallpaper"},
         10,
         {},
         false,
         Guard::failed,
         "paste guard not running."},
        {"on, guard failing but not wanted",
         true,
         {"presentModeEngaged", "blurConfidentialApps", "enableDoNotDisturb",
          "blockNotificationsWhileSharing", "hideWidgets", "hideDesktopIcons", "changeWallpaper",
          "blockSensitivePaste"},
         10,
         {},
         false,
         Guard::failed,
         "No protections are switched on."},
        {"on, only icons hidden, Focus only through blocking",
         true,
         {"hideWidgets", "changeWallpaper", "enableDoNotDisturb", "presentModeEngaged",
          "blurConfidentialApps"},
         10,
         Outcome::confirmed(),
         false,
         Guard::idle,
         "Desktop hidden \u00B7 notifications held."},
    };
    AppState& s = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Switched off before the settings are reset, so that every active case gets a real
        // switch-on under its own settings.
        s.isPrivacyActive = false;
        resetSettings();
        // A case lists only what departs from the defaults that resetSettings has just restored.
        for (const auto& key : c.settingsOff)
            sim.defaults.set(key, false);
        // The first enabledRules rules stay enabled and the rest are disabled, so a case that
        // expects 10 relies on the default list having at least ten.
        auto rules = AppState::defaultBlurRules();
        for (std::size_t i = 0; i < rules.size(); ++i)
            rules[i].isEnabled = i < c.enabledRules;
        s.appBlurRules = rules;
        stand.protections.focusOutcome = c.outcome;
        stand.protections.focusRunning = c.inFlight;
        s.pasteGuardState = c.guard;
        s.isPrivacyActive = c.active;
        EXPECT_EQ(s.protectionSummary(), c.expected);
    }
}

} // namespace
} // namespace qc::test
