#include "app/AppDelegate.h"

#include "app/StatusBadge.h"
#include "app/Subsystems.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "popover/PopoverView.h"

#include <utility>

namespace qc {

namespace {

// Two rectangles share some area (touching edges do not count).
bool intersects(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

constexpr double kMinimumReachableSide = 12;

} // namespace

AppDelegate::AppDelegate(Services& services, ViewWindows& windows)
    : services_(services), windows_(windows), shell_(services.platform().shell),
      runLoop_(services.platform().runLoop), background_(services.platform().background),
      alerts_(services.platform().alerts), environment_(services.platform().environment),
      windowServer_(services.platform().windowServer) {
    shell_.setDelegate(this);
}

AppDelegate::~AppDelegate() {
    shell_.setDelegate(nullptr);
}

std::vector<ShellMenu> AppDelegate::makeMainMenu(const std::string& processName) {
    namespace A = ShellActions;
    using Item = ShellMenuItem;
    return {ShellMenu{"",
                      {Item{"About " + processName, A::about, ""}, Item::separator(),
                       Item{"Settings\u2026", A::openPreferences, ","}, Item::separator(),
                       Item{"Hide " + processName, A::hide, "h"},
                       Item{"Quit " + processName, A::terminate, "q"}}},
            ShellMenu{"Edit",
                      {Item{"Undo", A::undo, "z"}, Item{"Redo", A::redo, "Z"}, Item::separator(),
                       Item{"Cut", A::cut, "x"}, Item{"Copy", A::copy, "c"}, Item{"Paste", A::paste, "v"},
                       Item{"Select All", A::selectAll, "a"}}}};
}

StatusIcon AppDelegate::statusImage(bool active) {
    return StatusIcon{active, active ? "Privacy Mode on" : "Privacy Mode off"};
}

WindowStyle AppDelegate::settingsWindowStyle() {
    WindowStyle style;
    style.initialContent = {720, 500};
    style.minimumContent = {720, 500};
    style.content = {860, 620};
    style.title = "Quietcurtain Preferences";
    style.titleVisible = false;
    style.transparentTitleBar = true;
    style.movableByBackground = true;
    return style;
}

std::function<void()> AppDelegate::whileAlive(void (AppDelegate::*method)()) {
    return [weak = std::weak_ptr<AppDelegate*>(self_), method] {
        if (auto self = weak.lock()) ((**self).*method)();
    };
}

void AppDelegate::applicationDidFinishLaunching() {
    auto& subsystems = services_.get<Subsystems>();
    // 1-2. What an interrupted run left behind is put right before anything else shows.
    subsystems.restoreIfInterrupted();

    // 3. The status item, with the outline shield until the first refresh.
    statusItem_ = shell_.makeStatusItem();
    if (statusItem_ && statusItem_->hasButton()) {
        statusItem_->setImage(statusImage(false));
        cancellables_.push_back(statusItem_->clicked.connect([this] { togglePopover(); }));
    }

    // 4. The badge follows every announced change, on a later turn, once the change has been applied.
    AppState& state = AppState::shared();
    RunLoop* loop = &runLoop_;
    auto refresh = whileAlive(&AppDelegate::refreshStatusItemBadge);
    cancellables_.push_back(state.objectWillChange.connect([loop, refresh] { loop->post(refresh); }));

    // 5. ... and the clock, for the countdown; never stopped.
    badgeTimer_ = runLoop_.every(kBadgeIntervalSeconds, [loop, refresh] { loop->post(refresh); });

    // 6. The popover and its view, built once (the permissions model is created here).
    popoverView_ = std::make_unique<PopoverView>(state);
    popover_ = windows_.makePopover(*popoverView_);

    // 7-8. The hot keys; one that cannot be bound shows only in HotKeyManager::unavailable.
    AppState* app = &state;
    bindHotKey(HotKeyManager::Shortcut::togglePrivacy, Settings::globalHotkeyKeyCode,
               Settings::globalHotkeyModifiers, [app] { app->toggleMasterState(); });
    bindHotKey(HotKeyManager::Shortcut::peek, Settings::peekHotkeyKeyCode, Settings::peekHotkeyModifiers,
               [app] { app->peekAtFrontWindow(); });

    // 9-11. Live-call detection and calendar auto-arm.
    subsystems.startMonitoring();

    // 12. The popover opens by itself shortly after the launch.
    popoverOpening_ = runLoop_.after(kPopoverDelaySeconds, whileAlive(&AppDelegate::showPopover));
}

void AppDelegate::bindHotKey(HotKeyManager::Shortcut shortcut, const Setting<std::int64_t>& keyCode,
                             const Setting<std::int64_t>& modifiers, std::function<void()> action) {
    const AppState& state = AppState::shared();
    auto& manager = services_.get<HotKeyManager>();
    const auto code = hotKeyValue(state.get(keyCode));
    const auto mask = hotKeyValue(state.get(modifiers));
    // A stored number outside the unsigned 32-bit range names no key: that binding is skipped.
    if (!code || !mask) {
        manager.refuseUnusable(shortcut);
        return;
    }
    manager.registerHotKey(shortcut, KeyCombination{*code, *mask}, std::move(action));
}

void AppDelegate::refreshStatusItemBadge() {
    if (!statusItem_ || !statusItem_->hasButton()) return;
    const AppState& state = AppState::shared();
    StatusBadgeInputs inputs;
    inputs.badgeShown = state.get(Settings::showMenuBarBadge);
    inputs.active = state.isPrivacyActive();
    inputs.paused = state.isAutoArmPaused();
    inputs.pauseEnd = state.autoArmPausedUntil();
    inputs.meeting = state.nextMeeting();
    inputs.armTime = state.nextArmDate();
    inputs.now = runLoop_.now();
    // The pause end reads as every other time of day the program shows: in the user's own time format.
    const Environment& environment = environment_;
    const StatusBadge badge =
        statusBadge(inputs, [&environment](Date date) { return environment.shortTimeOfDay(date); });

    // The icon is handed over only when its state changed; the title only when it differs.
    const StatusIcon icon = statusImage(badge.iconActive);
    const auto current = statusItem_->image();
    if (!current || current->accessibilityDescription != icon.accessibilityDescription)
        statusItem_->setImage(icon);
    if (statusItem_->title() != badge.title) statusItem_->setTitle(badge.title);
    statusItem_->setToolTip(badge.toolTip);
    statusItem_->setAccessibilityLabel(badge.toolTip);
}

void AppDelegate::togglePopover() {
    if (popover_ && popover_->isShown()) {
        popover_->close();
    } else {
        showPopover();
    }
}

void AppDelegate::showPopover() {
    // An item the desktop hides, or one on no screen, cannot anchor the popover: the settings window
    // opens instead.
    if (!statusItemIsReachable()) {
        openPreferences();
        return;
    }
    if (!popover_ || !statusItem_->hasButton()) return;
    popover_->show(*statusItem_->buttonWindowFrame());
    popover_->makeKey();
    shell_.activate();
}

bool AppDelegate::statusItemIsReachable() const {
    if (!statusItem_ || !statusItem_->isVisible() || !statusItem_->hasButton()) return false;
    const auto frame = statusItem_->buttonWindowFrame();
    if (!frame || frame->width < kMinimumReachableSide || frame->height < kMinimumReachableSide) return false;
    for (const auto& screen : windowServer_.screens()) {
        if (intersects(*frame, screen.frame)) return true;
    }
    return false;
}

void AppDelegate::openPreferences() {
    if (popover_) popover_->close();
    if (!preferencesWindow_) {
        settingsView_ = services_.get<Subsystems>().makeSettingsView();
        preferencesWindow_ = windows_.makeWindow(*settingsView_, settingsWindowStyle());
    }
    preferencesWindow_->orderFront();
    shell_.activate();
}

bool AppDelegate::perform(const std::string& action) {
    if (action == ShellActions::openPreferences) {
        openPreferences();
        return true;
    }
    if (action == ShellActions::refreshStatusItemBadge) {
        refreshStatusItemBadge();
        return true;
    }
    return false;
}

void AppDelegate::quitConfirmingIfProtected() {
    if (!AppState::shared().isPrivacyActive()) {
        shell_.terminate();
        return;
    }
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.messageText = "Quit Quietcurtain?";
    alert.informativeText =
        "Privacy Mode is on. Quitting turns every protection off at once \u2014 the desktop "
        "cover, the window masks, Do Not Disturb and the paste guard.";
    // Return cancels: quitting takes a deliberate click.
    alert.buttons = {AlertButton{"Quit", ""}, AlertButton{"Cancel", "\r"}};
    if (alerts_.runModal(alert).button == 0) shell_.terminate();
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    openPreferences();
    return true;
}

void AppDelegate::applicationWillTerminate() {
    if (std::exchange(terminating_, true)) return;
    // 1. The ordinary switch-off, for the reason quit: every protection released, the session closed.
    AppState& state = AppState::shared();
    if (state.isPrivacyActive()) state.disarm(AppState::DisarmReason::quit);
    // 2. A Focus this application switched on is switched off. The wait blocks the main loop and so
    // watches the job's own flag, never a reply posted to this loop.
    const Job focusOff = services_.get<Subsystems>().relinquishBeforeQuit();
    background_.wait(focusOff, kFocusOffWaitSeconds);
}

} // namespace qc
