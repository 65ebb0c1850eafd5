/*
 * Checks that each of four settings panes maps to a deep link of the settings scheme and back to
 * the same pane.
 */
#include "platform/SystemSettings.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(SystemSettings, EachPaneHasItsOwnDeepLinkAndIsFoundByIt) {
    for (SettingsPane pane : {SettingsPane::accessibility, SettingsPane::calendars, SettingsPane::focus,
                              SettingsPane::loginItems}) {
        SCOPED_TRACE(static_cast<int>(pane));
        EXPECT_TRUE(deepLink(pane).starts_with("x-apple.systempreferences:"));
        EXPECT_EQ(paneForDeepLink(deepLink(pane)), pane);
    }
    EXPECT_EQ(deepLink(SettingsPane::calendars),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_Calendars");
    // The bare scheme is a prefix of each pane's link yet names no pane, so it must find none.
    EXPECT_FALSE(paneForDeepLink("x-apple.systempreferences:"));
    EXPECT_FALSE(paneForDeepLink("https://example.com"));
}

} // namespace
} // namespace qc
