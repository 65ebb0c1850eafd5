// Calendar Auto-Arm in the whole application on the desktop's real calendar service (started by the
// test) and a simulated desktop on a virtual clock: a meeting within the lead time arms Privacy Mode,
// the popover and the settings pane show it, and a meeting added after launch is followed.
#include "CalendarTest.h"

#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/Subsystems.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "kit/SimViewWindows.h"
#include "platform/sim/SimPlatform.h"

#include <algorithm>

namespace qc::test {
namespace {

std::string dump(const Inspector& in) {
    std::string out;
    for (const auto& text : in.texts())
        out += "[" + text + "] ";
    return out;
}

bool shows(const Inspector& in, const std::string& text) {
    const auto texts = in.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string vevent(const std::string& uid, const std::string& title, const std::string& start,
                   const std::string& end, const std::string& location) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nUID:" + uid + "\r\nSUMMARY:" + title +
           "\r\nDTSTART:" + start + "\r\nDTEND:" + end + "\r\nLOCATION:" + location + "\r\nEND:VEVENT\r\n";
}

class CalendarAutoArmLive : public CalendarServiceTest {};

TEST_F(CalendarAutoArmLive, AMeetingWithinTheLeadTimeArmsAndALaterOneIsFollowed) {
    // Monday 5 January 2026, 09:00 UTC on the simulated desktop.
    SimPlatform sim;
    CrossThreadLoop main{sim.runLoop};
    auto store = EdsEventStore::open(main);
    ASSERT_TRUE(store);
    CalendarWriter work("qc-live", "Work", "me@example.org");
    ASSERT_EQ(work.problem(), "");
    ASSERT_TRUE(work.add(vevent("standup", "Weekly standup", "20260105T092000Z", "20260105T095000Z",
                                "https://acme.zoom.us/j/8812345")));

    Platform platform = sim.platformWith({.runLoop = &main, .eventStore = store.get()});
    Services services{platform};
    Composition::registerServices(services);
    auto& state = services.get<AppState>();
    // Switched on in an earlier run, with the usual fifteen minutes' lead.
    state.set(Settings::calendarAutoArm, true);
    SimViewWindows windows{sim.runLoop};
    AppDelegate delegate{services, windows};
    delegate.applicationDidFinishLaunching();
    sim.runLoop.runUntilIdle();
    // The pass reads what the store's last reads found; the reads it asks for end on the store's thread
    // and send a change, which runs the pass again.
    ASSERT_TRUE(main.deliverUntil([&] { return state.nextMeeting().has_value(); }))
        << state.get(Settings::calendarLastCheckStatus);
    EXPECT_EQ(state.nextMeeting()->title, "Weekly standup");
    EXPECT_EQ(state.nextMeeting()->service, "Zoom");
    EXPECT_FALSE(state.isPrivacyActive()) << "twenty minutes ahead is outside the lead time";

    ASSERT_TRUE(sim.shell.statusItem());
    sim.shell.statusItem()->click();
    ASSERT_FALSE(windows.popovers().empty());
    SimHost& popover = windows.popovers().back()->host();
    EXPECT_TRUE(shows(popover.inspector(), "Auto-arm in 5 min"));
    EXPECT_TRUE(shows(popover.inspector(), "Zoom \u00B7 Weekly standup"));

    // Within the lead time the next timed pass arms Privacy Mode for the meeting.
    sim.runLoop.advance(5 * 60);
    EXPECT_TRUE(state.isPrivacyActive());
    const auto& sessions = services.get<PrivacyHistory>().sessions();
    ASSERT_FALSE(sessions.empty());
    EXPECT_EQ(sessions.front().label, "Weekly standup (Zoom)");
    EXPECT_EQ(sessions.front().source, PrivacySession::Source::calendar);

    state.pendingSettingsTab = "Calendar Auto-Arm";
    sim.shell.sendAction(ShellActions::openPreferences);
    auto* settings = dynamic_cast<SimStandardWindow*>(delegate.preferencesWindow());
    ASSERT_TRUE(settings && settings->isVisible());
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(shows(settings->host().inspector(), "Calendar access granted"));
    EXPECT_TRUE(shows(settings->host().inspector(), "Weekly standup"));
    EXPECT_TRUE(shows(settings->host().inspector(), "Zoom \u00B7 in 15 min"))
        << dump(settings->host().inspector());

    // Another application adds a meeting that comes sooner: the change notice rescans at once, with no
    // timed pass in between.
    ASSERT_TRUE(work.add(vevent("sync", "Quick sync", "20260105T091700Z", "20260105T093000Z",
                                "https://meet.google.com/abc-defg-hij")));
    EXPECT_TRUE(main.deliverUntil([&] {
        return state.nextMeeting() && state.nextMeeting()->title == "Quick sync";
    })) << state.get(Settings::calendarLastCheckStatus);
    EXPECT_EQ(state.nextMeeting()->service, "Google Meet");
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(shows(settings->host().inspector(), "Google Meet \u00B7 in 12 min"));

    sim.shell.terminate();
}

} // namespace
} // namespace qc::test
