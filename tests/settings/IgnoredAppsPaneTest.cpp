/*
 * Checks the list of applications that Privacy Mode does not monitor: its rows, its warning texts,
 * and adding and removing entries. The fixture writes the list into the shared state and opens the
 * tab, then tests act on the controls and compare the list in the state with what is shown. Adding
 * goes through a simulated file picker and then a confirmation, whose answers are queued before
 * the tap; removing takes effect at once.
 */
#include "AppListPane.h"

#include "settings/IgnoredAppsSettingsView.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kAdd = "Add Application to Ignore\u2026";
constexpr const char* kUnsandboxedNote =
    "While an ignored app is using your microphone, a screen share will not arm Privacy Mode \u2014 "
    "including "
    "one from a different app. Tick \u201C"
    "Camera too\u201D only for apps that use the camera themselves: while "
    "such an app is listening, no camera arms it either, whoever opened it.";
constexpr const char* kSandboxedNote =
    "While an ignored app is using your microphone, neither a camera nor a screen share will arm Privacy "
    "Mode "
    "\u2014 including ones belonging to a different app. This edition reads both from the one indicator the "
    "microphone also lights.";

class IgnoredAppsPaneTest : public SettingsTest {
protected:
    // The list is assigned before the window is shown, so the first draw already has the rows.
    void open(std::vector<IgnoredApp> apps = {}) {
        state.ignoredApps = std::move(apps);
        show();
        select(SettingsTab::ignored);
    }

    // The two entries differ in the camera flag, so a row showing the other entry's value is
    // noticed.
    const IgnoredApp memo{"org.example.Memo", "Memo", false};
    const IgnoredApp stream{"org.example.Stream", "Stream", true};
};

TEST_F(IgnoredAppsPaneTest, TheWarningAndTheCameraBoxesFollowTheEdition) {
    struct Case {
        const char* name;
        bool sandboxed;
        const char* note;
        const char* otherNote;
    };
    open({memo, stream});
    // The sandboxed case has to come last: it sets a variable that is not removed again, so a
    // direct case after it would still count as sandboxed.
    for (const Case& c : std::vector<Case>{{"direct", false, kUnsandboxedNote, kSandboxedNote},
                                           {"sandboxed", true, kSandboxedNote, kUnsandboxedNote}}) {
        SCOPED_TRACE(c.name);
        // The edition is read at every redraw.
        if (c.sandboxed) sim.environment.variables["APP_SANDBOX_CONTAINER_ID"] = "x";
        // The window stays open, so the change is announced by hand to make the pane draw again
        // and read the edition.
        state.objectWillChange.emit();
        settle();
        EXPECT_TRUE(shows("Apps on this list are not monitored and can never arm Privacy Mode."));
        EXPECT_TRUE(shows(c.note));
        EXPECT_FALSE(shows(c.otherNote));
        EXPECT_EQ(in().findAll(Query::label("Camera too")).size(), c.sandboxed ? 0u : 2u);
    }
}

TEST_F(IgnoredAppsPaneTest, RowsShowNamesIdentifiersAndTheirControls) {
    open({memo, stream});
    EXPECT_FALSE(shows("No ignored apps. Everything is monitored."));
    for (const IgnoredApp& app : {memo, stream}) {
        SCOPED_TRACE(app.name);
        // The label Camera too is the same in each row, so controls are looked up inside the row
        // found by its identifier. The remove button carries the application's name and can be
        // found from the whole window.
        const ListedRow row = listedRow(in(), app.bundleId);
        ASSERT_NE(row.node, nullptr);
        const Inspector inRow(*row.node);
        EXPECT_NE(inRow.find(Query::text(app.name)), nullptr);
        EXPECT_NE(inRow.find(Query::text(app.bundleId)), nullptr);
        EXPECT_NE(inRow.find(Query::symbol("bell.slash.fill")), nullptr);
        EXPECT_EQ(inRow.isOn(Query::label("Camera too")), app.coversCamera);
        EXPECT_EQ(inRow.help(Query::label("Camera too")),
                  "Also ignore any camera while " + app.name +
                      " is listening \u2014 for streaming or video-recording apps that use both.");
        EXPECT_EQ(in().help(Query::label("Remove " + app.name + " from the ignore list")),
                  "Monitor " + app.name + " again");
        // Dividers stand between rows, so of the two only the first has one.
        EXPECT_EQ(row.divider, app.bundleId == memo.bundleId);
    }
}

TEST_F(IgnoredAppsPaneTest, CameraTooChangesOnlyItsEntry) {
    open({memo, stream});
    const Node* memoRow = listedRow(in(), memo.bundleId).node;
    ASSERT_TRUE(Inspector(*memoRow).toggle(Query::label("Camera too")));
    settle();
    EXPECT_TRUE(state.ignoredApps()[0].coversCamera);
    EXPECT_EQ(state.ignoredApps()[1], stream);
}

TEST_F(IgnoredAppsPaneTest, RemovingNeedsNoConfirmationAndKeepsTheOrder) {
    const IgnoredApp third{"org.example.Third", "Third", false};
    // The middle entry is removed, so that the remaining two show whether the order was kept.
    open({memo, stream, third});
    ASSERT_TRUE(in().tap(Query::label("Remove Stream from the ignore list")));
    settle();
    EXPECT_EQ(state.ignoredApps(), (std::vector<IgnoredApp>{memo, third}));
    EXPECT_TRUE(sim.alerts.shown.empty());
    state.ignoredApps = std::vector<IgnoredApp>{};
    settle();
    EXPECT_TRUE(shows("No ignored apps. Everything is monitored."));
    EXPECT_TRUE(shows("Apps on this list are not monitored and can never arm Privacy Mode."));
}

TEST_F(IgnoredAppsPaneTest, AddingAsksFirstAndReturnCancels) {
    struct Case {
        const char* name;
        std::optional<ChosenApplication> picked;
        std::optional<std::string> answer; // none: the user presses Return
        bool asked;
        std::vector<IgnoredApp> after;
    };
    // An application already listed is left alone without a question. Return must act as Cancel,
    // so both leave the list unchanged, and a confirmed application goes to the end with its
    // camera flag off.
    const std::vector<Case> cases{
        {"cancelled picker", std::nullopt, std::nullopt, false, {memo}},
        {"already listed", ChosenApplication{memo.bundleId, memo.name}, std::nullopt, false, {memo}},
        {"Return", ChosenApplication{"org.example.Dictate", "Dictate"}, std::nullopt, true, {memo}},
        {"Cancel", ChosenApplication{"org.example.Dictate", "Dictate"}, "Cancel", true, {memo}},
        {"confirmed",
         ChosenApplication{"org.example.Dictate", "Dictate"},
         "Stop Monitoring Dictate",
         true,
         {memo, IgnoredApp{"org.example.Dictate", "Dictate", false}}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.ignoredApps = std::vector<IgnoredApp>{memo};
        sim.alerts.shown.clear();
        // One picker result is queued for the one tap; an empty one stands for a cancelled picker.
        // An answer is queued only in cases that reach the question, so none is left over for the
        // next case.
        sim.openPanel.applications.push_back(c.picked);
        if (c.answer) sim.alerts.script.push_back({*c.answer, std::nullopt});
        ASSERT_TRUE(in().tap(Query::text(kAdd)));
        settle();
        EXPECT_EQ(sim.alerts.shown.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(state.ignoredApps(), c.after);
    }
    // The confirmed case ran last, leaving two entries that both have the flag off, so whichever
    // box is found must be off.
    EXPECT_EQ(in().isOn(Query::label("Camera too")), false);
}

TEST_F(IgnoredAppsPaneTest, TheConfirmationNamesTheApplication) {
    // Called directly and without a queued answer, because the content of the alert is examined
    // here, not the choice.
    IgnoredAppsSettingsView::confirmIgnore(sim.alerts, CustomMeetingApp{"org.example.Dictate", "Dictate"});
    ASSERT_EQ(sim.alerts.shown.size(), 1u);
    const Alert& alert = sim.alerts.shown[0];
    EXPECT_EQ(alert.style, AlertStyle::critical);
    EXPECT_EQ(alert.messageText, "Stop monitoring Dictate?");
    EXPECT_EQ(
        alert.informativeText,
        "Dictate will be able to use your microphone without ever arming Privacy Mode.\n\nWhile it is "
        "listening, Quietcurtain also cannot tell whether your screen is being shared \u2014 macOS lights "
        "one "
        "indicator for both. Whether its camera use is ignored too is a separate choice in the list, off "
        "unless you tick it.\n\nYou can remove it again from this list at any time.");
    ASSERT_EQ(alert.buttons.size(), 2u);
    EXPECT_EQ(alert.buttons[0].title, "Stop Monitoring Dictate");
    // The first button of a macOS alert normally answers to Return. Its key is emptied and given
    // to Cancel, so that a stray Return does not stop the monitoring.
    EXPECT_EQ(alert.buttons[0].keyEquivalent, "");
    EXPECT_EQ(alert.buttons[1].title, "Cancel");
    EXPECT_EQ(alert.buttons[1].keyEquivalent, "\r");
}

} // namespace
} // namespace qc::test
