/*
 * Exercises the calendar pane: its switch, lead time picker, access row, next call row and the
 * card for choosing calendars. The tests feed a simulated event store with calendars, events and
 * an authorisation status, show the pane, and then watch three things: the drawn text, the stored
 * settings and the lifecycle of the shared CalendarAutoArm. Authorisation and calendars are read
 * when the pane appears, so a test sets them before open() or hides and reopens the pane to have
 * them read again. Flipping the switch, picking a lead time and excluding a calendar are the
 * actions that can lead to a scan, and time moves under the tests' control.
 */
#include "SettingsFixture.h"

#include "detection/CalendarAutoArm.h"
#include "settings/CalendarChoiceCard.h"
#include "settings/CalendarSettingsView.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kLongEmpty =
    "No upcoming Zoom, Teams or Meet events found. Quietcurtain looks for a join link (zoom.us, "
    "teams.microsoft.com, meet.google.com, webex.com) in the event's URL, location or notes \u2014 a meeting "
    "with one of those words only in its title will not match.";

class CalendarPaneTest : public SettingsTest {
protected:
    // The tab is requested by its title before show(), so the pane comes up directly without a
    // later select() call. It can be called again after host.hide() to make the pane appear anew.
    void open() {
        state.pendingSettingsTab = "Calendar Auto-Arm";
        show();
    }
    void addCalendar(std::string id, std::string title, std::optional<std::string> account) {
        sim.eventStore.addCalendar(CalendarInfo{std::move(id), std::move(title), std::move(account)});
    }
    // A meeting with a Zoom link in the calendar, starting `minutes` from now.
    void addMeeting(std::string title, std::string calendar, double minutes) {
        // The title also serves as the event's identifier, so two meetings in one test need
        // different titles. With minutes = 60 the event starts 3600 seconds from now and lasts
        // 1800 seconds, half an hour.
        CalendarEvent event;
        // This copy has to come before the title is moved away below; after the move the string's
        // content is unspecified.
        event.identifier = title;
        event.calendarIdentifier = std::move(calendar);
        event.title = std::move(title);
        event.start = sim.runLoop.now() + minutes * 60;
        // The end is computed from the start, so the start must be assigned first.
        event.end = *event.start + 1800;
        event.url = "https://zoom.us/j/1";
        sim.eventStore.addEvent(event);
    }
    // Looks the picker up in the current tree on each call, so tests need not hold a node pointer
    // across a redraw. It is null when the pane shows no picker.
    const Node* picker() const { return in().find(Query::kind(NodeKind::picker)); }

    // The same shared instance that the pane drives, so its lifecycle tells whether an action in
    // the pane started or stopped scanning.
    CalendarAutoArm& autoArm = CalendarAutoArm::shared();
};

TEST_F(CalendarPaneTest, ShowsItsCardsForAFirstLaunch) {
    open();
    for (const char* text :
         {"CALENDAR AUTO-ARM", "Arm before scheduled calls", "Reads your calendar to get ahead of meetings",
          "When on, Quietcurtain arms Privacy Mode 15 minutes before any scheduled event whose invite has a "
          "Zoom, Microsoft Teams, Google Meet or Webex join link \u2014 so you're protected before you even "
          "join. Declined and cancelled events are skipped.",
          "ARM AHEAD OF THE MEETING", "Turn Privacy Mode on 15 minutes early",
          "A 2:00 PM call is protected from 1:45 PM.",
          "Longer means you are covered while people join early; shorter means your real desktop stays up "
          "until the last moment. Changing this rescans your calendar immediately.",
          "CALENDAR ACCESS", "Calendar access needed",
          "Grant access so Quietcurtain can see upcoming meetings.", "Grant Access", "NEXT DETECTED CALL",
          "Turn on Calendar Auto-Arm to scan for meetings.", "LAST CHECK", "Not checked yet",
          "Turn Calendar Auto-Arm on to start scanning.", "Works with Google & Exchange calendars",
          "Using Google Calendar? Add your Google account in System Settings \u25B8 Internet Accounts (with "
          "Calendars enabled) and its events appear here automatically \u2014 no separate sign-in needed."}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    EXPECT_EQ(in().isOn(Query::label("Arm before scheduled calls")), false);
    // The card listing the calendars is left out until access has been granted.
    EXPECT_FALSE(shows("CALENDARS TO WATCH"));
    const std::vector<std::string> segments{"1 min", "5 min", "10 min", "15 min", "30 min"};
    ASSERT_NE(picker(), nullptr);
    std::vector<std::string> shown;
    for (const Node& option : picker()->children)
        shown.push_back(option.text);
    EXPECT_EQ(shown, segments);
    // Selection and segment tags are strings, so the default lead time of 15 minutes is compared
    // as text.
    EXPECT_EQ(picker()->props.selection.get(), "15");
    // Showing the pane asks nothing.
    EXPECT_EQ(sim.eventStore.waitingRequests(), 0u);
}

TEST_F(CalendarPaneTest, TheLeadTimeNamesItsMinutesAndThePickerStoresThem) {
    struct Case {
        std::int64_t stored;
        const char* line;
        const char* example;
        bool offered; // the picker has a segment for it
    };
    // The values cover the singular wording at 1, an offered value at 30, and two that have no
    // segment. The example time is 2:00 PM less the stored minutes: 7 gives 1:53 PM, and 0 leaves
    // 2:00 PM. A value that is not offered is still described as stored, not rounded to the
    // nearest segment.
    const std::vector<Case> cases{
        {1, "Turn Privacy Mode on 1 minute early", "A 2:00 PM call is protected from 1:59 PM.", true},
        {30, "Turn Privacy Mode on 30 minutes early", "A 2:00 PM call is protected from 1:30 PM.", true},
        {0, "Turn Privacy Mode on 0 minutes early", "A 2:00 PM call is protected from 2:00 PM.", false},
        {7, "Turn Privacy Mode on 7 minutes early", "A 2:00 PM call is protected from 1:53 PM.", false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        state.set(Settings::calendarLeadMinutes, c.stored);
        // Hiding and reopening makes the pane appear afresh with the value just stored. In the
        // first round this closes the pane opened above the loop.
        host.hide();
        open();
        EXPECT_TRUE(shows(c.line));
        EXPECT_TRUE(shows(c.example));
        // The leading space ties the match to the whole number: with 0 stored, " 0 minutes before"
        // does not match inside "10 minutes before". Exactly one text may name the lead time this
        // way.
        EXPECT_EQ(in().findAll(Query::textContaining(" " + std::to_string(c.stored) +
                                                     (c.stored == 1 ? " minute before" : " minutes before")))
                      .size(),
                  1u);
        const std::string selected = picker()->props.selection.get();
        // The picker keeps the stored value as its selection even when no segment carries that
        // tag. With 7 stored, none of 1, 5, 10, 15 and 30 matches, so nothing is highlighted.
        const bool segmentSelected = std::any_of(picker()->children.begin(), picker()->children.end(),
                                                 [&](const Node& o) { return o.props.tag == selected; });
        EXPECT_EQ(segmentSelected, c.offered);
    }
    // The example does not move with the time of day.
    advance(5 * 3600);
    // The last case left 7 minutes in the store, which is why the expected example is 1:53 PM, now
    // five hours later.
    host.hide();
    open();
    EXPECT_TRUE(shows("A 2:00 PM call is protected from 1:53 PM."));

    // Off, picking only stores; on, it rescans at once.
    journal.take();
    // The journal was emptied just before, so an entry found after this pick would have come from
    // the pick.
    ASSERT_TRUE(in().select(Query::kind(NodeKind::picker), "5"));
    settle();
    EXPECT_EQ(state.get(Settings::calendarLeadMinutes), 5);
    EXPECT_TRUE(shows("Turn Privacy Mode on 5 minutes early"));
    EXPECT_TRUE(journal.take().empty());
    // The setting is written directly instead of through the switch, because flipping the switch
    // would also ask for calendar access and blur what the picker does by itself.
    state.set(Settings::calendarAutoArm, true);
    ASSERT_TRUE(in().select(Query::kind(NodeKind::picker), "10"));
    settle();
    EXPECT_EQ(journal.take(), std::vector<std::string>{"calendar evaluate"});
}

TEST_F(CalendarPaneTest, TheAccessRowFollowsTheAuthorisationAndItsButtonAsksOrRepairs) {
    struct Case {
        const char* name;
        CalendarAuthorization status;
        const char* title;
        const char* button; // none while granted
        std::size_t requests;
        std::vector<SettingsPane> opened;
    };
    // "Write only" and "never asked" look the same on screen but act differently. With write-only
    // access the button opens System Settings, while the undecided status makes it issue a
    // request. Denied and restricted share both wording and action.
    const std::vector<Case> cases{
        {"write only",
         CalendarAuthorization::writeOnly,
         "Calendar access needed",
         "Grant Access",
         0,
         {SettingsPane::calendars}},
        {"denied",
         CalendarAuthorization::denied,
         "Calendar access blocked",
         "Open System Settings",
         0,
         {SettingsPane::calendars}},
        {"restricted",
         CalendarAuthorization::restricted,
         "Calendar access blocked",
         "Open System Settings",
         0,
         {SettingsPane::calendars}},
        {"granted", CalendarAuthorization::fullAccess, "Calendar access granted", nullptr, 0, {}},
        // Last: its request stays waiting.
        {"never asked",
         CalendarAuthorization::notDetermined,
         "Calendar access needed",
         "Grant Access",
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.eventStore.status = c.status;
        // The opened panes are cleared per case so that the list compared below holds this tap's
        // result only. Waiting requests are not cleared, which is why the case that adds one must
        // come last.
        sim.systemSettings.opened.clear();
        // Read when the pane appears.
        open();
        EXPECT_TRUE(shows(c.title));
        // Either button text counts here, so the granted case proves that neither is drawn.
        EXPECT_EQ(shows("Grant Access") || shows("Open System Settings"), c.button != nullptr);
        if (c.button) {
            // The title is compared through a std::string so that the characters are compared and
            // not the two pointers. Blocked access has its own explanation, and the other cases
            // with a button share the general one.
            EXPECT_EQ(in().foreground(*in().find(Query::text(c.title == std::string("Calendar access blocked")
                                                                 ? "Access is turned off in System Settings. "
                                                                   "Enable Quietcurtain under Calendars."
                                                                 : "Grant access so Quietcurtain can see "
                                                                   "upcoming meetings."))),
                      Color::secondary);
            ASSERT_TRUE(in().tap(Query::text(c.button)));
            settle();
        } else {
            EXPECT_EQ(in().foreground(*in().find(Query::text("Reading events from macOS Calendar."))),
                      Color::green);
        }
        EXPECT_EQ(sim.eventStore.waitingRequests(), c.requests);
        EXPECT_EQ(sim.systemSettings.opened, c.opened);
        host.hide();
    }
}

TEST_F(CalendarPaneTest, TheSwitchAsksForAccessWhenTurnedOnAndStopsWhenTurnedOff) {
    addCalendar("work", "Work", "Office");
    // A leftover meeting is planted so that a scan which finds no event has something to clear.
    state.nextMeeting = UpcomingMeeting{"Old", sim.runLoop.now() + 600, "Zoom"};
    open();
    ASSERT_TRUE(in().toggle(Query::label("Arm before scheduled calls")));
    settle();
    EXPECT_TRUE(state.get(Settings::calendarAutoArm));
    // Access is still undecided at this point, so the flip stores the setting at once but leaves
    // one request waiting. The list of calendars stays hidden until that request is answered.
    EXPECT_EQ(sim.eventStore.waitingRequests(), 1u);
    EXPECT_FALSE(shows("CALENDARS TO WATCH"));
    // The grant shows the card with its list, and scanning starts.
    sim.eventStore.answerAccessRequests();
    settle();
    EXPECT_TRUE(shows("Calendar access granted"));
    EXPECT_TRUE(shows("CALENDARS TO WATCH"));
    EXPECT_TRUE(shows("Work"));
    EXPECT_EQ(autoArm.lifecycle(), CalendarAutoArm::Lifecycle::scanning);
    // The event store holds a calendar but no events, so the scan replaces the planted meeting
    // with the message for an empty result.
    EXPECT_TRUE(shows(kLongEmpty));
    ASSERT_TRUE(shows("Checked at 10:00:00 AM"));
    // The status is read from the store and not spelled out, so the checks ask only that the pane
    // shows what was stored, now and again after switching off.
    const std::string status = state.get(Settings::calendarLastCheckStatus);
    EXPECT_TRUE(shows(status));

    // Off stops and forgets the next meeting; the last check stays.
    state.nextMeeting = UpcomingMeeting{"Old", sim.runLoop.now() + 600, "Zoom"};
    // With one second gone, another check would read 10:00:01 AM. The text still says 10:00:00 AM
    // afterwards, so switching off did not check again.
    advance(1);
    ASSERT_TRUE(in().toggle(Query::label("Arm before scheduled calls")));
    settle();
    EXPECT_EQ(autoArm.lifecycle(), CalendarAutoArm::Lifecycle::idle);
    EXPECT_EQ(state.nextMeeting(), std::nullopt);
    EXPECT_TRUE(shows("Turn on Calendar Auto-Arm to scan for meetings."));
    EXPECT_TRUE(shows("Checked at 10:00:00 AM"));
    EXPECT_TRUE(shows(status));

    // With access refused, on sends the user to the system's settings.
    sim.eventStore.status = CalendarAuthorization::denied;
    // The switch was turned off above, so this flip turns it on again.
    ASSERT_TRUE(in().toggle(Query::label("Arm before scheduled calls")));
    settle();
    EXPECT_EQ(sim.systemSettings.opened, std::vector<SettingsPane>{SettingsPane::calendars});
}

TEST_F(CalendarPaneTest, ASwitchAlreadyOnWhenThePaneAppearsIsNoChange) {
    // The setting is on before the pane is first drawn. Only a flip made in the pane asks for
    // access or starts scanning, so appearing with it on must do neither.
    state.set(Settings::calendarAutoArm, true);
    open();
    EXPECT_EQ(sim.eventStore.waitingRequests(), 0u);
    EXPECT_EQ(autoArm.lifecycle(), CalendarAutoArm::Lifecycle::idle);
    // The wording follows the stored switch and not the lifecycle: the message for an empty result
    // shows although scanning is idle.
    EXPECT_TRUE(shows(kLongEmpty));
}

TEST_F(CalendarPaneTest, TheNextCallRowNamesTheMeetingAndWhenItStarts) {
    // The meeting is placed in the state directly with the switch still off, so the row shows what
    // is stored without any scan. Twelve times 60 seconds ahead of now is drawn as "in 12 min".
    state.nextMeeting = UpcomingMeeting{"Design review", sim.runLoop.now() + 12 * 60, "Microsoft Teams"};
    open();
    EXPECT_TRUE(shows("Design review"));
    EXPECT_TRUE(shows("Microsoft Teams \u00B7 in 12 min"));
    EXPECT_NE(in().find(Query::symbol("video.badge.checkmark")), nullptr);
    // A title is held to one line, so a long one cannot stretch the row.
    EXPECT_EQ(in().find(Query::text("Design review"))->props.lineLimit, 1);
}

TEST_F(CalendarPaneTest, ComingBackWithAccessGrantedStartsScanningOnlyWhenTheSwitchIsOn) {
    open();
    // The status changes while the pane is already showing, so the new value is not picked up
    // until the application becomes active again.
    sim.eventStore.status = CalendarAuthorization::fullAccess;
    sim.shell.didBecomeActive.emit();
    settle();
    EXPECT_TRUE(shows("Calendar access granted"));
    EXPECT_EQ(autoArm.lifecycle(), CalendarAutoArm::Lifecycle::idle);

    // Access was already granted in the first half, so the stored switch is the only thing that
    // differs from the activation that left scanning idle.
    state.set(Settings::calendarAutoArm, true);
    sim.shell.didBecomeActive.emit();
    settle();
    EXPECT_EQ(autoArm.lifecycle(), CalendarAutoArm::Lifecycle::scanning);

    // Hidden, the pane no longer listens.
    autoArm.stop();
    host.hide();
    sim.shell.didBecomeActive.emit();
    settle();
    EXPECT_EQ(autoArm.lifecycle(), CalendarAutoArm::Lifecycle::idle);
}

TEST_F(CalendarPaneTest, TheChoiceCardListsCalendarsByAccountAndSwitchesExcludeThem) {
    sim.eventStore.status = CalendarAuthorization::fullAccess;
    addCalendar("p", "Personal", "Office");
    addCalendar("h", "Holidays", std::nullopt);
    addCalendar("w", "Work", "Office");
    addCalendar("w2", "Work", "Home");
    // "gone" belongs to no calendar in the store and has to survive the edits below. "w2" begins
    // as an excluded calendar.
    state.setCalendarExcludedIDs({"gone", "w2"});
    open();
    EXPECT_TRUE(shows("Switch off calendars whose events should never arm Privacy Mode. A calendar you add "
                      "later is watched until you switch it off."));
    auto* card = in().component<CalendarChoiceCard>();
    ASSERT_NE(card, nullptr);
    std::vector<std::string> order;
    for (const CalendarChoice& c : card->calendars())
        order.push_back(c.id);
    // Calendars are sorted by account and then by title, with those lacking an account first:
    // Holidays, then Work under Home, then Personal and Work under Office. The identifiers tell
    // the two calendars named Work apart.
    EXPECT_EQ(order, (std::vector<std::string>{"h", "w2", "p", "w"}));
    // A calendar without an account shows one line.
    EXPECT_EQ(in().findAll(Query::text("Office")).size(), 2u);
    EXPECT_EQ(in().findAll(Query::text("Home")).size(), 1u);
    EXPECT_EQ(in().isOn(Query::label("Watch Personal")), true);
    EXPECT_EQ(in().isOn(Query::label("Watch Holidays")), true);

    // Switching off adds to the stored, sorted list; an unknown identifier stays.
    ASSERT_TRUE(in().toggle(Query::label("Watch Personal")));
    settle();
    // Identifiers are stored as one sorted string separated by line breaks, so adding "p" to
    // "gone" and "w2" puts it between them.
    EXPECT_EQ(state.get(Settings::calendarExcludedIDsRaw), "gone\np\nw2");
    EXPECT_EQ(in().isOn(Query::label("Watch Personal")), false);
    // Off, nothing is scanned.
    EXPECT_EQ(state.calendarLastCheck(), std::nullopt);

    // On, a switch rescans at once with the new choice.
    state.set(Settings::calendarAutoArm, true);
    // The meeting is an hour ahead in Holidays, which is still watched, so the next flip decides
    // whether it counts.
    addMeeting("Standup", "h", 60);
    ASSERT_TRUE(in().toggle(Query::label("Watch Holidays")));
    settle();
    EXPECT_EQ(state.get(Settings::calendarExcludedIDsRaw), "gone\nh\np\nw2");
    // No check had been recorded before, so a time here proves that the scan ran. Without it, the
    // missing meeting below could simply mean that nothing was scanned.
    EXPECT_NE(state.calendarLastCheck(), std::nullopt);
    EXPECT_EQ(state.nextMeeting(), std::nullopt) << "the meeting's calendar is excluded now";
    // Watching Holidays again removes only "h" from the list and rescans. Standup stayed in the
    // event store throughout, so it now becomes the next meeting.
    ASSERT_TRUE(in().toggle(Query::label("Watch Holidays")));
    settle();
    EXPECT_EQ(state.get(Settings::calendarExcludedIDsRaw), "gone\np\nw2");
    ASSERT_TRUE(state.nextMeeting().has_value());
    EXPECT_TRUE(shows("Standup"));
}

TEST_F(CalendarPaneTest, TheChoiceCardReadsTheStoreOnlyWhenItComesIntoView) {
    sim.eventStore.status = CalendarAuthorization::fullAccess;
    open();
    EXPECT_TRUE(shows("No calendars found."));
    // The calendar arrives while the card is on screen. The old text must remain until the pane is
    // hidden and opened again, which is when the list is read anew.
    addCalendar("one", "Only", std::nullopt);
    settle();
    EXPECT_TRUE(shows("No calendars found."));
    host.hide();
    open();
    EXPECT_TRUE(shows("Only"));
    // A single calendar has no divider under it.
    const Node* row = in().find(Query::id("one"));
    ASSERT_NE(row, nullptr);
    // Searching from the row's own node keeps dividers elsewhere in the pane out of the result.
    EXPECT_TRUE(Inspector(*row).findAll(Query::kind(NodeKind::divider)).empty());
}

} // namespace
} // namespace qc::test
