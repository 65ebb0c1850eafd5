/*
 * Plays the application object for tests: what the views ask for is written to public fields, then
 * handed to the delegate while the application still runs. A menu item chosen by title takes the
 * same path as an action sent by a view, through sendAction. Once terminated is set, actions and
 * quit requests are still recorded but go no further.
 */
#include "platform/sim/SimShell.h"

namespace qc {

void SimShell::sendAction(const std::string& name) {
    actions.push_back(name);
    if (terminated) return;
    if (name == ShellActions::terminate) {
        terminate();
        return;
    }
    if (name == ShellActions::hide || name == ShellActions::about) {
        applicationActions.push_back(name);
        return;
    }
    if (delegate_) delegate_->perform(name);
}

void SimShell::quitConfirmingIfProtected() {
    ++quitRequests;
    if (delegate_ && !terminated) delegate_->quitConfirmingIfProtected();
}

StatusItem* SimShell::makeStatusItem() {
    if (!statusBar.available) return nullptr;
    auto item = std::make_unique<SimStatusItem>();
    // The arrangement is copied now, so a later change to statusBar reaches only items made
    // afterwards. The returned pointer outlives growth of items_, because each item has its own
    // allocation.
    item->visible = statusBar.visible;
    item->button = statusBar.button;
    item->frame = statusBar.frame;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void SimShell::terminate() {
    if (terminated) return;
    // Marked first: whatever the last work asks of the application is not taken as a second quit.
    terminated = true;
    if (delegate_) delegate_->applicationWillTerminate();
}

bool SimShell::reopen() {
    if (!delegate_ || terminated) return false;
    return delegate_->applicationShouldHandleReopen(false);
}

bool SimShell::chooseMenuItem(const std::string& title) {
    for (const auto& menu : mainMenu) {
        for (const auto& item : menu.items) {
            if (!item.isSeparator() && item.title == title) {
                sendAction(item.action);
                return true;
            }
        }
    }
    return false;
}

} // namespace qc
