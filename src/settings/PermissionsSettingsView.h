#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "permissions/PermissionItem.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"

#include <string>
#include <vector>

namespace qc {

class AppState;
class PermissionsModel;
class RunLoop;
class Shell;

// The headline of the Permissions pane: what stops, or what cannot be confirmed, or that all is well.
struct PermissionsSummary {
    std::string headline;
    std::string detail;
    std::string symbol;
    Color tint;
};
PermissionsSummary summarize(const std::vector<PermissionItem>& items);

// The Permissions pane: a headline over the permission rows of the model, and the permissions the
// application never asks for. While shown it has the model read again every 2 seconds and whenever the
// application becomes active; it does not on appearing (it shows the last refresh).
class PermissionsSettingsView final : public Component {
public:
    static constexpr double kRefreshIntervalSeconds = 2.0;

    // The permissions model, AppState and the platform of the current Services.
    PermissionsSettingsView();
    PermissionsSettingsView(PermissionsModel& model, AppState& state, RunLoop& runLoop, Shell& shell);

    Node body() override;
    void onAppear() override;
    void onDisappear() override;

private:
    PermissionsModel& model_;
    AppState& state_;
    RunLoop& runLoop_;
    Shell& shell_;
    Timer refreshTimer_;
    Connection activation_;
};

} // namespace qc
