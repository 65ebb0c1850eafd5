/*
 * Narrows the permission items to those that block a protection and shows them as one clickable
 * card. failingPermissions() makes the list, which the card then keeps until update() brings
 * another. title() and detail() word one item differently from several, and a click passes through
 * AppState and the Shell to the settings window.
 */
#include "popover/PermissionWarningCard.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Shell.h"
#include "popover/IconChip.h"

namespace qc {

std::vector<PermissionItem> failingPermissions(const std::vector<PermissionItem>& items) {
    std::vector<PermissionItem> failing;
    for (const PermissionItem& item : items) {
        // The item's state alone decides what counts as failing, and copying in sequence keeps the
        // given order.
        if (item.state.blocks()) failing.push_back(item);
    }
    return failing;
}

PermissionWarningCard::PermissionWarningCard(std::vector<PermissionItem> items, AppState& state, Shell& shell)
    : items_(std::move(items)), state_(&state), shell_(&shell) {}

// State and shell are held as pointers so that they can be replaced here, which a reference member
// would not allow. The hover flag is left alone, so new items do not reset the highlight.
void PermissionWarningCard::update(std::vector<PermissionItem> items, AppState& state, Shell& shell) {
    items_ = std::move(items);
    state_ = &state;
    shell_ = &shell;
}

std::string PermissionWarningCard::title(const std::vector<PermissionItem>& items) {
    if (items.size() == 1) return items.front().feature + " can't run";
    // An empty list would read "0 protections can't run"; PopoverView embeds the card only when
    // some item is failing.
    return std::to_string(items.size()) + " protections can't run";
}

std::string PermissionWarningCard::detail(const std::vector<PermissionItem>& items) {
    if (items.size() == 1)
        return desktopText("macOS hasn't allowed it yet \u2014 tap to fix", items.front().id);
    // The separator is left out while nothing has been joined, so features A, B and C give "A · B
    // · C".
    std::string joined;
    for (const PermissionItem& item : items)
        joined += (joined.empty() ? "" : " \u00B7 ") + item.feature;
    return joined;
}

void PermissionWarningCard::openPermissions() {
    // The pane is named before the window is asked for, so that the window opens on it.
    state_->pendingSettingsTab = std::string(settingsTab);
    shell_->sendAction("openPreferences");
}

Node PermissionWarningCard::body() {
    Node label =
        HStack(10,
               {IconChip("exclamationmark.triangle.fill", Color::orange),
                VStack(2,
                       {Text(title(items_)).font(12.5, Weight::semibold),
                        Text(detail(items_))
                            .font(11)
                            .foreground(Color::secondary)
                            .lineLimit(2)
                            .multilineTextAlignment(TextAlignment::leading)},
                       HAlign::leading),
                Spacer(0), Image("chevron.right").font(10, Weight::semibold).foreground(Color::secondary)},
               VAlign::center);
    label.padding(EdgeInsets{9, 11, 9, 11})
        .background(
            RoundedRectangle(10, CornerStyle::continuous).fill(Color::orange.opacity(hovering_ ? 0.16 : 0.1)))
        .overlay(RoundedRectangle(10, CornerStyle::continuous).stroke(Color::orange.opacity(0.28), 1))
        // Clicks in the gaps between the texts count too.
        .contentShape(Shape{ShapeKind::rectangle});
    // Both handlers capture this card, so it must outlive the button. body() reads the hover flag
    // for the fill's opacity, which is why the flag is changed through setState().
    return Button(std::move(label), [this] { openPermissions(); })
        .buttonStyle(ButtonStyle::plain)
        .onHover([this](bool inside) { setState(hovering_, inside); });
}

} // namespace qc
