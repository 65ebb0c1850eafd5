#pragma once

#include "platform/Panels.h"

#include <memory>
#include <vector>

namespace qc {

class Services;

// Covers the desktop icons, and the widgets when asked, while Privacy Mode is on: one opaque panel over
// the whole of every screen, at the level of the icons and in front of them, or one level below
// ordinary windows when the widgets are hidden too. Screen captures show the covers. A cover shows the
// studio backdrop picture while the backdrop setting is on, else the plain window background; the
// setting is read when the cover is built, so a change reaches a shown cover only through a rebuild.
// The protection engine is its only driver.
class DesktopHider final {
public:
    explicit DesktopHider(Services& services);
    DesktopHider(const DesktopHider&) = delete;
    DesktopHider& operator=(const DesktopHider&) = delete;

    static DesktopHider& shared();

    // Shows a fresh cover when hidden and either flag is on (only hideWidgets changes the result);
    // otherwise removes the cover.
    void setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets);
    // Rebuilds the cover from the current settings when Privacy Mode and a desktop setting are on;
    // otherwise does nothing (it never removes a cover).
    void reapplyIfActive();
    // The covers shown now, one per screen, in the order of the screens when they were made.
    const std::vector<std::unique_ptr<Panel>>& overlayWindows() const { return overlayWindows_; }

private:
    void showDesktopMasks(bool hideIcons, bool hideWidgets);
    void removeDesktopMasks();

    Services& services_;
    std::vector<std::unique_ptr<Panel>> overlayWindows_;
};

} // namespace qc
