#include "protections/ClipboardSanitizer.h"

#include "core/Services.h"
#include "protections/SanitizerHUD.h"
#include "protections/Wipe.h"

#include <cctype>
#include <string>

namespace qc {

ClipboardSanitizer::ClipboardSanitizer(Services& services, Classifier classify)
    : services_(services), runLoop_(services.platform().runLoop), pasteboard_(services.platform().pasteboard),
      workspace_(services.platform().workspace), keyEvents_(services.platform().keyEvents),
      accessibility_(services.platform().accessibility), classify_(std::move(classify)) {
    if (!classify_) {
        classify_ = [](std::string_view text) { return ClipboardSensitivity::classify(text); };
    }
}

ClipboardSanitizer::~ClipboardSanitizer() {
    *alive_ = false;
}

ClipboardSanitizer& ClipboardSanitizer::shared() {
    return Services::current().get<ClipboardSanitizer>();
}

void ClipboardSanitizer::post(std::function<void()> fn) {
    runLoop_.post([weak = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
        if (auto alive = weak.lock(); alive && *alive) fn();
    });
}

bool ClipboardSanitizer::wanted() {
    auto& state = services_.get<AppState>();
    return state.isPrivacyActive() && state.get(Settings::blockSensitivePaste);
}

void ClipboardSanitizer::syncState() {
    if (wanted()) {
        start();
        startHealthChecks();
        return;
    }
    stop();
    healthTimer_.stop();
    publish(State::idle);
}

void ClipboardSanitizer::start() {
    if (tap_) return;
    if (!accessibility_.isProcessTrusted(false)) {
        publish(State::needsAccessibility);
        return;
    }
    tap_ = keyEvents_.tapKeyDowns([this](const KeyEvent& event) { return handle(event); });
    if (!tap_) {
        publish(State::failed);
        return;
    }
    tap_->setEnabled(true);
    // Running only once the tap really sees keys; a tap that stays off is kept for the health check to
    // enable again.
    publish(tap_->isEnabled() ? State::running : State::failed);
}

void ClipboardSanitizer::stop() {
    if (tap_) tap_->setEnabled(false);
    tap_.reset();
    overrideUntil_.reset();
    overrideChangeCount_ = -1;
    overrideTargetPid_ = 0;
    classifiedChangeCount_ = -1;
    classifiedKind_.reset();
}

void ClipboardSanitizer::startHealthChecks() {
    if (healthTimer_.held()) return;
    healthTimer_ = runLoop_.every(healthCheckSeconds, [this] { checkHealth(); });
}

void ClipboardSanitizer::checkHealth() {
    if (!wanted()) {
        syncState();
        return;
    }
    if (!tap_) {
        start();
        return;
    }
    if (!accessibility_.isProcessTrusted(false)) {
        stop();
        publish(State::needsAccessibility);
        return; // the timer keeps running: the tap returns with trust
    }
    if (!tap_->isEnabled()) tap_->setEnabled(true);
    publish(tap_->isEnabled() ? State::running : State::failed);
}

bool ClipboardSanitizer::isPasteKeystroke(const KeyEvent& event) {
    using namespace KeyFlags;
    const std::uint64_t flags = event.flags;
    if ((flags & command) == 0 || (flags & control) != 0) return false;
    if ((flags & option) != 0 && (flags & shift) == 0) return false;
    if (event.charactersIgnoringModifiers && !event.charactersIgnoringModifiers->empty()) {
        const std::string& characters = *event.charactersIgnoringModifiers;
        return characters.size() == 1 && std::tolower(static_cast<unsigned char>(characters[0])) == 'v';
    }
    return event.keyCode == KeyCodes::v;
}

std::optional<ClipboardSensitivity::Kind> ClipboardSanitizer::classification(std::int64_t changeCount) {
    if (changeCount == classifiedChangeCount_) return classifiedKind_;
    // Read in place, not moved out of the optional: a move would leave a short text's bytes behind in
    // the optional's own buffer, unwiped.
    std::optional<std::string> text = pasteboard_.text();
    classifiedKind_ = classify_(text ? std::string_view(*text) : std::string_view());
    classifiedChangeCount_ = changeCount;
    if (text) wipe(*text);
    return classifiedKind_;
}

KeyDisposition ClipboardSanitizer::handle(const KeyEvent& event) {
    using Type = KeyEvent::Type;
    if (event.type == Type::tapDisabledByTimeout || event.type == Type::tapDisabledByUserInput) {
        if (tap_) {
            tap_->setEnabled(true);
            // A tap that stays off is not running: say so on the next turn, out of the event's way.
            if (!tap_->isEnabled()) {
                post([this] {
                    if (tap_ && !tap_->isEnabled()) publish(State::failed);
                });
            }
        }
        return KeyDisposition::pass;
    }
    if (event.type != Type::keyDown || !isPasteKeystroke(event)) return KeyDisposition::pass;

    const std::int64_t changeCount = pasteboard_.changeCount();
    const Date now = runLoop_.now();
    const auto front = workspace_.frontmostApplication();
    const std::int32_t frontPid = front ? front->pid : 0;

    if (!event.isAutorepeat && overrideUntil_ && now < *overrideUntil_ &&
        changeCount == overrideChangeCount_ && frontPid == overrideTargetPid_) {
        overrideUntil_.reset(); // used up
        return KeyDisposition::pass;
    }
    const std::optional<Kind> kind = classification(changeCount);
    if (!kind) return KeyDisposition::pass;
    // Holding the keys down repeats the paste: each repeat is held too, without a notice and without
    // opening or using the override.
    if (event.isAutorepeat) return KeyDisposition::swallow;

    overrideUntil_ = now + overrideSeconds;
    overrideChangeCount_ = changeCount;
    overrideTargetPid_ = frontPid;
    const Kind held = *kind;
    post([this, held] { services_.get<SanitizerHUD>().flash(held); });
    return KeyDisposition::swallow;
}

void ClipboardSanitizer::publish(State state) {
    auto& appState = services_.get<AppState>();
    if (appState.pasteGuardState() != state) appState.pasteGuardState = state;
}

} // namespace qc
