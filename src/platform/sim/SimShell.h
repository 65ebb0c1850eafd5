#pragma once

#include "platform/Shell.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// A status item on the simulated menu bar: a test arranges where it lies and whether it shows, and
// clicks it.
class SimStatusItem final : public StatusItem {
public:
    bool isVisible() const override { return visible; }
    bool hasButton() const override { return button; }
    std::optional<ScreenRect> buttonWindowFrame() const override { return frame; }
    std::optional<StatusIcon> image() const override { return image_; }
    void setImage(const StatusIcon& icon) override {
        image_ = icon;
        ++imageChanges;
    }
    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override {
        title_ = title;
        ++titleChanges;
    }
    void setToolTip(const std::string& text) override { toolTip = text; }
    void setAccessibilityLabel(const std::string& text) override { accessibilityLabel = text; }

    // The user clicks the button (nothing happens without one).
    void click() {
        if (button) clicked.emit();
    }

    bool visible = true;
    bool button = true;
    std::optional<ScreenRect> frame;
    std::string toolTip;
    std::string accessibilityLabel;
    int imageChanges = 0;
    int titleChanges = 0;

private:
    std::optional<StatusIcon> image_;
    std::string title_;
};

// The application object on the simulated desktop. Records what the views asked of the application, and
// hands actions on to the delegate when one is set.
class SimShell final : public Shell {
public:
    // Where a new status item lands: by default at the right end of the simulated menu bar (the top 25
    // points of the 1440 × 900 screen), shown, with a button.
    struct StatusBar {
        bool available = true;
        bool visible = true;
        bool button = true;
        std::optional<ScreenRect> frame = ScreenRect{1300, 878, 24, 22};
    };

    void sendAction(const std::string& name) override;
    void quitConfirmingIfProtected() override;
    void setDelegate(ShellDelegate* delegate) override { delegate_ = delegate; }
    void setMainMenu(const std::vector<ShellMenu>& menus) override { mainMenu = menus; }
    StatusItem* makeStatusItem() override;
    void activate() override {
        ++activations;
        becomeActive();
    }
    void terminate() override;

    // The user launches the application again while it runs.
    bool reopen();
    // The user chooses a main-menu item by its title; false when there is none.
    bool chooseMenuItem(const std::string& title);
    // The user switches to another application, and back to this one: coming back makes it the active
    // application again, which didBecomeActive announces.
    void resignActive() { active = false; }
    void becomeActive() {
        if (std::exchange(active, true)) return;
        didBecomeActive.emit();
    }
    // The last status item made, if any.
    SimStatusItem* statusItem() { return items_.empty() ? nullptr : items_.back().get(); }

    // Every action sent, in order.
    std::vector<std::string> actions;
    // How many times the confirming quit was asked for.
    int quitRequests = 0;
    std::vector<ShellMenu> mainMenu;
    StatusBar statusBar;
    int activations = 0;
    // The application is the active one (it starts inactive, until the launch activates it).
    bool active = false;
    // Actions the application object answered itself ("hide:", the about panel), in order.
    std::vector<std::string> applicationActions;
    // The application has ended; nothing runs in it any more.
    bool terminated = false;

private:
    ShellDelegate* delegate_ = nullptr;
    std::vector<std::unique_ptr<SimStatusItem>> items_;
};

} // namespace qc
