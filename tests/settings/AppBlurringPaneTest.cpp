/*
 * Tests the settings pane that lists applications to blur, working on the drawn controls and on
 * the rules in the shared state. A test puts rules into the state, shows the pane, then taps or
 * toggles by label and compares the whole list afterwards. Comparing the list, not just the
 * touched rule, also catches a write that lands on a neighbour. Adding an application takes its
 * answer from a simulated open panel.
 */
#include "AppListPane.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

class AppBlurringPaneTest : public SettingsTest {
protected:
    // The rules go in before the pane is shown, so its first drawing already has them. Call this
    // before looking anything up in the pane.
    void open(std::vector<AppBlurRule> rules) {
        state.appBlurRules = std::move(rules);
        show();
        select(SettingsTab::blurring);
    }
    // Identifiers only, for tests about which rules remain and in what order.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& r : state.appBlurRules())
            out.push_back(r.bundleId);
        return out;
    }

    // The three differ in symbol and switch: Chat is the one that starts switched off, and its
    // stored symbol is not the one its row draws.
    const AppBlurRule a{"com.example.mail", "Mail", "envelope.fill", true};
    const AppBlurRule b{"com.example.chat", "Chat", "app.badge", false};
    const AppBlurRule bank{"com.example.bank", "Bank", "banknote", true};
};

TEST_F(AppBlurringPaneTest, RowsShowEachRuleInListOrder) {
    open({a, b, bank});
    EXPECT_EQ(shownRows(in(), {a.bundleId, b.bundleId, bank.bundleId}),
              (std::vector<std::string>{a.bundleId, b.bundleId, bank.bundleId}));
    // What a row should draw, beside its rule. Chat stores app.badge but shows app.dashed, and
    // only the last row has no divider below it.
    struct Row {
        const AppBlurRule& rule;
        const char* chip;
        bool divider;
    };
    for (const Row& row :
         std::vector<Row>{{a, "envelope.fill", true}, {b, "app.dashed", true}, {bank, "banknote", false}}) {
        SCOPED_TRACE(row.rule.name);
        const ListedRow shown = listedRow(in(), row.rule.bundleId);
        ASSERT_NE(shown.node, nullptr);
        EXPECT_EQ(shown.divider, row.divider);
        // Searching inside the row's own node keeps a symbol or name from another row from
        // satisfying the check.
        const Inspector inRow(*shown.node);
        EXPECT_NE(inRow.find(Query::symbol(row.chip)), nullptr);
        EXPECT_NE(inRow.find(Query::text(row.rule.name)), nullptr);
        EXPECT_EQ(in().isOn(Query::label("Blur " + row.rule.name)), row.rule.isEnabled);
        EXPECT_EQ(in().help(Query::label("Remove " + row.rule.name)),
                  "Remove " + row.rule.name + " from the list");
    }
    EXPECT_TRUE(shows("MONITORED APPLICATIONS"));
    EXPECT_TRUE(shows(
        "Select which applications Quietcurtain automatically masks when Privacy Mode is active. Masked "
        "windows "
        "are covered for everyone, including you \u2014 press \u2318\u21E7E to show the front one for 8 "
        "seconds. "
        "Masks are part of a full-screen share; when you share a single window or app, the meeting app sends "
        "only that window, exactly as it is."));
}

TEST_F(AppBlurringPaneTest, AnEmptyListShowsTheCardAndTheAddButtonOnly) {
    open({});
    EXPECT_TRUE(shows("MONITORED APPLICATIONS"));
    EXPECT_TRUE(shows("Add Custom Application\u2026"));
    // Each rule's switch has a label beginning with "Blur ", so finding none means no row was
    // drawn.
    EXPECT_EQ(in().find(Query::where([](const Node& n) { return n.text.starts_with("Blur "); })), nullptr);
}

TEST_F(AppBlurringPaneTest, ASwitchWritesItsOwnRuleEvenAfterTheRowsMoved) {
    open({a, b, bank});
    // The switch as the window last drew it; a rule above it goes before the user's click arrives.
    const Binding<bool> chatSwitch = in().find(Query::label("Blur Chat"))->props.isOn;
    // Mail goes, and Chat moves from index 1 to 0. A switch that remembered its position would now
    // write to Bank, which is why Bank is compared as a whole below.
    state.appBlurRules = std::vector<AppBlurRule>{b, bank};
    chatSwitch.set(true);
    settle();
    ASSERT_EQ(state.appBlurRules().size(), 2u);
    EXPECT_TRUE(state.appBlurRules()[0].isEnabled);
    EXPECT_EQ(state.appBlurRules()[1], bank);
    // A rule removed meanwhile is written nowhere.
    state.appBlurRules = std::vector<AppBlurRule>{bank};
    chatSwitch.set(false);
    EXPECT_EQ(state.appBlurRules(), std::vector<AppBlurRule>{bank});
}

TEST_F(AppBlurringPaneTest, RulesSharingAnIdentifierEachHaveTheirOwnSwitch) {
    // A stored list may hold an identifier twice; each row shows and flips its own rule.
    const AppBlurRule beta{b.bundleId, "Chat Beta", "app.badge", true};
    // The two rules with one identifier stand at index 0 and 2. A lookup by identifier alone would
    // reach the first for both switches, so their states start out different and are flipped one
    // at a time.
    open({b, a, beta});
    EXPECT_EQ(in().isOn(Query::label("Blur Chat")), false);
    EXPECT_EQ(in().isOn(Query::label("Blur Chat Beta")), true);
    ASSERT_TRUE(in().toggle(Query::label("Blur Chat Beta")));
    settle();
    AppBlurRule betaOff = beta;
    betaOff.isEnabled = false;
    EXPECT_EQ(state.appBlurRules(), (std::vector<AppBlurRule>{b, a, betaOff}));
    ASSERT_TRUE(in().toggle(Query::label("Blur Chat")));
    settle();
    AppBlurRule chatOn = b;
    chatOn.isEnabled = true;
    // Turning Chat on must leave Chat Beta off, as the step before left it.
    EXPECT_EQ(state.appBlurRules(), (std::vector<AppBlurRule>{chatOn, a, betaOff}));
}

TEST_F(AppBlurringPaneTest, TurningARuleOffKeepsIt) {
    open({a, b});
    ASSERT_TRUE(in().toggle(Query::label("Blur Mail")));
    settle();
    EXPECT_FALSE(state.appBlurRules()[0].isEnabled);
    EXPECT_EQ(state.appBlurRules()[1], b);
    EXPECT_EQ(in().isOn(Query::label("Blur Mail")), false);
}

TEST_F(AppBlurringPaneTest, RemovingARuleKeepsTheOthersInOrder) {
    // Chat is listed twice, and a single tap on its remove button takes out both entries. Mail and
    // Bank keep their order, and Bank, now last, loses its divider.
    open({a, b, bank, b});
    ASSERT_TRUE(in().tap(Query::label("Remove Chat")));
    settle();
    EXPECT_EQ(ids(), (std::vector<std::string>{a.bundleId, bank.bundleId}));
    EXPECT_TRUE(listedRow(in(), a.bundleId).divider);
    EXPECT_FALSE(listedRow(in(), bank.bundleId).divider);
}

TEST_F(AppBlurringPaneTest, AddingTakesThePickedApplicationOnce) {
    struct Case {
        const char* name;
        std::optional<ChosenApplication> picked;
        std::vector<AppBlurRule> after;
    };
    // An empty pick stands for a cancelled panel. Only the new identifier lengthens the list, from
    // two rules to three; its rule starts switched on. The pick named "Other Name" shows that an
    // identifier already listed leaves the stored rule untouched.
    const std::vector<Case> cases{
        {"cancelled", std::nullopt, {a, b}},
        // The listed rule keeps its name, symbol and switch.
        {"already listed", ChosenApplication{b.bundleId, "Other Name"}, {a, b}},
        {"no identifier", ChosenApplication{"", "Nameless"}, {a, b}},
        {"new",
         ChosenApplication{"org.example.Notes", "Notes"},
         {a, b, AppBlurRule{"org.example.Notes", "Notes", "app.badge", true}}},
    };
    open({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the same two rules, so an earlier addition cannot affect it.
        state.appBlurRules = std::vector<AppBlurRule>{a, b};
        // The answer has to be queued before the tap, which is what asks the panel for it.
        sim.openPanel.applications.push_back(c.picked);
        ASSERT_TRUE(in().tap(Query::text("Add Custom Application\u2026")));
        settle();
        EXPECT_EQ(state.appBlurRules(), c.after);
    }
    // One request for each of the four cases: the panel is asked even when its answer changes
    // nothing.
    EXPECT_EQ(sim.openPanel.applicationRequests, 4);
    // The case that adds Notes must stay last, since the list it left is still shown here.
    const ListedRow added = listedRow(in(), "org.example.Notes");
    ASSERT_NE(added.node, nullptr);
    EXPECT_NE(Inspector(*added.node).find(Query::symbol("app.dashed")), nullptr);
    EXPECT_EQ(in().isOn(Query::label("Blur Notes")), true);
}

} // namespace
} // namespace qc::test
