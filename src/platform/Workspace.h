#pragma once

#include "platform/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// How an application takes part in the desktop: regular ones have windows in the Dock and the
// application switcher, accessories (menu-bar utilities) only windows of their own, prohibited ones
// neither.
enum class ActivationPolicy { regular, accessory, prohibited };

// One running application.
struct RunningApplication {
    std::int32_t pid = 0;
    std::optional<std::string> bundleId; // absent for processes that are not application bundles
    std::optional<std::string> name;     // its localised name, when it has one
    ActivationPolicy activationPolicy = ActivationPolicy::regular;

    bool operator==(const RunningApplication&) const = default;
};

// The running applications and the desktop's own settings, as the desktop shell knows them.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The application that receives key events; none while no application is in front.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // This application's own process.
    virtual std::int32_t currentProcessId() const = 0;

    // The desktop picture of the display with this number, as a file path; none when it has none or the
    // display is unknown.
    virtual std::optional<std::string> desktopPicture(std::uint32_t display) const = 0;
    // Sets the desktop picture of a display from a file; false when the desktop refused it.
    virtual bool setDesktopPicture(std::uint32_t display, const std::string& path) = 0;
    // A file exists at the path.
    virtual bool fileExists(const std::string& path) const = 0;

    // Opens an address with the application the desktop chooses for it (a web page in the browser,
    // an application's own scheme in that application). False when the desktop could not even try. A
    // desktop whose opener runs apart finds out later that nothing opened it: openFailed says so.
    virtual bool openURL(const std::string& url) = 0;
    // Where the application with this bundle identifier is installed; none when the desktop knows none.
    virtual std::optional<std::string> applicationLocation(const std::string& bundleId) const = 0;
    // Starts the application installed at location, or brings it forward when it runs. False when the
    // desktop could not.
    virtual bool openApplication(const std::string& location) = 0;

    // Sent, on the main run loop, for every address or application location asked for above that did
    // not open: refused at once, or given up by the desktop's opener later.
    Signal<const std::string&> openFailed;
    // Sent after an application became the active one.
    Signal<> applicationActivated;
    // Sent after an application launched or quit, or changed its name or activation policy.
    Signal<> runningApplicationsChanged;
};

} // namespace qc
