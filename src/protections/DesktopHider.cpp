/*
 * Keeps one cover panel per screen over the desktop. setDesktopHidden acts on the flags it is
 * handed, while reapplyIfActive reads them from AppState; both build through showDesktopMasks,
 * which discards the previous set first. overlayWindows_ owns the panels between calls and is what
 * removeDesktopMasks walks.
 */
#include "protections/DesktopHider.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "protections/StudioBackdrop.h"

namespace qc {

DesktopHider::DesktopHider(Services& services) : services_(services) {}

DesktopHider& DesktopHider::shared() {
    return Services::current().get<DesktopHider>();
}

void DesktopHider::setDesktopHidden(bool hidden, bool hideIcons, bool hideWidgets) {
    if (hidden && (hideIcons || hideWidgets)) {
        showDesktopMasks(hideIcons, hideWidgets);
    } else {
        removeDesktopMasks();
    }
}

void DesktopHider::reapplyIfActive() {
    AppState& state = services_.get<AppState>();
    if (!state.isPrivacyActive()) return;
    const bool icons = state.get(Settings::hideDesktopIcons);
    const bool widgets = state.get(Settings::hideWidgets);
    if (!icons && !widgets) return;
    showDesktopMasks(icons, widgets);
}

void DesktopHider::showDesktopMasks(bool /*hideIcons*/, bool hideWidgets) {
    // Clearing first makes a repeated call replace the covers instead of stacking a second set,
    // and lets the loop below follow the current list of screens.
    removeDesktopMasks();
    Platform& platform = services_.platform();
    // Returning here leaves no cover at all, as the old ones are already gone.
    if (!platform.panels.keepsBelowWindows()) return;
    AppState& state = services_.get<AppState>();
    // Over the widgets means just behind ordinary windows; otherwise in front of the icons at their
    // own level.
    const PanelStyle style{
        .level = hideWidgets ? -1 : platform.windowServer.windowLevel(DesktopLevel::icons),
        .shownInCaptures = true,
        .onAllSpaces = true,
        .inWindowCycle = false,
        .hasShadow = true,
    };
    for (const ScreenInfo& screen : platform.windowServer.screens()) {
        const PanelContent content =
            state.get(Settings::changeWallpaper)
                ? StudioBackdrop::pictureContent()
                : PanelContent{PanelColor::windowBackground(), std::nullopt, std::nullopt};
        std::unique_ptr<Panel> panel = platform.panels.makePanel(style, content);
        panel->setFrame(screen.frame, false);
        panel->orderFront();
        // The move empties `panel`, so framing and ordering must come before it.
        overlayWindows_.push_back(std::move(panel));
    }
}

void DesktopHider::removeDesktopMasks() {
    // Panels are ordered out before clear() destroys them; with none held, both steps do nothing.
    for (const auto& panel : overlayWindows_)
        panel->orderOut();
    overlayWindows_.clear();
}

} // namespace qc
