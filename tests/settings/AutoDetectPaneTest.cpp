/*
 * Checks the meeting detection pane by drawing it from seeded state and reading the resulting node
 * tree. A test calls open() to place the list of custom apps and show the tab, acts on a switch or
 * button found by its label or text, lets the interface settle, then compares both the tree and
 * the stored settings. The simulated environment decides which footer appears, and the simulated
 * open panel supplies the application a user would pick. List rows are looked up by bundle
 * identifier through the shared row helpers, so the checks do not depend on display names.
 */
#include "AppListPane.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kAdd = "Add Application for Monitoring\u2026";

class AutoDetectPaneTest : public SettingsTest {
protected:
    // The list is stored before show(), so the first drawing already has its rows. Called without
    // an argument it stores an empty list, which is what brings up the "No custom apps yet." text.
    void open(std::vector<CustomMeetingApp> apps = {}) {
        state.customMeetingApps = std::move(apps);
        show();
        select(SettingsTab::autodetect);
    }

    const CustomMeetingApp rec{"org.example.Recorder", "Recorder"};
    const CustomMeetingApp call{"org.example.Call", "Call"};
};

TEST_F(AutoDetectPaneTest, TheSwitchesShowAndWriteTheirSettings) {
    struct Row {
        const char* title;
        const char* subtitle;
        const char* symbol;
        Color tint;
        // A pointer to the setting's definition lets one loop body read back whichever setting the
        // row's switch writes.
        const Setting<bool>* setting;
    };
    open();
    for (const Row& row : std::vector<Row>{
             {"Auto-activate on meeting start", "Turn Privacy Mode on automatically during calls",
              "wand.and.stars", Color::blue, &Settings::autoDetectMeetings},
             {"Detect any app using camera or mic", "Covers meeting apps that aren't in the list",
              "dot.radiowaves.left.and.right", Color::green, &Settings::detectAnyMediaApp}}) {
        SCOPED_TRACE(row.title);
        EXPECT_TRUE(shows(row.subtitle));
        EXPECT_NE(in().find(Query::symbol(row.symbol)), nullptr);
        // Kind and text are matched together to reach the toggle node itself, because the tint
        // checked next is a property of that node.
        const Node* toggle = in().find(
            Query::where([&](const Node& n) { return n.kind == NodeKind::toggle && n.text == row.title; }));
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->props.tint, row.tint);
        EXPECT_EQ(in().isOn(Query::label(row.title)), true);
        // The switch was just seen to be on, so a single flip has to leave false in the store.
        ASSERT_TRUE(in().toggle(Query::label(row.title)));
        settle();
        EXPECT_FALSE(state.get(*row.setting));
    }
    for (const char* text :
         {"MEETING DETECTION", "CATCH EVERYTHING ELSE", "CUSTOM MONITORED APPLICATIONS",
          "Watches for Zoom, Microsoft Teams, Google Meet, Slack Huddles and FaceTime, plus any "
          "apps you add below.",
          "No custom apps yet.", kAdd}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
}

TEST_F(AutoDetectPaneTest, TheSecondFooterFollowsTheEdition) {
    const std::string unsandboxed =
        "Detects calls in apps that aren't listed by watching for live camera or microphone use. May also "
        "trigger on voice memos or dictation \u2014 see the Ignored Apps tab. With this off, only the apps "
        "above "
        "and the ones you add can arm Privacy Mode.";
    const std::string sandboxed =
        "Detects calls in apps that aren't listed by watching for live camera or microphone use. In this "
        "build "
        "the camera is read from the macOS recording indicator, which screen recording also lights \u2014 so "
        "starting a screen recording can arm Privacy Mode too. May also trigger on voice memos or dictation.";
    open();
    EXPECT_TRUE(shows(unsandboxed));
    EXPECT_FALSE(shows(sandboxed));
    // Read at every redraw.
    sim.environment.variables["APP_SANDBOX_CONTAINER_ID"] = "x";
    // No setting changed here, so the test announces a change itself to get the redraw in which
    // the variable is read.
    state.objectWillChange.emit();
    settle();
    EXPECT_TRUE(shows(sandboxed));
    EXPECT_FALSE(shows(unsandboxed));
}

TEST_F(AutoDetectPaneTest, EntriesShowTheSameChipAndRemoveByIdentifier) {
    // The Recorder entry is in the list twice with the same identifier, once on either side of
    // Call.
    open({rec, call, rec});
    EXPECT_FALSE(shows("No custom apps yet."));
    EXPECT_EQ(shownRows(in(), {rec.bundleId, call.bundleId}).front(), rec.bundleId);
    const ListedRow row = listedRow(in(), call.bundleId);
    ASSERT_NE(row.node, nullptr);
    EXPECT_NE(Inspector(*row.node).find(Query::symbol("app.dashed")), nullptr);
    EXPECT_EQ(in().help(Query::label("Remove Call")), "Stop monitoring Call");
    // One tap removes by identifier, not by position: {rec, call, rec} becomes {call}, so both
    // Recorder entries go.
    ASSERT_TRUE(in().tap(Query::label("Remove Recorder")));
    settle();
    EXPECT_EQ(state.customMeetingApps(), std::vector<CustomMeetingApp>{call});
    // Call is now the only row and therefore the last one, which has no divider under it.
    EXPECT_FALSE(listedRow(in(), call.bundleId).divider);
}

TEST_F(AutoDetectPaneTest, AddingAppendsThePickedApplicationOnce) {
    struct Case {
        const char* name;
        std::optional<ChosenApplication> picked;
        std::vector<CustomMeetingApp> after;
    };
    // The "already listed" case picks a known identifier under the name "Renamed". The expected
    // list still holds "Recorder", so duplicates are judged by identifier and the stored name
    // wins.
    const std::vector<Case> cases{
        {"cancelled", std::nullopt, {rec}},
        {"already listed", ChosenApplication{rec.bundleId, "Renamed"}, {rec}},
        {"new", ChosenApplication{call.bundleId, call.name}, {rec, call}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // open() began with an empty list, so the starting entry is put in place here; doing it
        // per round also keeps an application added in one case out of the next.
        state.customMeetingApps = std::vector<CustomMeetingApp>{rec};
        // The panel's answer must be queued before the tap that opens it, one answer per tap. An
        // empty optional plays the part of a cancelled panel.
        sim.openPanel.applications.push_back(c.picked);
        ASSERT_TRUE(in().tap(Query::text(kAdd)));
        settle();
        EXPECT_EQ(state.customMeetingApps(), c.after);
    }
}

} // namespace
} // namespace qc::test
