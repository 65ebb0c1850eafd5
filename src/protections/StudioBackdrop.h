#pragma once

#include "platform/Panels.h"

#include <memory>
#include <vector>

namespace qc {

class Services;

// Hides the wallpaper without changing it: one opaque panel per screen, one level above the wallpaper
// and so behind the desktop icons and every window, showing the application's studio picture scaled to
// fill the screen. Screen captures show the panels, so a viewer sees the picture in place of the
// wallpaper. The protection engine shows and hides it, and shows it again after a display change.
class StudioBackdrop final {
public:
    // The backdrop picture among the application's resources.
    static constexpr const char* pictureName = "StudioDark.jpg";
    // The picture on its dark fill; the fill is all that shows when the picture cannot be read. The
    // desktop cover shows the same content while the backdrop setting is on, so that the picture
    // continues over the icon area.
    static PanelContent pictureContent() { return {PanelColor::gray(0.08), pictureName, std::nullopt}; }

    explicit StudioBackdrop(Services& services);
    StudioBackdrop(const StudioBackdrop&) = delete;
    StudioBackdrop& operator=(const StudioBackdrop&) = delete;

    static StudioBackdrop& shared();

    // Replaces any backdrop with a fresh one on every current screen.
    void show();
    // Orders every backdrop panel out and drops them.
    void hide();
    bool isShown() const { return !windows_.empty(); }
    // The backdrop panels, one per screen, in the order of the screens when they were made.
    const std::vector<std::unique_ptr<Panel>>& windows() const { return windows_; }

private:
    Services& services_;
    std::vector<std::unique_ptr<Panel>> windows_;
};

} // namespace qc
