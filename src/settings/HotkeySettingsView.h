#pragma once

#include "core/HotKeyManager.h"
#include "kit/Component.h"
#include "kit/Node.h"
#include "settings/HotkeyRecorder.h"

#include <optional>
#include <string>

namespace qc {

class AppState;

// The Hotkeys pane: the two global shortcuts, each recorded anew with a HotkeyRecorder. A recorded
// combination is checked against the other shortcut, registered, and stored only when the registration
// took, so a refused one never replaces the shortcut that works.
class HotkeySettingsView final : public Component {
public:
    static constexpr const char* kRefusedMessage = "macOS or another app already uses that shortcut, so it "
                                                   "would do nothing. Your previous shortcut still "
                                                   "works.";
    // The same refusal where no previous combination is bound (it was refused at launch, say): nothing
    // works that could be promised.
    static constexpr const char* kRefusedWithoutPreviousMessage =
        "macOS or another app already uses that shortcut, so it would do nothing.";
    static constexpr const char* kUnavailableMessage = "This shortcut could not be registered \u2014 macOS "
                                                       "or another app is using it. Record a different one.";

    // AppState and HotKeyManager of the current Services.
    HotkeySettingsView();
    HotkeySettingsView(AppState& state, HotKeyManager& hotkeys);

    Node body() override;

    // What each recorder hands over: registers and stores the combination, or says why not.
    std::optional<std::string> applyToggle(int keyCode, int modifiers, const std::string& display);
    std::optional<std::string> applyPeek(int keyCode, int modifiers, const std::string& display);

private:
    AppState& state_;
    HotKeyManager& hotkeys_;
    RecorderGroup recorders_;
};

} // namespace qc
