/*
 * Drives the settings window on the simulated desktop and checks its wiring both ways: what the
 * shared app state makes it show, and what taps, switches and typed text write back. A windowed
 * test shows the view, acts through the inspector and then settles the run loop, so that the view
 * is evaluated again before the next lookup. The title table and the card and row builders need no
 * window and are checked on plain values and nodes.
 */
#include "SettingsFixture.h"

#include "kit/Builders.h"
#include "report/BugReportView.h"
#include "settings/HotkeyRecorder.h"
#include "settings/SettingsBlocks.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

// The header's title: the first 19-point bold text of the detail area.
std::string paneTitle(const Inspector& in) {
    // The size tells the pane's title from the sidebar row with the same words. When nothing
    // matches, the fallback text makes the caller's comparison fail with a readable value.
    const Node* title = in.find(Query::where(
        [](const Node& n) { return n.kind == NodeKind::text && n.props.font && n.props.font->size == 19; }));
    return title ? title->text : std::string("none");
}

TEST(SettingsTabs, TitlesAreTheRawValuesInTheSidebarsOrder) {
    const std::vector<std::string> expected{"General", "Permissions", "Protection Rules", "App Blurring",
                                            "Hotkeys", "Auto-Detect", "Ignored Apps",     "Calendar Auto-Arm",
                                            "History", "More Apps"};
    std::vector<std::string> titles;
    for (SettingsTab tab : SettingsTabs::allCases) {
        titles.push_back(SettingsTabs::title(tab));
        EXPECT_EQ(SettingsTabs::fromTitle(titles.back()), tab);
    }
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(SettingsTabs::info(SettingsTab::permissions).iconName, "lock.shield.fill");
    EXPECT_EQ(SettingsTabs::info(SettingsTab::permissions).tint, Color::teal);
    EXPECT_EQ(SettingsTabs::info(SettingsTab::hotkeys).subtitle, "Toggle protection from anywhere");
    // The lookup is exact: a change of case, a trailing space or just the start of a title gives
    // no tab rather than the nearest one.
    for (const char* other : {"permissions", "Permissions ", "", "Protection"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(SettingsTabs::fromTitle(other).has_value());
    }
}

TEST_F(SettingsTest, OpensOnProtectionRulesWithEveryTabInTheSidebar) {
    show();
    EXPECT_EQ(view.selectedTab(), SettingsTab::protection);
    EXPECT_EQ(paneTitle(in()), "Protection Rules");
    EXPECT_TRUE(shows("What gets hidden when Privacy Mode turns on"));
    // The slice below needs at least 15 texts: index 0 is skipped and indexes 1 to 14 are
    // compared, which are two brand lines, ten tabs and two actions.
    const auto texts = in().texts();
    // After the brand mark's initial.
    std::vector<std::string> sidebar(texts.begin() + 1, texts.begin() + 15);
    EXPECT_EQ(sidebar, (std::vector<std::string>{"Quietcurtain", "v1.0.0", "General", "Permissions",
                                                 "Protection Rules", "App Blurring", "Hotkeys", "Auto-Detect",
                                                 "Ignored Apps", "Calendar Auto-Arm", "History", "More Apps",
                                                 "Report a Bug", "Quit Quietcurtain"}));
}

TEST_F(SettingsTest, APendingTitleIsAppliedOnceThenCleared) {
    struct Case {
        const char* name;
        std::optional<std::string> pending;
        bool whileShown;
        SettingsTab selected;
    };
    // The cases share one view and run in order, so each starts from the tab the one before it
    // left. Hotkeys in the last three is the second case's choice, still standing because a
    // dropped or absent title does not move the selection.
    const std::vector<Case> cases{
        {"before the window exists", "Permissions", false, SettingsTab::permissions},
        {"while it is shown", "Hotkeys", true, SettingsTab::hotkeys},
        {"a title in lower case is dropped", "permissions", true, SettingsTab::hotkeys},
        {"any other text is dropped", "Nowhere", true, SettingsTab::hotkeys},
        {"shown again without a title keeps the last tab", std::nullopt, false, SettingsTab::hotkeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding first means the title is set while no window is there to react, so the next
        // show() has to pick it up.
        if (!c.whileShown) host.hide();
        state.pendingSettingsTab = c.pending;
        if (c.whileShown) {
            settle();
        } else {
            show();
        }
        EXPECT_EQ(view.selectedTab(), c.selected);
        EXPECT_EQ(paneTitle(in()), SettingsTabs::title(c.selected));
        EXPECT_FALSE(state.pendingSettingsTab().has_value());
    }
}

TEST_F(SettingsTest, ARowSelectsItsTabAndThePaneStartsAfresh) {
    show();
    select(SettingsTab::hotkeys);
    EXPECT_EQ(paneTitle(in()), "Hotkeys");
    ASSERT_TRUE(
        in().tap(Query::label("Toggle Privacy Mode: \u2318\u21E7P. Click to record a new shortcut.")));
    settle();
    ASSERT_TRUE(in().component<HotkeyRecorder>()->recording());
    EXPECT_EQ(sim.localKeyMonitor.monitorCount(), 1u);

    // Leaving the pane ends the recording and removes its monitor; coming back finds a new recorder.
    select(SettingsTab::general);
    EXPECT_EQ(paneTitle(in()), "General");
    EXPECT_EQ(sim.localKeyMonitor.monitorCount(), 0u);
    select(SettingsTab::hotkeys);
    EXPECT_FALSE(in().component<HotkeyRecorder>()->recording());
    EXPECT_TRUE(shows("\u2318\u21E7P"));
}

TEST_F(SettingsTest, OnlyMoreAppsIsOutsideTheScrollView) {
    show();
    for (SettingsTab tab : SettingsTabs::allCases) {
        SCOPED_TRACE(SettingsTabs::title(tab));
        select(tab);
        const Node* header = in().find(Query::text(SettingsTabs::title(tab)));
        const Node* title = nullptr;
        // The sidebar row has the same text, and climbing from there would pass through the
        // sidebar's ancestors instead of the pane's. The 19-point match is the one inside the
        // pane.
        for (const Node* candidate : in().findAll(Query::text(SettingsTabs::title(tab)))) {
            if (candidate->props.font && candidate->props.font->size == 19) title = candidate;
        }
        ASSERT_NE(header, nullptr);
        ASSERT_NE(title, nullptr);
        bool scrolled = false;
        // Climbs from the title to the root, counting a scroll node only if it shows indicators.
        // Nine tabs must meet one on the way; More Apps must not.
        for (const Node* at = in().parent(*title); at; at = in().parent(*at)) {
            if (at->kind == NodeKind::scroll && at->props.showsIndicators) scrolled = true;
        }
        EXPECT_EQ(scrolled, tab != SettingsTab::moreApps);
    }
}

TEST_F(SettingsTest, SwitchingFocusOrNotificationBlockingRefreshesThePermissions) {
    show();
    select(SettingsTab::protection);
    struct Step {
        const char* name;
        const char* toggle;
        int refreshes;
    };
    const std::vector<Step> steps{
        {"Do Not Disturb", "Enable Do Not Disturb", 1},
        {"notification blocking", "Block notification pop-ups while sharing", 1},
        {"a switch no permission row follows here", "Cover Wallpaper with Studio Backdrop", 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Showing the window and selecting the pane may already have asked for refreshes, so only
        // the difference across one switch is compared.
        const int before = permissions.refreshes;
        ASSERT_TRUE(in().toggle(Query::label(step.toggle)));
        settle();
        EXPECT_EQ(permissions.refreshes - before, step.refreshes);
    }
    // Moved elsewhere, the change is seen at the next evaluation.
    const int before = permissions.refreshes;
    state.set(Settings::enableDoNotDisturb, true);
    // Both writes bypass the pane's switches and come before a single settle(), so the pair is
    // expected to cost one refresh, not two.
    state.isPrivacyActive = true;
    settle();
    EXPECT_EQ(permissions.refreshes - before, 1);
}

TEST_F(SettingsTest, TheReportSheetFollowsShowBugReport) {
    bool presented = false;
    Binding<bool> seen;
    // Set before the window is shown, so the first evaluation already uses it. Keeping the binding
    // lets the test close the sheet later without tapping anything in it.
    view.setReportSheet([&](Binding<bool> isPresented) {
        presented = isPresented.get();
        seen = isPresented;
        return When(presented, [] { return Text("Report sheet"); });
    });
    show();
    EXPECT_FALSE(shows("Report sheet"));
    ASSERT_TRUE(in().tap(Query::text("Report a Bug")));
    settle();
    EXPECT_TRUE(state.showBugReport());
    EXPECT_TRUE(shows("Report sheet"));
    seen.set(false); // however the sheet closes
    settle();
    // The binding has to write through to the app state; if only a copy changed, the next
    // evaluation would present the sheet again.
    EXPECT_FALSE(state.showBugReport());
    EXPECT_FALSE(shows("Report sheet"));
}

// The real sheet: the sidebar's entry presents it over the window, each time a new and empty one.
TEST_F(SettingsTest, ReportABugPresentsTheReportSheetAfreshEachTime) {
    show();
    EXPECT_EQ(in().presentedSheet(), nullptr);
    // It takes two rounds to see a leftover: the first types a report and closes the sheet, and
    // the second checks the description before any typing. A sheet kept between rounds would still
    // hold the first report.
    for (const char* typed : {"first report", ""}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(in().tap(Query::text("Report a Bug")));
        settle();
        ASSERT_NE(in().presentedSheet(), nullptr);
        ASSERT_NE(in().component<BugReportView>(), nullptr);
        EXPECT_EQ(in().component<BugReportView>()->reporter().description(), "");
        EXPECT_FALSE(in().tap(Query::text("Report a Bug"))) << "the window behind the sheet takes no input";
        if (*typed) {
            ASSERT_TRUE(in().type(Query::kind(NodeKind::textEditor), typed));
        }
        settle();
        ASSERT_TRUE(in().tap(Query::text("Close")));
        settle();
        EXPECT_FALSE(state.showBugReport());
        EXPECT_EQ(in().presentedSheet(), nullptr);
        EXPECT_EQ(in().component<BugReportView>(), nullptr);
    }
}

} // namespace
} // namespace qc::test

namespace qc::test {
namespace {

TEST(SettingsBlocks, ACardShowsOnlyWhatItHas) {
    const Node bare = SettingsCard(std::nullopt, std::nullopt, {Text("Row")});
    EXPECT_EQ(Inspector(bare).texts(), std::vector<std::string>{"Row"});
    // The card puts the title in upper case itself; the footnote stays as written and comes after
    // the rows.
    const Node full = SettingsCard("Startup & Behavior", "A footnote that wraps.", {Text("Row")});
    EXPECT_EQ(Inspector(full).texts(),
              (std::vector<std::string>{"STARTUP & BEHAVIOR", "Row", "A footnote that wraps."}));
    const Node* footer = Inspector(full).find(Query::text("A footnote that wraps."));
    // Fixed in height but not in width, the footnote wraps at the width it is offered and keeps
    // all its lines.
    EXPECT_TRUE(footer->props.fixedHeight);
    EXPECT_FALSE(footer->props.fixedWidth);
}

TEST(SettingsBlocks, AToggleRowWritesItsBindingAndDrawsADividerWhenAsked) {
    bool on = false;
    // The row reads and writes the local variable through these two lambdas, so the effect of the
    // switch can be checked without any app state.
    Binding<bool> binding{[&] { return on; }, [&](bool v) { on = v; }};
    const Node plain =
        SettingsToggleRow("power", Color::green, "Launch at login", std::nullopt, binding, false);
    const Inspector in(plain);
    EXPECT_EQ(in.texts(), std::vector<std::string>{"Launch at login"});
    EXPECT_EQ(in.find(Query::kind(NodeKind::divider)), nullptr);
    ASSERT_TRUE(in.toggle(Query::label("Launch at login")));
    EXPECT_TRUE(on);
    const Node* toggle = in.find(Query::kind(NodeKind::toggle));
    EXPECT_EQ(toggle->props.toggleStyle, ToggleStyle::switchStyle);
    EXPECT_EQ(toggle->props.tint, Color::green);
    EXPECT_TRUE(toggle->props.labelsHidden);

    const Node divided =
        SettingsToggleRow("power", Color::green, "Launch at login", "Subtitle", binding, true);
    const Inspector withDivider(divided);
    EXPECT_EQ(withDivider.texts(), (std::vector<std::string>{"Launch at login", "Subtitle"}));
    ASSERT_NE(withDivider.find(Query::kind(NodeKind::divider)), nullptr);
}

} // namespace
} // namespace qc::test
