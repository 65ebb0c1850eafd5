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
        classify_ = [](const PasteboardExcerpt& text) {
            return text.clipped ? ClipboardSensitivity::classifyExcerpt(text.head, text.tail)
                                : ClipboardSensitivity::classify(text.head);
        };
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
    // Nothing guards any more: the kept keys go on, and a verdict still to come is not wanted.
    ++generation_;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (Press& press : waiting)
        press.decide(KeyDisposition::pass);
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

void ClipboardSanitizer::classify(std::int64_t changeCount) {
    // The judge may run on another thread: it holds copies, never the guard.
    Pasteboard::Judge judge =
        [classify = classify_, weak = std::weak_ptr<bool>(alive_), this, generation = generation_,
         changeCount](const std::optional<PasteboardExcerpt>& text) -> std::function<void()> {
        // An absent text counts as empty.
        const std::optional<Kind> kind = classify(text ? *text : PasteboardExcerpt{});
        return [weak, this, generation, changeCount, kind] {
            auto alive = weak.lock();
            if (!alive || !*alive || generation != generation_) return;
            classified(changeCount, kind);
        };
    };
    classifying_ = true;
    pasteboard_.judgeText({ClipboardSensitivity::excerptHeadBytes, ClipboardSensitivity::excerptTailBytes},
                          judge);
    classifying_ = false;
}

void ClipboardSanitizer::classified(std::int64_t changeCount, std::optional<Kind> kind) {
    classifiedKind_ = kind;
    classifiedChangeCount_ = changeCount;
    if (!classifying_) decideWaiting();
}

void ClipboardSanitizer::decideWaiting() {
    while (!waiting_.empty()) {
        const std::optional<KeyDisposition> disposition = dispose(waiting_.front());
        if (!disposition) return; // its clipboard is being judged now
        Press press = std::move(waiting_.front());
        waiting_.pop_front();
        press.decide(*disposition);
    }
}

std::optional<KeyDisposition> ClipboardSanitizer::dispose(const Press& press) {
    if (!press.isAutorepeat && overrideUntil_ && press.at < *overrideUntil_ &&
        press.changeCount == overrideChangeCount_ && press.frontPid == overrideTargetPid_) {
        overrideUntil_.reset(); // used up
        return KeyDisposition::pass;
    }
    if (press.changeCount != classifiedChangeCount_) {
        classify(press.changeCount);
        if (press.changeCount != classifiedChangeCount_) return std::nullopt;
    }
    const std::optional<Kind> kind = classifiedKind_;
    if (!kind) return KeyDisposition::pass;
    // Holding the keys down repeats the paste: each repeat is held too, without a notice and without
    // opening or using the override.
    if (press.isAutorepeat) return KeyDisposition::swallow;

    overrideUntil_ = press.at + overrideSeconds;
    overrideChangeCount_ = press.changeCount;
    overrideTargetPid_ = press.frontPid;
    const Kind held = *kind;
    post([this, held] { services_.get<SanitizerHUD>().flash(held); });
    return KeyDisposition::swallow;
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

    const auto front = workspace_.frontmostApplication();
    Press press{event.isAutorepeat, runLoop_.now(), front ? front->pid : 0, pasteboard_.changeCount(), {}};
    // A press behind kept ones waits its turn: whether it passes may hang on theirs (the override).
    if (waiting_.empty()) {
        if (const auto disposition = dispose(press)) return *disposition;
    }
    press.decide = tap_ ? tap_->holdCurrentEvent() : KeyDecision{};
    if (!press.decide) {
        // A keyboard that cannot keep the key: it goes on unjudged rather than wait for nothing.
        return KeyDisposition::pass;
    }
    waiting_.push_back(std::move(press));
    return KeyDisposition::later;
}

void ClipboardSanitizer::publish(State state) {
    auto& appState = services_.get<AppState>();
    if (appState.pasteGuardState() != state) appState.pasteGuardState = state;
}

} // namespace qc
