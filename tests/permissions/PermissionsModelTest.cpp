/*
 * Tests the rows that PermissionsModel builds for Accessibility, Calendar, Focus and Login Items,
 * with their states, hints and fixes, and the background check of the user's Shortcuts. A World
 * describes one situation; a Desktop writes it into a simulated platform and the shared AppState,
 * and the test then calls refresh() and reads the rows. refresh() updates the rows at once, but
 * the listing of the Shortcuts ends on the simulated run loop. A test that wants its answer must
 * therefore drain or advance that loop, and one that does not sees the Focus row still being
 * checked.
 */
#include "permissions/PermissionsModel.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "protections/NotificationShield.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc::test {
namespace {

using State = PermissionItem::State;
using Guard = AppState::PasteGuardState;

const std::string kChecking = "Checking\u2026";
const std::string kSandboxText =
    "The App Store build cannot list Shortcuts inside its sandbox or verify their result. Create "
    "\u201CQuietcurtain DND On\u201D and \u201CQuietcurtain DND Off\u201D with the correct Focus actions.";
// Shared by the denied and the write-only hints. It is a std::string, not a literal, so that the
// cases below can join it with +.
const std::string kDeniedAdvice =
    "macOS will not prompt again, so the switch in System Settings \u25B8 Privacy & Security \u25B8 "
    "Calendars "
    "is the only way back. If Quietcurtain is not in that list, it has not asked yet on this build \u2014 "
    "quit and reopen it, then try Allow Access once more.";

// What the desktop and the settings say, one case of the table.
struct World {
    // The defaults describe a desktop that needs no attention: trusted, paste guard on, calendar
    // auto-arm off, no login item waiting. A case names only what differs, and designated
    // initialisers must keep the order of these fields.
    bool trusted = true;
    bool pasteGuard = true;
    Guard guard = Guard::idle;
    bool calendarAutoArm = false;
    CalendarAuthorization calendar = CalendarAuthorization::notDetermined;
    bool doNotDisturb = true;
    bool blockNotifications = true;
    bool sandboxed = false;
    LoginItemStatus loginItem = LoginItemStatus::notRegistered;
    std::optional<std::string> requestNote{};
};

// A fresh simulated desktop with the user's Shortcuts tool; its "list" takes listSeconds and names the
// Shortcuts in `made`. The model is built without the refresh of its first shared use.
struct Desktop {
    explicit Desktop(const World& world = {}) {
        // The handler reads made and listSeconds at the time the tool runs, so a test may change
        // them after construction. It captures this, so a Desktop must stay where it was built.
        sim.processes.install(NotificationShield::toolPath,
                              [this](const std::vector<std::string>& arguments) {
                                  SimProcesses::Outcome outcome;
                                  // Other arguments get a default outcome, without output or delay
                                  // set here.
                                  if (arguments == std::vector<std::string>{"list"}) {
                                      for (const auto& name : made)
                                          outcome.output += name + "\n";
                                      outcome.seconds = listSeconds;
                                  }
                                  return outcome;
                              });
        // The members, the model among them, are built before this body runs. What is written here
        // therefore reaches the rows through the refresh() that the test calls next.
        sim.accessibility.trusted = world.trusted;
        sim.defaults.set(std::string(Settings::blockSensitivePaste.key), world.pasteGuard);
        sim.defaults.set(std::string(Settings::calendarAutoArm.key), world.calendarAutoArm);
        sim.defaults.set(std::string(Settings::enableDoNotDisturb.key), world.doNotDisturb);
        sim.defaults.set(std::string(Settings::blockNotificationsWhileSharing.key), world.blockNotifications);
        sim.eventStore.status = world.calendar;
        sim.loginItems.current = world.loginItem;
        if (world.sandboxed) sim.environment.variables["APP_SANDBOX_CONTAINER_ID"] = "container";
        // These two are not stored settings but fields of the shared AppState that state refers
        // to, so they are set directly and not through the defaults.
        state.pasteGuardState = world.guard;
        state.calendarRequestNote = world.requestNote;
    }

    // Null when there is no such row. The pointer leads into the model's own list, which a refresh
    // may replace, so look the row up again after each refresh or run of the loop.
    const PermissionItem* row(const std::string& id) const {
        const auto& rows = model.items();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const PermissionItem& r) { return r.id == id; });
        return it == rows.end() ? nullptr : &*it;
    }
    // Counts a listing from its start, not from its end, so a test can see 1 while the tool is
    // still running. Runs with other arguments are left out.
    std::size_t listRuns() const {
        return std::count_if(sim.processes.runs().begin(), sim.processes.runs().end(), [](const auto& run) {
            return run.arguments == std::vector<std::string>{"list"};
        });
    }

    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};
    AppState& state = AppState::shared();
    // Both Shortcuts exist unless a test says otherwise, so a finished listing turns the Focus row
    // to granted.
    std::vector<std::string> made{NotificationShield::onShortcutName, NotificationShield::offShortcutName};
    double listSeconds = 0;
    PermissionsModel& model = services.get<PermissionsModel>();
};

// One row as a case expects it: its state and the label of its fix ("" for none).
struct RowExpectation {
    std::string id;
    State state;
    std::string fix;
};

TEST(PermissionsModelTest, RowsFollowTheSettingsAndWhatTheSystemAllows) {
    struct Case {
        const char* name;
        World world;
        std::vector<RowExpectation> rows;
        bool needsAttention;
    };
    // Auto-arm must be on for the status to matter; while it is off the row is "not needed" even
    // when access was denied.
    auto calendarOn = [](CalendarAuthorization status) {
        World w;
        w.calendarAutoArm = true;
        w.calendar = status;
        return w;
    };
    // A value outside those the model knows, to reach its fallback: the state becomes unknown,
    // which does not ask for attention.
    const auto unrecognised = static_cast<CalendarAuthorization>(7);
    // A case lists only the rows it is about, but needsAttention speaks for all of them. Missing,
    // not asked and failed rows call for attention; granted, not needed and unknown ones do not.
    // So "first launch" is true because of Accessibility alone, although the Focus row is still
    // unknown.
    const std::vector<Case> cases{
        {"first launch: not trusted, calendar auto-arm off, Shortcuts not yet checked",
         World{.trusted = false},
         {{"accessibility", State::missing(), "Ask macOS"},
          {"calendar", State::notNeeded(), "Turn on Calendar Auto-Arm"},
          {"dnd", State::unknown(kChecking), "Open Shortcuts"}},
         true},
        {"paste guard switched off while trusted",
         World{.pasteGuard = false},
         {{"accessibility", State::notNeeded(), "Turn on the Paste Guard"},
          {"calendar", State::notNeeded(), "Turn on Calendar Auto-Arm"},
          {"dnd", State::unknown(kChecking), "Open Shortcuts"}},
         false},
        {"paste guard switched off and not trusted: not needed wins",
         World{.trusted = false, .pasteGuard = false},
         {{"accessibility", State::notNeeded(), "Turn on the Paste Guard"}},
         false},
        {"trusted, but the paste guard reports failure",
         World{.guard = Guard::failed},
         {{"accessibility",
           State::failed(
               "Granted, but macOS still refuses the paste guard \u2014 remove Quietcurtain from the "
               "Accessibility list with \u201C\u2212\u201D and add it again with \u201C+\u201D."),
           ""}},
         true},
        {"trusted, the paste guard waiting for Accessibility is not a failure",
         World{.guard = Guard::needsAccessibility},
         {{"accessibility", State::granted(), ""}},
         false},
        {"calendar never asked",
         calendarOn(CalendarAuthorization::notDetermined),
         {{"calendar", State::notAsked(), "Allow Access\u2026"}},
         true},
        {"calendar full access",
         calendarOn(CalendarAuthorization::fullAccess),
         {{"calendar", State::granted(), ""}},
         false},
        {"calendar restricted",
         calendarOn(CalendarAuthorization::restricted),
         {{"calendar", State::missing(), "Allow Access\u2026"}},
         true},
        {"calendar denied",
         calendarOn(CalendarAuthorization::denied),
         {{"calendar", State::missing(), "Allow Access\u2026"}},
         true},
        {"calendar write-only",
         calendarOn(CalendarAuthorization::writeOnly),
         {{"calendar", State::missing(), "Allow Access\u2026"}},
         true},
        {"calendar status this build does not know",
         calendarOn(unrecognised),
         {{"calendar", State::unknown("macOS reported a status this build does not recognise."),
           "Allow Access\u2026"}},
         false},
        {"calendar auto-arm off whatever the status",
         World{.calendar = CalendarAuthorization::denied},
         {{"calendar", State::notNeeded(), "Turn on Calendar Auto-Arm"}},
         false},
        {"Focus feature off: both settings off",
         World{.doNotDisturb = false, .blockNotifications = false},
         {{"dnd", State::notNeeded(), "Turn on the Notification Blocker"}},
         false},
        {"Focus row in use through notification blocking alone",
         World{.doNotDisturb = false},
         {{"dnd", State::unknown(kChecking), "Open Shortcuts"}},
         false},
        {"sandboxed edition: the Shortcuts cannot be listed",
         World{.sandboxed = true},
         {{"dnd", State::unknown(kSandboxText), "Open Shortcuts"}},
         false},
        {"login item waiting for approval: a fourth row",
         World{.loginItem = LoginItemStatus::requiresApproval},
         {{"accessibility", State::granted(), ""},
          {"calendar", State::notNeeded(), "Turn on Calendar Auto-Arm"},
          {"dnd", State::unknown(kChecking), "Open Shortcuts"},
          {"loginitems", State::missing(), ""}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop(c.world);
        // The run loop is not drained after this, so the listing has not answered and a Focus row
        // in use still says that it is checking.
        desktop.model.refresh();
        for (const auto& expected : c.rows) {
            SCOPED_TRACE(expected.id);
            const PermissionItem* row = desktop.row(expected.id);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->state, expected.state)
                << "kind " << static_cast<int>(row->state.kind()) << " " << row->state.text();
            // An absent fix compares as an empty label, so "" in a case means that the row must
            // offer no button.
            EXPECT_EQ(row->fix ? row->fix->label : "", expected.fix);
        }
        // The Login Items row exists only while macOS waits for the user's approval; the other
        // three are there in every case.
        const bool loginRow = c.world.loginItem == LoginItemStatus::requiresApproval;
        EXPECT_EQ(desktop.model.items().size(), loginRow ? 4u : 3u);
        EXPECT_EQ(desktop.model.needsAttention(), c.needsAttention);
    }
}

TEST(PermissionsModelTest, RowsComeInOrderWithTheirOwnTextsAndLinks) {
    // Waiting for approval brings in the fourth row, so that one refresh shows all of them.
    Desktop desktop(World{.loginItem = LoginItemStatus::requiresApproval});
    desktop.model.refresh();
    struct Expected {
        const char* id;
        const char* icon;
        PermissionItem::Tint tint;
        const char* title;
        const char* feature;
        SettingsPane pane;
    };
    const std::vector<Expected> expected{
        {"accessibility", "hand.raised.fill", PermissionItem::Tint::orange, "Accessibility",
         "Accidental-Paste Guard", SettingsPane::accessibility},
        {"calendar", "calendar", PermissionItem::Tint::red, "Calendar", "Calendar Auto-Arm",
         SettingsPane::calendars},
        {"dnd", "moon.fill", PermissionItem::Tint::indigo, "Focus / Do Not Disturb", "Notification Blocker",
         SettingsPane::focus},
        {"loginitems", "power", PermissionItem::Tint::green, "Login Items", "Launch at login",
         SettingsPane::loginItems},
    };
    const auto& rows = desktop.model.items();
    // Must be an ASSERT: the loop reads both lists by the same index, and a shorter one would be
    // read past its end.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].icon, expected[i].icon);
        EXPECT_EQ(rows[i].tint, expected[i].tint);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].feature, expected[i].feature);
        // The link is built by the same deepLink() the platform offers, so this checks which pane
        // a row chose and not the wording of the address.
        EXPECT_EQ(rows[i].settingsURL, std::string(deepLink(expected[i].pane)));
        EXPECT_FALSE(rows[i].reason.empty());
        EXPECT_FALSE(rows[i].consequence.empty());
    }
    // The Focus row names both Shortcuts, exactly as the user must name them.
    EXPECT_NE(rows[2].reason.find("\u201CQuietcurtain DND On\u201D and \u201CQuietcurtain DND Off\u201D"),
              std::string::npos);
    // Index 2 is the Focus row and index 3 Login Items, as the table above has just confirmed.
    EXPECT_EQ(rows[2].regrantHint,
              "Both Shortcuts must be named exactly as above \u2014 Quietcurtain runs them by name.");
    EXPECT_EQ(rows[3].regrantHint, std::nullopt);
}

TEST(PermissionsModelTest, AccessibilityHintDependsOnTheTrust) {
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        Desktop desktop(World{.trusted = trusted});
        desktop.model.refresh();
        // A reference into the row, valid because nothing refreshes the model before it is read.
        const auto& hint = desktop.row("accessibility")->regrantHint;
        ASSERT_TRUE(hint.has_value());
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the hint begins with this text. The rest of the wording is left open.
        EXPECT_EQ(hint->rfind(trusted ? "macOS drops this grant" : "If Quietcurtain is already listed", 0),
                  0u)
            << *hint;
    }
}

TEST(PermissionsModelTest, CalendarHintSaysWhatTheSystemReportsAfterTheLastRequestsNote) {
    struct Case {
        const char* name;
        World world;
        std::optional<std::string> hint;
    };
    // Switches auto-arm on, without which there is no hint at all, and optionally adds the note
    // left by the last request.
    auto on = [](CalendarAuthorization status, std::optional<std::string> note = std::nullopt) {
        return World{.calendarAutoArm = true, .calendar = status, .requestNote = std::move(note)};
    };
    // A hint is the note and a blank, if there is a note, then "macOS reports: " with the status,
    // a full stop and a blank, then the advice. "You declined access." with write-only thus gives
    // the note, the status line and kDeniedAdvice in a row. An unrecognised status has no advice,
    // which is why its text ends in a blank. With full access, or with auto-arm off, even an
    // existing note is dropped.
    const std::vector<Case> cases{
        {"write-only after a refusal", on(CalendarAuthorization::writeOnly, "You declined access."),
         "You declined access. macOS reports: write-only (not enough \u2014 events cannot be read). " +
             kDeniedAdvice},
        {"never asked, no note", on(CalendarAuthorization::notDetermined),
         std::string("macOS reports: not asked yet. Clicking Allow Access shows the macOS prompt.")},
        {"restricted", on(CalendarAuthorization::restricted),
         std::string("macOS reports: restricted by this Mac's policy. A profile or parental control on this "
                     "Mac is blocking calendar access; the app cannot override it.")},
        {"denied", on(CalendarAuthorization::denied), "macOS reports: denied. " + kDeniedAdvice},
        {"unrecognised status: the line ends in a full stop and a blank",
         on(static_cast<CalendarAuthorization>(9)), std::string("macOS reports: an unrecognised state. ")},
        {"full access: no hint", on(CalendarAuthorization::fullAccess, "Asking macOS\u2026"), std::nullopt},
        {"switched off: no hint",
         World{.calendar = CalendarAuthorization::denied, .requestNote = "You declined access."},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop(c.world);
        desktop.model.refresh();
        EXPECT_EQ(desktop.row("calendar")->regrantHint, c.hint);
    }
}

TEST(PermissionsModelTest, EachFixDoesWhatItsLabelSays) {
    struct Case {
        const char* name;
        World world;
        const char* row;
        const char* label;
        std::function<void(Desktop&)> check;
    };
    // Each check runs after the row's fix and looks at the effect on the simulated system, not at
    // the rows.
    const std::vector<Case> cases{
        {"paste guard switched on, then the guard brought in line", World{.pasteGuard = false},
         "accessibility", "Turn on the Paste Guard",
         [](Desktop& d) {
             // The setting must be on and the sync must be the last entry. Other entries may come
             // before it, so only the end of the journal is compared.
             EXPECT_TRUE(d.state.get(Settings::blockSensitivePaste));
             const auto entries = d.journal.take();
             ASSERT_FALSE(entries.empty());
             EXPECT_EQ(entries.back(), "paste guard sync");
         }},
        {"the system asked for the trust", World{.trusted = false}, "accessibility", "Ask macOS",
         [](Desktop& d) { EXPECT_EQ(d.sim.accessibility.prompts, 1u); }},
        {"calendar auto-arm switched on and access asked for", World{}, "calendar",
         "Turn on Calendar Auto-Arm",
         [](Desktop& d) {
             // One click does two things here. The default world has a calendar that was never
             // asked, so the click also leads to exactly one request.
             EXPECT_TRUE(d.state.get(Settings::calendarAutoArm));
             EXPECT_EQ(d.sim.eventStore.requests, 1);
         }},
        {"a denied calendar sends the user to the system's settings",
         World{.calendarAutoArm = true, .calendar = CalendarAuthorization::denied}, "calendar",
         "Allow Access\u2026",
         [](Desktop& d) {
             // The label is the same as for a calendar never asked, but the effect is not: macOS
             // would not prompt again after a refusal, so no request is made and the Calendars
             // pane opens instead.
             EXPECT_EQ(d.sim.eventStore.requests, 0);
             EXPECT_EQ(d.sim.systemSettings.opened, std::vector<SettingsPane>{SettingsPane::calendars});
         }},
        {"the Shortcuts application opened", World{}, "dnd", "Open Shortcuts",
         [](Desktop& d) { EXPECT_EQ(d.sim.workspace.openedURLs, std::vector<std::string>{"shortcuts://"}); }},
        {"notification blocking switched on", World{.doNotDisturb = false, .blockNotifications = false},
         "dnd", "Turn on the Notification Blocker",
         [](Desktop& d) {
             // Either setting brings the Focus row into use. The fix turns on notification
             // blocking alone and leaves the Do Not Disturb setting off.
             EXPECT_TRUE(d.state.get(Settings::blockNotificationsWhileSharing));
             EXPECT_FALSE(d.state.get(Settings::enableDoNotDisturb));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop(c.world);
        desktop.model.refresh();
        const PermissionItem* row = desktop.row(c.row);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->fix.has_value());
        // Stops before anything is run if the row offers another fix than the one this case is
        // about.
        ASSERT_EQ(row->fix->label, c.label);
        // Drops what construction and the refresh wrote, so that the entries a check reads come
        // from the fix.
        desktop.journal.take();
        row->fix->run();
        c.check(desktop);
    }
}

TEST(PermissionsModelTest, FocusRowIsCompletedByTheCheckOfTheShortcuts) {
    struct Case {
        const char* name;
        std::vector<std::string> made;
        bool toolInstalled;
        State state;
        bool needsAttention;
    };
    // Both names must be in the listing: with the On Shortcut alone the row is missing, not partly
    // granted. A tool that is not installed gives the same missing state and does not leave the
    // row unknown.
    const std::vector<Case> cases{
        {"both Shortcuts made",
         {NotificationShield::onShortcutName, NotificationShield::offShortcutName},
         true,
         State::granted(),
         false},
        {"only the On Shortcut", {NotificationShield::onShortcutName}, true, State::missing(), true},
        {"the tool is missing", {}, false, State::missing(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop;
        desktop.made = c.made;
        // The constructor has installed the tool already, so it is taken away again before the
        // first refresh can start it.
        if (!c.toolInstalled) desktop.sim.processes.uninstall(NotificationShield::toolPath);
        desktop.model.refresh();
        // Before the loop runs, the answer is open in each case and must not raise an alarm. Only
        // the finished listing may turn the row to missing and ask for attention.
        EXPECT_EQ(desktop.row("dnd")->state, State::unknown(kChecking));
        EXPECT_FALSE(desktop.model.needsAttention());
        desktop.sim.runLoop.runUntilIdle();
        EXPECT_EQ(desktop.row("dnd")->state, c.state);
        EXPECT_EQ(desktop.model.needsAttention(), c.needsAttention);
        EXPECT_FALSE(desktop.model.isCheckingShortcuts());
    }
}

TEST(PermissionsModelTest, ACheckThatFindsTheSameAnswerRefreshesNothing) {
    Desktop desktop;
    int announcements = 0;
    auto counting = desktop.model.items.changed.connect([&](const auto&) { ++announcements; });
    // Each refresh of a Focus row in use asks for a check. If an unchanged answer caused a refresh
    // as well, the two would start each other without end and the loop would not become idle.
    desktop.model.refresh();
    desktop.sim.runLoop.runUntilIdle();
    // The first answer is new: one more refresh, whose own check finds the same and ends there.
    EXPECT_EQ(desktop.listRuns(), 2u);
    // One announcement for the refresh above and one for the refresh that the new answer caused.
    // The second listing brings none.
    EXPECT_EQ(announcements, 2);

    desktop.made.pop_back(); // the user deletes the Off Shortcut
    desktop.model.refresh();
    desktop.sim.runLoop.runUntilIdle();
    EXPECT_EQ(desktop.row("dnd")->state, State::missing());
    // The changed answer repeats the pattern: one listing finds the Off Shortcut gone, and the
    // refresh that follows starts another, which confirms it. That makes 2 + 2.
    EXPECT_EQ(desktop.listRuns(), 4u);
    EXPECT_EQ(announcements, 4);
}

TEST(PermissionsModelTest, AtMostOneCheckRunsAndRefreshesDuringItAskForExactlyOneMore) {
    Desktop desktop;
    // Settles the first answer beforehand. Otherwise the extra refresh that a new answer causes
    // would be counted among the listings below.
    desktop.model.refresh();
    desktop.sim.runLoop.runUntilIdle(); // the Shortcuts are known: granted
    const std::size_t before = desktop.listRuns();
    desktop.listSeconds = 5;

    // Ten rounds of 0.4 seconds make 4 seconds, less than the 5 a listing takes. The first refresh
    // starts the listing and the other nine fall within it.
    for (int i = 0; i < 10; ++i) {
        desktop.model.refresh(); // as the Permissions pane does every 2 seconds, and more
        desktop.sim.runLoop.advance(0.4);
    }
    EXPECT_EQ(desktop.listRuns() - before, 1u) << "one listing for ten refreshes";
    EXPECT_LE(desktop.sim.processes.runningCount(), 1u);

    desktop.sim.runLoop.advance(1); // the listing ends; the refreshes made during it get one more
    // The loop has now reached 5 seconds. The nine refreshes made meanwhile are answered by a
    // single new listing, which will run until second 10, so the model still says that it is
    // checking.
    EXPECT_EQ(desktop.listRuns() - before, 2u);
    EXPECT_LE(desktop.sim.processes.runningCount(), 1u);
    EXPECT_TRUE(desktop.model.isCheckingShortcuts());

    desktop.sim.runLoop.advance(5); // that one finds the same answer, and nothing asked for more
    EXPECT_EQ(desktop.listRuns() - before, 2u);
    EXPECT_FALSE(desktop.model.isCheckingShortcuts());
    EXPECT_EQ(desktop.row("dnd")->state, State::granted());
}

TEST(PermissionsModelTest, NoCheckWhileTheFocusRowIsNotInUseOrTheEditionIsSandboxed) {
    // With both settings off the Focus row is not needed, and in the sandboxed edition the
    // Shortcuts cannot be listed.
    for (const World& world :
         {World{.doNotDisturb = false, .blockNotifications = false}, World{.sandboxed = true}}) {
        Desktop desktop(world);
        desktop.model.refresh();
        // Drained so that a check posted for a later turn would be counted too, not only one
        // started inside refresh().
        desktop.sim.runLoop.runUntilIdle();
        EXPECT_EQ(desktop.listRuns(), 0u);
    }
}

TEST(PermissionsModelTest, AnAnswerArrivingAfterTheModelIsGoneIsDropped) {
    Desktop desktop;
    desktop.listSeconds = 3;
    // A second model beside the one the Desktop holds, so that it can be destroyed while the
    // services and the run loop live on.
    auto own = std::make_unique<PermissionsModel>(desktop.services);
    own->refresh();
    ASSERT_TRUE(own->isCheckingShortcuts());
    own.reset();
    // Goes past the 3 seconds of the listing, so its answer arrives when the model has been gone
    // for some time.
    desktop.sim.runLoop.advance(5);
    // A first answer would count as new and bring a refresh with a second listing. That there is
    // still one shows that the answer was dropped.
    EXPECT_EQ(desktop.listRuns(), 1u);
}

TEST(PermissionsModelTest, FirstSharedUseBuildsTheModelAndRefreshesItOnce) {
    // Set up by hand, because a Desktop takes the model from the services while it is being built,
    // and shared() would then no longer be the first use.
    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};
    PermissionsModel& first = PermissionsModel::shared();
    EXPECT_EQ(first.items().size(), 3u);
    // Counts the refreshes: the trust has been looked up once, so the rows come from a single
    // refresh made by shared() itself.
    EXPECT_EQ(sim.accessibility.checks, 1u);
    EXPECT_EQ(&PermissionsModel::shared(), &first);
    EXPECT_EQ(sim.accessibility.checks, 1u) << "later uses do not refresh";
}

} // namespace
} // namespace qc::test
