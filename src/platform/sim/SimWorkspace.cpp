/*
 * Keeps the running applications and the desktop a test arranges, and checks each request against
 * them: a refused one returns false and leaves the records alone. It shares the window server with
 * its owner, so activating or quitting an application also reorders or closes windows there.
 * Signals go out after the state has changed, so a listener already sees the result.
 */
#include "platform/sim/SimWorkspace.h"

#include <algorithm>

namespace qc {

std::optional<RunningApplication> SimWorkspace::frontmostApplication() const {
    if (!frontPid) return std::nullopt;
    // frontPid is a public field and may name a process that does not run, so it is checked
    // against the list on each call.
    const RunningApplication* app = application(*frontPid);
    if (!app) return std::nullopt;
    return *app;
}

std::optional<std::string> SimWorkspace::desktopPicture(std::uint32_t display) const {
    auto it = desktopPictures.find(display);
    // A picture stored for a display that is not connected is not reported, but its entry stays
    // and shows again when a display with that number returns.
    if (it == desktopPictures.end() || !windowServer_.display(display)) return std::nullopt;
    return it->second;
}

bool SimWorkspace::setDesktopPicture(std::uint32_t display, const std::string& path) {
    if (!windowServer_.display(display) || refusingDisplays.count(display) || !files.count(path))
        return false;
    desktopPictures[display] = path;
    picturesSet.emplace_back(display, path);
    return true;
}

std::int32_t SimWorkspace::launch(RunningApplication app) {
    if (app.pid == 0) app.pid = nextPid_;
    // Keeps the counter past every pid in use: the first launch with pid 0 gets 501 and leaves
    // 502, and an explicit 600 moves it to 601. An explicit 300 leaves it alone.
    nextPid_ = std::max(nextPid_, app.pid + 1);
    // A pid names one application at most, so launching with a pid already in the list replaces
    // its entry.
    std::erase_if(apps_, [&](const RunningApplication& a) { return a.pid == app.pid; });
    const std::int32_t pid = app.pid;
    apps_.push_back(std::move(app));
    runningApplicationsChanged.emit();
    return pid;
}

bool SimWorkspace::activate(std::int32_t pid) {
    if (!application(pid)) return false;
    frontPid = pid;
    windowServer_.raiseWindowsOf(pid);
    applicationActivated.emit();
    return true;
}

bool SimWorkspace::quit(std::int32_t pid) {
    auto it =
        std::find_if(apps_.begin(), apps_.end(), [&](const RunningApplication& a) { return a.pid == pid; });
    if (it == apps_.end()) return false;
    apps_.erase(it);
    windowServer_.closeWindowsOf(pid);
    if (frontPid == pid) frontPid.reset();
    runningApplicationsChanged.emit();
    return true;
}

const RunningApplication* SimWorkspace::application(std::int32_t pid) const {
    for (const auto& app : apps_) {
        if (app.pid == pid) return &app;
    }
    return nullptr;
}

const RunningApplication* SimWorkspace::application(const std::string& bundleId) const {
    for (const auto& app : apps_) {
        if (app.bundleId == bundleId) return &app;
    }
    return nullptr;
}

// The records of what was opened or set (openedURLs, openedApplications, picturesSet) are not
// copied, so they hold only what this run does. The window server is not copied either; it has a
// carryOver of its own.
void SimWorkspace::carryOver(const SimWorkspace& before) {
    apps_ = before.apps_;
    nextPid_ = before.nextPid_;
    frontPid = before.frontPid;
    desktopPictures = before.desktopPictures;
    files = before.files;
    refusingDisplays = before.refusingDisplays;
    refusedSchemes = before.refusedSchemes;
    installedApplications = before.installedApplications;
}

bool SimWorkspace::openURL(const std::string& url) {
    auto colon = url.find(':');
    // The scheme is compared without its colon, so "mailto:x" is looked up as "mailto". An address
    // with no colon has no scheme and is refused.
    if (colon == std::string::npos || refusedSchemes.count(url.substr(0, colon))) {
        openFailed.emit(url);
        return false;
    }
    openedURLs.push_back(url);
    return true;
}

std::optional<std::string> SimWorkspace::applicationLocation(const std::string& bundleId) const {
    auto found = installedApplications.find(bundleId);
    if (found == installedApplications.end()) return std::nullopt;
    return found->second;
}

bool SimWorkspace::openApplication(const std::string& location) {
    // The map is keyed by bundle identifier, so a location has to be searched for among the
    // values.
    for (const auto& [bundleId, installedAt] : installedApplications) {
        if (installedAt == location) {
            openedApplications.push_back(location);
            return true;
        }
    }
    openFailed.emit(location);
    return false;
}

} // namespace qc
