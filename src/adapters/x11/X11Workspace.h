#pragma once

#include "adapters/x11/X11WindowList.h"
#include "platform/Workspace.h"

namespace qc {

// The running applications as the X server shows them: one per process that owns a window, known by the
// desktop entry its toolkit names or else by its window class, and the application of the active window.
// Everything else (desktop pictures, opening addresses and applications, this process) is the business of
// the workspace this one is given.
class X11Workspace final : public Workspace {
public:
    X11Workspace(const XcbConnection& connection, Workspace& rest);

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::int32_t currentProcessId() const override { return rest_.currentProcessId(); }
    std::optional<std::string> desktopPicture(std::uint32_t display) const override {
        return rest_.desktopPicture(display);
    }
    bool setDesktopPicture(std::uint32_t display, const std::string& path) override {
        return rest_.setDesktopPicture(display, path);
    }
    bool fileExists(const std::string& path) const override { return rest_.fileExists(path); }
    bool openURL(const std::string& url) override { return rest_.openURL(url); }
    std::optional<std::string> applicationLocation(const std::string& bundleId) const override {
        return rest_.applicationLocation(bundleId);
    }
    bool openApplication(const std::string& location) override { return rest_.openApplication(location); }

    // Forgets the applications last read, after the window list changed: the front application is found
    // among them, and read afresh only when its process is not among them.
    void forgetApplications() { known_.reset(); }

    // The applications of a window list, in the order of their front windows: a process with an
    // ordinary window is a regular application, one with only palettes, pop-ups or docks an accessory.
    static std::vector<RunningApplication> applicationsOf(const std::vector<X11Window>& windows);

private:
    const XcbConnection& connection_;
    X11WindowList list_;
    Workspace& rest_;
    mutable std::vector<X11Window> scratch_;
    mutable std::optional<std::vector<RunningApplication>> known_;
};

} // namespace qc
