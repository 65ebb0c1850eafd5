/*
 * Holds the fixed texts, symbol and tint of each settings pane and looks them up both ways: by
 * position from a tab, and by search from a title. Titles also serve as the sidebar's row keys and
 * the scroll view ids, so they must stay unique.
 */
#include "settings/SettingsTab.h"

namespace qc {

namespace {
// Entries must stand in the order of the enum, which is their only link: hotkeys has the value 4
// and reads the fifth entry.
const std::array<SettingsTabInfo, 10> kTabs{{
    {"General", "gearshape.fill", Color::gray, "Startup, menu bar and sound behavior"},
    {"Permissions", "lock.shield.fill", Color::teal, "What macOS must allow, and what happens if it doesn't"},
    {"Protection Rules", "shield.fill", Color::green, "What gets hidden when Privacy Mode turns on"},
    {"App Blurring", "square.grid.2x2.fill", Color::purple, "Apps automatically masked during screen share"},
    {"Hotkeys", "keyboard.fill", Color::orange, "Toggle protection from anywhere"},
    {"Auto-Detect", "video.fill", Color::blue, "Engage privacy the moment a meeting starts"},
    {"Ignored Apps", "bell.slash.fill", Color::red, "Apps that can use mic and camera without arming"},
    {"Calendar Auto-Arm", "calendar", Color::red, "Arm ahead of scheduled Zoom / Teams / Meet calls"},
    {"History", "clock.arrow.circlepath", Color::brown, "When Privacy Mode turned on, why, and for how long"},
    {"More Apps", "square.grid.3x3.fill", Color::indigo,
     "Other native Mac apps from BROOKVANE \u2014 the makers of Quietcurtain"},
}};
} // namespace

// The tab must be a declared enumerator, as the index is not range-checked.
const SettingsTabInfo& SettingsTabs::info(SettingsTab tab) {
    return kTabs[static_cast<std::size_t>(tab)];
}

std::optional<SettingsTab> SettingsTabs::fromTitle(std::string_view rawValue) {
    for (SettingsTab tab : allCases) {
        if (info(tab).title == rawValue) return tab;
    }
    return std::nullopt;
}

} // namespace qc
