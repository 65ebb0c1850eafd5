#include "protections/NotificationShield.h"

#include "core/AppState.h"
#include "core/Services.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace qc {

namespace {

std::string quotedName(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

bool isSuccess(const FocusOutcome& outcome) {
    return outcome.kind != FocusOutcome::Kind::failed;
}

// Valid UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

NotificationShield::NotificationShield(Services& services, Runner runShortcut)
    : services_(services), defaults_(services.platform().defaults), runLoop_(services.platform().runLoop),
      processes_(services.platform().processes), runShortcut_(std::move(runShortcut)) {}

NotificationShield::~NotificationShield() {
    *alive_ = false;
}

NotificationShield& NotificationShield::shared() {
    return Services::current().get<NotificationShield>();
}

bool NotificationShield::turnedOnByUs() const {
    return defaults_.boolValue(turnedOnKey).value_or(false);
}

void NotificationShield::setTurnedOnByUs(bool on) {
    defaults_.set(turnedOnKey, on);
}

void NotificationShield::announceToAppState() {
    services_.get<AppState>().objectWillChange.emit();
}

std::vector<std::string> NotificationShield::parseShortcutList(const std::string& output) {
    std::vector<std::string> names;
    if (!isUtf8(output)) return names;
    std::size_t begin = 0;
    while (begin <= output.size()) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string::npos) end = output.size();
        if (end > begin) names.push_back(output.substr(begin, end - begin));
        begin = end + 1;
    }
    return names;
}

std::optional<std::string> NotificationShield::shortcutAddress(const std::string& name) {
    if (!isUtf8(name)) return std::nullopt;
    // What a URL query may hold as it is; everything else, blanks included, is percent-encoded.
    static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/?";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string address = urlPrefix;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     (c < 0x80 && kept.find(static_cast<char>(c)) != std::string_view::npos);
        if (plain) {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 0xF];
        }
    }
    return address;
}

NotificationShield::Outcome NotificationShield::outcomeOf(const ProcessResult& result,
                                                          const std::string& name) {
    switch (result.kind) {
    case ProcessResult::Kind::failedToStart:
        return Outcome::failed("Couldn't start Shortcuts: " + result.error);
    case ProcessResult::Kind::timedOut:
        return Outcome::failed("The " + quotedName(name) + " Shortcut did not finish within " +
                               std::to_string(static_cast<int>(runTimeLimitSeconds)) + " seconds.");
    case ProcessResult::Kind::exited:
        if (result.exitStatus == 0) return Outcome::confirmed();
        break;
    case ProcessResult::Kind::killed:
        break;
    }
    return Outcome::failed("The " + quotedName(name) + " Shortcut is missing or stopped with an error.");
}

void NotificationShield::setDoNotDisturb(bool on) {
    if (on != wanted_) failedAttempt_.reset();
    wanted_ = on;
    pump();
}

void NotificationShield::pump() {
    if (inFlight_) return; // the end of that run decides again
    const bool flag = turnedOnByUs();
    if (wanted_) {
        if (!flag && failedAttempt_ != true) start(true);
    } else {
        if (flag && failedAttempt_ != false) start(false);
    }
}

void NotificationShield::scheduleFinish(bool turnOn, Outcome outcome) {
    if (inFlight_) inFlight_->pendingOutcome = outcome;
    runLoop_.post([this, weak = std::weak_ptr<bool>(alive_), turnOn, outcome] {
        if (weak.lock() && *weak.lock()) finish(turnOn, outcome);
    });
}

void NotificationShield::start(bool turnOn) {
    if (turnOn) lastOnOutcome = std::nullopt;
    inFlight_ = Run{nullptr, turnOn, std::nullopt};
    announceToAppState();
    const std::string name = turnOn ? onShortcutName : offShortcutName;

    if (runShortcut_) {
        runShortcut_(turnOn, [this, weak = std::weak_ptr<bool>(alive_), turnOn](Outcome outcome) {
            if (auto alive = weak.lock(); alive && *alive) finish(turnOn, outcome);
        });
        return;
    }
    if (AppState::isSandboxed()) {
        auto address = shortcutAddress(name);
        bool opened = address && services_.platform().workspace.openURL(*address);
        // The request cannot be checked, so a made request counts; one that could not be made does not.
        scheduleFinish(turnOn,
                       opened ? Outcome::unverified()
                              : Outcome::failed("Couldn't open Shortcuts to run " + quotedName(name) + "."));
        return;
    }
    if (!processes_.isExecutable(toolPath)) {
        scheduleFinish(turnOn, Outcome::failed("The Shortcuts command-line tool is missing."));
        return;
    }
    ProcessOptions options;
    options.timeLimitSeconds = runTimeLimitSeconds;
    auto process =
        processes_.run(toolPath, {"run", name}, options,
                       [this, weak = std::weak_ptr<bool>(alive_), turnOn, name](const ProcessResult& r) {
                           if (auto alive = weak.lock(); alive && *alive) finish(turnOn, outcomeOf(r, name));
                       });
    inFlight_ = Run{std::move(process), turnOn, std::nullopt};
}

void NotificationShield::finish(bool turnOn, const Outcome& outcome) {
    // A late completion of a run that the quit or a newer run has replaced is ignored.
    if (!inFlight_ || inFlight_->turnOn != turnOn) return;
    inFlight_.reset();
    if (isSuccess(outcome)) {
        setTurnedOnByUs(turnOn);
        failedAttempt_.reset();
    } else {
        failedAttempt_ = turnOn;
    }
    if (turnOn) lastOnOutcome = outcome;
    announceToAppState();
    pump();
}

void NotificationShield::restoreIfInterrupted() {
    wanted_ = false;
    failedAttempt_.reset();
    if (!inFlight_ && turnedOnByUs()) start(false);
}

bool NotificationShield::waitAtQuit(RunningProcess& process, double seconds) {
    const double deadline = runLoop_.now().secondsSince1970() + seconds;
    while (!process.ended()) {
        const double left = deadline - runLoop_.now().secondsSince1970();
        if (left <= 0) return false;
        process.waitFor(std::min(quitPollSeconds, left));
    }
    return true;
}

void NotificationShield::relinquishBeforeQuit() {
    wanted_ = false;
    const double began = runLoop_.now().secondsSince1970();
    const std::optional<double> limit = processes_.quitWaitLimitSeconds();
    // A wait of its own length, cut short where the desktop's limit for the whole quit comes first.
    const auto waitOf = [&](double seconds) {
        if (!limit) return seconds;
        return std::clamp(began + *limit - runLoop_.now().secondsSince1970(), 0.0, seconds);
    };
    bool onGivenUp = false;
    if (inFlight_) {
        // A run that has ended, or ends within the wait, counts by how it ended: its own recording can no
        // longer take place. An On run that succeeded leaves the Focus ours to switch off; an Off run that
        // succeeded has switched it off already.
        std::optional<bool> succeeded;
        if (inFlight_->process) {
            if (waitAtQuit(*inFlight_->process, waitOf(quitRunWaitSeconds))) {
                auto result = inFlight_->process->result();
                succeeded = result && result->succeeded();
            }
        } else if (inFlight_->pendingOutcome) {
            succeeded = isSuccess(*inFlight_->pendingOutcome);
        }
        if (succeeded == true) setTurnedOnByUs(inFlight_->turnOn);
        // An On run still going may switch the Focus on after this quit has given up on it, even after
        // the Off run below: the record says the Focus is ours, so the next launch switches it off.
        onGivenUp = !succeeded.has_value() && inFlight_->turnOn;
        if (onGivenUp) setTurnedOnByUs(true);
    }
    // A run still going is left to the end of the program, which ends it; its late completion is ignored.
    inFlight_.reset();
    if (!turnedOnByUs()) return;

    if (AppState::isSandboxed()) {
        auto address = shortcutAddress(offShortcutName);
        if (address && services_.platform().workspace.openURL(*address)) setTurnedOnByUs(false);
        return;
    }
    if (!processes_.isExecutable(toolPath)) return;
    ProcessOptions options;
    options.timeLimitSeconds = runTimeLimitSeconds;
    auto off = processes_.run(toolPath, {"run", offShortcutName}, options, nullptr);
    if (waitAtQuit(*off, waitOf(quitOffWaitSeconds))) {
        auto result = off->result();
        // Whether it came after an On run given up on cannot be known: the record stays.
        if (result && result->succeeded() && !onGivenUp) setTurnedOnByUs(false);
    }
}

namespace {

// The callers of isConfigured() waiting for a listing to start: those that ask in the same turn (the
// permissions model and the set-up card both ask at launch) share one listing. A question asked once a
// listing has started gets one of its own: the user may have changed the Shortcuts since it began.
struct ShortcutListing {
    explicit ShortcutListing(Services&) {}
    std::shared_ptr<std::vector<std::function<void(bool)>>> waiting =
        std::make_shared<std::vector<std::function<void(bool)>>>();
};

} // namespace

void NotificationShield::isConfigured(Services& services, std::function<void(bool)> done) {
    auto& platform = services.platform();
    if (AppState::isSandboxed() || !platform.processes.isExecutable(toolPath)) {
        platform.runLoop.post([done] { done(false); });
        return;
    }
    auto waiting = services.get<ShortcutListing>().waiting;
    waiting->push_back(std::move(done));
    if (waiting->size() > 1) return;
    platform.runLoop.post([&platform, waiting] {
        ProcessOptions options;
        options.captureOutput = true;
        options.timeLimitSeconds = listTimeLimitSeconds;
        platform.processes.run(toolPath, {"list"}, options,
                               [asked = std::exchange(*waiting, {})](const ProcessResult& result) {
                                   bool on = false, off = false;
                                   for (const auto& name : parseShortcutList(result.output)) {
                                       on = on || name == onShortcutName;
                                       off = off || name == offShortcutName;
                                   }
                                   for (const auto& answer : asked)
                                       answer(on && off);
                               });
    });
}

void NotificationShield::testShortcuts(Services& services, std::function<void(bool, bool)> done) {
    auto& processes = services.platform().processes;
    auto& loop = services.platform().runLoop;
    // The trial always uses the command-line tool, also in the sandboxed edition.
    auto runOne = [&processes, &loop](const char* name, std::function<void(bool)> then) {
        if (!processes.isExecutable(toolPath)) {
            loop.post([then] { then(false); });
            return;
        }
        ProcessOptions options;
        options.timeLimitSeconds = runTimeLimitSeconds;
        processes.run(toolPath, {"run", name}, options,
                      [then](const ProcessResult& r) { then(r.succeeded()); });
    };
    auto pause = std::make_shared<Timer>();
    runOne(onShortcutName, [runOne, pause, &loop, done](bool turnedOn) {
        *pause = loop.after(1.0, [runOne, pause, done, turnedOn] {
            runOne(offShortcutName, [done, turnedOn, pause](bool turnedOff) {
                done(turnedOn, turnedOff);
                (void)pause;
            });
        });
    });
}

} // namespace qc
