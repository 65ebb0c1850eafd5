#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/KeyText.h"
#include "platform/LocalKeyMonitor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qc {

class HotkeyRecorder;

// Recorders that take turns: starting one stops whichever other is recording, so one key press never
// reaches two of them.
class RecorderGroup {
public:
    void begin(HotkeyRecorder& recorder);
    void end(HotkeyRecorder& recorder);
    HotkeyRecorder* recording() const { return recording_; }

private:
    HotkeyRecorder* recording_ = nullptr;
};

// Records a global keyboard shortcut: a label, and the current shortcut on a key cap. A click starts
// recording (only key events delivered to this application, through a local monitor); the next key
// press with Command, Option or Control becomes the shortcut, which goes to the owner with its key
// code, modifier mask and display text. The owner answers with a message, or none when it took it.
// A key alone is refused, a function key too: held by a global shortcut, it reaches no other
// application.
class HotkeyRecorder final : public Component {
public:
    using Apply = std::function<std::optional<std::string>(int keyCode, int modifiers, std::string display)>;

    static constexpr std::uint16_t kEscapeKeyCode = 53;
    static constexpr const char* kModifierMessage =
        "Add \u2318, \u2325 or \u2303 \u2014 a shortcut without one would fire while you type.";
    // A function key types nothing, but held alone by a shortcut it would reach no other application;
    // said where the desktop names keys in words.
    static constexpr const char* kFunctionKeyMessage =
        "Add \u2318, \u2325 or \u2303 \u2014 a function key alone would be taken from every other app.";

    // The key monitor of the current Services' platform.
    HotkeyRecorder(std::string label, std::string display, Apply apply,
                   std::optional<std::string> registrationProblem,
                   std::reference_wrapper<RecorderGroup> group);
    // keyNames: how the desktop writes keys (its messages, and which keys it names in words).
    HotkeyRecorder(std::string label, std::string display, Apply apply,
                   std::optional<std::string> registrationProblem, RecorderGroup& group,
                   LocalKeyMonitor& monitor, KeyNames keyNames = KeyNames::symbols);
    ~HotkeyRecorder() override;
    void update(std::string label, std::string display, Apply apply,
                std::optional<std::string> registrationProblem, std::reference_wrapper<RecorderGroup> group);

    Node body() override;
    void onDisappear() override;

    // The text a shortcut is shown with: ⌃ ⌥ ⇧ ⌘ for the modifiers held, always in that order, then the
    // key's name.
    static std::string describe(std::uint32_t flags, std::uint32_t keyCode,
                                const std::optional<std::string>& characters,
                                const std::optional<std::string>& desktopName = std::nullopt,
                                KeyNames names = KeyNames::symbols);
    // A key's name: its entry in the table of named keys (and, where the desktop names keys in words,
    // in the table of the keypad and the other keys that type nothing of their own: the keypad's keys
    // are "Num 5", not the 5 they type), else the characters it types in capitals, else the desktop's
    // own name for it, else "Key " and its code (also for characters that print nothing).
    static std::string keyName(std::uint32_t keyCode, const std::optional<std::string>& characters,
                               const std::optional<std::string>& desktopName = std::nullopt,
                               KeyNames names = KeyNames::symbols);
    // The mask of the modifiers held, as hot keys take it (Command 256, Shift 512, Option 2048, Control
    // 4096).
    static std::uint32_t modifierMask(std::uint32_t flags);

    bool recording() const { return recording_; }
    const std::optional<std::string>& error() const { return error_; }
    // Stops recording, applying nothing (also what starting another recorder of the group does).
    void stop();

private:
    void start();
    void capture(const LocalKeyEvent& event);

    std::string label_;
    std::string display_;
    Apply apply_;
    std::optional<std::string> registrationProblem_;
    RecorderGroup& group_;
    LocalKeyMonitor& monitor_;
    // How the messages write keys: the desktop's way when made for the current Services.
    KeyNames keyNames_ = KeyNames::symbols;
    bool recording_ = false;
    std::optional<LocalKeyMonitor::Token> token_;
    std::optional<std::string> error_;
    // The monitor's handler holds this weakly.
    std::shared_ptr<HotkeyRecorder*> self_ = std::make_shared<HotkeyRecorder*>(this);
};

} // namespace qc
