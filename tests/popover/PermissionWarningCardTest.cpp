/*
 * Feeds hand-made permission rows to the popover's model and checks the warning card built from
 * them: when it appears, what it says, where it stands, what a click does and how it reacts to the
 * pointer. Each test goes through publish, which replaces the rows and the attention flag and
 * settles the run loop, so later lookups see the new evaluation. The rows and the flag are
 * independent inputs, and the card depends on both.
 */
#include "PopoverFixture.h"

#include "popover/PermissionWarningCard.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qc::test {
namespace {

using State = PermissionItem::State;

PermissionItem item(std::string feature, State state) {
    PermissionItem row;
    // The name doubles as the id and has to be copied before the next line moves it away. Rows in
    // one list need different names to have different ids.
    row.id = feature;
    row.feature = std::move(feature);
    row.state = std::move(state);
    return row;
}

class WarningCardTest : public PopoverTest {
protected:
    // What a refresh of the model would publish.
    void publish(std::vector<PermissionItem> rows, bool needsAttention) {
        // Rows and flag are taken as given, so a test can publish a pair that disagrees, such as a
        // failing row with no attention needed.
        permissions.items = std::move(rows);
        permissions.needsAttention = needsAttention;
        settle();
    }
    // Null when the popover currently has no such card.
    PermissionWarningCard* card() const { return in().component<PermissionWarningCard>(); }
    // The card's face: the button's label, which carries the fill and the border.
    const Node* face() const {
        // Starts at the card's warning symbol and climbs to the nearest enclosing button, whose
        // first child is the label. The result is null if the symbol is absent or no button
        // encloses it.
        const Node* chip = in().find(Query::symbol("exclamationmark.triangle.fill"));
        Inspector inspector = in();
        for (const Node* at = chip; at; at = inspector.parent(*at)) {
            if (at->kind == NodeKind::button) return &at->children.front();
        }
        return nullptr;
    }
};

TEST_F(WarningCardTest, NamesTheOneProtectionOrCountsThemAll) {
    struct Case {
        const char* name;
        std::vector<PermissionItem> rows;
        std::string title;
        std::string detail;
    };
    // Missing, failed and not-asked rows count as failing; granted, not-needed and unknown ones do
    // not. In the last case four rows leave two, so the title counts 2 and the detail names just
    // those, in the order they were published. With a single failing row the title names it
    // instead of counting.
    const std::vector<Case> cases{
        {"one failing item",
         {item("Accidental-Paste Guard", State::granted()), item("Calendar Auto-Arm", State::missing()),
          item("Notification Blocker", State::unknown("Checking\u2026"))},
         "Calendar Auto-Arm can't run",
         "macOS hasn't allowed it yet \u2014 tap to fix"},
        {"three failing items, in the model's order",
         {item("Accidental-Paste Guard", State::failed("Re-add it.")),
          item("Calendar Auto-Arm", State::notAsked()), item("Notification Blocker", State::missing())},
         "3 protections can't run",
         "Accidental-Paste Guard \u00B7 Calendar Auto-Arm \u00B7 Notification Blocker"},
        {"rows unknown, granted or not needed are left out",
         {item("Accidental-Paste Guard", State::notNeeded()), item("Calendar Auto-Arm", State::notAsked()),
          item("Notification Blocker", State::unknown("The App Store build cannot list Shortcuts.")),
          item("Launch at login", State::missing())},
         "2 protections can't run",
         "Calendar Auto-Arm \u00B7 Launch at login"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.rows, true);
        ASSERT_NE(card(), nullptr);
        const Node* title = in().find(Query::text(c.title));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(in().font(*title), (Font{12.5, Weight::semibold}));
        const Node* detail = in().find(Query::text(c.detail));
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->props.lineLimit, 2) << "cut to at most two lines";
        EXPECT_EQ(in().foreground(*detail), Color::secondary);
    }
}

TEST_F(WarningCardTest, ShowsOnlyWhileSomethingNeedsAttentionAndSomeRowSaysWhat) {
    struct Case {
        const char* name;
        std::vector<PermissionItem> rows;
        bool needsAttention;
        bool shown;
    };
    // The flag and a failing row are both required. The second case has the row without the flag,
    // the third and fourth have the flag without a failing row, and none of these shows the card.
    const std::vector<Case> cases{
        {"a missing permission", {item("Calendar Auto-Arm", State::missing())}, true, true},
        {"the model says all is well", {item("Calendar Auto-Arm", State::missing())}, false, false},
        {"attention without a failing row",
         {item("Notification Blocker", State::unknown("Checking\u2026"))},
         true,
         false},
        {"no rows at all", {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.rows, c.needsAttention);
        EXPECT_EQ(card() != nullptr, c.shown);
        // Checks the text as well as the component, so a card without its title, or a title left
        // behind without its card, fails.
        EXPECT_EQ(in().find(Query::textContaining("can't run")) != nullptr, c.shown);
    }
}

TEST_F(WarningCardTest, ComesFirstAmongTheCards) {
    publish({item("Calendar Auto-Arm", State::missing())}, true);
    // Kept in one local vector, because the two iterators can be compared only if they point into
    // the same container.
    const auto texts = in().texts();
    const auto warning = std::find(texts.begin(), texts.end(), "Calendar Auto-Arm can't run");
    const auto checklist = std::find(texts.begin(), texts.end(), "PRE-MEETING CHECKLIST");
    ASSERT_NE(warning, texts.end());
    ASSERT_NE(checklist, texts.end());
    EXPECT_LT(warning, checklist);
}

TEST_F(WarningCardTest, AClickOpensTheSettingsWindowAtThePermissionsPane) {
    publish({item("Calendar Auto-Arm", State::missing()), item("Notification Blocker", State::missing())},
            true);
    // The pane must be named before the window is asked for.
    std::vector<std::size_t> actionsWhenNamed;
    // Notes how many shell actions had been made each time the tab was set. The expected {0}
    // therefore says two things: the tab was set exactly once, and openPreferences had not been
    // called yet.
    auto named = state.pendingSettingsTab.changed.connect(
        [&](const auto&) { actionsWhenNamed.push_back(sim.shell.actions.size()); });
    ASSERT_TRUE(in().tap(Query::text("2 protections can't run")));
    EXPECT_EQ(state.pendingSettingsTab(), std::optional<std::string>("Permissions"));
    EXPECT_EQ(actionsWhenNamed, std::vector<std::size_t>{0});
    EXPECT_EQ(sim.shell.actions, std::vector<std::string>{"openPreferences"});
}

TEST_F(WarningCardTest, TheWholeCardIsTheTargetAndItsFillDeepensUnderThePointer) {
    publish({item("Calendar Auto-Arm", State::missing())}, true);
    // Looks the face up anew on each call, since settling may have rebuilt the nodes. Neither
    // helper checks for null, so the assertion on face() has to come before their first use.
    auto fillOpacity = [this] {
        const auto* layer = face()->modifier<BackgroundLayer>();
        return std::get<Color>(*layer->content->props.fill).alpha;
    };
    auto borderOpacity = [this] {
        const auto* overlay = face()->modifier<Overlay>();
        return std::get<Color>(overlay->content->props.stroke->paint).alpha;
    };
    ASSERT_NE(face(), nullptr);
    // A rectangular content shape lets the gaps between the texts take the click as well as the
    // texts themselves.
    EXPECT_EQ(face()->props.contentShape, Shape{ShapeKind::rectangle});
    EXPECT_DOUBLE_EQ(fillOpacity(), 0.1);
    ASSERT_TRUE(in().hover(Query::text("Calendar Auto-Arm can't run"), true));
    settle();
    // Under the pointer only the fill changes, from 0.1 to 0.16 and back once the pointer leaves;
    // the border stays at 0.28 throughout.
    EXPECT_DOUBLE_EQ(fillOpacity(), 0.16);
    EXPECT_DOUBLE_EQ(borderOpacity(), 0.28);
    ASSERT_TRUE(in().hover(Query::text("Calendar Auto-Arm can't run"), false));
    settle();
    EXPECT_DOUBLE_EQ(fillOpacity(), 0.1);
    EXPECT_DOUBLE_EQ(borderOpacity(), 0.28);
}

} // namespace
} // namespace qc::test
