// Texts the program composes as it runs (the status line, the missed-notifications paragraph), as
// Linux says them: the same phrases, begun and joined as sentences are here.
#include "app/Composition.h"
#include "app/desktop/LinuxWording.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "platform/sim/SimPlatform.h"
#include "popover/MissedNotificationsCard.h"
#include "popover/PopoverView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

TEST(LinuxComposedTexts, TheStatusLineBeginsWithACapitalWhicheverPhraseComesFirst) {
    const LinuxWording words({true, {}, "/f"});
    struct Case {
        const char* composed;
        const char* shown;
    };
    const std::vector<Case> cases{
        {"wallpaper covered \u00B7 Focus requested.", "Wallpaper covered \u00B7 Focus requested."},
        {"every window but the one in front covered.", "Every window but the one in front covered."},
        {"paste guard not running.", "Paste guard not running."},
        {"Desktop hidden \u00B7 wallpaper covered.", "Desktop hidden \u00B7 wallpaper covered."},
        {"3 listed apps covered.", "3 listed apps covered."},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composed);
        EXPECT_EQ(words.sentence(c.composed), c.shown);
    }
}

// The popover on a Linux desktop: the status line and the missed-notifications card as the user reads
// them.
TEST(LinuxComposedTexts, ThePopoverShowsThemInLinuxWords) {
    const LinuxWording words({true, {}, "/f"});
    SimPlatform sim;
    sim.environment.words = &words;
    Services services(sim.platform());
    Composition::registerServices(services);
    AppState& state = AppState::shared();
    state.set(Settings::hideWidgets, false);
    state.set(Settings::hideDesktopIcons, false);
    state.set(Settings::enableDoNotDisturb, false);
    state.set(Settings::blockNotificationsWhileSharing, false);
    state.isPrivacyActive = true;
    const Date now = sim.runLoop.now();
    state.suppressionSummary =
        SuppressionSummary{now - 20, now, {}, FocusOutcome::failed("The action did not run.")};
    PopoverView view(state);
    SimHost host(sim.runLoop);
    host.show(view);
    sim.runLoop.runUntilIdle();
    const Inspector in = host.inspector();
    EXPECT_TRUE(in.find(Query::text("Wallpaper covered \u00B7 every window but the one in front covered.")));
    EXPECT_FALSE(in.find(Query::text("wallpaper covered \u00B7 every window but the one in front covered.")));
    EXPECT_TRUE(in.find(Query::text(
        "The action did not run. Banners could appear while you were sharing, for under a minute.")));
    // A share of a minute or more keeps its number in the sentence.
    state.suppressionSummary =
        SuppressionSummary{now - 120, now, {}, FocusOutcome::failed("The action did not run.")};
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(host.inspector().find(
        Query::text("The action did not run. Banners could appear during the 2 min you were sharing.")));
    state.isPrivacyActive = false;
    sim.runLoop.runUntilIdle();
}

} // namespace
} // namespace qc
