#pragma once

#include "core/AppState.h"
#include "platform/Date.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/RunLoop.h"
#include "protections/ClipboardSensitivity.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace qc {

class Accessibility;
class Services;
class Workspace;

// The paste guard. While Privacy Mode and the "blockSensitivePaste" setting are on, a key tap watches for
// the paste keystroke (Command-V, Shift-Command-V, Option-Shift-Command-V). When the clipboard holds text
// that looks like a secret, the keystroke is swallowed, so nothing lands in a window the audience may
// see, and the held-paste notice appears. The same keystroke again within 4 seconds, on the same
// clipboard content and into the same application, goes through. Pastes through menus never reach it.
//
// Reading every application's keys needs the Accessibility permission; the guard never asks for it
// itself: it reports needsAccessibility and the permission screens lead the user there. A 2-second
// health check follows trust, re-creates a missing tap and re-enables one the system switched off. The
// guard's condition is published in AppState::pasteGuardState.
//
// The clipboard's text is read only to be classified, is wiped right after, and is never logged, kept
// or shown: only its kind is kept, keyed by the clipboard's change count.
//
// Where the clipboard's text must be asked of another program, which may send a huge text, send it
// slowly or never answer, the pasteboard reads and classifies it off the main thread (of a huge text
// it keeps only the ends the classifier looks at). The paste key then waits, kept by the tap, and so
// does every paste key pressed after it; they are decided in order once the verdict comes, while the
// main thread goes on.
class ClipboardSanitizer final {
public:
    using Kind = ClipboardSensitivity::Kind;
    using State = AppState::PasteGuardState;
    // Judges a clipboard text, whole or kept by its ends; tests count the calls. It may run on a thread
    // other than the main one.
    using Classifier = std::function<std::optional<Kind>(const PasteboardExcerpt&)>;

    // A held paste passes when repeated within this time.
    static constexpr double overrideSeconds = 4.0;
    static constexpr double healthCheckSeconds = 2.0;

    explicit ClipboardSanitizer(Services& services, Classifier classify = {});
    ~ClipboardSanitizer();
    ClipboardSanitizer(const ClipboardSanitizer&) = delete;
    ClipboardSanitizer& operator=(const ClipboardSanitizer&) = delete;

    static ClipboardSanitizer& shared();

    // Brings the guard in line with Privacy Mode and the setting; idempotent and cheap when nothing
    // changed. Called by the engine after every reconciliation and by the permission fixes.
    void syncState();

    // Command held without Control, Option only together with Shift, and the key that types "v" in the
    // current layout (by its position on the ANSI layout when the event carries no characters). Caps
    // Lock and Fn do not matter.
    static bool isPasteKeystroke(const KeyEvent& event);

    // The tap is installed (enabled or not).
    bool isInstalled() const { return tap_ != nullptr; }
    bool isCheckingHealth() const { return healthTimer_.held(); }
    // What the last classification found, and the change count it belongs to (-1: none since the guard
    // started).
    std::optional<Kind> classifiedKind() const { return classifiedKind_; }
    std::int64_t classifiedChangeCount() const { return classifiedChangeCount_; }
    // A held paste is waiting to be repeated.
    bool overrideOpen() const { return overrideUntil_.has_value(); }
    // Paste keys kept until the clipboard they wait for is judged.
    std::size_t pastesWaiting() const { return waiting_.size(); }

private:
    bool wanted();
    void start();
    void stop();
    void startHealthChecks();
    void checkHealth();
    // A paste key as it was pressed; `decide` is set while the tap keeps it.
    struct Press {
        bool isAutorepeat = false;
        Date at;
        std::int32_t frontPid = 0;
        std::int64_t changeCount = 0;
        KeyDecision decide;
    };
    KeyDisposition handle(const KeyEvent& event);
    // The disposition of a press, or none while the clipboard it needs is being judged.
    std::optional<KeyDisposition> dispose(const Press& press);
    // Starts judging the clipboard of this change count; the verdict may be in when it returns.
    void classify(std::int64_t changeCount);
    void classified(std::int64_t changeCount, std::optional<Kind> kind);
    // Decides the kept presses in order, as far as the verdicts in allow.
    void decideWaiting();
    void publish(State state);
    void post(std::function<void()> fn);

    Services& services_;
    RunLoop& runLoop_;
    Pasteboard& pasteboard_;
    Workspace& workspace_;
    KeyEvents& keyEvents_;
    Accessibility& accessibility_;
    Classifier classify_;

    std::unique_ptr<KeyTap> tap_; // present exactly while the guard is installed
    Timer healthTimer_;           // running while the guard is wanted
    std::optional<Date> overrideUntil_;
    std::int64_t overrideChangeCount_ = -1;
    std::int32_t overrideTargetPid_ = 0; // the front application at the held paste; 0 for none
    std::int64_t classifiedChangeCount_ = -1;
    std::optional<Kind> classifiedKind_;
    std::deque<Press> waiting_;
    // Verdicts of reads begun before the guard last stopped are dropped.
    std::uint64_t generation_ = 0;
    bool classifying_ = false; // inside classify(): a verdict that comes at once is taken by the caller
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qc
