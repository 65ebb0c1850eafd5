/*
 * Translates settings pages to deep links and back by searching one table in both directions, so
 * the two lookups stay consistent.
 */
#include "platform/SystemSettings.h"

#include <array>
#include <utility>

namespace qc {

namespace {
// Keep the count equal to the entries: a spare slot would hold an empty link, and empty text would
// then name a page.
constexpr std::array<std::pair<SettingsPane, std::string_view>, 4> kLinks{{
    {SettingsPane::accessibility,
     "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
    {SettingsPane::calendars, "x-apple.systempreferences:com.apple.preference.security?Privacy_Calendars"},
    {SettingsPane::focus, "x-apple.systempreferences:com.apple.Focus-Settings.extension"},
    {SettingsPane::loginItems, "x-apple.systempreferences:com.apple.LoginItems-Settings.extension"},
}};
} // namespace

std::string_view deepLink(SettingsPane pane) {
    for (const auto& [p, link] : kLinks) {
        if (p == pane) return link;
    }
    // Reached for a page without a table entry.
    return {};
}

std::optional<SettingsPane> paneForDeepLink(std::string_view link) {
    for (const auto& [p, text] : kLinks) {
        // The whole text must match exactly, including case.
        if (text == link) return p;
    }
    return std::nullopt;
}

} // namespace qc
