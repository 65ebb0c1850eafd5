/*
 * Builds the switch rows bound to AppState settings and stacks them with dividers. Nothing is kept
 * here between calls: the bindings go to AppState whenever they are used, while the icons row's
 * disabled state and tip are fixed from the value read during this call and change only when the
 * list is built again.
 */
#include "popover/ProtectionChecklist.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "popover/PrivacyToggleRow.h"

#include <vector>

namespace qc {

namespace {

// Both closures hold references, so the AppState and the setting object must outlive the binding;
// never pass a temporary setting.
Binding<bool> settingBinding(AppState& state, const Setting<bool>& setting) {
    return Binding<bool>{[&state, &setting] { return state.get(setting); },
                         [&state, &setting](bool value) { state.set(setting, value); }};
}

} // namespace

Node ProtectionChecklist(AppState& state) {
    // Hiding the widgets hides the icons too, so the icons' switch shows on while either is on and
    // cannot be used while the widgets are hidden; it still writes only its own setting.
    const bool widgetsHidden = state.get(Settings::hideWidgets);
    // With hideDesktopIcons off and hideWidgets on this reads true; once hideWidgets goes off it
    // reads false again, since the stored icons setting was never touched.
    Binding<bool> desktopIcons{
        [&state] { return state.get(Settings::hideDesktopIcons) || state.get(Settings::hideWidgets); },
        [&state](bool value) { state.set(Settings::hideDesktopIcons, value); }};
    Node iconsRow = PrivacyToggleRow("desktopcomputer", Color::blue, desktopText("Hide Desktop Icons"),
                                     std::move(desktopIcons));
    iconsRow.disabled(widgetsHidden).help(widgetsHidden ? desktopText(kHiddenWithWidgetsTip) : "");

    std::vector<Node> rows =
        NodeList{
            std::move(iconsRow),
            PrivacyToggleRow("rectangle.3.group", Color::purple, desktopText("Hide Mac Widgets"),
                             settingBinding(state, Settings::hideWidgets)),
            PrivacyToggleRow("moon.fill", Color::indigo, "Enable Do Not Disturb",
                             settingBinding(state, Settings::enableDoNotDisturb)),
            PrivacyToggleRow("photo.on.rectangle.angled", Color::teal, desktopText("Studio Backdrop"),
                             settingBinding(state, Settings::changeWallpaper)),
            PrivacyToggleRow("eye.slash.fill", Color::purple, "Blur Listed Apps",
                             settingBinding(state, Settings::blurConfidentialApps)),
            PrivacyToggleRow("doc.on.clipboard", Color::orange, "Block Sensitive Clipboard Pastes",
                             settingBinding(state, Settings::blockSensitivePaste)),
        }
            .take();

    std::vector<Node> children;
    for (auto& row : rows) {
        // Placing the divider before every row but the first gives five dividers for six rows and
        // none at either end.
        if (!children.empty()) children.push_back(Divider().opacity(0.4));
        children.push_back(std::move(row));
    }
    return VStack(2, std::move(children), HAlign::center);
}

} // namespace qc
