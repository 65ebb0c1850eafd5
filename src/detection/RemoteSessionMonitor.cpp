/*
 * Compares bundle identifiers, exactly and case-sensitively, with a fixed set of agents; one match
 * is enough, and an empty list gives false.
 */
#include "detection/RemoteSessionMonitor.h"

#include <algorithm>

namespace qc {

const std::set<std::string, std::less<>>& RemoteSessionMonitor::inboundAgentBundleIDs() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::set<std::string, std::less<>> ids{
        "com.apple.screensharing.agent", "com.apple.SSMenuAgent", "com.apple.RemoteDesktopAgent"};
    return ids;
}

bool RemoteSessionMonitor::isActive(const std::vector<RunningApp>& running) {
    const auto& agents = inboundAgentBundleIDs();
    return std::any_of(running.begin(), running.end(),
                       [&](const RunningApp& app) { return agents.contains(app.bundleId); });
}

} // namespace qc
