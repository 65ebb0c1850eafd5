#pragma once

#include "kit/SimHost.h"
#include "kit/ViewWindows.h"

#include <optional>
#include <vector>

namespace qc {

class SimViewWindows;

// A popover on the simulated desktop: its view is evaluated by a SimHost while shown.
class SimPopoverWindow final : public PopoverWindow {
public:
    SimPopoverWindow(SimViewWindows& owner, Component& root, RunLoop& runLoop);
    ~SimPopoverWindow() override;

    void show(const ScreenRect& anchor) override;
    void close() override;
    bool isShown() const override { return host_.isVisible(); }
    void makeKey() override { isKey = isShown(); }

    // The user clicks somewhere else: a transient popover closes.
    void clickElsewhere() { close(); }

    SimHost& host() { return host_; }
    // Where it was last shown.
    std::optional<ScreenRect> anchor;
    bool isKey = false;

private:
    SimViewWindows& owner_;
    Component& root_;
    SimHost host_;
};

// A standard window on the simulated desktop.
class SimStandardWindow final : public StandardWindow {
public:
    SimStandardWindow(SimViewWindows& owner, Component& root, RunLoop& runLoop, WindowStyle style);
    ~SimStandardWindow() override;

    void orderFront() override;
    void close() override;
    bool isVisible() const override { return host_.isVisible(); }

    SimHost& host() { return host_; }
    const WindowStyle& style() const { return style_; }
    // How many times it was brought to the front.
    int orderFrontCount = 0;

private:
    SimViewWindows& owner_;
    Component& root_;
    SimHost host_;
    WindowStyle style_;
};

// The windows of the application on the simulated desktop, for tests and the scenario runner to find.
class SimViewWindows final : public ViewWindows {
public:
    explicit SimViewWindows(RunLoop& runLoop) : runLoop_(runLoop) {}

    std::unique_ptr<PopoverWindow> makePopover(Component& root) override;
    std::unique_ptr<StandardWindow> makeWindow(Component& root, const WindowStyle& style) override;

    // The windows that exist, in the order they were made.
    const std::vector<SimPopoverWindow*>& popovers() const { return popovers_; }
    const std::vector<SimStandardWindow*>& windows() const { return windows_; }
    // How many were ever made.
    int popoversMade = 0;
    int windowsMade = 0;

private:
    friend class SimPopoverWindow;
    friend class SimStandardWindow;

    RunLoop& runLoop_;
    std::vector<SimPopoverWindow*> popovers_;
    std::vector<SimStandardWindow*> windows_;
};

} // namespace qc
