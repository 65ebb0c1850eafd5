#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "permissions/PermissionItem.h"

#include <string>
#include <vector>

namespace qc {

class AppState;
class Shell;

// The orange card at the head of the popover's cards while a protection the user switched on lacks a
// permission: it names the protection (or counts them) and, clicked anywhere, opens the settings window
// at its Permissions pane. The fill deepens while the pointer is over it.
class PermissionWarningCard final : public Component {
public:
    // The title of the settings pane the card opens.
    static constexpr const char* settingsTab = "Permissions";

    PermissionWarningCard(std::vector<PermissionItem> items, AppState& state, Shell& shell);
    void update(std::vector<PermissionItem> items, AppState& state, Shell& shell);

    Node body() override;
    bool hovering() const { return hovering_; }

    // The card's two lines for these items.
    static std::string title(const std::vector<PermissionItem>& items);
    static std::string detail(const std::vector<PermissionItem>& items);

private:
    void openPermissions();

    std::vector<PermissionItem> items_;
    AppState* state_;
    Shell* shell_;
    bool hovering_ = false;
};

// The items the card lists: those failed, missing or not asked yet, in the model's order.
std::vector<PermissionItem> failingPermissions(const std::vector<PermissionItem>& items);

} // namespace qc
