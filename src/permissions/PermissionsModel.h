#pragma once

#include "permissions/PermissionItem.h"
#include "platform/Signal.h"
#include "platform/SystemSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

class Services;

// What the platform allows the protections that depend on a permission (Accessibility for the paste guard,
// calendar access, the Focus Shortcuts, the login item), for the popover and the settings window to show.
// The rows are rebuilt from scratch at every refresh(); the Focus row is completed by a check of the
// user's Shortcuts that runs as a child process and answers on a later turn. refresh() is virtual so
// that tests of its callers can install a recording stand-in through Services::put.
class PermissionsModel {
public:
    static constexpr const char* accessibilityID = "accessibility";
    static constexpr const char* calendarID = "calendar";
    static constexpr const char* focusID = "dnd";
    static constexpr const char* loginItemsID = "loginitems";

    explicit PermissionsModel(Services& services);
    virtual ~PermissionsModel();
    PermissionsModel(const PermissionsModel&) = delete;
    PermissionsModel& operator=(const PermissionsModel&) = delete;

    // The model of the current Services; its first use builds it and refreshes it once.
    static PermissionsModel& shared();

    // Sent before every write of a published field.
    Signal<> objectWillChange;
    // The rows of the last refresh: Accessibility, Calendar, Focus, and Login Items while the system
    // holds the login item for the user's approval.
    Published<std::vector<PermissionItem>> items{objectWillChange};
    // At least one permission that a switched-on protection needs is missing, failed or not asked yet.
    Published<bool> needsAttention{objectWillChange, false};

    // Reads again what the platform allows and rebuilds what the model publishes; starts the check of
    // the Focus Shortcuts when the Focus row is in use. Safe to call as often as a view likes.
    virtual void refresh();

    // Opens a row's settings link: the system's settings at the page a deep link names, any other
    // address through the workspace; a text that is no address is ignored.
    static void openSettings(const std::string& url);

    // Whether a check of the Focus Shortcuts is running now.
    bool isCheckingShortcuts() const { return checkRunning_; }

protected:
    Services& services_;

private:
    PermissionItem accessibilityRow();
    PermissionItem calendarRow();
    PermissionItem focusRow();
    PermissionItem loginItemsRow() const;
    // A page's deep link for the row's button; none where this desktop has no such page.
    std::optional<std::string> settingsPage(SettingsPane pane) const;
    bool focusRowInUse() const;
    // At most one check runs: a request while one runs is remembered, and one more check follows it.
    void checkShortcuts();
    void shortcutsChecked(bool configured);

    // The answer of the last check; none until one came back. Never reset.
    std::optional<bool> dndConfigured_;
    bool checkRunning_ = false;
    bool checkAgain_ = false;
    // The check's answer arrives on a later turn; it is dropped once the model is gone.
    std::shared_ptr<PermissionsModel*> self_;
};

} // namespace qc
