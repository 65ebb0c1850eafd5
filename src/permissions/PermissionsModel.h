#pragma once

#include "permissions/PermissionItem.h"
#include "platform/Signal.h"

#include <string>
#include <vector>

namespace qc {

class Services;

// What the platform allows the protections that depend on a permission (Accessibility for the paste guard,
// calendar access, the Focus Shortcuts, the login item), for the popover and the settings window to show.
// Its behaviour (the rows and the checks behind them) arrives with the permissions work itself; until
// then refresh() does nothing, the list of rows is empty and nothing needs attention. refresh() is virtual so
// that tests of its callers can install a recording stand-in through Services::put.
class PermissionsModel {
public:
    explicit PermissionsModel(Services& services);
    virtual ~PermissionsModel() = default;
    PermissionsModel(const PermissionsModel&) = delete;
    PermissionsModel& operator=(const PermissionsModel&) = delete;

    static PermissionsModel& shared();

    // Sent before every write of a published field.
    Signal<> objectWillChange;
    // The rows of the last refresh, in the order the settings show them.
    Published<std::vector<PermissionItem>> items{objectWillChange};
    // At least one permission that a switched-on protection needs is missing, failed or not asked yet.
    Published<bool> needsAttention{objectWillChange, false};

    // Reads again what the platform allows and rebuilds what the model publishes.
    virtual void refresh();

    // Opens a row's settings link: the system's settings at the page a deep link names, any other
    // address through the workspace; a text that is no address is ignored.
    static void openSettings(const std::string& url);

protected:
    Services& services_;
};

} // namespace qc
