/*
 * Shows the two global shortcuts and puts newly recorded ones into effect. Each recorder calls
 * applyToggle or applyPeek, and both hand over to one shared apply, with the two shortcuts in
 * opposite roles. It tests for a clash, registers, then stores, and its answer travels back to the
 * recorder as the message to show. Drawing goes the other way: body reads the stored display texts
 * from AppState and the failed registrations from the hot key manager, and is observed to change
 * with both.
 */
#include "settings/HotkeySettingsView.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Builders.h"
#include "settings/SettingsBlocks.h"

namespace qc {

namespace {

using Shortcut = HotKeyManager::Shortcut;

// One shortcut's stored settings and what it is called when another wants its combination.
struct ShortcutSettings {
    Shortcut shortcut;
    // References to the settings' definitions, not their values: the current values are read
    // through AppState whenever apply runs, so these constants never go stale.
    const Setting<std::int64_t>& keyCode;
    const Setting<std::int64_t>& modifiers;
    const Setting<std::string>& display;
};

const ShortcutSettings kToggle{Shortcut::togglePrivacy, Settings::globalHotkeyKeyCode,
                               Settings::globalHotkeyModifiers, Settings::globalHotkeyDisplay};
const ShortcutSettings kPeek{Shortcut::peek, Settings::peekHotkeyKeyCode, Settings::peekHotkeyModifiers,
                             Settings::peekHotkeyDisplay};

// None means that the combination is registered and stored. If the other shortcut holds code 49
// with mask 768, recording the same pair returns taken before the manager is touched, so the
// present binding stays as it is.
std::optional<std::string> apply(AppState& state, HotKeyManager& hotkeys, const ShortcutSettings& own,
                                 const ShortcutSettings& other, const char* taken,
                                 std::function<void()> action, int keyCode, int modifiers,
                                 const std::string& display) {
    // The key code and mask alone decide a clash; recording a shortcut's own combination is none.
    if (keyCode == state.get(other.keyCode) && modifiers == state.get(other.modifiers))
        return std::string(taken);
    // The casts undo the recorder's own conversion of an unsigned key code and mask to int.
    const KeyCombination combination{static_cast<std::uint32_t>(keyCode),
                                     static_cast<std::uint32_t>(modifiers)};
    // Refused, the hot key manager has put the previous combination back, if there was one: nothing is
    // stored, and the message promises the previous combination only when it is bound.
    if (!hotkeys.registerHotKey(own.shortcut, combination, std::move(action)))
        return desktopText(hotkeys.registered(own.shortcut)
                               ? HotkeySettingsView::kRefusedMessage
                               : HotkeySettingsView::kRefusedWithoutPreviousMessage);
    // Code and modifiers must be stored as a pair, because the other shortcut's next clash test
    // compares both. The display text takes no part in that test and is what the key cap shows.
    state.set(own.keyCode, keyCode);
    state.set(own.modifiers, modifiers);
    state.set(own.display, display);
    return std::nullopt;
}

} // namespace

HotkeySettingsView::HotkeySettingsView() : HotkeySettingsView(AppState::shared(), HotKeyManager::shared()) {}

HotkeySettingsView::HotkeySettingsView(AppState& state, HotKeyManager& hotkeys)
    : state_(state), hotkeys_(hotkeys) {
    // Both sources feed body: AppState has the shortcut texts, the manager the set of shortcuts it
    // could not register.
    observe(state_.objectWillChange);
    observe(hotkeys_.objectWillChange);
}

std::optional<std::string> HotkeySettingsView::applyToggle(int keyCode, int modifiers,
                                                           const std::string& display) {
    // The action goes to the hot key manager and runs on later presses, when this pane may be
    // closed. It therefore captures AppState and not this view.
    AppState* state = &state_;
    return apply(
        state_, hotkeys_, kToggle, kPeek,
        "That shortcut is already Peek's \u2014 pick a different combination.",
        [state] { state->toggleMasterState(); }, keyCode, modifiers, display);
}

std::optional<std::string> HotkeySettingsView::applyPeek(int keyCode, int modifiers,
                                                         const std::string& display) {
    AppState* state = &state_;
    // Own and other are swapped compared with applyToggle, so Peek is tested against the toggle's
    // combination and stored in Peek's settings.
    return apply(
        state_, hotkeys_, kPeek, kToggle,
        "That shortcut already toggles Privacy Mode \u2014 pick a different combination.",
        [state] { state->peekAtFrontWindow(); }, keyCode, modifiers, display);
}

Node HotkeySettingsView::body() {
    const auto& unavailable = hotkeys_.unavailable();
    // Reports a shortcut that is not bound at present, whatever the user did in this pane; a
    // refusal from apply takes precedence in the recorder.
    auto problem = [&unavailable](Shortcut shortcut) {
        return unavailable.contains(shortcut) ? std::optional<std::string>(desktopText(kUnavailableMessage))
                                              : std::nullopt;
    };
    // These callbacks capture this, unlike the hot key actions, so they must not be called once
    // the view is gone.
    HotkeyRecorder::Apply toggle = [this](int code, int mask, std::string display) {
        return applyToggle(code, mask, display);
    };
    HotkeyRecorder::Apply peek = [this](int code, int mask, std::string display) {
        return applyPeek(code, mask, display);
    };
    // This recorder and Peek's share recorders_, so a click on one ends a recording in the other.
    Node master =
        SettingsCard("Master Toggle",
                     desktopText("Press this shortcut anywhere to turn Privacy Mode on or off. Click the "
                                 "shortcut to change it, then press the keys you want \u2014 esc cancels."),
                     {Embed<HotkeyRecorder>("toggle", std::string("Toggle Privacy Mode"),
                                            state_.shownKeys(Settings::globalHotkeyDisplay), toggle,
                                            problem(Shortcut::togglePrivacy), std::ref(recorders_))});
    // The cast drops a fraction: a duration of 2.5 would be announced as 2 seconds.
    const std::string seconds = std::to_string(static_cast<int>(AppState::peekDuration));
    Node peekCard = SettingsCard(
        "Peek",
        "While Present Mode has other windows covered, this reveals the window you are working in for " +
            seconds + " seconds \u2014 including one on your blur list.",
        {Embed<HotkeyRecorder>("peek", std::string("Reveal current window"),
                               state_.shownKeys(Settings::peekHotkeyDisplay), peek, problem(Shortcut::peek),
                               std::ref(recorders_))});
    return VStack(20, {std::move(master), std::move(peekCard)}, HAlign::leading);
}

} // namespace qc
