/*
 * Covers each screen with its own picture panel and owns the panels in one list, which show()
 * rebuilds from empty and hide() clears.
 */
#include "protections/StudioBackdrop.h"

#include "core/Services.h"

namespace qc {

StudioBackdrop::StudioBackdrop(Services& services) : services_(services) {}

StudioBackdrop& StudioBackdrop::shared() {
    return Services::current().get<StudioBackdrop>();
}

void StudioBackdrop::show() {
    hide();
    Platform& platform = services_.platform();
    // Tested after hide(), so a desktop that cannot keep panels below windows ends with none, and
    // isShown() is false.
    if (!platform.panels.keepsBelowWindows()) return;
    const PanelStyle style{
        .level = platform.windowServer.windowLevel(DesktopLevel::wallpaper) + 1,
        .shownInCaptures = true,
        .onAllSpaces = true,
        .inWindowCycle = false,
        .hasShadow = false,
    };
    for (const ScreenInfo& screen : platform.windowServer.screens()) {
        std::unique_ptr<Panel> panel = platform.panels.makePanel(style, pictureContent());
        panel->setFrame(screen.frame, false);
        panel->orderFront();
        windows_.push_back(std::move(panel));
    }
}

// Does nothing when the list is empty, so show() can call it unconditionally.
void StudioBackdrop::hide() {
    for (const auto& panel : windows_)
        panel->orderOut();
    windows_.clear();
}

} // namespace qc
