/*
 * Drives the calendar auto-arm through whole scenarios on a simulated desktop and checks Privacy
 * Mode, the hold, the status text and the saved records. App wires the services to the simulated
 * platform; a test fills the event store, starts scanning and moves the simulated clock, and
 * passes caused by the timer or a store change run inside those run loop calls. Session tests
 * follow a meeting's lead and start phases through arming, joining and release, and then check
 * which phases are remembered once protection is off. The final group works on the saved record of
 * dismissed phases itself.
 */
#include "detection/CalendarAutoArm.h"

#include "core/PrivacyHistory.h"
#include "detection/CalendarEvents.h"
#include "detection/CalendarStatus.h"
#include "detection/DetectorSet.h"
#include "detection/DismissedPhases.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qc {
namespace {

using test::at;
using test::Journal;
using test::meeting;
using test::RecordingProtections;
using Ref = SimEventStore::EventRef;

// The application on a simulated desktop at 09:00 on a Monday, with the real calendar auto-arm reached
// through the real detector set (so Privacy Mode's observer tells it why protection went off) and the
// protections replaced by a recorder. relaunch() quits and starts a new process on the same desktop.
struct App {
    // Declared before services, so it is destroyed after them, and it stays in place when services
    // is rebuilt. That is how the store, the clock and the saved defaults outlive a relaunch.
    SimPlatform sim{at(9, 0)};
    Journal journal{sim.sounds};
    std::unique_ptr<Services> services;
    // Owned by services. launch() points it at the new recorder, so a copy of the pointer taken
    // before relaunch() must not be used afterwards.
    RecordingProtections* protections = nullptr;

    App() { launch(); }

    void launch() {
        services = std::make_unique<Services>(sim.platform());
        protections = &services->put<Protections>(std::make_unique<RecordingProtections>(journal));
        services->put<Detectors>(std::make_unique<DetectorSet>(*services));
    }
    void relaunch() {
        if (state().isPrivacyActive()) state().disarm(AppState::DisarmReason::quit);
        // The old services must be gone before launch() runs. Its assignment would otherwise build
        // the new ones while the old still lived, and two processes would share the desktop.
        services.reset();
        launch();
    }

    AppState& state() { return services->get<AppState>(); }
    CalendarAutoArm& calendar() { return services->get<CalendarAutoArm>(); }
    PrivacyHistory& history() { return services->get<PrivacyHistory>(); }
    SimEventStore& store() { return sim.eventStore; }
    // Moves by the difference to the current simulated time, running the timers that fall due on
    // the way, so the given time must not lie in the past.
    void advanceTo(Date when) { sim.runLoop.advance(when - sim.runLoop.now()); }

    // Calendar auto-arm switched on with access granted and one calendar, scanning.
    void scanning() {
        store().status = CalendarAuthorization::fullAccess;
        // Adds the calendar only to an empty store, so a call after relaunch(), where the store
        // still has its calendars, does not add a second one.
        if (store().calendars().empty()) store().addCalendar({"work", "Work", "Office"});
        state().set(Settings::calendarAutoArm, true);
        calendar().start();
    }
    Ref zoomMeeting(const std::string& id, Date start, Date end, const std::string& title = "Standup") {
        return store().addEvent(meeting(id, start, end).title(title).url("https://zoom.us/j/123"));
    }
    // Builds the phase key from the id, the start in whole seconds since 1970 and the phase name:
    // m starting at 09:10 gives m@1709543400#lead. The end is not part of it, so an extended
    // meeting keeps its key while one with a new start gets another.
    std::string key(const std::string& id, Date start, std::string_view phase) {
        return id + "@" + std::to_string(static_cast<long long>(start.secondsSince1970())) + "#" +
               std::string(phase);
    }
    std::optional<std::string> lastLabel() {
        if (history().sessions().empty()) return std::nullopt;
        return history().sessions().front().label;
    }
    std::vector<std::string> covered() {
        std::vector<std::string> titles;
        for (const auto& e : state().calendarSessionEvents())
            titles.push_back(e.title);
        return titles;
    }
    std::string status() { return state().get(Settings::calendarLastCheckStatus); }
};

// Gives each test its own App. Table tests that need a new desktop for each row use plain TEST and
// build an App inside the loop instead.
class CalendarAutoArmTest : public ::testing::Test {
protected:
    App app;
};

// --- Lifecycle ---

TEST_F(CalendarAutoArmTest, ScansOnStartEveryTwentySecondsAndAfterEveryStoreChange) {
    app.zoomMeeting("m", at(11, 0), at(12, 0));
    app.scanning();
    // scanning() has already called start(), so this is a second start. It must scan again without
    // adding a second timer or store watch to the first.
    app.calendar().start();
    EXPECT_EQ(app.store().queries.size(), 2u) << "each start scans once";
    EXPECT_EQ(app.store().changed.slotCount(), 1u) << "and one store watch is kept";
    EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::scanning);

    // Stops just short of the 20 second interval, which the further 0.1 seconds completes. Two
    // timers would have brought the count to 4 instead of 3.
    app.sim.runLoop.advance(19.9);
    EXPECT_EQ(app.store().queries.size(), 2u);
    app.sim.runLoop.advance(0.1);
    EXPECT_EQ(app.store().queries.size(), 3u) << "one timer, not two";

    app.store().fireChanged();
    EXPECT_EQ(app.store().queries.size(), 3u) << "the pass comes on a later turn, not inside the change";
    app.sim.runLoop.runUntilIdle();
    EXPECT_EQ(app.store().queries.size(), 4u);
    EXPECT_EQ(app.store().resets, 1);
}

TEST_F(CalendarAutoArmTest, StopWithoutAHoldGoesIdleAndForgetsTheNextMeeting) {
    app.zoomMeeting("m", at(11, 0), at(12, 0));
    app.scanning();
    ASSERT_TRUE(app.state().nextMeeting());
    EXPECT_EQ(app.state().nextMeeting()->title, "Standup");

    app.state().set(Settings::calendarAutoArm, false);
    app.calendar().stop();
    EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::idle);
    EXPECT_FALSE(app.state().nextMeeting());
    const auto queries = app.store().queries.size();
    // This meeting would arm if a pass still saw it. 120 seconds is room for six timer passes, and
    // the unchanged query count shows that none ran.
    app.zoomMeeting("n", at(9, 5), at(9, 30));
    app.sim.runLoop.advance(120);
    EXPECT_EQ(app.store().queries.size(), queries);
    EXPECT_FALSE(app.state().isPrivacyActive());
}

TEST_F(CalendarAutoArmTest, SwitchedOffDuringAHoldItDrainsUntilTheHoldIsReleased) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    ASSERT_TRUE(app.state().isPrivacyActive());

    app.state().set(Settings::calendarAutoArm, false);
    app.calendar().stop();
    EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::draining);
    // The last 20 second tick before the meeting ends at 09:40. While draining, passes still run
    // and keep the hold, but the status they record is that calendar auto-arm is off.
    app.advanceTo(at(9, 39, 40));
    EXPECT_TRUE(app.state().isPrivacyActive());
    EXPECT_EQ(app.status(), kCalendarOffStatus);
    app.advanceTo(at(9, 40));
    EXPECT_FALSE(app.state().isPrivacyActive());
    EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::idle) << "the releasing pass drops it";
}

// --- Access ---

TEST(CalendarAccess, TheAnswerToTheRequestIsPublishedAndExplained) {
    using Script = SimEventStore::AccessScript;
    struct Case {
        const char* name;
        Script script;
        bool granted;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases{
        {"granted", Script::grant, true, std::nullopt},
        {"declined", Script::decline, false, CalendarAutoArm::kDeclinedNote},
        {"refused with an error", Script::refuseWithError, false, "macOS refused: No entitlement."},
        {"returned without asking", Script::returnWithoutAsking, false, CalendarAutoArm::kUnaskedNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.store().addCalendar({"work", "Work", std::nullopt});
        app.store().accessScript = c.script;
        app.store().refusalDescription = "No entitlement.";
        app.state().set(Settings::calendarAutoArm, true);
        app.calendar().launch();
        EXPECT_EQ(app.state().calendarRequestNote(), CalendarAutoArm::kAskingNote);
        EXPECT_EQ(app.store().requests, 1);

        // Delivers the answer but runs no run loop turn, so the state must still look unanswered.
        // Handling it inside the store's callback would already have changed the note.
        app.store().answerAccessRequests();
        EXPECT_EQ(app.state().calendarRequestNote(), CalendarAutoArm::kAskingNote)
            << "handled on a later turn";
        app.sim.runLoop.runUntilIdle();
        EXPECT_EQ(app.state().calendarAccessGranted(), c.granted);
        EXPECT_EQ(app.state().calendarAccessDenied(), !c.granted);
        EXPECT_EQ(app.state().calendarRequestNote(), c.note);
        EXPECT_EQ(app.calendar().lifecycle(),
                  c.granted ? CalendarAutoArm::Lifecycle::scanning : CalendarAutoArm::Lifecycle::idle);
    }
}

// A refusal at launch (a calendar service that was away or stalled) is not the last word: access that
// comes later, by itself or by the user's hand, starts scanning, unless calendar auto-arm went off.
TEST(CalendarAccess, AccessThatComesAfterARefusalStartsScanningWhileCalendarAutoArmIsOn) {
    // byHand picks the route by which access arrives: a new request from the user, or a store
    // change after the authorisation has altered. switchedOff turns the setting off before that.
    struct Case {
        const char* name;
        bool byHand;
        bool switchedOff;
        bool scans;
    };
    const std::vector<Case> cases{
        {"the store grants by itself", false, false, true},
        {"the user asks again", true, false, true},
        {"the store grants after the user switched calendar auto-arm off", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.store().addCalendar({"work", "Work", std::nullopt});
        app.store().addEvent(meeting("m", at(11, 0), at(12, 0)).title("Standup").url("https://zoom.us/j/1"));
        app.store().accessScript = SimEventStore::AccessScript::refuseWithError;
        app.state().set(Settings::calendarAutoArm, true);
        app.calendar().launch();
        app.store().answerAccessRequests();
        app.sim.runLoop.runUntilIdle();
        ASSERT_FALSE(app.state().calendarAccessGranted());
        // A change that brings no access starts nothing.
        app.store().fireChanged();
        app.sim.runLoop.advance(60);
        EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::idle);
        EXPECT_TRUE(app.store().queries.empty());

        if (c.switchedOff) {
            app.state().set(Settings::calendarAutoArm, false);
            app.calendar().stop();
        }
        if (c.byHand) {
            app.store().accessScript = SimEventStore::AccessScript::grant;
            app.calendar().requestAccessAndStart();
            app.store().answerAccessRequests();
        } else {
            // No request is answered on this route. The change alone must make the authorisation
            // be read again, which needs a store watch that survived the refusal.
            app.store().status = CalendarAuthorization::fullAccess;
            app.store().fireChanged();
        }
        app.sim.runLoop.runUntilIdle();
        EXPECT_EQ(app.calendar().lifecycle(),
                  c.scans ? CalendarAutoArm::Lifecycle::scanning : CalendarAutoArm::Lifecycle::idle);
        EXPECT_EQ(app.store().changed.slotCount(), c.scans ? 1u : 0u) << "one store watch, or none";
        if (!c.scans) {
            EXPECT_TRUE(app.store().queries.empty());
            continue;
        }
        EXPECT_TRUE(app.state().calendarAccessGranted());
        EXPECT_FALSE(app.state().calendarAccessDenied());
        EXPECT_FALSE(app.state().calendarRequestNote()) << "the refusal's note no longer holds";
        ASSERT_TRUE(app.state().nextMeeting());
        EXPECT_EQ(app.state().nextMeeting()->title, "Standup");
        const auto queries = app.store().queries.size();
        app.store().fireChanged();
        app.sim.runLoop.runUntilIdle();
        EXPECT_GT(app.store().queries.size(), queries) << "store changes run passes again";
    }
}

TEST_F(CalendarAutoArmTest, LaunchWithCalendarAutoArmOffOnlyReadsTheAuthorisation) {
    app.store().status = CalendarAuthorization::denied;
    app.calendar().launch();
    EXPECT_TRUE(app.state().calendarAccessDenied());
    EXPECT_EQ(app.store().requests, 0);
    EXPECT_TRUE(app.sim.systemSettings.opened.empty());
}

TEST_F(CalendarAutoArmTest, AccessGrantedAfterTheUserSwitchedCalendarAutoArmOffStartsNothing) {
    app.state().set(Settings::calendarAutoArm, true);
    app.calendar().requestAccessAndStart();
    app.state().set(Settings::calendarAutoArm, false);
    app.calendar().stop();

    // The request was sent while the setting was on and is answered after it went off. The grant
    // is still published, but the setting as it is now decides whether scanning starts.
    app.store().answerAccessRequests();
    app.sim.runLoop.runUntilIdle();
    EXPECT_TRUE(app.state().calendarAccessGranted());
    EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::idle);
    app.sim.runLoop.advance(600);
    EXPECT_TRUE(app.store().queries.empty()) << "no pass runs, endlessly or otherwise";
}

TEST_F(CalendarAutoArmTest, ASecondRequestWhileOneIsUnansweredIsNotSent) {
    // With this script the answer leaves the question of access open, so a further request is
    // still possible after it. The second call is dropped because the first has no answer yet.
    app.store().accessScript = SimEventStore::AccessScript::returnWithoutAsking;
    app.state().set(Settings::calendarAutoArm, true);
    app.calendar().requestAccessAndStart();
    app.calendar().requestAccessAndStart();
    EXPECT_EQ(app.store().requests, 1);

    app.store().answerAccessRequests();
    app.sim.runLoop.runUntilIdle();
    app.calendar().requestAccessAndStart();
    EXPECT_EQ(app.store().requests, 2) << "once answered, the user may ask again";
}

TEST_F(CalendarAutoArmTest, AccessRefusedEarlierSendsTheUserToTheCalendarsPage) {
    struct Case {
        CalendarAuthorization status;
        bool denied;
    };
    // Write-only access does not let an application read events, so it leads to the Calendars page
    // too, yet it is not reported as denied.
    for (const auto& c :
         {Case{CalendarAuthorization::restricted, true}, Case{CalendarAuthorization::denied, true},
          Case{CalendarAuthorization::writeOnly, false}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        app.sim.systemSettings.opened.clear();
        app.store().status = c.status;
        app.state().set(Settings::calendarAutoArm, true);
        app.calendar().requestAccessAndStart();
        EXPECT_EQ(app.sim.systemSettings.opened, std::vector<SettingsPane>{SettingsPane::calendars});
        EXPECT_FALSE(app.state().calendarAccessGranted());
        EXPECT_EQ(app.state().calendarAccessDenied(), c.denied);
        EXPECT_EQ(app.store().requests, 0);
        EXPECT_FALSE(app.state().calendarRequestNote());
        EXPECT_EQ(app.calendar().lifecycle(), CalendarAutoArm::Lifecycle::idle);
    }
}

TEST_F(CalendarAutoArmTest, CalendarsAreListedOnlyWithFullAccess) {
    app.store().addCalendar({"b", "Work", "B"});
    // Added second but listed first below, so the choices are sorted and not in the order of the
    // store.
    app.store().addCalendar({"a", "Work", "A"});
    EXPECT_TRUE(app.calendar().availableCalendars().empty());
    app.store().status = CalendarAuthorization::fullAccess;
    const auto choices = app.calendar().availableCalendars();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices.front().account, "A");
}

// --- One pass: status and next meeting ---

TEST(CalendarPass, EveryPassRecordsOneStatusAndTheTimeOfTheCheck) {
    struct Case {
        const char* name;
        bool on;
        bool access;
        std::vector<CalendarInfo> calendars;
        std::set<std::string> excluded;
        std::string status;
    };
    const CalendarInfo work{"work", "Work", std::nullopt};
    const std::vector<Case> cases{
        {"switched off", false, true, {work}, {}, std::string(kCalendarOffStatus)},
        {"no access", true, false, {work}, {}, std::string(kCalendarNoAccessStatus)},
        {"no calendars", true, true, {}, {}, std::string(kNoCalendarsStatus)},
        {"every calendar excluded", true, true, {work}, {"work"}, std::string(kEveryCalendarExcludedStatus)},
        {"scanned",
         true,
         true,
         {work},
         {},
         "1 calendar \u00B7 2 events in the next 4 hours (1 all-day or already ended) \u00B7 1 with a "
         "recognised meeting link."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        for (const auto& calendar : c.calendars)
            app.store().addCalendar(calendar);
        app.zoomMeeting("m", at(10, 0), at(10, 30));
        // The scanned row counts this event among its 2 events and as the 1 in brackets, but it
        // does not become the next meeting.
        app.store().addEvent(meeting("no start", at(9, 30), at(9, 30)).noStart()); // skipped, not named
        if (c.access) app.store().status = CalendarAuthorization::fullAccess;
        app.state().set(Settings::calendarAutoArm, c.on);
        app.state().setCalendarExcludedIDs(c.excluded);
        // Stands for the result of an earlier pass. Rows that do not get as far as scanning must
        // clear it, and the scanned row must replace it.
        app.state().nextMeeting = UpcomingMeeting{"stale", at(8, 0), "Zoom"};
        // Separates the time of the check from the launch time, so that 09:00:05 can come only
        // from the pass below.
        app.sim.runLoop.advance(5);
        app.calendar().evaluate();
        EXPECT_EQ(app.status(), c.status);
        EXPECT_EQ(app.state().calendarLastCheck(), at(9, 0, 5));
        const bool scanned = std::string(c.name) == "scanned";
        EXPECT_EQ(app.state().nextMeeting(),
                  scanned ? std::optional(UpcomingMeeting{"Standup", at(10, 0), "Zoom"}) : std::nullopt);
    }
}

TEST_F(CalendarAutoArmTest, AnEmptyWindowLooksAtTheUsersTodayInTheirZoneAndLocale) {
    // The user's zone is an hour east of UTC: 00:30 there on Monday is 23:30 UTC on Sunday.
    app.sim.environment.utcOffsetSeconds = 3600;
    // at(-1, 30) is minus one hour plus thirty minutes: 23:30 UTC on Sunday, which is 00:30 in the
    // user's zone and appears as 12:30 AM. The event below starts an hour earlier, at 23:30 on
    // Sunday in that zone, and is not counted.
    app.store().addEvent(meeting("early", at(-1, 30), at(0, 0)));
    app.store().addEvent(meeting("earlier", at(-2, 30), at(-2, 45))); // Sunday there: not today
    app.scanning();
    EXPECT_EQ(app.status(),
              "1 calendar \u00B7 0 events in the next 4 hours \u00B7 0 with a recognised meeting "
              "link. 1 event earlier today (most recent 12:30 AM) \u2014 check the start time is "
              "the one you meant.");
    EXPECT_EQ(app.store().queries.size(), 3u) << "the window, the fortnight and today";
}

TEST_F(CalendarAutoArmTest, NoEventAnywhereCallsAccessStaleOnlyOnceTheReadsHaveEnded) {
    const std::string line =
        "1 calendar \u00B7 0 events in the next 4 hours \u00B7 0 with a recognised meeting link.";
    const std::string stale =
        " No events in the surrounding 14 days either, across 1 calendars \u2014 Calendar "
        "access is most likely stale. Turn Quietcurtain off and back on under System "
        "Settings \u25B8 Privacy & Security \u25B8 Calendars.";
    // The first pass after the launch, while the store's reads have not ended yet.
    app.store().readsRunning = true;
    app.scanning();
    EXPECT_EQ(app.status(), line);
    app.store().readsRunning = false;
    app.sim.runLoop.advance(20);
    EXPECT_EQ(app.status(), line + stale);

    // A window that empties asks for the wider range, whose read runs again.
    const Ref standup = app.zoomMeeting("m", at(9, 30), at(9, 45));
    app.sim.runLoop.advance(20);
    ASSERT_NE(app.status(), line + stale);
    // Set before the removal, because the pass that the removal causes must find the reads running
    // again and so hold back the advice about stale access.
    app.store().readsRunning = true;
    ASSERT_TRUE(app.store().removeEvent(standup));
    // Runs the pass queued by the removal without moving the clock, so it cannot be a timer pass
    // that wrote the status.
    app.sim.runLoop.advance(0);
    EXPECT_EQ(app.status(), line);
}

TEST_F(CalendarAutoArmTest, TheNextMeetingIsAnnouncedOnlyWhenItChanges) {
    app.zoomMeeting("m", at(11, 0), at(12, 0));
    int announcements = 0;
    // Connected before the first pass, so the change from no meeting to Standup counts as the
    // first announcement. The second pass finds the same meeting and adds none.
    Connection watch = app.state().nextMeeting.changed.connect([&](const auto&) { ++announcements; });
    app.scanning();
    app.calendar().evaluate();
    EXPECT_EQ(announcements, 1);
    // Starts an hour before Standup and so takes its place as the next meeting. The service is
    // recognised from the location alone, even without a scheme in front of the address.
    app.store().addEvent(meeting("n", at(10, 0), at(10, 30)).title("Review").location("meet.google.com/abc"));
    app.sim.runLoop.runUntilIdle();
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(app.state().nextMeeting()->service, "Google Meet");
}

// --- Arming, joining and the hold ---

TEST_F(CalendarAutoArmTest, TheLeadPhaseArmsTheStartPhaseJoinsAndTheEndReleases) {
    // Ten minutes ahead is within the default lead, so the first pass at 09:00 arms for the lead
    // phase, and the hold runs to the meeting's end at 09:40.
    const Ref m = app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    EXPECT_TRUE(app.state().isPrivacyActive());
    EXPECT_TRUE(app.state().autoArmed);
    EXPECT_EQ(app.lastLabel(), "Standup (Zoom)");
    EXPECT_EQ(app.history().sessions().front().source, PrivacySession::Source::calendar);
    EXPECT_EQ(app.state().calendarHoldUntil, at(9, 40));
    EXPECT_EQ(app.covered(), std::vector<std::string>{"Standup"});
    EXPECT_EQ(app.calendar().sessionKeys, std::set<std::string>{app.key("m", at(9, 10), "lead")});

    app.store().editEvent(m, [](CalendarEvent& e) { e.title = "Standup, renamed"; });
    app.advanceTo(at(9, 10));
    EXPECT_EQ(app.history().sessions().size(), 1u) << "the start phase joins the same session";
    EXPECT_EQ(app.covered(), std::vector<std::string>{"Standup, renamed"});
    EXPECT_EQ(app.calendar().sessionKeys.size(), 2u);

    app.advanceTo(at(9, 40));
    EXPECT_FALSE(app.state().isPrivacyActive());
    EXPECT_TRUE(app.calendar().sessionKeys.empty());
    EXPECT_FALSE(app.sim.defaults.value(kDismissedPhasesKey)) << "a released hold dismisses nothing";
    EXPECT_TRUE(app.calendar().usedKeys().empty()) << "the meeting has ended";
}

TEST_F(CalendarAutoArmTest, TwoMeetingsDueInOnePassOpenOneSessionHeldUntilTheLaterEnd) {
    // Added first but starting later: the label must come from the meeting with the earlier start,
    // not from the order in the store. At 09:00 the pass finds First in its start phase and
    // Second, due at 09:05, in its lead phase, which makes the two used keys.
    app.zoomMeeting("late", at(9, 5), at(10, 0), "Second");
    app.zoomMeeting("early", at(9, 0), at(9, 30), "First");
    app.scanning();
    EXPECT_EQ(app.lastLabel(), "First (Zoom)");
    EXPECT_EQ(app.covered(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(app.state().calendarHoldUntil, at(10, 0));
    EXPECT_EQ(app.calendar().usedKeys().size(), 2u);
}

TEST_F(CalendarAutoArmTest, ASessionSwitchedOnByHandRefusesThePhaseUntilTheUserSwitchesOff) {
    // Switched on directly, not by auto-arm, so the session belongs to the user. The meeting
    // neither joins it nor sets a hold, and its phase stays unused for a later pass.
    app.state().isPrivacyActive = true;
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    EXPECT_TRUE(app.calendar().usedKeys().empty());
    EXPECT_FALSE(app.state().calendarHoldUntil);
    app.sim.runLoop.advance(20);
    EXPECT_TRUE(app.calendar().usedKeys().empty()) << "offered again, refused again";

    app.state().isPrivacyActive = false;
    EXPECT_FALSE(app.sim.defaults.value(kDismissedPhasesKey)) << "a session with no phase saves nothing";
    app.sim.runLoop.advance(20);
    EXPECT_TRUE(app.state().isPrivacyActive());
    EXPECT_EQ(app.lastLabel(), "Standup (Zoom)");
}

TEST_F(CalendarAutoArmTest, ASessionArmedByCallDetectionIsJoinedAndHeldByTheMeeting) {
    // An automatic session, unlike one started by hand, may be joined. Joining adds the hold and
    // the covered meeting but leaves the history label as it was, Zoom and not Standup.
    app.state().armAutomatically({"Zoom", PrivacySession::Source::detected});
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    EXPECT_EQ(app.state().calendarHoldUntil, at(9, 40));
    EXPECT_EQ(app.covered(), std::vector<std::string>{"Standup"});
    EXPECT_EQ(app.lastLabel(), "Zoom");
}

TEST_F(CalendarAutoArmTest, TheHoldFollowsMovedDeclinedAndCancelledMeetings) {
    // At first B ends last and sets the hold to 10:00. Moving A's end to 10:30 raises it,
    // declining A brings it back to 10:00, and cancelling B leaves nothing to hold for. The clock
    // stands still throughout, so these passes come from the store changes and not from the timer.
    const Ref a = app.zoomMeeting("a", at(9, 5), at(9, 30), "A");
    const Ref b = app.zoomMeeting("b", at(9, 10), at(10, 0), "B");
    app.scanning();
    ASSERT_EQ(app.state().calendarHoldUntil, at(10, 0));

    app.store().moveEvent(a, at(9, 5), at(10, 30));
    app.sim.runLoop.runUntilIdle();
    EXPECT_EQ(app.state().calendarHoldUntil, at(10, 30)) << "raised to the new end";

    app.store().declineEvent(a);
    app.sim.runLoop.runUntilIdle();
    EXPECT_EQ(app.covered(), std::vector<std::string>{"B"});
    EXPECT_EQ(app.state().calendarHoldUntil, at(10, 0)) << "lowered to the latest remaining end";

    app.store().cancelEvent(b);
    app.sim.runLoop.runUntilIdle();
    EXPECT_FALSE(app.state().isPrivacyActive()) << "nothing left to cover: released in the same pass";
    EXPECT_EQ(app.history().sessions().size(), 1u);
}

TEST_F(CalendarAutoArmTest, ALiveCallKeepsProtectionOnPastTheLastMeeting) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    app.state().isMeetingActive = true;
    // Five minutes past the end of the hold, with the call still marked active. Once that mark
    // goes, the next timer pass releases protection.
    app.advanceTo(at(9, 45));
    EXPECT_TRUE(app.state().isPrivacyActive());
    app.state().isMeetingActive = false;
    app.sim.runLoop.advance(20);
    EXPECT_FALSE(app.state().isPrivacyActive());
}

TEST_F(CalendarAutoArmTest, PausedArmingArmsNothingButStillReleasesAndExpires) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    app.state().setAutoArmPausedUntil(at(12, 0)); // as if paused without ending the session
    app.zoomMeeting("n", at(9, 50), at(10, 10));
    app.advanceTo(at(9, 40));
    EXPECT_FALSE(app.state().isPrivacyActive()) << "the hold is released";
    app.advanceTo(at(9, 55));
    EXPECT_FALSE(app.state().isPrivacyActive()) << "the next meeting does not arm";
    EXPECT_TRUE(app.calendar().usedKeys().empty()) << "expired entries are dropped";
}

TEST_F(CalendarAutoArmTest, AHugeLeadTimeSaturatesInsteadOfWrapping) {
    // Turning this many minutes into seconds multiplies by 60, which no 64-bit integer can hold.
    // The result must stay at the largest value; wrapped to a negative number, it would put the
    // 12:00 meeting outside the lead.
    app.state().set(Settings::calendarLeadMinutes, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(app.calendar().leadSeconds(), static_cast<double>(std::numeric_limits<std::int64_t>::max()));
    app.zoomMeeting("m", at(12, 0), at(13, 0));
    app.scanning();
    EXPECT_TRUE(app.state().isPrivacyActive()) << "a meeting hours ahead is within the lead";
}

TEST_F(CalendarAutoArmTest, ASwitchOnThatDoesNotTakeLeavesNoHoldAndUsesNoPhase) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    // A protection that switches Privacy Mode straight back off, once: the first switch-on does not take.
    bool refuse = true;
    app.protections->onSetDesktopHidden = [&] {
        // The order of the two conditions matters. With protection off the short circuit leaves
        // refuse untouched, so the one refusal is spent on a real switch-on. The flag is cleared
        // before protection goes off, so a nested call of the hook does nothing.
        if (app.state().isPrivacyActive() && std::exchange(refuse, false))
            app.state().isPrivacyActive = false;
    };
    app.scanning();
    EXPECT_FALSE(app.state().isPrivacyActive());
    EXPECT_FALSE(app.state().calendarHoldUntil) << "no hold is left for a session that did not start";
    EXPECT_FALSE(app.state().autoArmed);
    EXPECT_TRUE(app.calendar().usedKeys().empty());

    app.sim.runLoop.advance(20);
    EXPECT_TRUE(app.state().isPrivacyActive()) << "the phase is offered again";
    EXPECT_EQ(app.state().calendarHoldUntil, at(9, 40));
}

// --- Why protection went off ---

TEST_F(CalendarAutoArmTest, SwitchingOffDuringTheLeadDismissesItAcrossRestartsButNotTheStart) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    // A plain switch to false stands for the user's own switch-off and counts as a dismissal,
    // unlike disarm() with a reason such as callEnded.
    app.state().isPrivacyActive = false;
    const std::string lead = app.key("m", at(9, 10), "lead");
    EXPECT_EQ(app.calendar().dismissedKeys(), (PhaseDates{{lead, at(9, 40)}}));
    // The two numbers count from different years. The key has the start, 09:10, in seconds since
    // 1970; the value is the end, 09:40, in seconds since 2001: 1709545200 - 978307200 =
    // 731238000.
    EXPECT_EQ(app.sim.defaults.value(kDismissedPhasesKey),
              DefaultsValue(toBytes(R"({"m@1709543400#lead":731238000.0})")));

    app.relaunch();
    app.scanning();
    // The last scan before the start, so still in the lead phase, which the new process knows as
    // dismissed from the saved defaults.
    app.advanceTo(at(9, 9, 40));
    EXPECT_FALSE(app.state().isPrivacyActive()) << "the dismissed lead phase stays off after a restart";
    app.advanceTo(at(9, 10));
    EXPECT_TRUE(app.state().isPrivacyActive()) << "the start phase is another phase";
}

TEST_F(CalendarAutoArmTest, AnExtendedMeetingDoesNotBringBackAPhaseTheUserSwitchedOff) {
    const Ref m = app.zoomMeeting("m", at(9, 0), at(9, 30));
    app.scanning();
    app.sim.runLoop.advance(60);
    app.state().isPrivacyActive = false;
    // The start is unchanged, so the key is the same and the dismissal still applies. Its expiry
    // must follow the end from 09:30 to 10:00; otherwise the entry would have expired by 09:45 and
    // the meeting would arm again.
    app.store().moveEvent(m, at(9, 0), at(10, 0));
    app.advanceTo(at(9, 45));
    EXPECT_FALSE(app.state().isPrivacyActive());
    EXPECT_EQ(app.calendar().dismissedKeys().at(app.key("m", at(9, 0), "start")), at(10, 0));

    app.relaunch();
    app.scanning();
    EXPECT_FALSE(app.state().isPrivacyActive()) << "the raised end was saved";
}

TEST_F(CalendarAutoArmTest, PausingFreesTheSessionsPhases) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    // A pause also switches protection off, but it is not a dismissal: the session's phases leave
    // the used keys and none is recorded as dismissed, so they can arm again later.
    app.state().pauseAutoArm(60);
    EXPECT_FALSE(app.state().isPrivacyActive());
    EXPECT_TRUE(app.calendar().usedKeys().empty());
    EXPECT_TRUE(app.calendar().dismissedKeys().empty());
    app.state().resumeAutoArm();
    EXPECT_TRUE(app.state().isPrivacyActive()) << "resuming rescans, and the lead phase arms again";
}

TEST_F(CalendarAutoArmTest, PhasesEndedForAnotherReasonStayUsedForThisRunOnly) {
    app.zoomMeeting("m", at(9, 10), at(9, 40));
    app.scanning();
    // The meeting lasts until 09:40, so the phase is still due on the next pass. What holds it
    // back is the used key in memory, which a relaunch loses.
    app.state().disarm(AppState::DisarmReason::callEnded); // a hold running out is no dismissal either
    app.sim.runLoop.advance(20);
    EXPECT_FALSE(app.state().isPrivacyActive()) << "used in this run";
    app.relaunch();
    app.scanning();
    EXPECT_TRUE(app.state().isPrivacyActive()) << "a new run does not know what the old one used";
}

// --- The stored dismissed phases ---

TEST(DismissedPhases, OnlyANumberForEveryPhaseReads) {
    const Date now = at(9, 0);
    const double later = at(10, 0).secondsSince2001();
    const double earlier = at(8, 0).secondsSince2001();
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        PhaseDates expected;
    };
    // Wraps the text as bytes, the form the record is stored in. A string value is refused even if
    // its text is valid JSON, as the second row shows.
    auto data = [](const std::string& text) { return std::optional<DefaultsValue>(toBytes(text)); };
    // One value that is not a number voids the whole record, so the good a#lead entry is lost with
    // it, whereas an expired entry is dropped alone. The whole seconds row writes 10:00 as
    // 731239200, where std::to_string gives 731239200.000000 in the other rows; both forms must
    // read.
    const std::vector<Case> cases{
        {"absent", std::nullopt, {}},
        {"a text, not data", DefaultsValue(std::string("{}")), {}},
        {"not JSON", data("{"), {}},
        {"a list", data("[1]"), {}},
        {"one text value", data(R"({"a#lead":)" + std::to_string(later) + R"(,"b#lead":"x"})"), {}},
        {"expired entries dropped",
         data(R"({"a#lead":)" + std::to_string(later) + R"(,"b#lead":)" + std::to_string(earlier) + "}"),
         {{"a#lead", Date::since2001(later)}}},
        {"whole seconds", data(R"({"a#start":731239200})"), {{"a#start", Date::since2001(731239200)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unexpiredDismissedPhases(c.stored, now), c.expected);
    }

    const PhaseDates entries{{"a#lead", at(10, 0)}, {"b#start", Date::since1970(std::nan(""))}};
    EXPECT_EQ(unexpiredDismissedPhases(dismissedPhasesValue(entries), now),
              (PhaseDates{{"a#lead", at(10, 0)}}))
        << "an entry no JSON number holds is left out, not the whole record lost";
}

TEST(DismissedPhases, StartUpLoadsWhatIsStillAheadAndRemovesTheRetiredRecord) {
    App app;
    // App has already launched once. Its services are dropped before the records are planted, so
    // that the launch below is the one that reads them, with nothing of the first process left to
    // write over them.
    app.services.reset();
    app.sim.defaults.set(kRetiredArmedPhasesKey, toBytes("{}"));
    app.sim.defaults.set(kDismissedPhasesKey,
                         dismissedPhasesValue({{"a#lead", at(10, 0)}, {"b#lead", at(8, 0)}}));
    app.launch();
    EXPECT_EQ(app.calendar().dismissedKeys(), (PhaseDates{{"a#lead", at(10, 0)}}));
    EXPECT_FALSE(app.sim.defaults.value(kRetiredArmedPhasesKey));
}

} // namespace
} // namespace qc
