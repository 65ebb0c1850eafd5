#pragma once

#include <optional>
#include <string_view>

namespace qc {

// The pages of the system's settings that the application sends the user to, to grant or repair
// something it cannot do itself.
enum class SettingsPane {
    accessibility, // Privacy & Security › Accessibility
    calendars,     // Privacy & Security › Calendars
    focus,         // Focus
    loginItems,    // General › Login Items
};

// The system's own deep link of each page, as the permission rows show and open them.
std::string_view deepLink(SettingsPane pane);
// The page a deep link text names; none for any other text.
std::optional<SettingsPane> paneForDeepLink(std::string_view link);

// Opens the system's settings at a page. Nothing is reported: a page the system cannot show is left
// closed, and the user is no worse off than before.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    virtual void open(SettingsPane pane) = 0;
    // Whether this desktop has the page at all: a button that could open nothing is not shown.
    virtual bool has(SettingsPane pane) const {
        (void)pane;
        return true;
    }
};

} // namespace qc
