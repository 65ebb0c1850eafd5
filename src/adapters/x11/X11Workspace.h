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

    // Reads the server again only after `events` took a change (see X11WindowList::follow); the front
    // application too, where a window manager names the active window (the keyboard focus alone moves
    // without an event on the root, so without one it is asked every time).
    void follow(const X11Events& events) {
        events_ = &events;
        list_.follow(events);
    }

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
    const X11Events* events_ = nullptr;
    // What the rest could not open is announced here, where the program listens.
    Connection openFailures_ =
        rest_.openFailed.connect([this](const std::string& what) { openFailed.emit(what); });
    // The front application last found through the window manager's active window, and the changes
    // taken when it was found.
    mutable std::optional<std::optional<RunningApplication>> lastFront_;
    mutable std::uint64_t lastFrontChanges_ = 0;
};

} // namespace qc
