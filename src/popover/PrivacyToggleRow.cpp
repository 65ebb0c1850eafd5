/*
 * Lays out one line of chip, title and switch; it keeps no state, and the switch works through the
 * caller's binding.
 */
#include "popover/PrivacyToggleRow.h"

#include "kit/Builders.h"
#include "popover/IconChip.h"

namespace qc {

Node PrivacyToggleRow(std::string icon, Color tint, std::string title, Binding<bool> isOn) {
    // Made before the list below, because the title is moved into the Toggle there.
    Node label = Text(title).font(12.5, Weight::medium);
    return HStack(10,
                  {IconChip(std::move(icon), tint), std::move(label), Spacer(),
                   Toggle(std::move(title), std::move(isOn))
                       .toggleStyle(ToggleStyle::switchStyle)
                       .tint(tint)
                       .labelsHidden()
                       .controlSize(ControlSize::small)},
                  VAlign::center)
        .padding(EdgeInsets{4, 0, 4, 0});
}

} // namespace qc
