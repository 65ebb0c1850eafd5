#include "popover/MasterStatusCard.h"

#include "core/AppState.h"
#include "core/PrivacyEngine.h"
#include "core/ProtectionSummary.h"
#include "core/Protections.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Platform.h"

namespace qc {

namespace {

// The longest status line the popover's switches can make from here: every protection of the checklist
// and Present Mode engaged, and the Focus told by the longer of its usual phrases (the failure where the
// last run failed). The line keeps that room, so a switch that shortens or lengthens it does not move
// the rows under the pointer.
std::string longestSummaryFromHere(const AppState& state) {
    ProtectionSummaryInputs in;
    in.privacyActive = true;
    in.desktopCover = true;
    in.backdrop = true;
    in.presentModeEngaged = true;
    in.focus = true;
    in.pasteGuard = true;
    in.pasteGuardNotRunning = state.pasteGuardState() == AppState::PasteGuardState::needsAccessibility ||
                              state.pasteGuardState() == AppState::PasteGuardState::failed;
    in.lastFocusOnOutcome = FocusOutcome::confirmed();
    // The Focus controller is asked only while a Focus is wanted, as the status line asks it.
    if (PrivacyEngine::shared().applied().focus) {
        const auto last = Services::current().get<Protections>().lastFocusOnOutcome();
        if (last && last->kind == FocusOutcome::Kind::failed) in.lastFocusOnOutcome = last;
    }
    return protectionSummary(in);
}

} // namespace

Node MasterStatusCard(Binding<bool> isActive, const AppState& state) {
    const bool active = isActive.get();
    const Color accent = active ? Color::green : Color::primary;
    const Wording& wording = Services::current().platform().environment.wording();
    std::string subtitle =
        active ? wording.sentence(state.protectionSummary())
               : desktopText("Toggle or press " + state.shownKeys(Settings::globalHotkeyDisplay) +
                             " to protect your screen.");

    Node badge = ZStack(
        {Circle().fill(active ? Color::green.opacity(0.18) : Color::primary.opacity(0.06)).frame(40, 40),
         Image(active ? "shield.lefthalf.filled" : "shield.slash")
             .font(17, Weight::semibold)
             .foreground(active ? Color::green : Color::secondary)});
    // A long status line wraps onto as many lines as it needs rather than being cut off. While Privacy
    // Mode is on it keeps the room of the longest line the switches below can make (measured only: the
    // line shown is the one text there is to read).
    Node status = Text(std::move(subtitle)).font(11).foreground(Color::secondary).fixedSize(false, true);
    if (active) status.roomFor(wording.sentence(longestSummaryFromHere(state)));
    Node words = VStack(
        3,
        {Text(active ? "Privacy Mode Active" : "Privacy Mode Off").font(14, Weight::bold).foreground(accent),
         std::move(status)},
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
