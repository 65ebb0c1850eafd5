#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/Signal.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsTab.h"

#include <functional>
#include <optional>

namespace qc {

class AppState;
class PermissionsModel;

// The root view of the settings window: the sidebar, a divider, and the detail area with the selected
// pane under its header. It opens at a pane a caller names through AppState::pendingSettingsTab
// (applied once, then cleared), presents the report sheet while AppState::showBugReport is set, and has
// the permission rows read again when Do Not Disturb or notification blocking is switched. Built once
// by the application delegate; the selected tab survives closing the window, not a restart.
class SettingsView final : public Component {
public:
    using SettingsTab = qc::SettingsTab;
    // What presents the report sheet while isPresented reads true, and writes false when it closes.
    using ReportSheet = std::function<Node(Binding<bool> isPresented)>;

    // AppState, the permissions model and the platform of the current Services.
    SettingsView();
    SettingsView(AppState& state, PermissionsModel& permissions, const SidebarContext& context);

    Node body() override;
    void onEvaluated() override;

    SettingsTab selectedTab() const { return selectedTab_; }
    // Replaces what presents the report sheet.
    void setReportSheet(ReportSheet sheet) { reportSheet_ = std::move(sheet); }

    // The pane of a tab, as the detail area shows it under the header.
    static Node pane(SettingsTab tab);

private:
    struct PermissionSettings {
        bool enableDoNotDisturb = false;
        bool blockNotificationsWhileSharing = false;
    };

    Node detail();
    void applyPendingTab();
    void refreshPermissionsOnSettingChanges();

    AppState& state_;
    PermissionsModel& permissions_;
    SidebarContext context_;
    SettingsTab selectedTab_ = SettingsTab::protection;
    ReportSheet reportSheet_;
    // What the last evaluation saw; none before the first, whose values are not changes.
    std::optional<PermissionSettings> seen_;
};

} // namespace qc
