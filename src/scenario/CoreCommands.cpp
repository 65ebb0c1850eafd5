// The core verbs of a timeline: defaults and settings, time, Privacy Mode as the user and as automatic
// arming, pause and peek, restart. Each verb is one handler; the expectations are in CoreExpectations.cpp.
#include "core/AppState.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <cmath>
#include <sstream>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// Empty for a word that names no source, which the callers turn into their usage text.
std::optional<PrivacySession::Source> parseSource(const std::string& word) {
    return sourceFromRaw(word);
}

// Finds the reason by comparing the word with the text of each one, so the spelling here is the
// one "expect disarms" shows.
std::optional<AppState::DisarmReason> parseReason(const std::string& word) {
    using R = AppState::DisarmReason;
    // A reason missing from this list is refused as a word, so a new DisarmReason has to be added
    // here too.
    for (R r : {R::callEnded, R::calendarHoldEnded, R::pause, R::quit}) {
        if (toString(r) == word) return r;
    }
    return std::nullopt;
}

// The setting's own type decides how the word is read. A word that does not parse returns before
// the set call, so the setting keeps its value.
std::string setSetting(const Settings::Any& setting, const std::string& word) {
    auto& state = AppState::shared();
    return std::visit(
        [&](auto* s) -> std::string {
            using T = std::decay_t<decltype(s->defaultValue)>;
            // Decided at compile time, because each branch passes set a value that fits only its
            // own setting type.
            if constexpr (std::is_same_v<T, bool>) {
                auto v = parseBool(word);
                if (!v) return "not a Boolean: " + word;
                state.set(*s, *v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                auto v = parseInteger(word);
                if (!v) return "not an integer: " + word;
                state.set(*s, *v);
            } else if constexpr (std::is_same_v<T, double>) {
                auto v = parseNumber(word);
                if (!v) return "not a number: " + word;
                state.set(*s, *v);
            } else {
                // Text needs no parsing, so this branch cannot fail.
                state.set(*s, word);
            }
            return "";
        },
        setting);
}

// --- Defaults and settings ---

std::string defaultsSet(ScenarioRunner& r, const Words& w) {
    // Writes straight into the simulated store, under any key and with any of the listed types,
    // while "set" goes through AppState and accepts known settings only.
    if (w.size() != 3) return "usage: defaults set KEY bool|int|double|string|data VALUE";
    std::string error;
    // parseTyped explains a failure through error, which is returned as the step's message.
    auto value = parseTyped(w[1], w[2], error);
    if (!value) return error;
    r.sim().defaults.set(w[0], *value);
    return "";
}

std::string defaultsRemove(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: defaults remove KEY";
    // The handler does not look whether the key exists, so removing an absent one is not reported.
    r.sim().defaults.remove(w[0]);
    return "";
}

std::string envSet(ScenarioRunner& r, const Words& w) {
    if (w.size() != 2) return "usage: env set NAME VALUE";
    // Replaces an earlier value of the same name.
    r.sim().environment.variables[w[0]] = w[1];
    return "";
}

std::string set(ScenarioRunner&, const Words& w) {
    if (w.size() != 2) return "usage: set SETTING VALUE";
    auto setting = Settings::find(w[0]);
    if (!setting) return "unknown setting " + w[0];
    return setSetting(*setting, w[1]);
}

// --- Time ---

std::string advance(ScenarioRunner& r, const Words& w) {
    auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
    if (!seconds) return "usage: advance SECONDS";
    // The finite test is needed for NaN, which is neither below zero nor above the limit and would
    // pass both comparisons. Zero is allowed.
    if (!std::isfinite(*seconds) || *seconds < 0)
        return "advance takes a finite number of seconds, not negative: " + w[0];
    // The limit itself is accepted; a longer span takes several steps.
    if (*seconds > kMaxAdvanceSeconds)
        return "advance takes at most 86400 seconds (one day) at a time: " + w[0];
    r.sim().runLoop.advance(*seconds);
    return "";
}

// Unlike "advance", it takes negative numbers, so the wall clock can be set back as well as
// forward.
std::string clockShift(ScenarioRunner& r, const Words& w) {
    auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
    if (!seconds) return "usage: clock shift SECONDS";
    if (!std::isfinite(*seconds)) return "clock shift takes a finite number of seconds: " + w[0];
    r.sim().runLoop.shiftWallClock(*seconds);
    return "";
}

// --- Work off the main thread ---

std::string backgroundHold(ScenarioRunner& r, const Words& w) {
    if (!w.empty()) return "usage: background hold";
    // "expect background" counts the jobs waiting in this same object.
    r.sim().background.setHolding(true);
    return "";
}

std::string backgroundRelease(ScenarioRunner& r, const Words& w) {
    if (!w.empty()) return "usage: background release";
    r.sim().background.setHolding(false);
    return "";
}

// A job of the timeline's own, to show work in flight: off the main thread it makes VALUE; its
// continuation, back on the main loop, stores it under KEY.
std::string backgroundWrite(ScenarioRunner& r, const Words& w) {
    if (w.size() != 2) return "usage: background write KEY VALUE";
    // Bound to a reference here because the continuation captures it. The store must therefore
    // outlive the job, which may finish in a later step.
    Defaults& defaults = r.sim().defaults;
    // The value and the key are copied into the two lambdas, since the words of this step may be
    // gone when a held job runs.
    r.sim().background.run([value = w[1]] { return value; },
                           [&defaults, key = w[0]](const JobResult<std::string>& result) {
                               // A failed job stores nothing, so the key keeps whatever it had.
                               if (result.ok()) defaults.set(key, *result.value);
                           });
    return "";
}

// --- Switching Privacy Mode, as the user and as automatic arming ---

std::string privacy(ScenarioRunner&, const Words& w) {
    auto& state = AppState::shared();
    // Handled before the Boolean, since "toggle" is none. It goes through toggleMasterState, while
    // on and off assign the field directly.
    if (w.size() == 1 && w[0] == "toggle") {
        state.toggleMasterState();
        return "";
    }
    auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!on) return "usage: privacy on|off|toggle";
    // Gives no reason of its own, so a switch-off made this way counts as "user" in "expect
    // disarms" unless a reason is already pending.
    state.isPrivacyActive = *on;
    return "";
}

std::string arm(ScenarioRunner&, const Words& w) {
    auto source = w.size() == 2 ? parseSource(w[0]) : std::nullopt;
    if (!source) return "usage: arm detected|calendar|manual LABEL";
    // The timeline names the source first, but the trigger takes the label first: "arm calendar
    // Standup" becomes label Standup, source calendar.
    AppState::shared().armAutomatically(AppState::ArmTrigger{w[1], *source});
    return "";
}

std::string disarm(ScenarioRunner&, const Words& w) {
    auto reason = !w.empty() ? parseReason(w[0]) : std::nullopt;
    // The reason may stand alone or be followed by "discard"; any other second word is refused
    // instead of being ignored.
    if (!reason || w.size() > 2 || (w.size() == 2 && w[1] != "discard"))
        return "usage: disarm callEnded|calendarHoldEnded|pause|quit [discard]";
    // By now a second word can only be "discard", so the number of words is the flag.
    AppState::shared().disarm(*reason, w.size() == 2);
    return "";
}

std::string pendingTrigger(ScenarioRunner&, const Words& w) {
    auto source = w.size() == 2 ? parseSource(w[0]) : std::nullopt;
    if (!source) return "usage: pending trigger SOURCE LABEL";
    // Only leaves the trigger pending; unlike "arm", this step does not call for arming.
    AppState::shared().pendingArmTrigger = AppState::ArmTrigger{w[1], *source};
    return "";
}

std::string pendingReason(ScenarioRunner&, const Words& w) {
    auto reason = w.size() == 1 ? parseReason(w[0]) : std::nullopt;
    if (!reason) return "usage: pending reason REASON";
    // Lets a plain switch-off carry a reason: "pending reason pause" followed by "privacy off" is
    // recorded as pause by the observer in CallCommands.cpp, which reads this field.
    AppState::shared().pendingDisarmReason = *reason;
    return "";
}

std::string pendingDiscard(ScenarioRunner&, const Words& w) {
    if (!w.empty()) return "usage: pending discard";
    // Can only set the flag; the verb has no word for clearing it.
    AppState::shared().pendingDisarmDiscardsRecord = true;
    return "";
}

std::string pause(ScenarioRunner&, const Words& w) {
    // Caught before the number is parsed and passed on as no duration at all.
    if (w.size() == 1 && w[0] == "forever") {
        AppState::shared().pauseAutoArm(std::nullopt);
        return "";
    }
    auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
    if (!seconds) return "usage: pause SECONDS|forever";
    AppState::shared().pauseAutoArm(*seconds);
    return "";
}

// Words after the verb are ignored here, as they are in "peek" and "restart".
std::string resume(ScenarioRunner&, const Words&) {
    AppState::shared().resumeAutoArm();
    return "";
}

std::string peek(ScenarioRunner&, const Words&) {
    AppState::shared().peekAtFrontWindow();
    return "";
}

std::string restart(ScenarioRunner& r, const Words&) {
    // The handlers here fetch AppState::shared() on every call and keep no reference between
    // steps, so none carries one over a restart.
    r.restart();
    return "";
}

} // namespace

// Names are bound to handlers here only; a new verb needs its handler above and a line in this
// list.
void registerCoreCommands(ScenarioRunner& runner) {
    // Defaults and settings
    runner.addCommand("defaults set", defaultsSet);
    runner.addCommand("defaults remove", defaultsRemove);
    runner.addCommand("env set", envSet);
    runner.addCommand("set", set);
    // Time
    runner.addCommand("advance", advance);
    runner.addCommand("clock shift", clockShift);
    // Work off the main thread
    runner.addCommand("background hold", backgroundHold);
    runner.addCommand("background release", backgroundRelease);
    runner.addCommand("background write", backgroundWrite);
    // Switching Privacy Mode, as the user and as automatic arming
    runner.addCommand("privacy", privacy);
    runner.addCommand("arm", arm);
    runner.addCommand("disarm", disarm);
    runner.addCommand("pending trigger", pendingTrigger);
    runner.addCommand("pending reason", pendingReason);
    runner.addCommand("pending discard", pendingDiscard);
    runner.addCommand("pause", pause);
    runner.addCommand("resume", resume);
    runner.addCommand("peek", peek);
    runner.addCommand("restart", restart);
    // Registering the core verbs brings their expectations along, so a caller need not register
    // those itself.
    registerCoreExpectations(runner);
}

} // namespace qc
