#pragma once

#include "platform/Shell.h"

#include <string>
#include <vector>

namespace qc {

// Records what the views asked of the application shell.
class SimShell final : public Shell {
public:
    void sendAction(const std::string& name) override { actions.push_back(name); }
    void quitConfirmingIfProtected() override { ++quitRequests; }

    // Every action sent, in order.
    std::vector<std::string> actions;
    // How many times the confirming quit was asked for.
    int quitRequests = 0;
};

} // namespace qc
