#include "SettingsFixture.h"

#include "settings/SettingsSidebar.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

constexpr const char* kDotTip = "A feature you turned on is waiting on a macOS permission";

// The fill of the rounded background behind a sidebar row's label, found by the row's title.
double rowFill(const Inspector& in, const std::string& title) {
    const Node* text = in.find(Query::text(title));
    // Climbs from the title to the nearest hstack with a filled background. A clear fill counts as
    // 0 whatever its alpha, while -1 means no such background was found, so a missing row cannot
    // pass for an unfilled one.
    for (const Node* at = text; at; at = in.parent(*at)) {
        if (at->kind != NodeKind::hstack) continue;
        const auto* layer = at->modifier<BackgroundLayer>();
        if (!layer || !layer->content->props.fill) continue;
        const Color fill = std::get<Color>(*layer->content->props.fill);
        return fill.name == ColorName::clear ? 0 : fill.alpha;
    }
    return -1;
}

TEST_F(SettingsTest, TheAttentionDotFollowsThePermissionsModelOnThePermissionsRowAlone) {
    show();
    EXPECT_EQ(in().find(Query::help(kDotTip)), nullptr);
    permissions.needsAttention = true;
    settle();
    const auto dots = in().findAll(Query::help(kDotTip));
    // The query covers the whole window, so a count of one rules out a dot on another row.
    ASSERT_EQ(dots.size(), 1u);
    // Beside "Permissions" in the same row.
    const Node* row = in().parent(*dots.front());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(std::any_of(row->children.begin(), row->children.end(),
                            [](const Node& n) { return n.text == "Permissions"; }));
    permissions.needsAttention = false;
    settle();
    EXPECT_EQ(in().find(Query::help(kDotTip)), nullptr);
}

// The symbol that leads a sidebar row, found by the row's title.
const Node* rowSymbol(const Inspector& in, const std::string& title) {
    const Node* text = in.find(Query::text(title));
    const Node* row = text ? in.parent(*text) : nullptr;
    return row && !row->children.empty() ? &row->children.front() : nullptr;
}

TEST_F(SettingsTest, TheSelectedRowIsFilledAndOthersOnlyWhileHovered) {
    show();
    EXPECT_DOUBLE_EQ(rowFill(in(), "Protection Rules"), 0.09);
    EXPECT_DOUBLE_EQ(rowFill(in(), "General"), 0);
    EXPECT_EQ(in().foreground(*rowSymbol(in(), "Protection Rules")), Color::white);
    EXPECT_EQ(in().foreground(*rowSymbol(in(), "General")), Color::gray);

    // Both rows are hovered at once to show that selection wins: General goes from 0 to 0.045,
    // while the selected row stays at 0.09 instead of adding the two.
    ASSERT_TRUE(in().hover(Query::text("General"), true));
    ASSERT_TRUE(in().hover(Query::text("Protection Rules"), true));
    settle();
    EXPECT_DOUBLE_EQ(rowFill(in(), "General"), 0.045);
    EXPECT_DOUBLE_EQ(rowFill(in(), "Protection Rules"), 0.09);
    ASSERT_TRUE(in().hover(Query::text("General"), false));
    settle();
    EXPECT_DOUBLE_EQ(rowFill(in(), "General"), 0);
}

TEST_F(SettingsTest, ActionRowsReportAndQuit) {
    show();
    ASSERT_TRUE(in().tap(Query::text("Report a Bug")));
    EXPECT_TRUE(state.showBugReport());
    // There is no settle() between the taps: it would present the report sheet, and the window
    // behind a sheet takes no input, so this tap would fail.
    ASSERT_TRUE(in().tap(Query::text("Quit Quietcurtain")));
    EXPECT_EQ(sim.shell.quitRequests, 1);
}

TEST_F(SettingsTest, TheStatusPillShowsAndSwitchesPrivacyMode) {
    show();
    EXPECT_TRUE(shows("Privacy Mode off"));
    EXPECT_TRUE(shows("Click to protect your screen now"));
    EXPECT_EQ(in().help(Query::text("Privacy Mode off")), "Turn Privacy Mode on");
    ASSERT_NE(in().find(Query::symbol("shield.slash")), nullptr);

    ASSERT_TRUE(in().tap(Query::text("Privacy Mode off")));
    settle();
    EXPECT_TRUE(state.isPrivacyActive());
    EXPECT_TRUE(shows("Privacy Mode active"));
    EXPECT_TRUE(shows("Click to turn protection off"));
    EXPECT_EQ(in().help(Query::text("Privacy Mode active")), "Turn Privacy Mode off");
    EXPECT_EQ(in().foreground(*in().find(Query::text("Privacy Mode active"))), Color::green);

    ASSERT_TRUE(in().tap(Query::text("Privacy Mode active")));
    settle();
    EXPECT_FALSE(state.isPrivacyActive());
}

TEST_F(SettingsTest, TheVersionLineFallsBackToDev) {
    // Set before show() so that the first evaluation finds no version; the v prefix stays and only
    // the number is replaced.
    sim.environment.version = std::nullopt;
    show();
    EXPECT_TRUE(shows("vdev"));
}

TEST_F(SettingsTest, TheMeetingPillSaysWhenPrivacyModeArms) {
    show();
    EXPECT_FALSE(shows("Auto-arm paused"));
    state.set(Settings::calendarLeadMinutes, 10);
    state.nextMeeting = UpcomingMeeting{"Weekly sync", sim.runLoop.now() + 12 * 60, "Zoom"};
    settle();
    // The meeting is 12 minutes away and the lead is 10, so arming is 12 - 10 = 2 minutes off.
    EXPECT_TRUE(shows("Arms in 2 min"));
    EXPECT_TRUE(shows("Zoom \u00B7 Weekly sync"));
    const std::string tip = in().help(Query::text("Arms in 2 min"));
    EXPECT_EQ(tip, "Weekly sync \u2014 Zoom starts at " +
                       sim.environment.shortTimeOfDay(sim.runLoop.now() + 12 * 60) +
                       "; Privacy Mode arms 10 min before");
    EXPECT_EQ(in().foreground(*in().find(Query::symbol("calendar.badge.clock"))), Color::red);

    state.pauseAutoArm(std::nullopt);
    settle();
    EXPECT_TRUE(shows("Auto-arm paused"));
    EXPECT_EQ(in().foreground(*in().find(Query::symbol("pause.circle.fill"))), Color::orange);
    // Searching by the earlier tip also checks that pausing leaves the tooltip unchanged.
    const Node* pill = in().find(Query::help(tip));
    ASSERT_NE(pill, nullptr);
    EXPECT_DOUBLE_EQ(std::get<Color>(*pill->modifier<BackgroundLayer>()->content->props.fill).alpha, 0);
    ASSERT_NE(pill->modifier<Overlay>(), nullptr); // the outline stays

    // Nothing has lifted the pause; the pill goes because there is no meeting left to describe.
    state.nextMeeting = std::nullopt;
    settle();
    EXPECT_FALSE(shows("Auto-arm paused"));
}

// Armed by the calendar ahead of the meeting, the pill says so, as the popover's card does, rather than
// counting to an arm time that has passed.
TEST_F(SettingsTest, TheMeetingPillSaysArmedEarlyOnceTheCalendarArmedForIt) {
    show();
    const UpcomingMeeting sync{"Weekly sync", sim.runLoop.now() + 5 * 60, "Zoom"};
    state.nextMeeting = sync;
    // The automatic arm and a calendar event with the same title, service and start together make
    // isPreMeetingArm() true. With a lead of 15 minutes and the start 5 minutes away, the arm time
    // passed 10 minutes ago.
    state.armAutomatically({"Weekly sync", PrivacySession::Source::calendar});
    state.addCalendarSessionEvent({"sync-1", sync.title, sync.service, sync.start, sync.start + 1800});
    settle();
    ASSERT_TRUE(state.isPreMeetingArm());
    EXPECT_TRUE(shows("Armed early"));
    EXPECT_FALSE(shows("Arms now"));

    // Another meeting after it is still counted to.
    state.nextMeeting = UpcomingMeeting{"Review", sim.runLoop.now() + 50 * 60, "Meet"};
    settle();
    // 50 minutes to the start less the default lead of 15 leaves 35. The early arm belongs to the
    // first meeting and does not carry over to this one.
    EXPECT_TRUE(shows("Arms in 35 min"));
}

} // namespace
} // namespace qc::test
