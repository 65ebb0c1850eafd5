/*
 * Tests how the report sheet is presented and closed through the showBugReport flag in AppState. A
 * small presenter component sets the flag from a button and holds the sheet; the host draws it,
 * and the tests act through an Inspector. Input and replies take effect as the simulated run loop
 * drains, so the tests call settle() before looking at the result.
 */
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "kit/Component.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "report/BugReportView.h"

#include <gtest/gtest.h>

namespace qc::test {
namespace {

// Stands in for the settings window: a view of AppState that presents the report sheet.
class Presenter final : public Component {
public:
    // Without this subscription a change of the flag would not evaluate body() again, and the
    // sheet would neither appear nor go.
    explicit Presenter(AppState& state) : state_(state) { observe(state_.objectWillChange); }
    Node body() override {
        return VStack(
            {Button("Report a Bug", [this] { state_.showBugReport = true; }), BugReportSheet(state_)});
    }

private:
    AppState& state_;
};

class BugReportSheetTest : public ::testing::Test {
protected:
    BugReportSheetTest() { host.show(presenter); }
    Inspector in() const { return host.inspector(); }
    void settle() { sim.runLoop.runUntilIdle(); }

    // Members are built in this order and destroyed in reverse, so the host goes first and the
    // platform, whose run loop it uses, goes last. Keep sim at the top.
    SimPlatform sim;
    Services services{sim.platform()};
    AppState& state = AppState::shared();
    Presenter presenter{state};
    SimHost host{sim.runLoop};
};

TEST_F(BugReportSheetTest, ShowsWhileTheFlagIsSetAndEachPresentationStartsEmpty) {
    EXPECT_EQ(in().find(Query::text("Send Report")), nullptr);
    ASSERT_TRUE(in().tap(Query::text("Report a Bug")));
    settle();
    ASSERT_NE(in().presentedSheet(), nullptr);
    ASSERT_NE(in().component<BugReportView>(), nullptr);
    EXPECT_FALSE(in().tap(Query::text("Report a Bug"))) << "the window behind the sheet takes no input";
    // Leaves text behind on purpose: the second presentation must come up with an empty
    // description, which proves it doesn't reuse the first one's reporter.
    ASSERT_TRUE(in().type(Query::kind(NodeKind::textEditor), "typed before closing"));
    settle();

    ASSERT_TRUE(in().tap(Query::text("Close")));
    settle();
    EXPECT_FALSE(state.showBugReport());
    EXPECT_EQ(in().presentedSheet(), nullptr);

    state.showBugReport = true;
    settle();
    ASSERT_NE(in().component<BugReportView>(), nullptr);
    EXPECT_EQ(in().component<BugReportView>()->reporter().description(), "");
    ASSERT_TRUE(in().press(KeyboardShortcut::cancelAction));
    settle();
    EXPECT_FALSE(state.showBugReport());
    EXPECT_EQ(in().component<BugReportView>(), nullptr);
}

TEST_F(BugReportSheetTest, ASendStillRunningWhenTheSheetClosesFinishesUnseen) {
    state.showBugReport = true;
    settle();
    ASSERT_TRUE(in().type(Query::kind(NodeKind::textEditor), "It froze"));
    settle();
    ASSERT_TRUE(in().tap(Query::text("Send Report")));
    settle();
    ASSERT_TRUE(in().tap(Query::text("Close")));
    settle();
    EXPECT_EQ(in().component<BugReportView>(), nullptr);

    // The request must still be waiting after the view is gone, so closing the sheet may not
    // cancel it or free what its reply needs.
    ASSERT_TRUE(sim.http.answer(HttpReply{200, {}, ""}));
    settle();
    ASSERT_EQ(sim.http.requests.size(), 1u);
    EXPECT_NE(sim.http.requests.front().body.find("It froze"), std::string::npos);
    state.showBugReport = true; // a new sheet knows nothing of it
    settle();
    EXPECT_EQ(in().find(Query::text("Thanks — your report was sent.")), nullptr);
}

} // namespace
} // namespace qc::test
