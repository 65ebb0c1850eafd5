#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qc {

// What assigning a setting does besides storing it.
enum class SettingEffect {
    store,              // store only
    reconcile,          // store, then re-run the protection engine's reconciliation
    reopenDetection,    // store; switching on clears the user's last switch-off and rechecks for a call
    reevaluateCalendar, // store; a changed value re-evaluates calendar arming when it is on
    announce,           // announce the change, then store (values reached through a derived accessor)
};

template <class T> struct Setting {
    std::string_view key;
    T defaultValue;
    SettingEffect effect = SettingEffect::store;
};

// The persisted settings: key, type, default and side effect, in declaration order. Reads go through to
// the defaults store every time (AppState::get); an absent key or a value of another type reads as the
// default and reading never writes.
namespace Settings {
using enum SettingEffect;
inline const Setting<bool> hideDesktopIcons{"hideDesktopIcons", true, reconcile};
inline const Setting<bool> hideWidgets{"hideWidgets", true, reconcile};
inline const Setting<bool> enableDoNotDisturb{"enableDoNotDisturb", true, reconcile};
inline const Setting<bool> changeWallpaper{"changeWallpaper", true, reconcile};
inline const Setting<bool> blurConfidentialApps{"blurConfidentialApps", true, store};
inline const Setting<bool> autoDetectMeetings{"autoDetectMeetings", true, reopenDetection};
inline const Setting<bool> detectAnyMediaApp{"detectAnyMediaApp", true, store};
inline const Setting<bool> calendarAutoArm{"calendarAutoArm", false, store};
inline const Setting<std::int64_t> calendarLeadMinutes{"calendarLeadMinutes", 15, reevaluateCalendar};
// Calendar identifiers joined by line feeds; reached through AppState::calendarExcludedIDs().
inline const Setting<std::string> calendarExcludedIDsRaw{"calendarExcludedIDs", "", announce};
// Seconds since 2001-01-01; 0 means never.
inline const Setting<double> calendarLastCheckStamp{"calendarLastCheckAt", 0.0, store};
inline const Setting<std::string> calendarLastCheckStatus{"calendarLastCheckStatus", "", store};
inline const Setting<bool> blockNotificationsWhileSharing{"blockNotificationsWhileSharing", true, reconcile};
inline const Setting<bool> blockSensitivePaste{"blockSensitivePaste", true, reconcile};
// Seconds since 1970; reached through AppState::autoArmPausedUntil().
inline const Setting<double> autoArmPausedUntilStamp{"autoArmPausedUntil", 0.0, announce};
inline const Setting<bool> presentModeEngaged{"presentModeEngaged", true, store};
inline const Setting<std::string> globalHotkeyDisplay{"globalHotkeyDisplay", "\u2318\u21E7P", store};
inline const Setting<std::int64_t> globalHotkeyKeyCode{"globalHotkeyKeyCode", 35, store};
inline const Setting<std::int64_t> globalHotkeyModifiers{"globalHotkeyModifiers", 768, store};
inline const Setting<std::string> peekHotkeyDisplay{"peekHotkeyDisplay", "\u2318\u21E7E", store};
inline const Setting<std::int64_t> peekHotkeyKeyCode{"peekHotkeyKeyCode", 14, store};
inline const Setting<std::int64_t> peekHotkeyModifiers{"peekHotkeyModifiers", 768, store};

using Any = std::variant<const Setting<bool>*, const Setting<std::int64_t>*, const Setting<double>*,
                         const Setting<std::string>*>;
// Every setting, in declaration order.
inline const std::array<Any, 22> all{&hideDesktopIcons,
                                     &hideWidgets,
                                     &enableDoNotDisturb,
                                     &changeWallpaper,
                                     &blurConfidentialApps,
                                     &autoDetectMeetings,
                                     &detectAnyMediaApp,
                                     &calendarAutoArm,
                                     &calendarLeadMinutes,
                                     &calendarExcludedIDsRaw,
                                     &calendarLastCheckStamp,
                                     &calendarLastCheckStatus,
                                     &blockNotificationsWhileSharing,
                                     &blockSensitivePaste,
                                     &autoArmPausedUntilStamp,
                                     &presentModeEngaged,
                                     &globalHotkeyDisplay,
                                     &globalHotkeyKeyCode,
                                     &globalHotkeyModifiers,
                                     &peekHotkeyDisplay,
                                     &peekHotkeyKeyCode,
                                     &peekHotkeyModifiers};

std::optional<Any> find(std::string_view key);

// Read by the core but owned by the settings window's General pane, so not among AppState's own
// settings above.
inline const Setting<bool> playNotificationSound{"playNotificationSound", false, store};
inline const Setting<bool> showMenuBarBadge{"showMenuBarBadge", true, store};
} // namespace Settings

// Other keys the core reads or writes.
namespace Keys {
inline constexpr const char* appBlurRules = "appBlurRules";
inline constexpr const char* customMeetingApps = "customMeetingApps";
inline constexpr const char* ignoredApps = "ignoredApps";
inline constexpr const char* offeredDefaultBlurRules = "offeredDefaultBlurRules";
inline constexpr const char* privacySessions = "privacySessions";
inline constexpr const char* playNotificationSound = "playNotificationSound";
inline constexpr const char* showMenuBarBadge = "showMenuBarBadge";
// Where an unreadable stored value is kept before anything overwrites its key: the first version under
// "<key>.unreadable", the n-th under "<key>.unreadable.<n>".
inline std::string unreadable(std::string_view key, int version = 1) {
    std::string side = std::string(key) + ".unreadable";
    return version <= 1 ? side : side + "." + std::to_string(version);
}
} // namespace Keys

// A stored hot-key code or modifier mask as the unsigned 32-bit value the hot-key service takes; absent
// when the stored number lies outside that range.
std::optional<std::uint32_t> hotKeyValue(std::int64_t stored);

} // namespace qc
