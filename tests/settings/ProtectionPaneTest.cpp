/*
 * Checks the switches of the Protection pane and the warnings under its paste guard against stored
 * settings, app state and a simulated accessibility trust. Tests work a switch or button by its
 * label and compare the tree with the stored setting, or with what the simulated system and the
 * journal recorded. Changes also travel the other way: the trust is altered in the simulator and
 * reaches the pane through its timer or an activation of the application.
 */
#include "SettingsFixture.h"

#include "settings/ProtectionSettingsView.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kAccessNeeded = "Accessibility access needed";
constexpr const char* kNotWorking = "Granted, but not working";

// The row (vertical stack of the line and its divider) of a switch, found by the switch's title.
const Node* toggleRowOf(const Inspector& in, const std::string& title) {
    // Kind and title are both matched, since a plain text may carry the same words. From the
    // switch it is two steps up, to the line and then to the stack; the result is null if the
    // switch or either parent is absent.
    const Node* toggle =
        in.find(Query::where([&](const Node& n) { return n.kind == NodeKind::toggle && n.text == title; }));
    if (!toggle) return nullptr;
    const Node* line = in.parent(*toggle);
    return line ? in.parent(*line) : nullptr;
}

bool hasDivider(const Node& row) {
    // A divider comes second, directly after the line. The size is tested first, because a row
    // without one may have no second child to read.
    return row.children.size() > 1 && row.children[1].kind == NodeKind::divider;
}

class ProtectionPaneTest : public SettingsTest {
protected:
    void open() { show(); } // the first pane of a new window
};

TEST_F(ProtectionPaneTest, EverySwitchShowsAndWritesItsSetting) {
    struct Row {
        const char* title;
        const char* symbol;
        Color tint;
        const Setting<bool>* setting;
        bool divider;
    };
    // The paste switch has a divider here because its warning follows it: by default the guard is
    // on and the trust is missing. Without a warning that row has none.
    const std::vector<Row> rows{
        {"Hide Mac Widgets", "rectangle.3.group", Color::purple, &Settings::hideWidgets, true},
        {"Enable Do Not Disturb", "moon.fill", Color::indigo, &Settings::enableDoNotDisturb, true},
        {"Cover Wallpaper with Studio Backdrop", "photo.on.rectangle.angled", Color::teal,
         &Settings::changeWallpaper, true},
        {"Blur Confidential Apps", "eye.slash.fill", Color::purple, &Settings::blurConfidentialApps, false},
        {"Block sensitive clipboard pastes", "doc.on.clipboard", Color::orange,
         &Settings::blockSensitivePaste, true},
        {"Block notification pop-ups while sharing", "bell.slash.fill", Color::red,
         &Settings::blockNotificationsWhileSharing, false},
    };
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const Node* node = toggleRowOf(in(), row.title);
        ASSERT_NE(node, nullptr);
        // Checked before the switch is flipped, since turning the paste guard off removes its
        // warning and the divider with it.
        EXPECT_EQ(hasDivider(*node), row.divider);
        const Node* toggle = Inspector(*node).find(Query::kind(NodeKind::toggle));
        EXPECT_EQ(toggle->props.tint, row.tint);
        EXPECT_NE(Inspector(*node).find(Query::symbol(row.symbol)), nullptr);
        EXPECT_EQ(in().isOn(Query::label(row.title)), state.get(*row.setting));
        // The expected result is taken from the stored value, so the loop works for settings that
        // start on and for those that start off.
        const bool before = state.get(*row.setting);
        ASSERT_TRUE(in().toggle(Query::label(row.title)));
        settle();
        EXPECT_EQ(state.get(*row.setting), !before);
        EXPECT_EQ(in().isOn(Query::label(row.title)), !before);
    }
    for (const char* text :
         {"GLOBAL OVERRIDES", "ACCIDENTAL-PASTE GUARD", "NOTIFICATION BLOCKER",
          "Each switch takes effect straight away \u2014 including while Privacy Mode is on.",
          "Requires the Quietcurtain DND On / Off Shortcuts \u2014 see General",
          "Stop passwords & tokens from being pasted mid-share"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
}

TEST_F(ProtectionPaneTest, ASwitchAppliesAtOnceWhilePrivacyModeIsOn) {
    open();
    state.isPrivacyActive = true;
    settle();
    // Drops what turning Privacy Mode on has logged, so that the next take() returns the effects
    // of the switch alone.
    journal.take();
    ASSERT_TRUE(in().toggle(Query::label("Hide Mac Widgets")));
    // Widgets are hidden by default, so this toggle ends that: the cover and the icons stay on
    // while the widgets go off, all in one entry, and the paste guard is synchronised after it.
    EXPECT_EQ(journal.take(),
              (std::vector<std::string>{"cover on icons on widgets off", "paste guard sync"}));
}

TEST_F(ProtectionPaneTest, HiddenWidgetsHoldTheIconsSwitchOn) {
    // With off stored, a switch that shows on can only be held there by the widgets setting.
    state.set(Settings::hideDesktopIcons, false);
    open();
    // Widgets are hidden by default: the icons switch shows on, greyed, whatever is stored.
    EXPECT_EQ(in().isOn(Query::label("Hide Desktop Icons")), true);
    EXPECT_TRUE(in().isDisabled(Query::label("Hide Desktop Icons")));
    EXPECT_TRUE(shows("Hidden anyway while Hide Mac Widgets is on"));
    // A disabled switch refuses the toggle and the stored value stays off, which is what appears
    // once the widgets switch lets go.
    EXPECT_FALSE(in().toggle(Query::label("Hide Desktop Icons")));

    ASSERT_TRUE(in().toggle(Query::label("Hide Mac Widgets")));
    settle();
    EXPECT_EQ(in().isOn(Query::label("Hide Desktop Icons")), false);
    EXPECT_FALSE(in().isDisabled(Query::label("Hide Desktop Icons")));
    EXPECT_FALSE(shows("Hidden anyway while Hide Mac Widgets is on"));
    ASSERT_TRUE(in().toggle(Query::label("Hide Desktop Icons")));
    EXPECT_TRUE(state.get(Settings::hideDesktopIcons));
}

TEST_F(ProtectionPaneTest, ThePasteGuardWarnsAboutTheTrustItNeeds) {
    using Guard = AppState::PasteGuardState;
    struct Case {
        const char* name;
        bool guard;
        bool trusted;
        Guard guardState;
        const char* shown; // none: no warning
    };
    // A guard that is switched off silences even a failed state. With the guard on, missing trust
    // is reported first; once trusted, only a failed state warns. The last row shows that the
    // trust read from the system outweighs a guard state that still says it needs access.
    const std::vector<Case> cases{
        {"guard off", false, false, Guard::failed, nullptr},
        {"not trusted", true, false, Guard::idle, kAccessNeeded},
        {"trusted, refused anyway", true, true, Guard::failed, kNotWorking},
        {"trusted and running", true, true, Guard::running, nullptr},
        {"trusted, said to need it", true, true, Guard::needsAccessibility, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's window is closed before the inputs change, so the pane is built from
        // this row's values alone.
        host.hide();
        state.set(Settings::blockSensitivePaste, c.guard);
        sim.accessibility.trusted = c.trusted;
        state.pasteGuardState = c.guardState;
        state.pendingSettingsTab = "General"; // a new pane reads the trust afresh
        show();
        select(SettingsTab::protection);
        const std::string shown = c.shown ? c.shown : "";
        EXPECT_EQ(shows(kAccessNeeded), shown == kAccessNeeded);
        EXPECT_EQ(shows(kNotWorking), shown == kNotWorking);
        EXPECT_EQ(hasDivider(*toggleRowOf(in(), "Block sensitive clipboard pastes")), c.shown != nullptr);
    }
}

TEST_F(ProtectionPaneTest, WarningButtonsAskForTheTrustOrOpenItsPage) {
    open();
    ASSERT_TRUE(shows(kAccessNeeded));
    EXPECT_TRUE(shows("Quietcurtain needs Accessibility permission to intercept the paste keystroke."));
    ASSERT_TRUE(in().tap(Query::text("Grant Access")));
    EXPECT_EQ(sim.accessibility.prompts, 1);

    // Asking did not change the trust in the simulator, so it is granted by hand. The failed state
    // then matters, and within one interval the warning changes from missing access to access that
    // does not work.
    sim.accessibility.trusted = true;
    state.pasteGuardState = AppState::PasteGuardState::failed;
    advance(ProtectionSettingsView::kTrustIntervalSeconds);
    ASSERT_TRUE(shows(kNotWorking));
    EXPECT_TRUE(
        shows("macOS still refuses the paste guard. This happens after an update: remove Quietcurtain from "
              "Accessibility with \u201C\u2212\u201D, then add it again with \u201C+\u201D."));
    ASSERT_TRUE(in().tap(Query::text("Open Settings")));
    EXPECT_EQ(sim.systemSettings.opened, std::vector<SettingsPane>{SettingsPane::accessibility});
}

TEST_F(ProtectionPaneTest, TheTrustIsReadAgainOnItsTimerAndOnActivationOnly) {
    open();
    ASSERT_TRUE(shows(kAccessNeeded));
    // Granted in the system's settings: coming back shows it at once.
    sim.accessibility.trusted = true;
    sim.shell.resignActive();
    sim.shell.becomeActive();
    settle();
    EXPECT_FALSE(shows(kAccessNeeded));
    // An unchanged trust costs no evaluation.
    const auto evaluations = host.evaluationCount();
    // Three timer readings give the same answer as before, so the evaluation count must stand
    // still.
    advance(ProtectionSettingsView::kTrustIntervalSeconds * 3);
    EXPECT_EQ(host.evaluationCount(), evaluations);
    // Revoked while shown: back within one interval.
    sim.accessibility.trusted = false;
    advance(ProtectionSettingsView::kTrustIntervalSeconds);
    EXPECT_TRUE(shows(kAccessNeeded));
    // Another pane: the timer went with this one.
    select(SettingsTab::general);
    // Checks are counted here, not evaluations, because a timer still running with unchanged trust
    // would leave the evaluation count as it was.
    const int checks = sim.accessibility.checks;
    advance(ProtectionSettingsView::kTrustIntervalSeconds * 2);
    EXPECT_EQ(sim.accessibility.checks, checks);
}

} // namespace
} // namespace qc::test
