#include "popover/PopoverView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/PermissionsModel.h"
#include "popover/FooterBar.h"
#include "popover/HeaderBar.h"
#include "popover/MasterStatusCard.h"
#include "popover/ProtectionChecklist.h"
#include "popover/SectionCard.h"

#include <algorithm>

namespace qc {

double popoverMaxHeight(const WindowServer& windowServer) {
    const ScreenPoint mouse = windowServer.mouseLocation();
    std::optional<ScreenInfo> screen;
    for (const ScreenInfo& candidate : windowServer.screens()) {
        if (candidate.frame.contains(mouse)) {
            screen = candidate;
            break;
        }
    }
    if (!screen) screen = windowServer.mainScreen();
    if (!screen) return 860;
    return std::max(420.0, screen->visibleFrame.height - 40);
}

PopoverView::PopoverView(AppState& state)
    : PopoverView(state, PermissionsModel::shared(), Services::current().platform().shell,
                  Services::current().platform().windowServer) {}

PopoverView::PopoverView(AppState& state, PermissionsModel& permissions, Shell& shell,
                         const WindowServer& windowServer)
    : state_(state), permissions_(permissions), shell_(shell), windowServer_(windowServer) {
    observe(state_.objectWillChange);
    observe(permissions_.objectWillChange);
}

void PopoverView::onAppear() {
    permissions_.refresh();
}

void PopoverView::onEvaluated() {
    refreshPermissionsOnSettingChanges();
}

void PopoverView::refreshPermissionsOnSettingChanges() {
    const PermissionSettings now{state_.get(Settings::blockSensitivePaste),
                                 state_.get(Settings::enableDoNotDisturb),
                                 state_.get(Settings::blockNotificationsWhileSharing)};
    const std::optional<PermissionSettings> before = std::exchange(seen_, now);
    if (!before) return;
    // One refresh per setting that changed. What a refresh announces is shown by the next evaluation.
    if (now.blockSensitivePaste != before->blockSensitivePaste) permissions_.refresh();
    if (now.enableDoNotDisturb != before->enableDoNotDisturb) permissions_.refresh();
    if (now.blockNotificationsWhileSharing != before->blockNotificationsWhileSharing) permissions_.refresh();
}

std::vector<Node> PopoverView::cardList() {
    // Slots that the cards of later work fill keep their places (Empty) so that the sections after them
    // keep their identity whichever cards show.
    Node permissionWarningSlot = Empty();   // the permission warning card, while permissions need attention
    Node missedNotificationsSlot = Empty(); // the missed-notifications card, while a summary is present
    Node calendarSlot = Empty();            // the pre-meeting snooze card, else the upcoming-call hint
    Node checklist = SectionCard("Pre-Meeting Checklist", ProtectionChecklist(state_));
    Node presentModeSection = Empty();     // "Present Mode": the Present Mode row
    Node meetingDetectorSection = Empty(); // "Active Meeting Detector": the call row and the pause row
    return {std::move(permissionWarningSlot), std::move(missedNotificationsSlot),
            std::move(calendarSlot),          std::move(checklist),
            std::move(presentModeSection),    std::move(meetingDetectorSection)};
}

Node PopoverView::body() {
    const bool active = state_.isPrivacyActive();
    Node stack = VStack(14,
                        {HeaderBar(shell_), MasterStatusCard(bind(state_.isPrivacyActive), state_),
                         ScrollView(VStack(14, cardList(), HAlign::center), Axis::vertical, true),
                         FooterBar(state_.get(Settings::globalHotkeyDisplay), bind(state_.isPrivacyActive))},
                        HAlign::center);
    // A faint accent tint rises towards the bottom edge while Privacy Mode is on, fading in and out.
    LinearGradient tint({Color::windowBackground.opacity(0), Color::accent.opacity(active ? 0.06 : 0)},
                        UnitPoint::top, UnitPoint::bottom);
    stack.padding(EdgeInsets{14, 16, 14, 16})
        .frame(Frame{.width = 360})
        .frame(Frame{.maxHeight = popoverMaxHeight(windowServer_)})
        .background(Rectangle().fill(std::move(tint)).animation(Animation::easeInOut(0.35), active));
    return stack;
}

} // namespace qc
