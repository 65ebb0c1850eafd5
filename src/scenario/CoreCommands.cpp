// The core verbs of a timeline: defaults and settings, time, Privacy Mode as the user and as automatic
// arming, pause and peek, restart, and the expectations on what the core shows.
#include "core/AppState.h"
#include "core/PrivacyEngine.h"
#include "core/PrivacyHistory.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <sstream>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

const char* onOff(bool b) { return b ? "on" : "off"; }

std::optional<PrivacySession::Source> parseSource(const std::string& word) { return sourceFromRaw(word); }

std::optional<AppState::DisarmReason> parseReason(const std::string& word) {
    using R = AppState::DisarmReason;
    for (R r : {R::callEnded, R::calendarHoldEnded, R::pause, R::quit}) {
        if (toString(r) == word) return r;
    }
    return std::nullopt;
}

std::string setSetting(const Settings::Any& setting, const std::string& word) {
    auto& state = AppState::shared();
    return std::visit(
        [&](auto* s) -> std::string {
            using T = std::decay_t<decltype(s->defaultValue)>;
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
                state.set(*s, word);
            }
            return "";
        },
        setting);
}

std::string readSetting(const Settings::Any& setting) {
    auto& state = AppState::shared();
    return std::visit([&](auto* s) { return describe(DefaultsValue(state.get(*s))); }, setting);
}

std::optional<DefaultsValue> parseTyped(const std::string& type, const std::string& word, std::string& error) {
    if (type == "bool") {
        if (auto v = parseBool(word)) return *v;
    } else if (type == "int") {
        if (auto v = parseInteger(word)) return *v;
    } else if (type == "double") {
        if (auto v = parseNumber(word)) return *v;
    } else if (type == "string") {
        return word;
    } else if (type == "data") {
        return toBytes(word);
    } else {
        error = "unknown type " + type + " (bool, int, double, string, data)";
        return std::nullopt;
    }
    error = "not a " + type + ": " + word;
    return std::nullopt;
}

std::string describeSession(const PrivacySession& s) {
    std::ostringstream out;
    out << "label " << scenario::quoted(s.label) << " source " << rawValue(s.source) << (s.end ? " ended" : " open");
    return out.str();
}

std::string describeApplied(const PrivacyEngine::Applied& a) {
    std::ostringstream out;
    out << "active=" << std::boolalpha << a.active
        << " desktopMask=" << (a.desktopMask ? std::string(toString(*a.desktopMask)) : "none")
        << " focus=" << a.focus << " notificationTracking=" << a.notificationTracking
        << " backdrop=" << a.backdrop << " pasteGuard=" << a.pasteGuard;
    return out.str();
}

// Automatic switch-on as call detection and calendar arming do it: trigger, assignment, mark.
void armAutomatically(PrivacySession::Source source, const std::string& label) {
    auto& state = AppState::shared();
    state.pendingArmTrigger = AppState::ArmTrigger{label, source};
    state.isPrivacyActive = true;
    if (state.isPrivacyActive()) state.autoArmed = true;
}

} // namespace

void registerCoreCommands(ScenarioRunner& runner) {
    runner.addCommand("defaults set", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (w.size() != 3) return "usage: defaults set KEY bool|int|double|string|data VALUE";
        std::string error;
        auto value = parseTyped(w[1], w[2], error);
        if (!value) return error;
        r.sim().defaults.set(w[0], *value);
        return "";
    });
    runner.addCommand("defaults remove", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (w.size() != 1) return "usage: defaults remove KEY";
        r.sim().defaults.remove(w[0]);
        return "";
    });
    runner.addCommand("env set", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (w.size() != 2) return "usage: env set NAME VALUE";
        r.sim().environment.variables[w[0]] = w[1];
        return "";
    });
    runner.addCommand("set", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() != 2) return "usage: set SETTING VALUE";
        auto setting = Settings::find(w[0]);
        if (!setting) return "unknown setting " + w[0];
        return setSetting(*setting, w[1]);
    });
    runner.addCommand("advance", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
        if (!seconds || *seconds < 0) return "usage: advance SECONDS";
        r.sim().runLoop.advance(*seconds);
        return "";
    });
    runner.addCommand("clock shift", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
        if (!seconds) return "usage: clock shift SECONDS";
        r.sim().runLoop.shiftWallClock(*seconds);
        return "";
    });
    runner.addCommand("privacy", [](ScenarioRunner&, const Words& w) -> std::string {
        auto& state = AppState::shared();
        if (w.size() == 1 && w[0] == "toggle") {
            state.toggleMasterState();
            return "";
        }
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: privacy on|off|toggle";
        state.isPrivacyActive = *on;
        return "";
    });
    runner.addCommand("arm", [](ScenarioRunner&, const Words& w) -> std::string {
        auto source = w.size() == 2 ? parseSource(w[0]) : std::nullopt;
        if (!source) return "usage: arm detected|calendar|manual LABEL";
        armAutomatically(*source, w[1]);
        return "";
    });
    runner.addCommand("disarm", [](ScenarioRunner&, const Words& w) -> std::string {
        auto reason = !w.empty() ? parseReason(w[0]) : std::nullopt;
        if (!reason || w.size() > 2 || (w.size() == 2 && w[1] != "discard"))
            return "usage: disarm callEnded|calendarHoldEnded|pause|quit [discard]";
        auto& state = AppState::shared();
        state.pendingDisarmReason = *reason;
        if (w.size() == 2) state.pendingDisarmDiscardsRecord = true;
        state.isPrivacyActive = false;
        return "";
    });
    runner.addCommand("pending trigger", [](ScenarioRunner&, const Words& w) -> std::string {
        auto source = w.size() == 2 ? parseSource(w[0]) : std::nullopt;
        if (!source) return "usage: pending trigger SOURCE LABEL";
        AppState::shared().pendingArmTrigger = AppState::ArmTrigger{w[1], *source};
        return "";
    });
    runner.addCommand("pending reason", [](ScenarioRunner&, const Words& w) -> std::string {
        auto reason = w.size() == 1 ? parseReason(w[0]) : std::nullopt;
        if (!reason) return "usage: pending reason REASON";
        AppState::shared().pendingDisarmReason = *reason;
        return "";
    });
    runner.addCommand("pending discard", [](ScenarioRunner&, const Words& w) -> std::string {
        if (!w.empty()) return "usage: pending discard";
        AppState::shared().pendingDisarmDiscardsRecord = true;
        return "";
    });
    runner.addCommand("pause", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() == 1 && w[0] == "forever") {
            AppState::shared().pauseAutoArm(std::nullopt);
            return "";
        }
        auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
        if (!seconds) return "usage: pause SECONDS|forever";
        AppState::shared().pauseAutoArm(*seconds);
        return "";
    });
    runner.addCommand("resume", [](ScenarioRunner&, const Words&) -> std::string {
        AppState::shared().resumeAutoArm();
        return "";
    });
    runner.addCommand("peek", [](ScenarioRunner&, const Words&) -> std::string {
        AppState::shared().peekAtFrontWindow();
        return "";
    });
    runner.addCommand("restart", [](ScenarioRunner& r, const Words&) -> std::string {
        r.restart();
        return "";
    });

    // --- expectations ---
    runner.addCommand("expect privacy", [](ScenarioRunner&, const Words& w) -> std::string {
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: expect privacy on|off";
        bool saw = AppState::shared().isPrivacyActive();
        return saw == *on ? "" : expectedSaw(onOff(*on), onOff(saw));
    });
    runner.addCommand("expect autoArmed", [](ScenarioRunner&, const Words& w) -> std::string {
        auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!v) return "usage: expect autoArmed true|false";
        bool saw = AppState::shared().autoArmed;
        return saw == *v ? "" : expectedSaw(w[0], saw ? "true" : "false");
    });
    runner.addCommand("expect peeking", [](ScenarioRunner&, const Words& w) -> std::string {
        auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!v) return "usage: expect peeking true|false";
        bool saw = AppState::shared().isPeeking();
        return saw == *v ? "" : expectedSaw(w[0], saw ? "true" : "false");
    });
    runner.addCommand("expect paused", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() != 1) return "usage: expect paused no|yes|indefinitely";
        auto& state = AppState::shared();
        std::string saw = !state.isAutoArmPaused()                ? "no"
                          : state.isAutoArmPausedIndefinitely() ? "indefinitely"
                                                                : "yes";
        return saw == w[0] ? "" : expectedSaw(w[0], saw);
    });
    runner.addCommand("expect summary", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() != 1) return "usage: expect summary \"TEXT\"";
        std::string saw = AppState::shared().protectionSummary();
        return saw == w[0] ? "" : expectedSaw(scenario::quoted(w[0]), scenario::quoted(saw));
    });
    runner.addCommand("expect applied", [](ScenarioRunner&, const Words& w) -> std::string {
        std::string seen = describeApplied(PrivacyEngine::shared().applied());
        for (const auto& pair : w) {
            if (pair.find('=') == std::string::npos) return "usage: expect applied FIELD=VALUE...";
            if ((" " + seen + " ").find(" " + pair + " ") == std::string::npos) return expectedSaw(pair, seen);
        }
        return "";
    });
    runner.addCommand("expect chimes", [](ScenarioRunner& r, const Words& w) -> std::string {
        const auto& played = r.sim().sounds.played;
        std::string saw = played.empty() ? "none" : "";
        for (const auto& name : played) saw += (saw.empty() ? "" : " ") + name;
        std::string expected;
        for (const auto& name : w) expected += (expected.empty() ? "" : " ") + name;
        return saw == expected ? "" : expectedSaw(expected, saw);
    });
    runner.addCommand("expect sessions", [](ScenarioRunner&, const Words& w) -> std::string {
        auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
        if (!n) return "usage: expect sessions COUNT";
        auto saw = static_cast<std::int64_t>(PrivacyHistory::shared().sessions().size());
        return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
    });
    runner.addCommand("expect session", [](ScenarioRunner&, const Words& w) -> std::string {
        auto index = !w.empty() ? parseInteger(w[0]) : std::nullopt;
        if (!index) return "usage: expect session INDEX [label TEXT] [source SOURCE] [ended|open]";
        const auto& sessions = PrivacyHistory::shared().sessions();
        if (*index < 0 || *index >= static_cast<std::int64_t>(sessions.size()))
            return "no session " + w[0] + " (the log holds " + std::to_string(sessions.size()) + ")";
        const auto& s = sessions[static_cast<std::size_t>(*index)];
        for (std::size_t i = 1; i < w.size(); ++i) {
            bool ok = true;
            if (w[i] == "label" && i + 1 < w.size()) {
                ok = s.label == w[++i];
            } else if (w[i] == "source" && i + 1 < w.size()) {
                ok = rawValue(s.source) == w[++i];
            } else if (w[i] == "ended" || w[i] == "open") {
                ok = s.end.has_value() == (w[i] == "ended");
            } else {
                return "unknown session field " + w[i];
            }
            if (!ok) return "session " + w[0] + ": " + describeSession(s);
        }
        return "";
    });
    runner.addCommand("expect default", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (w.size() < 2) return "usage: expect default KEY absent|present|TYPE VALUE";
        auto value = r.sim().defaults.value(w[0]);
        std::string saw = value ? describe(*value) : "absent";
        if (w[1] == "absent") return value ? expectedSaw("absent", saw) : "";
        if (w[1] == "present") return value ? "" : expectedSaw("present", saw);
        if (w.size() != 3) return "usage: expect default KEY TYPE VALUE";
        std::string error;
        auto expected = parseTyped(w[1], w[2], error);
        if (!expected) return error;
        return value == expected ? "" : expectedSaw(describe(*expected), saw);
    });
    runner.addCommand("expect setting", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() != 2) return "usage: expect setting SETTING VALUE";
        auto setting = Settings::find(w[0]);
        if (!setting) return "unknown setting " + w[0];
        std::string saw = readSetting(*setting);
        std::string expected = w[1];
        if (std::holds_alternative<const Setting<std::string>*>(*setting)) expected = scenario::quoted(w[1]);
        return saw == expected ? "" : expectedSaw(expected, saw);
    });
    runner.addCommand("expect list", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() != 3) return "usage: expect list appBlurRules|customMeetingApps|ignoredApps count N|has ID|lacks ID";
        auto& state = AppState::shared();
        std::vector<std::string> ids;
        if (w[0] == "appBlurRules") {
            for (const auto& x : state.appBlurRules()) ids.push_back(x.bundleId);
        } else if (w[0] == "customMeetingApps") {
            for (const auto& x : state.customMeetingApps()) ids.push_back(x.bundleId);
        } else if (w[0] == "ignoredApps") {
            for (const auto& x : state.ignoredApps()) ids.push_back(x.bundleId);
        } else {
            return "unknown list " + w[0];
        }
        if (w[1] == "count") {
            return std::to_string(ids.size()) == w[2] ? "" : expectedSaw(w[2], std::to_string(ids.size()));
        }
        bool has = std::find(ids.begin(), ids.end(), w[2]) != ids.end();
        if (w[1] == "has") return has ? "" : w[0] + " does not hold " + w[2];
        if (w[1] == "lacks") return has ? w[0] + " holds " + w[2] : "";
        return "unknown list check " + w[1];
    });
}

} // namespace qc
