/*
 * Gives each popover and window its own SimHost and lists it in the owner by raw pointer.
 * Constructors add the entry and destructors remove it, so the owner must outlive the windows it
 * makes.
 */
#include "kit/SimViewWindows.h"

#include <algorithm>

namespace qc {

SimPopoverWindow::SimPopoverWindow(SimViewWindows& owner, Component& root, RunLoop& runLoop)
    : owner_(owner), root_(root), host_(runLoop) {
    owner_.popovers_.push_back(this);
}

SimPopoverWindow::~SimPopoverWindow() {
    // Hides while the popover is still listed and its members are alive.
    host_.hide();
    std::erase(owner_.popovers_, this);
}

void SimPopoverWindow::show(const ScreenRect& where) {
    anchor = where;
    // Showing again while shown only moves the anchor, without a new evaluation.
    if (!host_.isVisible()) host_.show(root_);
}

void SimPopoverWindow::close() {
    // Hiding the host does not touch isKey, so it is reset here.
    isKey = false;
    host_.hide();
}

SimStandardWindow::SimStandardWindow(SimViewWindows& owner, Component& root, RunLoop& runLoop,
                                     WindowStyle style)
    : owner_(owner), root_(root), host_(runLoop), style_(std::move(style)) {
    owner_.windows_.push_back(this);
}

SimStandardWindow::~SimStandardWindow() {
    host_.hide();
    std::erase(owner_.windows_, this);
}

void SimStandardWindow::orderFront() {
    ++orderFrontCount;
    // A window already visible just gains a count.
    if (!host_.isVisible()) host_.show(root_);
}

void SimStandardWindow::close() {
    // The window stays in the owner's list, and orderFront() can show it again.
    host_.hide();
}

std::unique_ptr<PopoverWindow> SimViewWindows::makePopover(Component& root) {
    ++popoversMade;
    return std::make_unique<SimPopoverWindow>(*this, root, runLoop_);
}

std::unique_ptr<StandardWindow> SimViewWindows::makeWindow(Component& root, const WindowStyle& style) {
    ++windowsMade;
    return std::make_unique<SimStandardWindow>(*this, root, runLoop_, style);
}

} // namespace qc
