#pragma once

#include "platform/Workspace.h"
#include "platform/sim/SimPorts.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// Running applications, the front one, desktop pictures and files, as a test arranges them. Activating
// an application raises its windows in the window server; quitting one closes them.
class SimWorkspace final : public Workspace {
public:
    // This application's own process, and the name the window list gives its windows.
    static constexpr std::int32_t ownPid = 4242;
    static constexpr const char* ownName = "Quietcurtain";

    explicit SimWorkspace(SimWindowServer& windowServer) : windowServer_(windowServer) {}

    std::vector<RunningApplication> runningApplications() const override { return apps_; }
    std::optional<RunningApplication> frontmostApplication() const override;
    std::int32_t currentProcessId() const override { return ownPid; }
    std::optional<std::string> desktopPicture(std::uint32_t display) const override;
    bool setDesktopPicture(std::uint32_t display, const std::string& path) override;
    bool fileExists(const std::string& path) const override { return files.count(path) > 0; }
    // Records the address; refused (and announced as failed) when its scheme ("name:") is among
    // refusedSchemes. An opener that gives up later is played by emitting openFailed.
    bool openURL(const std::string& url) override;
    std::optional<std::string> applicationLocation(const std::string& bundleId) const override;
    // Records the opening; refused (and announced as failed) for a location where no application is
    // installed.
    bool openApplication(const std::string& location) override;

    // Starts an application (a pid of 0 gets the next free one) and returns its pid; it does not come
    // to the front by itself.
    std::int32_t launch(RunningApplication app);
    // Brings it to the front: its windows are raised, then activation is announced. False for a pid
    // that does not run.
    bool activate(std::int32_t pid);
    // Ends it and closes its windows; an application in front leaves no application in front.
    bool quit(std::int32_t pid);
    const RunningApplication* application(std::int32_t pid) const;
    const RunningApplication* application(const std::string& bundleId) const;

    // The desktop the next run of the application finds: everything but this application's own state.
    void carryOver(const SimWorkspace& before);

    std::optional<std::int32_t> frontPid;
    // Each display's desktop picture, by display number.
    std::map<std::uint32_t, std::string> desktopPictures;
    // The files that exist.
    std::set<std::string> files;
    // Displays whose desktop picture cannot be set.
    std::set<std::uint32_t> refusingDisplays;
    // Every address the application opened, in order, and the schemes nothing can open.
    std::vector<std::string> openedURLs;
    std::set<std::string> refusedSchemes;
    // Installed applications: where each bundle identifier lives (none by default), and every location
    // the application opened, in order.
    std::map<std::string, std::string> installedApplications;
    std::vector<std::string> openedApplications;
    // Every desktop picture set by the application, in order.
    std::vector<std::pair<std::uint32_t, std::string>> picturesSet;

private:
    SimWindowServer& windowServer_;
    std::vector<RunningApplication> apps_;
    std::int32_t nextPid_ = 501;
};

} // namespace qc
