#pragma once

#include "platform/Shell.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// Records what the views asked of the application shell, and offers a desktop of screens and a pointer
// that a test arranges. By default one 1440 × 900 screen whose menu bar takes 25 points, with the
// pointer just under the menu bar, where it is after a click on the status item.
class SimShell final : public Shell {
public:
    void sendAction(const std::string& name) override { actions.push_back(name); }
    void quitConfirmingIfProtected() override { ++quitRequests; }

    ScreenPoint mouseLocation() const override { return mouse; }
    std::vector<ScreenInfo> screens() const override { return screenList; }
    std::optional<ScreenInfo> mainScreen() const override;

    // Every action sent, in order.
    std::vector<std::string> actions;
    // How many times the confirming quit was asked for.
    int quitRequests = 0;

    ScreenPoint mouse{720, 870};
    std::vector<ScreenInfo> screenList{ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    // Index into screenList of the main screen; none (or out of range) for no main screen.
    std::optional<std::size_t> mainIndex = 0;
};

} // namespace qc
