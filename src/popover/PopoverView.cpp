#include "popover/PopoverView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "permissions/PermissionsModel.h"
#include "platform/Environment.h"
#include "popover/CalendarCards.h"
#include "popover/FooterBar.h"
#include "popover/HeaderBar.h"
#include "popover/MasterStatusCard.h"
#include "popover/MeetingDetectorRow.h"
#include "popover/MissedNotificationsCard.h"
#include "popover/PauseAutoArmRow.h"
#include "popover/PermissionWarningCard.h"
#include "popover/PresentModeRow.h"
#include "popover/ProtectionChecklist.h"
#include "popover/SectionCard.h"

#include <algorithm>
#include <functional>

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
    : PopoverView(state, PermissionsModel::shared(), Services::current().platform()) {}

PopoverView::PopoverView(AppState& state, PermissionsModel& permissions, const Platform& platform)
    : state_(state), permissions_(permissions), platform_(platform), shell_(platform.shell),
      windowServer_(platform.windowServer) {
    observe(state_.objectWillChange);
    observe(permissions_.objectWillChange);
    // A text in the desktop's words may change with the desktop while nothing else does.
    observe(platform.environment.wording().changed());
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

Node PopoverView::calendarCard() {
    // The snooze card wins; the hint shows only when Privacy Mode was not armed early for a meeting.
    if (state_.isPreMeetingArm()) {
        if (auto meeting = state_.preMeetingEvent())
            return PreMeetingSnoozeCard(*meeting, state_, platform_.environment);
    }
    if (state_.get(Settings::calendarAutoArm) && state_.nextMeeting())
        return UpcomingCallHint(*state_.nextMeeting(), state_, platform_.runLoop.now());
    return Empty();
}

std::vector<Node> PopoverView::cardList() {
    // Every slot keeps its place (Empty while its card is not shown) so that the sections after it, and
    // the ticking rows in them, keep their identity whichever cards show.
    // The permission warning card, while permissions need attention and some row says which.
    std::vector<PermissionItem> failing = failingPermissions(permissions_.items());
    Node permissionWarningSlot = When(permissions_.needsAttention() && !failing.empty(), [&] {
        return Embed<PermissionWarningCard>("permissionWarning", std::move(failing), std::ref(state_),
                                            std::ref(shell_));
    });
    AppState* state = &state_;
    Node missedNotifications = When(state_.suppressionSummary().has_value(), [&] {
        return MissedNotificationsCard(*state_.suppressionSummary(),
                                       [state] { state->suppressionSummary = std::nullopt; });
    });
    Node checklist = SectionCard("Pre-Meeting Checklist", ProtectionChecklist(state_));
    RunLoop& runLoop = platform_.runLoop;
    Node presentModeSection =
        SectionCard("Present Mode", Embed<PresentModeRow>("present", std::ref(runLoop), std::ref(state_)));
    const PauseAutoArmRow::Ports pausePorts{platform_.alerts, platform_.defaults, platform_.environment};
    Node meetingDetectorSection =
        SectionCard("Active Meeting Detector",
                    VStack(8,
                           {Embed<MeetingDetectorRow>("call", std::ref(runLoop), state_.isMeetingActive(),
                                                      state_.activeMeetingApp(), state_.callEndingAt()),
                            Divider().opacity(0.4),
                            Embed<PauseAutoArmRow>("pause", std::ref(runLoop), std::ref(state_), pausePorts)},
                           HAlign::center));
    return NodeList{std::move(permissionWarningSlot),
                    std::move(missedNotifications),
                    calendarCard(),
                    std::move(checklist),
                    std::move(presentModeSection),
                    std::move(meetingDetectorSection)}
        .take();
}

Node PopoverView::body() {
    const bool active = state_.isPrivacyActive();
    Node stack =
        VStack(14,
               {HeaderBar(shell_), MasterStatusCard(bind(state_.isPrivacyActive), state_),
                ScrollView(VStack(14, cardList(), HAlign::center), Axis::vertical, true),
                FooterBar(state_.shownKeys(Settings::globalHotkeyDisplay), bind(state_.isPrivacyActive))},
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
