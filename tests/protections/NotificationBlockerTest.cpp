/*
 * Drives the shared NotificationBlocker through simulated time: applications are launched on the
 * simulated workspace, begin opens a window, the run loop is advanced, and end or cancel closes
 * it. What end publishes is read back from the application state as a SuppressionSummary. The
 * tests read the clock of the same run loop they advance, so start and end times can be compared
 * exactly. The tables of identifiers are checked through displayName alone, with no window open.
 */
#include "ProtectionFixture.h"

#include "protections/NotificationBlocker.h"
#include "protections/NotificationShield.h"

namespace qc::test {
namespace {

class BlockerTest : public ProtectionTest {
protected:
    NotificationBlocker& blocker() { return NotificationBlocker::shared(); }
    // The identifier fills both text fields, so a display name found in a summary cannot have come
    // from the application's own record. The pid passed in is 0; the one returned is what quit
    // takes.
    std::int32_t launch(const std::string& bundleId) {
        return sim.workspace.launch(RunningApplication{0, bundleId, bundleId});
    }
    const std::optional<SuppressionSummary>& summary() { return state().suppressionSummary(); }
    Date now() const { return sim.runLoop.now(); }
};

TEST(NotificationBlockerNames, TheFifteenMessagingApplicationsMatchExactly) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"com.apple.MobileSMS", "Messages"},
        {"com.apple.iChat", "Messages"},
        {"com.apple.mail", "Mail"},
        {"com.tinyspeck.slackmacgap", "Slack"},
        {"net.whatsapp.WhatsApp", "WhatsApp"},
        {"com.hnc.Discord", "Discord"},
        {"ru.keepcoder.Telegram", "Telegram"},
        {"org.telegram.desktop", "Telegram"},
        {"com.microsoft.Outlook", "Outlook"},
        {"com.microsoft.teams", "Microsoft Teams"},
        {"com.microsoft.teams2", "Microsoft Teams"},
        {"com.readdle.smartemail-Mac", "Spark"},
        {"com.google.Chrome", "Chrome (web mail/chat)"},
        {"com.facebook.archon", "Messenger"},
        {"com.apple.FaceTime", "FaceTime"},
    };
    for (const auto& [id, name] : table) {
        SCOPED_TRACE(id);
        EXPECT_EQ(NotificationBlocker::displayName(id), name);
    }
    // Near misses by letter case, by a last digit, by emptiness and by a bare prefix: the lookup
    // compares the whole identifier and minds case.
    for (const char* other :
         {"com.tinyspeck.SlackMacGap", "com.apple.Mail", "com.microsoft.teams3", "", "com"})
        EXPECT_FALSE(NotificationBlocker::displayName(other)) << other;
}

TEST_F(BlockerTest, AWindowCollectsEveryMessagingApplicationSeenAndSummarisesThemSorted) {
    launch("com.tinyspeck.slackmacgap");
    const std::int32_t messages = launch("com.apple.MobileSMS");
    launch("com.apple.iChat");
    launch("org.example.editor");
    const Date start = now();
    // The editor has no display name and is not counted, which leaves Slack and Messages.
    blocker().begin();
    EXPECT_TRUE(blocker().isOpen());
    EXPECT_EQ(blocker().observedComms().size(), 2u) << "seen at once; two identifiers, one name";

    sim.workspace.quit(messages);
    const std::int32_t slack = sim.workspace.application("com.tinyspeck.slackmacgap")->pid;
    sim.workspace.quit(slack); // seen at the start, gone before the end: still listed
    launch("com.apple.mail");
    launch("com.google.Chrome");
    sim.runLoop.advance(4.9);
    EXPECT_EQ(blocker().observedComms().size(), 2u) << "the next poll is 5 seconds after the start";
    // This reaches 5 seconds, where the poll finds Mail and Chrome. FaceTime starts just after
    // that poll, so it takes the further 5 seconds to show that polling goes on.
    sim.runLoop.advance(0.1);
    launch("com.apple.FaceTime");
    sim.runLoop.advance(5);
    blocker().end();

    ASSERT_TRUE(summary());
    EXPECT_EQ(summary()->start, start);
    EXPECT_EQ(summary()->end, now());
    EXPECT_EQ(summary()->commsApps,
              (std::vector<std::string>{"Chrome (web mail/chat)", "FaceTime", "Mail", "Messages", "Slack"}));
    EXPECT_FALSE(summary()->focusOutcome) << "no Focus run has finished";
    EXPECT_FALSE(blocker().isOpen());
}

TEST_F(BlockerTest, OnlyAWindowOfAtLeastThreeSecondsLeavesASummaryEvenWithNoApplicationSeen) {
    struct Case {
        const char* name;
        double seconds;
        bool published;
    };
    for (const Case& c : std::vector<Case>{
             {"2.9 seconds", 2.9, false}, {"exactly 3 seconds", 3.0, true}, {"a minute", 60, true}}) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case published, so that has_value speaks for this window alone,
        // whatever the order of the cases.
        state().suppressionSummary = std::nullopt;
        blocker().begin();
        sim.runLoop.advance(c.seconds);
        blocker().end();
        EXPECT_EQ(summary().has_value(), c.published);
        if (summary()) {
            EXPECT_TRUE(summary()->commsApps.empty());
        }
    }
}

TEST_F(BlockerTest, ALaterSummaryReplacesTheEarlierAndCarriesTheFocusOutcome) {
    blocker().begin();
    sim.runLoop.advance(10);
    blocker().end();
    // Copied out, so that the later summary is not compared with itself.
    const SuppressionSummary first = *summary();

    // The outcome is set on the shield directly, with no Shortcut run; end has to carry it into
    // the summary. The window below lasts 3 seconds, the shortest that still publishes.
    NotificationShield::shared().lastOnOutcome = FocusOutcome::failed("The Shortcut stopped.");
    launch("com.hnc.Discord");
    blocker().begin();
    sim.runLoop.advance(3);
    blocker().end();
    ASSERT_TRUE(summary());
    EXPECT_NE(*summary(), first);
    EXPECT_EQ(summary()->commsApps, std::vector<std::string>{"Discord"});
    EXPECT_EQ(summary()->focusOutcome, FocusOutcome::failed("The Shortcut stopped."));
}

TEST_F(BlockerTest, BeginTwiceKeepsTheFirstStartAndOneTimerAndTheTimerLastsOnlyWhileOpen) {
    // Tasks are counted against this figure, so any that were pending before the window opened do
    // not matter.
    const std::size_t idle = sim.runLoop.pendingTaskCount();
    const Date start = now();
    blocker().begin();
    sim.runLoop.advance(2);
    // Had this second begin restarted the window, end would come 2 seconds later, below the limit
    // of 3, and there would be no summary.
    blocker().begin();
    EXPECT_EQ(sim.runLoop.pendingTaskCount(), idle + 1);
    sim.runLoop.advance(2);
    blocker().end();
    ASSERT_TRUE(summary()) << "4 seconds from the first begin";
    EXPECT_EQ(summary()->start, start);
    EXPECT_EQ(sim.runLoop.pendingTaskCount(), idle) << "no poll once notifications are no longer held";

    // The poll does not run after the window closed; the next window starts from nothing.
    launch("com.apple.mail");
    // Ten seconds span two poll intervals, so a timer left running would have found Mail by now.
    sim.runLoop.advance(10);
    EXPECT_TRUE(blocker().observedComms().empty());
    blocker().end(); // closed already: harmless, publishes nothing new
    // Mail is running at this point, so an empty list shows that the summary is still the one from
    // the first window.
    EXPECT_TRUE(summary()->commsApps.empty());
}

// Ten seconds with Mail running would be enough for a summary. The end that follows cancel finds
// no open window and so publishes nothing, and the poll timer is gone as well.
TEST_F(BlockerTest, CancelDropsTheWindowWithoutASummary) {
    const std::size_t idle = sim.runLoop.pendingTaskCount();
    launch("com.apple.mail");
    blocker().begin();
    sim.runLoop.advance(10);
    blocker().cancel();
    EXPECT_TRUE(blocker().observedComms().empty());
    blocker().end();
    EXPECT_FALSE(summary());
    EXPECT_EQ(sim.runLoop.pendingTaskCount(), idle);
}

} // namespace
} // namespace qc::test

namespace qc::test {
namespace {

TEST(NotificationBlockerNames, BuiltInMessagingApplicationsCountUnderTheirLinuxNames) {
    for (const auto& [id, name] :
         std::vector<std::pair<std::string, std::string>>{{"slack", "Slack"},
                                                          {"com.slack.Slack", "Slack"},
                                                          {"telegram-desktop", "Telegram"},
                                                          {"discord", "Discord"},
                                                          {"teams-for-linux", "Microsoft Teams"},
                                                          {"google-chrome", "Chrome (web mail/chat)"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(NotificationBlocker::displayName(id), name);
    }
    // The identifier is the lower-case "discord"; the display name "Discord" is not itself an
    // identifier, so it finds nothing.
    for (const char* other : {"signal-desktop", "keepassxc", "Discord", ""})
        EXPECT_FALSE(NotificationBlocker::displayName(other)) << other << ": no messaging application";
}

} // namespace
} // namespace qc::test
