/*
 * Builds a row whose switch reads and writes one setting, with wording, icon and colours that
 * follow it. body() reads the setting anew at each evaluation and adds the line from peekHint()
 * while it is on. Two times are in play: the run loop's clock decides whether a peek is running,
 * while the copy kept by TickingRow, advanced once a second, decides the number of seconds shown.
 */
#include "popover/PresentModeRow.h"

#include "core/AppState.h"
#include "kit/Builders.h"
#include "popover/IconChip.h"

#include <cmath>

namespace qc {

PresentModeRow::PresentModeRow(RunLoop& runLoop, AppState& state) : TickingRow(runLoop), state_(state) {}

int PresentModeRow::peekSecondsLeft() const {
    const std::optional<Date> until = state_.peekUntil();
    if (!until) return 0;
    // The end may already lie behind the row's time, so the difference can be negative: 3.7
    // seconds left gives 3, while 0.9 and -5 both give 0.
    const double left = std::trunc(*until - now());
    return left < 1 ? 0 : static_cast<int>(left);
}

Node PresentModeRow::peekHint() const {
    // Whether a peek runs is the clock's business; how long it has left is counted on the row's time.
    const std::optional<Date> until = state_.peekUntil();
    // An end time alone is not enough: one that has passed, or an empty peekWindowIDs, brings back
    // the hot key text. In the last second of a running peek the countdown can read 0s.
    const bool running = until && *until > runLoop().now() && !state_.peekWindowIDs.empty();
    Node text = running ? Text("Showing this window for " + std::to_string(peekSecondsLeft()) + "s")
                              .font(10.5)
                              .foreground(Color::orange)
                        : Text("Press " + state_.shownKeys(Settings::peekHotkeyDisplay) +
                               " to show the current window for " +
                               std::to_string(static_cast<long long>(AppState::peekDuration)) + "s")
                              .font(10.5)
                              .foreground(Color::secondary);
    return HStack(6, {Image("eye").font(10).foreground(Color::secondary), std::move(text), Spacer()},
                  VAlign::center);
}

Node PresentModeRow::body() {
    const bool engaged = state_.get(Settings::presentModeEngaged);
    // The binding's closures can be called after body() has returned, so they capture a pointer to
    // the AppState by value and read the setting afresh instead of using `engaged`, which is only
    // this evaluation's snapshot.
    AppState* state = &state_;
    Binding<bool> isOn{[state] { return state->get(Settings::presentModeEngaged); },
                       [state](bool on) { state->set(Settings::presentModeEngaged, on); }};
    Node mainLine =
        HStack(10,
               {IconChip(engaged ? "rectangle.inset.filled.badge.record" : "rectangle.on.rectangle",
                         engaged ? Color::blue : Color::secondary),
                VStack(1,
                       {Text(engaged ? "Only this window is visible" : "Cover everything but this window")
                            .font(12, Weight::semibold),
                        Text(engaged ? "Click a window to make it the visible one"
                                     : "For sharing your screen — covers apps not on your list")
                            .font(10.5)
                            .foreground(Color::secondary)
                            .fixedSize(false, true)},
                       HAlign::leading),
                Spacer(6),
                Toggle("Present Mode", std::move(isOn))
                    .toggleStyle(ToggleStyle::switchStyle)
                    .tint(Color::blue)
                    .labelsHidden()},
               VAlign::center);
    return VStack(8,
                  {std::move(mainLine), When(engaged, [&] { return peekHint(); }),
                   Text("Covers the full display share only. Sharing a single window bypasses these covers.")
                       .font(10.5)
                       .foreground(Color::secondary)
                       .fixedSize(false, true)},
                  HAlign::center)
        .padding(Edges::vertical, 2);
}

} // namespace qc
