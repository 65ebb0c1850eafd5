/*
 * Puts the settings window together: the sidebar on the left, the selected pane under its header
 * on the right, and the bug report sheet beside them. The selection lives in selectedTab_, which
 * the sidebar writes through a binding and which a title left in AppState can also set. Building
 * nodes is kept apart from the follow-up work in onEvaluated, which consumes that title and has
 * the permissions read again when one of two settings has changed.
 */
#include "settings/SettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/PermissionsModel.h"
#include "platform/Environment.h"
#include "report/BugReportView.h"
#include "settings/AppBlurringSettingsView.h"
#include "settings/AutoDetectSettingsView.h"
#include "settings/CalendarSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HistorySettingsView.h"
#include "settings/HotkeySettingsView.h"
#include "settings/IgnoredAppsSettingsView.h"
#include "settings/MoreAppsSettingsView.h"
#include "settings/OpenFailureNote.h"
#include "settings/PermissionsSettingsView.h"
#include "settings/ProtectionSettingsView.h"
#include "settings/SettingsBlocks.h"

#include <utility>

namespace qc {

namespace {

// The result holds references into the platform that is current at the time of the call. A later
// change of Services is not followed, and that platform must outlive whatever uses the context.
SidebarContext currentContext() {
    Platform& platform = Services::current().platform();
    return SidebarContext{PermissionsModel::shared(), platform.shell, platform.environment, platform.runLoop};
}

// The subtitle passes through desktopText, so it has to be built anew when the wording changes;
// the title does not, since it doubles as the tab's raw value.
Node header(SettingsTab tab) {
    const SettingsTabInfo& info = SettingsTabs::info(tab);
    return SettingsPaneHeader(std::string(info.title), desktopText(info.subtitle), std::string(info.iconName),
                              info.tint);
}

} // namespace

SettingsView::SettingsView()
    : SettingsView(AppState::shared(), PermissionsModel::shared(), currentContext()) {}

SettingsView::SettingsView(AppState& state, PermissionsModel& permissions, const SidebarContext& context)
    : state_(state), permissions_(permissions), context_(context),
      // A fresh report sheet (and model) each time it is presented; closing it clears the flag.
      reportSheet_([](Binding<bool> isPresented) { return BugReportSheet(std::move(isPresented)); }) {
    observe(state_.objectWillChange);
    // A text in the desktop's words may change with the desktop while nothing else does.
    observe(context_.environment.wording().changed());
}

// Each pane is embedded under a key of its own. The switch has no default, so a compiler that
// checks enum switches can point out a tab added without a case; moreApps breaks out to the final
// return, which also gives every path a result.
Node SettingsView::pane(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return Embed<GeneralSettingsView>("general");
    case SettingsTab::permissions:
        return Embed<PermissionsSettingsView>("permissions");
    case SettingsTab::protection:
        return Embed<ProtectionSettingsView>("protection");
    case SettingsTab::hotkeys:
        return Embed<HotkeySettingsView>("hotkeys");
    case SettingsTab::calendar:
        return Embed<CalendarSettingsView>("calendar");
    case SettingsTab::history:
        return Embed<HistorySettingsView>("history");
    case SettingsTab::blurring:
        return Embed<AppBlurringSettingsView>("blurring");
    case SettingsTab::autodetect:
        return Embed<AutoDetectSettingsView>("autodetect");
    case SettingsTab::ignored:
        return Embed<IgnoredAppsSettingsView>("ignored");
    case SettingsTab::moreApps:
        break;
    }
    return Embed<MoreAppsSettingsView>("moreApps");
}

Node SettingsView::detail() {
    if (selectedTab_ == SettingsTab::moreApps) {
        // Its page scrolls by itself: no scroll view around it.
        return VStack(0,
                      {header(selectedTab_).padding(EdgeInsets{28, 26, 18, 26}), Divider().opacity(0.5),
                       pane(selectedTab_)},
                      HAlign::leading)
            .frame(Frame{.maxWidth = kInfinity, .maxHeight = kInfinity, .alignment = Alignment::topLeading})
            .background(Color::windowBackground);
    }
    // Here the header is inside the scrolled content and moves away with the pane, unlike the page
    // above, where it stays put over a divider.
    Node scrolling = VStack(20, {header(selectedTab_), pane(selectedTab_)}, HAlign::leading);
    scrolling.padding(EdgeInsets{28, 26, 26, 26})
        .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading});
    // Each pane's scroll view is its own, so a pane opens at its top.
    return ScrollView(std::move(scrolling), Axis::vertical, true)
        .id(SettingsTabs::title(selectedTab_))
        .background(Color::windowBackground);
}

Node SettingsView::body() {
    // The sidebar gets a binding rather than a value, so a click on a tab changes selectedTab_
    // directly. The Privacy Mode flag is passed as a plain value and is renewed by the next
    // evaluation.
    Node sidebar = SettingsSidebar(bindState(selectedTab_), state_.isPrivacyActive(), state_, context_);
    // Whatever a pane could not open is said under it.
    Node detailArea = VStack(0, {detail(), Embed<OpenFailureNote>("openFailure")}, HAlign::leading);
    Node root = HStack(0,
                       {std::move(sidebar), Divider(), std::move(detailArea),
                        // The report sheet takes no room where it stands.
                        reportSheet_(bind(state_.showBugReport))},
                       VAlign::center);
    root.frame(Frame{.minWidth = 720, .minHeight = 500}).background(Color::windowBackground);
    return root;
}

// Changes to state are made here so that body only reads it and builds nodes.
void SettingsView::onEvaluated() {
    applyPendingTab();
    refreshPermissionsOnSettingChanges();
}

// Moves the selection to the pane another part of the program asked for by title; "Hotkeys"
// selects the hotkeys tab, while "hotkeys" matches nothing and leaves the selection alone. Since
// the request is cleared, later calls stop at the early return and do not override a tab the user
// picks afterwards.
void SettingsView::applyPendingTab() {
    const std::optional<std::string> title = state_.pendingSettingsTab();
    if (!title) return;
    // Consumed before it is read: a title that names no pane is dropped all the same.
    state_.pendingSettingsTab = std::nullopt;
    if (const auto tab = SettingsTabs::fromTitle(*title)) setState(selectedTab_, *tab);
}

void SettingsView::refreshPermissionsOnSettingChanges() {
    const PermissionSettings now{state_.get(Settings::enableDoNotDisturb),
                                 state_.get(Settings::blockNotificationsWhileSharing)};
    // The new values are stored before any refresh, so an evaluation set off by the refresh finds
    // no difference and does not start another. The first call finds seen_ empty and only records
    // a baseline. After that, turning enableDoNotDisturb from false to true refreshes once, and
    // changing both settings together refreshes twice.
    const std::optional<PermissionSettings> before = std::exchange(seen_, now);
    if (!before) return;
    if (now.enableDoNotDisturb != before->enableDoNotDisturb) permissions_.refresh();
    if (now.blockNotificationsWhileSharing != before->blockNotificationsWhileSharing) permissions_.refresh();
}

} // namespace qc
