#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/WindowServer.h"

#include <optional>
#include <vector>

namespace qc {

class AppState;
class PermissionsModel;

// The root view of the menu-bar popover: header, the master Privacy Mode card, a scrolling list of cards
// and sections, and the footer, 360 points wide and never taller than popoverMaxHeight(). It mirrors
// AppState and the permissions model, which it observes; its controls write AppState. The application
// builds one and keeps it for the life of the process.
class PopoverView final : public Component {
public:
    // The shared permissions model and the platform of the current Services.
    explicit PopoverView(AppState& state);
    PopoverView(AppState& state, PermissionsModel& permissions, const Platform& platform);

    Node body() override;
    void onAppear() override;
    void onEvaluated() override;

private:
    // The three settings whose protections depend on a permission; a change of any of them has the
    // permissions read again, after the evaluation that shows it.
    struct PermissionSettings {
        bool blockSensitivePaste = false;
        bool enableDoNotDisturb = false;
        bool blockNotificationsWhileSharing = false;
    };

    std::vector<Node> cardList();
    Node calendarCard();
    void refreshPermissionsOnSettingChanges();

    AppState& state_;
    PermissionsModel& permissions_;
    Platform platform_;
    Shell& shell_;
    const WindowServer& windowServer_;
    // What the last evaluation saw; none before the first, whose values are not changes.
    std::optional<PermissionSettings> seen_;
};

// The tallest the popover may grow: from the screen under the pointer (the first in the system's order
// whose frame holds it), else the main screen, its visible height less 40 but at least 420; 860 when
// there is no screen at all. Read anew at every evaluation.
double popoverMaxHeight(const WindowServer& windowServer);

} // namespace qc
