/*
 * Checks the popover's checklist from three sides: the layout of its rows, its switches against
 * the stored settings, and its switches against the protections the engine has in force. A switch
 * writes its setting and, while Privacy Mode is on, all but Blur Listed Apps also make the engine
 * reconcile before the call returns. The popover itself catches up only at its next evaluation, so
 * engine checks can come straight after a toggle, whereas checks of what is shown come after a
 * settle.
 */
#include "PopoverFixture.h"

#include "core/PrivacyEngine.h"
#include "kit/Builders.h"
#include "popover/ProtectionChecklist.h"
#include "popover/SectionCard.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qc::test {
namespace {

using Applied = PrivacyEngine::Applied;

// The rows from top to bottom. The layout test indexes this list in step with its symbols and
// tints, so both lists must change together.
const std::vector<std::string> kTitles{"Hide Desktop Icons",    "Hide Mac Widgets",
                                       "Enable Do Not Disturb", "Studio Backdrop",
                                       "Blur Listed Apps",      "Block Sensitive Clipboard Pastes"};

TEST_F(PopoverTest, ChecklistHoldsSixSwitchesInOrderUnderItsCapitalisedTitle) {
    auto texts = in().texts();
    auto title = std::find(texts.begin(), texts.end(), "PRE-MEETING CHECKLIST");
    ASSERT_NE(title, texts.end());
    // The heading and its six rows make 7 texts, so title + 7 below cannot run past the end.
    ASSERT_GE(texts.end() - title, 7);
    EXPECT_EQ(std::vector<std::string>(title + 1, title + 7), kTitles);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Pre-Meeting Checklist"), 0);

    struct Row {
        std::string symbol;
        Color tint;
    };
    const std::vector<Row> rows{{"desktopcomputer", Color::blue},  {"rectangle.3.group", Color::purple},
                                {"moon.fill", Color::indigo},      {"photo.on.rectangle.angled", Color::teal},
                                {"eye.slash.fill", Color::purple}, {"doc.on.clipboard", Color::orange}};
    Inspector inspector = in();
    auto switches = inspector.findAll(Query::kind(NodeKind::toggle));
    // The master switch comes first and the Present Mode switch of the next section last.
    ASSERT_EQ(switches.size(), 8u);
    EXPECT_EQ(inspector.accessibleName(*switches.back()), "Present Mode");
    const Node* list = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(kTitles[i]);
        // Index 0 is the master switch, so row i has switch i + 1.
        const Node& toggle = *switches[i + 1];
        EXPECT_EQ(inspector.accessibleName(toggle), kTitles[i]);
        EXPECT_EQ(toggle.props.tint, rows[i].tint);
        const Node* row = inspector.parent(toggle);
        ASSERT_NE(row, nullptr);
        const Node* chipSymbol = Inspector(row->children.front()).find(Query::kind(NodeKind::image));
        ASSERT_NE(chipSymbol, nullptr);
        EXPECT_EQ(chipSymbol->props.symbol, rows[i].symbol);
        // The first row's parent becomes the reference, and the other rows must share it.
        if (!list) list = inspector.parent(*row);
        EXPECT_EQ(inspector.parent(*row), list);
    }
    // A faint divider between each pair of rows, none before the first or after the last.
    ASSERT_EQ(list->children.size(), 11u);
    // Six rows and five dividers make 11 children, with the dividers at 1, 3, 5, 7 and 9.
    for (std::size_t i = 1; i < 11; i += 2) {
        ASSERT_EQ(list->children[i].kind, NodeKind::divider);
        ASSERT_NE(list->children[i].modifier<Opacity>(), nullptr);
        EXPECT_DOUBLE_EQ(list->children[i].modifier<Opacity>()->value, 0.4);
    }
}

TEST(SectionCardTest, ShowsItsTitleInCapitals) {
    Node card = SectionCard("Present Mode", Text("Row"));
    EXPECT_EQ(Inspector(card).texts(), (std::vector<std::string>{"PRESENT MODE", "Row"}));
}

TEST_F(PopoverTest, DesktopIconsRowFollowsTheWidgetsSetting) {
    struct Case {
        const char* name;
        bool icons;
        bool widgets;
        bool shownOn;
        bool disabled;
    };
    const std::vector<Case> cases{
        {"both off", false, false, false, false},
        {"icons only", true, false, true, false},
        {"widgets only", false, true, true, true},
        {"both on", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.set(Settings::hideDesktopIcons, c.icons);
        state.set(Settings::hideWidgets, c.widgets);
        host.evaluateNow();
        auto row = Query::label("Hide Desktop Icons");
        // The row reads on when either setting is on, but only the widgets setting disables it.
        // With widgets only, it shows on while its stored value stays off.
        EXPECT_EQ(in().isOn(row), c.shownOn);
        EXPECT_EQ(in().isDisabled(row), c.disabled);
        EXPECT_EQ(in().help(row), c.disabled ? kHiddenWithWidgetsTip : "");
        // A disabled row refuses the toggle and keeps the stored value; an enabled one flips it,
        // so the icons only case ends with the setting off.
        EXPECT_EQ(in().toggle(row), !c.disabled);
        EXPECT_EQ(state.get(Settings::hideDesktopIcons), c.disabled ? c.icons : !c.icons);
        EXPECT_EQ(state.get(Settings::hideWidgets), c.widgets) << "the row writes the icons setting only";
    }
}

TEST_F(PopoverTest, SwitchingWidgetsOffFromThePopoverReleasesTheDesktopIconsRow) {
    struct Case {
        const char* name;
        bool icons; // the stored icons setting, which the row shows once the widgets no longer hide them
    };
    for (const auto& c : std::vector<Case>{{"icons off", false}, {"icons on", true}}) {
        SCOPED_TRACE(c.name);
        state.set(Settings::hideDesktopIcons, c.icons);
        state.set(Settings::hideWidgets, true);
        host.evaluateNow();
        ASSERT_TRUE(in().isDisabled(Query::label("Hide Desktop Icons")));

        ASSERT_TRUE(in().toggle(Query::label("Hide Mac Widgets")));
        settle();
        // Hiding the widgets leaves the stored icons value alone, so the row returns to it: off in
        // the first case, on in the second.
        EXPECT_EQ(in().isOn(Query::label("Hide Desktop Icons")), c.icons);
        EXPECT_FALSE(in().isDisabled(Query::label("Hide Desktop Icons")));
        EXPECT_EQ(in().help(Query::label("Hide Desktop Icons")), "");
    }
}

TEST_F(PopoverTest, SwitchFlippedWhilePrivacyModeIsOnEngagesOrReleasesItsProtectionAtOnce) {
    struct Case {
        std::string title;
        std::function<void(AppState&)> prepare;      // so that this switch alone decides its protection
        std::function<bool(const Applied&)> engaged; // the protection behind the switch is in force
    };
    // Blur Listed Apps is absent because switching it does not make the engine reconcile; the next
    // test covers it.
    const std::vector<Case> cases{
        {"Hide Desktop Icons", [](AppState& s) { s.set(Settings::hideWidgets, false); },
         [](const Applied& a) { return a.desktopMask.has_value(); }},
        {"Hide Mac Widgets", [](AppState& s) { s.set(Settings::hideWidgets, true); },
         [](const Applied& a) { return a.desktopMask == PrivacyEngine::DesktopMask::iconsAndWidgets; }},
        {"Enable Do Not Disturb", [](AppState& s) { s.set(Settings::blockNotificationsWhileSharing, false); },
         [](const Applied& a) { return a.focus; }},
        {"Studio Backdrop", [](AppState&) {}, [](const Applied& a) { return a.backdrop; }},
        {"Block Sensitive Clipboard Pastes", [](AppState&) {}, [](const Applied& a) { return a.pasteGuard; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Hiding widgets hides the icons too, so the icons case needs widgets off, or the mask
        // would outlast its switch. The widgets case compares with the combined mask instead, so a
        // mask for icons alone counts as released.
        c.prepare(state);
        state.isPrivacyActive = true;
        settle();
        // Held by reference, so each later check reads what the engine has in force at that
        // moment.
        const auto& applied = PrivacyEngine::shared().applied();
        ASSERT_TRUE(c.engaged(applied));

        ASSERT_TRUE(in().toggle(Query::label(c.title)));
        // Checked before settling: the release must happen within the toggle itself, not at a
        // later turn of the run loop.
        EXPECT_FALSE(c.engaged(applied));
        settle();
        EXPECT_EQ(in().isOn(Query::label(c.title)), false);
        // The status line follows at the popover's next evaluation.
        EXPECT_NE(in().find(Query::text(state.protectionSummary())), nullptr);

        // Switching back on also restores the setting for the cases that follow.
        ASSERT_TRUE(in().toggle(Query::label(c.title)));
        EXPECT_TRUE(c.engaged(applied));

        state.isPrivacyActive = false;
        settle();
    }
}

TEST_F(PopoverTest, BlurListedAppsOnlyStoresItsSetting) {
    state.isPrivacyActive = true;
    settle();
    // Behind AppState's back, so that any reconciliation would release the backdrop.
    sim.defaults.set("changeWallpaper", false);
    // Still in force although its stored setting now reads off, which shows that nothing has
    // reconciled yet.
    ASSERT_TRUE(PrivacyEngine::shared().applied().backdrop);

    ASSERT_TRUE(in().toggle(Query::label("Blur Listed Apps")));
    EXPECT_FALSE(state.get(Settings::blurConfidentialApps));
    EXPECT_TRUE(PrivacyEngine::shared().applied().backdrop);
    settle();
    EXPECT_EQ(in().isOn(Query::label("Blur Listed Apps")), false);

    // Any other switch reconciles, and brings the backdrop in line with its setting.
    ASSERT_TRUE(in().toggle(Query::label("Block Sensitive Clipboard Pastes")));
    EXPECT_FALSE(PrivacyEngine::shared().applied().backdrop);
}

} // namespace
} // namespace qc::test
