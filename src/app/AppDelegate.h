#pragma once

#include "core/HotKeyManager.h"
#include "core/Settings.h"
#include "kit/ViewWindows.h"
#include "platform/RunLoop.h"
#include "platform/Shell.h"
#include "platform/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc {

class Alerts;
class AppState;
class Background;
class Environment;
class PopoverView;
class Services;
class Subsystems;
class WindowServer;

// The application delegate: runs the launch that starts every other part, keeps the status item's badge
// in step with the application state, hosts the popover under the status item and the one settings
// window, and runs the quit that switches protection off before the process ends. Everything here runs
// on the main loop.
class AppDelegate final : public ShellDelegate {
public:
    // How often the badge is refreshed besides every announced change of AppState.
    static constexpr double kBadgeIntervalSeconds = 30;
    // How long after the launch the popover opens by itself.
    static constexpr double kPopoverDelaySeconds = 0.3;
    // How long the quit waits, at most, for the Focus to be switched off: five seconds for a run in
    // flight and five more for the Off run.
    static constexpr double kFocusOffWaitSeconds = 10;

    // Becomes the shell's delegate until destroyed. The windows are made through windows, which must
    // outlive the delegate, as must services.
    AppDelegate(Services& services, ViewWindows& windows);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The main menu: the application menu (about, settings, hide, quit) and the Edit menu.
    static std::vector<ShellMenu> makeMainMenu(const std::string& processName);
    // The status item's picture for a state.
    static StatusIcon statusImage(bool active);
    // The settings window as it is built on first use.
    static WindowStyle settingsWindowStyle();

    // The launch sequence.
    void applicationDidFinishLaunching();
    // Recomputes the status item's icon, title, tool tip and accessibility label.
    void refreshStatusItemBadge();
    // The status item's action: closes the popover when shown, else shows it.
    void togglePopover();
    // Opens (the first time: builds) the settings window, closing the popover.
    void openPreferences();
    // The status item is shown, on some screen, large enough to click.
    bool statusItemIsReachable() const;
    // Closing the last window never quits.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    bool perform(const std::string& action) override;
    void quitConfirmingIfProtected() override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    void applicationWillTerminate() override;

    StatusItem* statusItem() const { return statusItem_; }
    PopoverWindow* popover() const { return popover_.get(); }
    StandardWindow* preferencesWindow() const { return preferencesWindow_.get(); }
    // The settings window's root view; none before the window is first opened.
    Component* settingsView() const { return settingsView_.get(); }

private:
    void showPopover();
    void bindHotKey(HotKeyManager::Shortcut shortcut, const Setting<std::int64_t>& keyCode,
                    const Setting<std::int64_t>& modifiers, std::function<void()> action);
    // A task for the main loop that reaches the delegate only while it exists.
    std::function<void()> whileAlive(void (AppDelegate::*method)());

    Services& services_;
    ViewWindows& windows_;
    Shell& shell_;
    RunLoop& runLoop_;
    Background& background_;
    Alerts& alerts_;
    Environment& environment_;
    const WindowServer& windowServer_;

    StatusItem* statusItem_ = nullptr; // owned by the shell
    // Each window is declared after the view it shows, so that it goes first.
    std::unique_ptr<PopoverView> popoverView_;
    std::unique_ptr<PopoverWindow> popover_;
    std::unique_ptr<Component> settingsView_;
    std::unique_ptr<StandardWindow> preferencesWindow_;
    std::vector<Connection> cancellables_;
    Timer badgeTimer_;
    Timer popoverOpening_;
    bool terminating_ = false;
    std::shared_ptr<AppDelegate*> self_ = std::make_shared<AppDelegate*>(this);
};

} // namespace qc
