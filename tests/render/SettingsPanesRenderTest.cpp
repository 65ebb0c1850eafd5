/*
 * Draws two settings panes, calendar and history, with sample data and checks that the symbols
 * they use can be drawn. The fixture fills the simulated calendar store, the shared application
 * state and the shared history before a view exists. One test renders through the Qt host to
 * pictures; the other goes through SimHost, whose tree can be searched for symbol names. In both,
 * the pane is chosen by setting pendingSettingsTab before the view is shown.
 */
#include "RenderFixture.h"

#include "adapters/qt/Symbols.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "settings/SettingsView.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qc::test {
namespace {

// Follows children only, so an image placed in a background or an overlay isn't gathered. The set
// is added to, which lets the caller merge several trees.
void collectSymbols(const Node& node, std::set<std::string>& symbols) {
    if (node.kind == NodeKind::image) symbols.insert(node.props.symbol);
    for (const Node& child : node.children)
        collectSymbols(child, symbols);
}

// The Calendar Auto-Arm and History panes with something in them: access granted, calendars and a
// meeting ahead; finished, interrupted and running sessions.
class SettingsPanesRender : public ::testing::Test {
protected:
    SettingsPanesRender() {
        // All times hang on the simulated clock, in seconds: the meeting is 40 * 60 = 2400 ahead,
        // the first session ran from 7200 to 4500 ago, which is 45 minutes, and the second began
        // 25 hours ago and has no end.
        const Date now = sim.runLoop.now();
        sim.eventStore.status = CalendarAuthorization::fullAccess;
        sim.eventStore.addCalendar({"work", "Work", "Office"});
        sim.eventStore.addCalendar({"holidays", "Holidays", std::nullopt});
        state.setCalendarExcludedIDs({"holidays"});
        state.nextMeeting = UpcomingMeeting{"Design review", now + 40 * 60, "Zoom"};
        PrivacyHistory::shared().sessions = {
            {now - 7200, now - 4500, "Design review (Zoom)", PrivacySession::Source::calendar},
            {now - 90000, std::nullopt, "zoom.us", PrivacySession::Source::detected}};
    }

    // Declaration order matters: the services are built over sim's platform, and the shared state
    // is fetched after they are registered.
    SimPlatform sim;
    ComposedServices services{sim.platform()};
    AppState& state = AppState::shared();
};

TEST_F(SettingsPanesRender, DrawsTheCalendarAndHistoryPanesLightAndDark) {
    for (const char* pane : {"Calendar Auto-Arm", "History"}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const std::string name = std::string(pane == std::string("History") ? "history" : "calendar") +
                                     (appearance == Appearance::dark ? "-dark" : "");
            SCOPED_TRACE(name);
            SettingsView view;
            state.pendingSettingsTab = pane;
            QtHost host(sim.runLoop, appearance);
            host.show(view);
            sim.runLoop.runUntilIdle();
            // Fatal, as a title that wasn't recognised would otherwise save a picture of the wrong
            // pane under this name.
            ASSERT_EQ(view.selectedTab(), SettingsTabs::fromTitle(pane));
            const QImage image = grabWidget(*host.widget(), 860, 1);
            EXPECT_EQ(image.width(), 860);
            EXPECT_GT(image.height(), 500);
            EXPECT_TRUE(image.save(QString::fromStdString(outputPath("settings-" + name + ".png"))));
            host.hide();
        }
    }
}

TEST_F(SettingsPanesRender, EverySymbolOfThePanesIsDrawn) {
    std::set<std::string> names;
    for (const char* pane : {"Calendar Auto-Arm", "History"}) {
        SettingsView view;
        state.pendingSettingsTab = pane;
        SimHost host(sim.runLoop);
        host.show(view);
        sim.runLoop.runUntilIdle();
        collectSymbols(host.tree(), names);
        host.hide();
    }
    // Some names known to belong to the panes are required first; with an empty set the loop below
    // would pass without checking anything.
    for (const char* expected : {"calendar.badge.clock", "checkmark.seal.fill", "video.badge.checkmark",
                                 "shield.lefthalf.filled", "video.fill"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Symbols::has(QString::fromStdString(name)));
    }
}

} // namespace
} // namespace qc::test
