#pragma once

#include "core/Records.h"
#include "kit/Binding.h"
#include "kit/Component.h"
#include "kit/Node.h"
#include "settings/SettingsTab.h"

#include <functional>
#include <string>

namespace qc {

class AppState;
class Environment;
class PermissionsModel;
class RunLoop;
class Shell;

// What the sidebar reads and asks besides AppState.
struct SidebarContext {
    PermissionsModel& permissions;
    Shell& shell;
    const Environment& environment;
    const RunLoop& runLoop;
};

// One tab of the sidebar's list: the tab's symbol on a tinted tile, its title, and on the Permissions
// row an orange dot while a switched-on protection waits on a permission. The whole row takes clicks.
class SidebarRow final : public Component {
public:
    SidebarRow(SettingsTab tab, bool isSelected, std::function<void()> action,
               std::reference_wrapper<PermissionsModel> permissions);
    void update(SettingsTab tab, bool isSelected, std::function<void()> action,
                std::reference_wrapper<PermissionsModel> permissions);
    Node body() override;

private:
    SettingsTab tab_;
    bool isSelected_;
    std::function<void()> action_;
    PermissionsModel& permissions_;
    bool hovering_ = false;
};

// A row below the tab list that acts rather than selects ("Report a Bug", "Quit Quietcurtain").
class SidebarActionRow final : public Component {
public:
    SidebarActionRow(std::string icon, Color tint, std::string title, std::function<void()> action);
    void update(std::string icon, Color tint, std::string title, std::function<void()> action);
    Node body() override;

private:
    std::string icon_;
    Color tint_;
    std::string title_;
    std::function<void()> action_;
    bool hovering_ = false;
};

// The pill at the foot of the sidebar that shows Privacy Mode and switches it.
class PrivacyStatusPill final : public Component {
public:
    PrivacyStatusPill(bool isActive, std::reference_wrapper<AppState> state);
    void update(bool isActive, std::reference_wrapper<AppState> state);
    Node body() override;

private:
    bool isActive_;
    AppState& state_;
    bool hovering_ = false;
};

// The next calendar meeting and when Privacy Mode arms for it (or that automatic arming is paused).
Node UpcomingMeetingPill(const UpcomingMeeting& meeting, const AppState& state,
                         const SidebarContext& context);

// The settings window's left column: the mark and version, the tabs, "Report a Bug", "Quit
// Quietcurtain", the next meeting when there is one, and the Privacy Mode pill.
Node SettingsSidebar(Binding<SettingsTab> selectedTab, bool isPrivacyActive, AppState& state,
                     const SidebarContext& context);

} // namespace qc
