/*
 * Builds the General pane and keeps its launch-at-login switch in step with the system's login
 * item. Appearing copies the item's status into the setting, while a flip by the user goes the
 * other way: the binding in body() writes the setting, then syncLaunchAtLogin() registers or
 * unregisters the item and puts the setting back if that fails. Both paths also decide the orange
 * note shown under the switch.
 */
#include "settings/GeneralSettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/LoginItems.h"
#include "platform/Shell.h"
#include "settings/DoNotDisturbSetupCard.h"
#include "settings/SettingsBlocks.h"

namespace qc {

GeneralSettingsView::GeneralSettingsView()
    : GeneralSettingsView(AppState::shared(), Services::current().platform().loginItems,
                          Services::current().platform().shell) {}

GeneralSettingsView::GeneralSettingsView(AppState& state, LoginItems& loginItems, Shell& shell)
    : state_(state), loginItems_(loginItems), shell_(shell) {}

void GeneralSettingsView::onAppear() {
    // Shows what the login item says; registers and unregisters nothing.
    const LoginItemStatus status = loginItems_.status();
    // An item awaiting approval counts as on, since it is already registered: the switch shows on
    // and the note explains the wait. When enabled the switch is on without a note; any other
    // status shows it off and clears a note left from before.
    state_.set(GeneralSettings::launchAtLogin,
               status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval);
    setState(launchAtLoginNote_,
             status == LoginItemStatus::requiresApproval
                 ? std::optional<std::string>(
                       "Waiting for your approval in System Settings \u25B8 General \u25B8 Login Items.")
                 : std::nullopt);
}

// The login item calls return an error text, or nothing on success. If turning on fails, the
// setting already holds true and is put back to false; if turning off fails, it returns to true.
// The note then tells the user why the switch moved back.
void GeneralSettingsView::syncLaunchAtLogin(bool on) {
    const std::optional<std::string> failure = on ? loginItems_.registerItem() : loginItems_.unregisterItem();
    if (!failure) {
        launchAtLoginNote_ = std::nullopt;
        // Registering can succeed and still leave the item waiting for approval, so the status is
        // asked again rather than taken from the call's success.
        if (loginItems_.status() == LoginItemStatus::requiresApproval)
            launchAtLoginNote_ =
                "Approve Quietcurtain in System Settings \u25B8 General \u25B8 Login Items to finish.";
        return;
    }
    // Back to where it was, written straight to the setting: the service is not called again.
    state_.set(GeneralSettings::launchAtLogin, !on);
    launchAtLoginNote_ =
        on ? desktopText("Couldn't enable this. Move Quietcurtain to your Applications folder and try again.",
                         *failure)
           : "Couldn't turn this off: " + *failure;
}

Node GeneralSettingsView::body() {
    AppState* state = &state_;
    Shell* shell = &shell_;
    // Only the user's flip reaches the login item; the pane's own writes go to the setting alone.
    Binding<bool> launchAtLogin{[state] { return state->get(GeneralSettings::launchAtLogin); },
                                [this, state](bool on) {
                                    // The setting must be written first. In the other order a
                                    // failed call would put the switch back, and this write would
                                    // then undo that.
                                    state->set(GeneralSettings::launchAtLogin, on);
                                    syncLaunchAtLogin(on);
                                }};
    Binding<bool> badge{[state] { return state->get(Settings::showMenuBarBadge); },
                        [state, shell](bool on) {
                            // Stored before the action is sent, so that a refresh reading the
                            // setting finds the new value.
                            state->set(Settings::showMenuBarBadge, on);
                            // The status item takes the new setting at once.
                            shell->sendAction(ShellActions::refreshStatusItemBadge);
                        }};
    Binding<bool> sound{[state] { return state->get(Settings::playNotificationSound); },
                        [state](bool on) { state->set(Settings::playNotificationSound, on); }};

    Node note = When(launchAtLoginNote_.has_value(), [&] {
        return Text(*launchAtLoginNote_)
            .font(11)
            .foreground(Color::orange)
            .fixedSize(false, true)
            .padding(Edges::bottom, 6);
    });
    Node startup = SettingsCard(
        "Startup & Behavior", std::nullopt,
        {SettingsToggleRow("power", Color::green, "Launch at login",
                           "Start Quietcurtain automatically when you sign in", launchAtLogin, true),
         std::move(note),
         SettingsToggleRow("menubar.rectangle", Color::gray, desktopText("Show privacy badge in menu bar"),
                           "Shows whether Privacy Mode is on, plus a countdown before a scheduled arm", badge,
                           false)});
    Node audio =
        SettingsCard("Audio & Notifications", std::nullopt,
                     {SettingsToggleRow("speaker.wave.2.fill", Color::orange, "Play sound on mode toggle",
                                        "A subtle chime when protection turns on or off", sound, false)});
    return VStack(20, {std::move(startup), std::move(audio), Embed<DoNotDisturbSetupCard>("focus")},
                  HAlign::leading);
}

} // namespace qc
