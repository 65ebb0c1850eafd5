#include "popover/MasterStatusCard.h"

#include "core/AppState.h"
#include "kit/Builders.h"

namespace qc {

Node MasterStatusCard(Binding<bool> isActive, const AppState& state) {
    const bool active = isActive.get();
    const Color accent = active ? Color::green : Color::primary;
    std::string subtitle = active ? state.protectionSummary()
                                  : "Toggle or press " + state.shownKeys(Settings::globalHotkeyDisplay) +
                                        " to protect your screen.";

    Node badge = ZStack(
        {Circle().fill(active ? Color::green.opacity(0.18) : Color::primary.opacity(0.06)).frame(40, 40),
         Image(active ? "shield.lefthalf.filled" : "shield.slash")
             .font(17, Weight::semibold)
             .foreground(active ? Color::green : Color::secondary)});
    Node words = VStack(
        3,
        {Text(active ? "Privacy Mode Active" : "Privacy Mode Off").font(14, Weight::bold).foreground(accent),
         // A long status line wraps onto as many lines as it needs rather than being cut off.
         Text(std::move(subtitle)).font(11).foreground(Color::secondary).fixedSize(false, true)},
        HAlign::leading);
    return HStack(12,
                  {std::move(badge), std::move(words), Spacer(8),
                   Toggle("Privacy Mode", std::move(isActive))
                       .toggleStyle(ToggleStyle::switchStyle)
                       .tint(Color::green)
                       .labelsHidden()},
                  VAlign::center)
        .padding(14)
        .background(RoundedRectangle(14, CornerStyle::continuous)
                        .fill(active ? Color::green.opacity(0.1) : Color::primary.opacity(0.045)))
        .overlay(RoundedRectangle(14, CornerStyle::continuous)
                     .stroke(active ? Color::green.opacity(0.35) : Color::primary.opacity(0.08), 1))
        .animation(Animation::easeInOut(0.25), active);
}

} // namespace qc
