/*
 * Draws a row that offers a menu of pauses or, during a pause, the time left and a button that
 * ends it. A menu choice goes through confirmPause(), which asks with a modal alert unless a
 * stored flag silences it, and then hands the seconds to AppState. AppState holds the pause
 * itself, so body() and remaining() read it anew each time and the row keeps no copy that could go
 * stale.
 */
#include "popover/PauseAutoArmRow.h"

#include "core/AppState.h"
#include "kit/Builders.h"
#include "platform/Alerts.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "popover/IconChip.h"

#include <cmath>
#include <cstdio>

namespace qc {
namespace {

// A pause "until resumed" ends in the far future; anything a year off is treated as one.
constexpr double kOpenEndedSeconds = 31'536'000;

// Changes only the ASCII letters A to Z, whatever the locale; the bytes of a multi-byte UTF-8
// character lie outside that range and pass through untouched.
std::string lowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

const std::vector<PauseAutoArmRow::Option>& PauseAutoArmRow::options() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Lengths are in seconds.
    static const std::vector<Option> all{
        {"15 minutes", 900}, {"30 minutes", 1800}, {"1 hour", 3600},
        {"2 hours", 7200},   {"4 hours", 14400},   {"Until I turn it back on", std::nullopt},
    };
    return all;
}

PauseAutoArmRow::PauseAutoArmRow(RunLoop& runLoop, AppState& state, Ports ports)
    : TickingRow(runLoop), state_(state), ports_(ports) {}

std::string PauseAutoArmRow::remaining() const {
    const std::optional<Date> until = state_.autoArmPausedUntil();
    if (!until) return "";
    // Must come before the countdown, which would otherwise show a huge number of hours for an
    // open-ended pause.
    if (*until - runLoop().now() > kOpenEndedSeconds) return "until you resume";
    const double whole = std::trunc(*until - now());
    // Converting an infinity or a NaN to an integer is undefined in C++, so such a value becomes 0
    // first.
    const long long n = std::isfinite(whole) ? static_cast<long long>(whole) : 0;
    // A pause whose end has just passed, but which AppState still reports, shows "0:00 left"
    // instead of a negative time.
    const long long s = n < 1 ? 0 : n;
    char text[48];
    // For example, 3725 seconds give "1:02:05 left" and 754 seconds give "12:34 left"; the minutes
    // are padded to two digits only behind an hour.
    if (n >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld left", s / 3600, (s % 3600) / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld left", (s % 3600) / 60, s % 60);
    }
    return text;
}

void PauseAutoArmRow::confirmPause(const std::string& label, std::optional<double> seconds) {
    // A flag that was never stored counts as false, so the warning is shown by default.
    if (ports_.defaults.boolValue(suppressWarningKey).value_or(false)) {
        state_.pauseAutoArm(seconds);
        return;
    }
    const std::string closing =
        seconds ? "Auto-arm switches itself back on at " +
                      ports_.environment.shortTimeOfDay(runLoop().now() + *seconds) + "."
                : "Auto-arm stays off until you turn it back on — it will not resume by itself.";
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.messageText = "Pause auto-arm for " + lowercased(label) + "?";
    alert.informativeText =
        ports_.environment.wording().text(
            "While paused, Quietcurtain will not turn Privacy Mode on by itself — not when a call starts, "
            "not when you share your screen, and not for a calendar meeting.",
            {}) +
        "\n\nAnything you record or share will look exactly as it does now: your desktop icons, your own "
        "wallpaper, and any Slack or Mail windows all visible to whoever is watching.\n\n"
        "If Privacy Mode is on right now because Quietcurtain armed it, pausing turns it off. Protection you "
        "switched on yourself stays on.\n\n"
        "You can still press " +
        state_.shownKeys(Settings::globalHotkeyDisplay) + " at any time. " + closing;
    // The order matters: the answer is checked below by index, where 0 is the pause button. Return
    // and Escape are the two key equivalents.
    alert.buttons = {{"Pause Auto-Arm", "\r"}, {"Cancel", "\x1b"}};
    alert.checkBoxTitle = "Don't ask again";
    alert.checkBoxOn = false;

    const AlertResponse response = ports_.alerts.runModal(alert);
    // Leaving here also drops the tick in the check box, so cancelling never silences later
    // warnings.
    if (response.button != 0) return;
    if (response.checkBoxOn) ports_.defaults.set(suppressWarningKey, true);
    state_.pauseAutoArm(seconds);
}

Node PauseAutoArmRow::body() {
    const bool paused = state_.isAutoArmPaused();
    Node control = Empty();
    if (paused) {
        // The handler captures the state and not the row, so it does not depend on the row's
        // lifetime.
        AppState* state = &state_;
        control = Button("Resume", [state] { state->resumeAutoArm(); }).font(11, Weight::semibold);
    } else {
        std::vector<Node> items;
        for (const Option& option : options()) {
            // Each handler holds its own copy of the option but a bare pointer to this row, which
            // must therefore still exist when the item is chosen.
            items.push_back(
                Button(option.label, [this, option] { confirmPause(option.label, option.seconds); }));
        }
        control = Menu("Pause…", std::move(items))
                      .font(11, Weight::semibold)
                      .menuStyle(MenuStyle::borderlessButton)
                      .fixedSize();
    }
    return HStack(
               10,
               {IconChip(paused ? "pause.circle.fill" : "record.circle",
                         paused ? Color::orange : Color::secondary),
                VStack(
                    1,
                    {Text(paused ? "Auto-arm paused" : "Recording your screen?").font(12, Weight::semibold),
                     Text(paused ? remaining() : "Pause auto-arm so it doesn't hide things mid-recording")
                         .font(10.5)
                         .foreground(Color::secondary)},
                    HAlign::leading),
                Spacer(6), std::move(control)},
               VAlign::center)
        .padding(Edges::vertical, 2);
}

} // namespace qc
