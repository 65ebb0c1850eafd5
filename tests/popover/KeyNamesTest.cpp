// On a desktop that writes keys in words, the popover's hot key reminders read that way.
#include "PopoverFixture.h"

#include <algorithm>
#include <string>

namespace qc::test {
namespace {

TEST_F(PopoverTest, HotKeyRemindersUseTheDesktopsKeyNames) {
    sim.environment.keys = KeyNames::words;
    host.evaluateNow();
    const auto shows = [&](const std::string& text) {
        const auto texts = in().texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(shows("Toggle or press Ctrl+Shift+P to protect your screen."));
    EXPECT_TRUE(shows("Ctrl+Shift+P")); // the footer's capsule
    EXPECT_TRUE(shows("Press Ctrl+Shift+E to show the current window for 8s"));
}

} // namespace
} // namespace qc::test
