#pragma once

#include "kit/Color.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// The panes of the settings window, in the sidebar's order. A tab's raw value is its title: the word
// that names the pane in AppState::pendingSettingsTab.
enum class SettingsTab {
    general,
    permissions,
    protection,
    blurring,
    hotkeys,
    autodetect,
    ignored,
    calendar,
    history,
    moreApps
};

struct SettingsTabInfo {
    std::string_view title; // the raw value and id
    std::string_view iconName;
    Color tint;
    std::string_view subtitle;
};

namespace SettingsTabs {
inline constexpr std::array<SettingsTab, 10> allCases{
    SettingsTab::general, SettingsTab::permissions, SettingsTab::protection, SettingsTab::blurring,
    SettingsTab::hotkeys, SettingsTab::autodetect,  SettingsTab::ignored,    SettingsTab::calendar,
    SettingsTab::history, SettingsTab::moreApps};

const SettingsTabInfo& info(SettingsTab tab);
inline std::string title(SettingsTab tab) {
    return std::string(info(tab).title);
}
// The tab whose title is exactly rawValue (case and all); none for any other text.
std::optional<SettingsTab> fromTitle(std::string_view rawValue);
} // namespace SettingsTabs

} // namespace qc
