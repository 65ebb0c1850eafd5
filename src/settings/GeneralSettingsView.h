#pragma once

#include "core/Settings.h"
#include "kit/Component.h"
#include "kit/Node.h"

#include <optional>
#include <string>

namespace qc {

class AppState;
class LoginItems;
class Shell;

namespace GeneralSettings {
// The launch-at-login switch's own record. Only this pane writes it and nobody reads it elsewhere: the
// login item itself decides whether the application starts at sign-in.
inline const Setting<bool> launchAtLogin{"launchAtLogin", false, SettingEffect::store};
} // namespace GeneralSettings

// The General pane: start at login, the privacy badge in the menu bar, the chime, and the Focus
// Shortcuts set-up card. The launch-at-login switch mirrors the login item when the pane appears, and
// registers or unregisters it only when the user flips it.
class GeneralSettingsView final : public Component {
public:
    // AppState and the platform of the current Services.
    GeneralSettingsView();
    GeneralSettingsView(AppState& state, LoginItems& loginItems, Shell& shell);

    Node body() override;
    void onAppear() override;

    const std::optional<std::string>& launchAtLoginNote() const { return launchAtLoginNote_; }

private:
    void syncLaunchAtLogin(bool on);

    AppState& state_;
    LoginItems& loginItems_;
    Shell& shell_;
    std::optional<std::string> launchAtLoginNote_;
};

} // namespace qc
