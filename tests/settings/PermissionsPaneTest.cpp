/*
 * Checks how permission items become what the user reads and can press: the summary over all of
 * them, the pill for one state, the rows with their remedies and info popovers, and where a
 * settings address is sent. The summary and pill tables work without a window. The pane tests put
 * hand-made items into the fixture's permissions model, open the window on that tab, find a row by
 * climbing from its title and act inside it. Rows and popovers are looked up again after a step
 * that may rebuild the tree.
 */
#include "SettingsFixture.h"

#include "settings/PermissionRow.h"
#include "settings/PermissionsSettingsView.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

using State = PermissionItem::State;

// Builds an item whose texts follow from its id: "dnd" gives "Title of dnd", "Why dnd" and the
// button "Fix dnd". Rows are found by these titles, so ids must differ within one window. By
// default the item has both remedies, with a fix that does nothing and a link to the accessibility
// page whatever the id.
PermissionItem row(std::string id, std::string feature, State state, bool fix = true, bool link = true,
                   std::optional<std::string> hint = std::nullopt) {
    PermissionItem item;
    item.id = id;
    item.icon = "hand.raised.fill";
    item.title = "Title of " + id;
    item.feature = std::move(feature);
    item.reason = "Why " + id;
    item.consequence = "Without " + id;
    item.state = std::move(state);
    if (fix) item.fix = PermissionItem::Fix{"Fix " + id, [] {}};
    if (link) item.settingsURL = std::string(deepLink(SettingsPane::accessibility));
    item.regrantHint = std::move(hint);
    return item;
}

TEST(PermissionsSummary, NamesWhatStopsOrWhatCannotBeConfirmed) {
    struct Case {
        const char* name;
        std::vector<PermissionItem> items;
        PermissionsSummary expected;
    };
    // Missing, failed and not asked count as blocking; granted and not needed do not. With a
    // failed, a not asked and a granted row the headline says 2, and the detail joins the two
    // features in item order. An unknown row is mentioned only when nothing blocks, and in the
    // secondary colour, not orange. Unknown with the reason "Checking…" is left out altogether, so
    // that row alone gives the same green summary as no rows.
    const std::vector<Case> cases{
        {"one missing",
         {row("accessibility", "Accidental-Paste Guard", State::missing()),
          row("calendar", "Calendar Auto-Arm", State::notNeeded())},
         {"1 feature you switched on cannot run yet.", "Accidental-Paste Guard",
          "exclamationmark.triangle.fill", Color::orange}},
        {"two blocking, in the model's order; a failed one counts",
         {row("accessibility", "Accidental-Paste Guard", State::failed("re-add")),
          row("calendar", "Calendar Auto-Arm", State::notAsked()),
          row("dnd", "Notification Blocker", State::granted())},
         {"2 features you switched on cannot run yet.", "Accidental-Paste Guard \u00B7 Calendar Auto-Arm",
          "exclamationmark.triangle.fill", Color::orange}},
        {"a blocking row hides an unconfirmed one",
         {row("dnd", "Notification Blocker", State::unknown("sandboxed")),
          row("calendar", "Calendar Auto-Arm", State::missing())},
         {"1 feature you switched on cannot run yet.", "Calendar Auto-Arm", "exclamationmark.triangle.fill",
          Color::orange}},
        {"one that cannot be confirmed",
         {row("dnd", "Notification Blocker", State::unknown("sandboxed")),
          row("accessibility", "Accidental-Paste Guard", State::granted())},
         {"Everything that can be checked is ready \u2014 1 can't be confirmed from here.",
          "Can't be confirmed: Notification Blocker", "exclamationmark.triangle.fill", Color::secondary}},
        {"a row still being checked is neither",
         {row("dnd", "Notification Blocker", State::unknown("Checking\u2026"))},
         {"Everything you have switched on can run.",
          "No permission is outstanding for the features you are using.", "checkmark.seal.fill",
          Color::green}},
        {"no rows",
         {},
         {"Everything you have switched on can run.",
          "No permission is outstanding for the features you are using.", "checkmark.seal.fill",
          Color::green}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PermissionsSummary summary = summarize(c.items);
        // Each part is compared by itself, so that a failure names the one that differs.
        EXPECT_EQ(summary.headline, c.expected.headline);
        EXPECT_EQ(summary.detail, c.expected.detail);
        EXPECT_EQ(summary.symbol, c.expected.symbol);
        EXPECT_EQ(summary.tint, c.expected.tint);
    }
}

TEST(PermissionStatusPill, NamesEachStateInItsColour) {
    struct Case {
        State state;
        const char* text;
        Color color;
    };
    // The reason inside a state can change the pill: unknown shows "Checking…" as it stands, but
    // turns "sandboxed" into "Can't tell". The reason of a failed state stays off the pill and is
    // left to the popover's status note.
    const std::vector<Case> cases{{State::unknown("Checking\u2026"), "Checking\u2026", Color::secondary},
                                  {State::unknown("sandboxed"), "Can't tell", Color::secondary},
                                  {State::failed("re-add"), "Not working", Color::orange},
                                  {State::granted(), "Granted", Color::green},
                                  {State::missing(), "Not granted", Color::orange},
                                  {State::notAsked(), "Not asked yet", Color::blue},
                                  {State::notNeeded(), "Not needed", Color::secondary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Node pill = StatusPill(c.state);
        const Inspector in(pill);
        // Comparing the full list also catches a pill that prints its reason beside the label. It
        // has to be an assertion, because the next check dereferences the node with this text.
        ASSERT_EQ(in.texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(in.foreground(*in.find(Query::text(c.text))), c.color);
    }
    // Both the kind and the reason take part in equality: another reason makes two unknown states
    // differ, and the same reason does not make a failed one equal to an unknown one.
    EXPECT_EQ(State::unknown("a"), State::unknown("a"));
    EXPECT_NE(State::unknown("a"), State::unknown("b"));
    EXPECT_NE(State::failed("a"), State::unknown("a"));
}

class PermissionsPaneTest : public SettingsTest {
protected:
    void open(std::vector<PermissionItem> items) {
        // The items must be in the model before the window is shown, because appearing does not
        // refresh it: the pane displays what it finds there.
        permissions.items = std::move(items);
        state.pendingSettingsTab = "Permissions";
        show();
    }
    // The row line of a permission, found by its title.
    Inspector rowOf(const std::string& title) { return Inspector(*rowNode(title)); }
    // Climbs from the title text to the nearest component, which is the row, and gives null when
    // the title is not on screen. rowOf() and openInfo() dereference the result, so they need a
    // title that is shown.
    const Node* rowNode(const std::string& title) {
        const Node* text = in().find(Query::text(title));
        for (const Node* at = text; at; at = in().parent(*at)) {
            if (at->kind == NodeKind::component) return at;
        }
        return nullptr;
    }
    const Node* popoverOf(const std::string& title) {
        // Several rows can have a popover in the tree, so each one is traced up to its nearest
        // component and accepted when that is the very node rowNode() finds for the title.
        for (const Node* node : in().findAll(Query::kind(NodeKind::popover))) {
            const Node* owner = node;
            while (owner && owner->kind != NodeKind::component)
                owner = in().parent(*owner);
            if (owner == rowNode(title)) return node;
        }
        return nullptr;
    }
    void openInfo(const std::string& title) {
        // A failed assertion inside a helper leaves only the helper, so the calling test would
        // carry on with the popover still closed.
        ASSERT_TRUE(Inspector(*rowNode(title)).tap(Query::help("Why is this needed?")));
        settle();
    }
};

TEST_F(PermissionsPaneTest, ShowsTheSummaryTheRowsAndWhatIsNeverAskedFor) {
    open({row("accessibility", "Accidental-Paste Guard", State::missing()),
          row("dnd", "Notification Blocker", State::granted())});
    for (const char* text :
         {"1 feature you switched on cannot run yet.", "WHAT QUIETCURTAIN ASKS FOR", "Title of accessibility",
          "Needed for: Accidental-Paste Guard", "Not granted", "Title of dnd", "Granted",
          "macOS grants each of these separately, and Quietcurtain keeps working without any of them \u2014 "
          "only the "
          "feature named in each row stops.",
          "WHAT QUIETCURTAIN NEVER ASKS FOR", "Screen Recording", "Microphone", "Camera",
          "Full Disk Access, Contacts, Photos",
          "Never opened. CoreMediaIO reports whether a camera is running \u2014 a yes or no per device, "
          "never an image.",
          "If macOS ever prompts you for one of these on Quietcurtain's behalf, something is wrong \u2014 "
          "tell us "
          "through Report a Bug."}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    // One for each line of the second card: Screen Recording, Microphone, Camera, and the line
    // that joins Full Disk Access, Contacts and Photos.
    EXPECT_EQ(in().findAll(Query::text("Never requested")).size(), 4u);
    // Every row draws a divider under it but the last, in each card.
    const auto dividers = [this](const std::string& title) {
        return rowOf(title).findAll(Query::kind(NodeKind::divider)).size();
    };
    EXPECT_EQ(dividers("Title of accessibility"), 1u);
    EXPECT_EQ(dividers("Title of dnd"), 0u);
}

TEST_F(PermissionsPaneTest, TheSandboxedEditionExplainsMicrophoneAndCameraItsOwnWay) {
    // macOS sets this variable for a sandboxed process. It is put in place before the pane opens,
    // so that the texts are chosen with it present; no items are needed, as these texts are not
    // part of the permission rows.
    sim.environment.variables["APP_SANDBOX_CONTAINER_ID"] = "x";
    open({});
    EXPECT_TRUE(shows(
        "It asks CoreAudio which processes are running input \u2014 a list of names, never audio. No "
        "microphone entitlement, no recording, no TCC prompt. That works inside the App Store sandbox too."));
    EXPECT_TRUE(
        shows("Never opened. In this edition it is inferred from the recording indicator macOS lights, which "
              "screen capture lights too."));
}

TEST_F(PermissionsPaneTest, ARowOffersItsRemediesOnlyWhileItNeedsTheUser) {
    struct Case {
        const char* name;
        PermissionItem item;
        bool fixShown;
        bool linkShown;
    };
    // The state decides first and the item's contents second. Granted and not needed hide both
    // remedies although row() supplied them, while "g" needs the user but carries nothing to
    // offer. A missing fix does not hold back the link, as "b" shows.
    const std::vector<Case> cases{
        {"missing with fix and link", row("a", "A", State::missing()), true, true},
        {"missing with a link alone", row("b", "B", State::missing(), false, true), false, true},
        {"unknown needs action too", row("c", "C", State::unknown("sandboxed")), true, true},
        {"failed", row("d", "D", State::failed("re-add")), true, true},
        {"granted", row("e", "E", State::granted()), false, false},
        {"not needed", row("f", "F", State::notNeeded()), false, false},
        {"not asked, nothing to offer", row("g", "G", State::notAsked(), false, false), false, false},
    };
    std::vector<PermissionItem> items;
    for (const Case& c : cases)
        items.push_back(c.item);
    open(items);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All seven rows share one window and several show the same "Open System Settings", so the
        // search has to stay inside the row of this case.
        Inspector line = rowOf(c.item.title);
        // An item without a fix has no label to look for, so a text that its row is not expected
        // to contain is sought instead, and finding nothing agrees with fixShown being false.
        const Node* fix = line.find(Query::text(c.item.fix ? c.item.fix->label : "none"));
        EXPECT_EQ(fix != nullptr, c.fixShown);
        if (fix) {
            EXPECT_EQ(fix->props.buttonStyle, ButtonStyle::borderedProminent);
        }
        EXPECT_EQ(line.find(Query::text("Open System Settings")) != nullptr, c.linkShown);
    }
    // Row "b" is tapped because its link is its only remedy. The address is a deep link, so it
    // arrives at System Settings as a page and not at the workspace as an address.
    ASSERT_TRUE(rowOf("Title of b").tap(Query::text("Open System Settings")));
    EXPECT_EQ(sim.systemSettings.opened, std::vector<SettingsPane>{SettingsPane::accessibility});
}

TEST_F(PermissionsPaneTest, TheInfoPopoverExplainsInFullAndItsButtonsCloseIt) {
    int fixes = 0;
    PermissionItem failed =
        row("accessibility", "Accidental-Paste Guard", State::failed("Remove and add again."), true, true,
            "Re-add it after an update.");
    // The counter replaces the fix that does nothing. This has to happen before open(), which
    // receives a copy of the item; a later change to this local would not reach the pane.
    failed.fix->run = [&fixes] { ++fixes; };
    // The three rows cover three ways to close a popover: the first by its fix, the second by its
    // settings link, the third by dismissing it from outside.
    open({failed, row("calendar", "Calendar Auto-Arm", State::notNeeded(), true, true, ""),
          row("loginitems", "Launch at login", State::missing(), false, true)});

    EXPECT_FALSE(shows("WHY IT'S NEEDED"));
    openInfo("Title of accessibility");
    for (const char* text : {"WHY IT'S NEEDED", "Why accessibility", "WITHOUT THIS PERMISSION",
                             "Without accessibility", "HOW TO GRANT & TROUBLESHOOT",
                             "Re-add it after an update.", "STATUS NOTE", "Remove and add again."}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    const Node* popover = popoverOf("Title of accessibility");
    ASSERT_NE(popover, nullptr);
    // The popover's content is its second child. The search is confined to it because the row of a
    // failed permission shows a "Fix accessibility" button as well.
    Inspector content(popover->children.at(1));
    // Orange and a prominent button go with a state that needs the user. The calendar popover
    // below has the same parts in the secondary colour and the automatic style.
    EXPECT_EQ(content.foreground(*content.find(Query::text("WITHOUT THIS PERMISSION"))), Color::orange);
    EXPECT_EQ(content.find(Query::text("Fix accessibility"))->props.buttonStyle,
              ButtonStyle::borderedProminent);
    // The fix runs first, then the popover closes.
    ASSERT_TRUE(content.tap(Query::text("Fix accessibility")));
    settle();
    EXPECT_EQ(fixes, 1);
    EXPECT_FALSE(shows("WHY IT'S NEEDED"));

    // Not needed: no action line in the row, but the popover offers the fix and the link, unhurried; an
    // empty hint and no note leave their sections out.
    EXPECT_EQ(rowOf("Title of calendar").find(Query::text("Fix calendar")), nullptr);
    openInfo("Title of calendar");
    Inspector calendar(popoverOf("Title of calendar")->children.at(1));
    EXPECT_EQ(calendar.find(Query::text("Fix calendar"))->props.buttonStyle, ButtonStyle::automatic);
    // The popover words its link "Open in System Settings" and the row says "Open System
    // Settings", so the two labels are not interchangeable in a search.
    EXPECT_NE(calendar.find(Query::text("Open in System Settings")), nullptr);
    EXPECT_EQ(calendar.foreground(*calendar.find(Query::text("WITHOUT THIS PERMISSION"))), Color::secondary);
    EXPECT_EQ(calendar.find(Query::text("HOW TO GRANT & TROUBLESHOOT")), nullptr);
    EXPECT_EQ(calendar.find(Query::text("STATUS NOTE")), nullptr);
    ASSERT_TRUE(calendar.tap(Query::text("Open in System Settings")));
    settle();
    // Exactly one page so far: the fix of the first popover ran its own action and opened none.
    EXPECT_EQ(sim.systemSettings.opened.size(), 1u);
    EXPECT_FALSE(shows("WHY IT'S NEEDED"));

    // However it closes (a click elsewhere), the row knows.
    openInfo("Title of loginitems");
    ASSERT_TRUE(in().dismiss(*popoverOf("Title of loginitems")));
    settle();
    EXPECT_FALSE(in().component<PermissionRow>()->showsInfo());
    EXPECT_FALSE(shows("WHY IT'S NEEDED"));
}

TEST_F(PermissionsPaneTest, TheModelIsReadAgainEveryTwoSecondsAndOnActivationNotOnAppearing) {
    open({row("accessibility", "Accidental-Paste Guard", State::missing())});
    EXPECT_EQ(permissions.refreshes, 0);
    advance(PermissionsSettingsView::kRefreshIntervalSeconds);
    EXPECT_EQ(permissions.refreshes, 1);
    // The clock stands still here, so the step from 1 to 2 comes from the activation alone.
    sim.shell.resignActive();
    sim.shell.becomeActive();
    EXPECT_EQ(permissions.refreshes, 2);

    // An open popover stays open across refreshes, showing the refreshed row.
    openInfo("Title of accessibility");
    // The new state is supplied through the model's callback, so it arrives with the next refresh
    // and not before. Id and title stay the same, which lets the open popover go on belonging to
    // this row.
    permissions.found = [this] {
        permissions.items = {row("accessibility", "Accidental-Paste Guard", State::granted())};
    };
    advance(PermissionsSettingsView::kRefreshIntervalSeconds);
    EXPECT_TRUE(shows("WHY IT'S NEEDED"));
    EXPECT_TRUE(shows("Granted"));
    EXPECT_TRUE(shows("Everything you have switched on can run."));

    select(SettingsTab::general);
    // The count is read after leaving the pane; a timer that had outlived it would add three more
    // during the wait.
    const int refreshes = permissions.refreshes;
    advance(PermissionsSettingsView::kRefreshIntervalSeconds * 3);
    EXPECT_EQ(permissions.refreshes, refreshes);
}

TEST(PermissionsOpenSettings, OpensDeepLinksAsPagesAndOtherAddressesThroughTheWorkspace) {
    SimPlatform sim;
    Services services(sim.platform());
    PermissionsModel::openSettings(std::string(deepLink(SettingsPane::calendars)));
    PermissionsModel::openSettings("https://example.com/help");
    // None of these has a valid scheme: nothing at all, no colon, nothing before the colon, a
    // digit in first place, and a blank within the scheme. They must be dropped without reaching
    // either list, which the exact comparisons below confirm.
    for (const char* notAnAddress : {"", "no address", ":nothing", "1http://x", "ht tp://x"})
        PermissionsModel::openSettings(notAnAddress);
    EXPECT_EQ(sim.systemSettings.opened, std::vector<SettingsPane>{SettingsPane::calendars});
    EXPECT_EQ(sim.workspace.openedURLs, std::vector<std::string>{"https://example.com/help"});
}

} // namespace
} // namespace qc::test
