#pragma once

#include "detection/CallSnapshot.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qc {

// Inbound screen-sharing and remote-management sessions: while one of the system's agents for them runs,
// somebody else is looking at this screen.
struct RemoteSessionMonitor {
    RemoteSessionMonitor() = delete;

    static const std::set<std::string, std::less<>>& inboundAgentBundleIDs();
    // True while any of the agents is among the running applications.
    static bool isActive(const std::vector<RunningApp>& running);
};

} // namespace qc
