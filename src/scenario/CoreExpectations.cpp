// The expectations of a timeline on what the core shows: Privacy Mode and its session, the pause and the
// peek, the status line, the engine's applied record, chimes, the session log, stored values and lists.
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

// Used for failure messages. The end is reduced to ended or open, which is all that "expect
// session" can ask about it.
std::string describeSession(const PrivacySession& s) {
    std::ostringstream out;
    out << "label " << scenario::quoted(s.label) << " source " << rawValue(s.source)
        << (s.end ? " ended" : " open");
    return out.str();
}

// More than a message: expectApplied searches this text, so the field names and the single spaces
// between pairs are part of what a timeline can write. A value containing a space could not be
// matched.
std::string describeApplied(const PrivacyEngine::Applied& a) {
    std::ostringstream out;
    // boolalpha stays in force for the rest of the stream, so the later flags also read true or
    // false and not 1 or 0.
    out << "active=" << std::boolalpha << a.active
        << " desktopMask=" << (a.desktopMask ? std::string(toString(*a.desktopMask)) : "none")
        << " focus=" << a.focus << " notificationTracking=" << a.notificationTracking
        << " backdrop=" << a.backdrop << " pasteGuard=" << a.pasteGuard;
    return out.str();
}

// Goes through the same describe as stored values, so both kinds of expectation show a value in
// the same form.
std::string readSetting(const Settings::Any& setting) {
    auto& state = AppState::shared();
    return std::visit([&](auto* s) { return describe(DefaultsValue(state.get(*s))); }, setting);
}

// An empty result means the expectation holds; any text is the failure to report. The other
// handlers here follow the same rule.
std::string expectPrivacy(ScenarioRunner&, const Words& w) {
    auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!on) return "usage: expect privacy on|off";
    bool saw = AppState::shared().isPrivacyActive();
    return saw == *on ? "" : expectedSaw(onOff(*on), onOff(saw));
}

std::string expectAutoArmed(ScenarioRunner&, const Words& w) {
    auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!v) return "usage: expect autoArmed true|false";
    bool saw = AppState::shared().autoArmed;
    return saw == *v ? "" : expectedSaw(w[0], saw ? "true" : "false");
}

std::string expectPeeking(ScenarioRunner&, const Words& w) {
    auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!v) return "usage: expect peeking true|false";
    bool saw = AppState::shared().isPeeking();
    return saw == *v ? "" : expectedSaw(w[0], saw ? "true" : "false");
}

std::string expectPaused(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect paused no|yes|indefinitely";
    auto& state = AppState::shared();
    // An indefinite pause is a pause too, so it is told apart before "yes" is given. "yes"
    // therefore means a pause with an end, and "expect paused yes" fails during an indefinite one.
    std::string saw = !state.isAutoArmPaused()              ? "no"
                      : state.isAutoArmPausedIndefinitely() ? "indefinitely"
                                                            : "yes";
    return saw == w[0] ? "" : expectedSaw(w[0], saw);
}

std::string expectSummary(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect summary \"TEXT\"";
    // The whole text must match exactly, not just a part of it.
    std::string saw = AppState::shared().protectionSummary();
    return saw == w[0] ? "" : expectedSaw(scenario::quoted(w[0]), scenario::quoted(saw));
}

// Checks only the fields it is given, in any order; the rest of the record may hold anything. It
// reports the first pair that does not match.
std::string expectApplied(ScenarioRunner&, const Words& w) {
    std::string seen = describeApplied(PrivacyEngine::shared().applied());
    for (const auto& pair : w) {
        if (pair.find('=') == std::string::npos) return "usage: expect applied FIELD=VALUE...";
        // The added spaces make the pair match as a whole. Without them "active=t" would be found
        // inside "active=true". They also let the first and last pairs match like the others.
        if ((" " + seen + " ").find(" " + pair + " ") == std::string::npos) return expectedSaw(pair, seen);
    }
    return "";
}

std::string expectChimes(ScenarioRunner& r, const Words& w) {
    const auto& played = r.sim().sounds.played;
    // Starts as "none" only when nothing was played, and then the loop adds nothing. For two
    // chimes A and B it grows from empty to "A" and then "A B".
    std::string saw = played.empty() ? "none" : "";
    for (const auto& name : played)
        saw += (saw.empty() ? "" : " ") + name;
    // The order and number of chimes count. Silence has to be written as "none", since the bare
    // verb leaves this empty and does not match.
    std::string expected;
    for (const auto& name : w)
        expected += (expected.empty() ? "" : " ") + name;
    return saw == expected ? "" : expectedSaw(expected, saw);
}

std::string expectSessions(ScenarioRunner&, const Words& w) {
    auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
    if (!n) return "usage: expect sessions COUNT";
    // Made signed to compare with the parsed number, so a negative count simply fails to match.
    auto saw = static_cast<std::int64_t>(PrivacyHistory::shared().sessions().size());
    return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
}

std::string expectSession(ScenarioRunner&, const Words& w) {
    auto index = !w.empty() ? parseInteger(w[0]) : std::nullopt;
    if (!index) return "usage: expect session INDEX [label TEXT] [source SOURCE] [ended|open]";
    const auto& sessions = PrivacyHistory::shared().sessions();
    // Indexes count from zero: with two sessions in the log, 0 and 1 exist and 2 is refused. The
    // sign is tested here so that the cast below is sound.
    if (*index < 0 || *index >= static_cast<std::int64_t>(sessions.size()))
        return "no session " + w[0] + " (the log holds " + std::to_string(sessions.size()) + ")";
    const auto& s = sessions[static_cast<std::size_t>(*index)];
    // Starts after the index. With no further words the step only checks that the session exists.
    for (std::size_t i = 1; i < w.size(); ++i) {
        bool ok = true;
        // Stepping i takes the value along with its field name. A "label" or "source" that ends
        // the line has no value and falls through to the unknown field message.
        if (w[i] == "label" && i + 1 < w.size()) {
            ok = s.label == w[++i];
        } else if (w[i] == "source" && i + 1 < w.size()) {
            ok = rawValue(s.source) == w[++i];
        } else if (w[i] == "ended" || w[i] == "open") {
            // One comparison serves both words: "ended" wants an end to be there, "open" wants it
            // missing.
            ok = s.end.has_value() == (w[i] == "ended");
        } else {
            return "unknown session field " + w[i];
        }
        // Stops at the first field that differs and shows the whole session, not just that field.
        if (!ok) return "session " + w[0] + ": " + describeSession(s);
    }
    return "";
}

std::string expectDefault(ScenarioRunner& r, const Words& w) {
    if (w.size() < 2) return "usage: expect default KEY absent|present|TYPE VALUE";
    // Read from the simulated store itself, so this shows what was really stored, while "expect
    // setting" asks AppState.
    auto value = r.sim().defaults.value(w[0]);
    std::string saw = value ? describe(*value) : "absent";
    // "absent" and "present" are settled first, as they take no value; any other word here is read
    // as a type.
    if (w[1] == "absent") return value ? expectedSaw("absent", saw) : "";
    if (w[1] == "present") return value ? "" : expectedSaw("present", saw);
    if (w.size() != 3) return "usage: expect default KEY TYPE VALUE";
    std::string error;
    auto expected = parseTyped(w[1], w[2], error);
    if (!expected) return error;
    // Both sides are optionals and the expected one holds a value here, so an absent key fails and
    // is shown as "absent".
    return value == expected ? "" : expectedSaw(describe(*expected), saw);
}

std::string expectSetting(ScenarioRunner&, const Words& w) {
    if (w.size() != 2) return "usage: expect setting SETTING VALUE";
    auto setting = Settings::find(w[0]);
    if (!setting) return "unknown setting " + w[0];
    std::string saw = readSetting(*setting);
    std::string expected = w[1];
    // describe puts text in quotes, so the expected word gets them too. Other types are compared
    // as text without parsing, so a number or Boolean must be written the way describe prints it.
    if (std::holds_alternative<const Setting<std::string>*>(*setting)) expected = scenario::quoted(w[1]);
    return saw == expected ? "" : expectedSaw(expected, saw);
}

std::string expectList(ScenarioRunner&, const Words& w) {
    if (w.size() != 3)
        return "usage: expect list appBlurRules|customMeetingApps|ignoredApps count N|has ID|lacks ID";
    auto& state = AppState::shared();
    // Only the identifiers are kept, so the three checks below work alike on lists of different
    // types.
    std::vector<std::string> ids;
    if (w[0] == "appBlurRules") {
        for (const auto& x : state.appBlurRules())
            ids.push_back(x.bundleId);
    } else if (w[0] == "customMeetingApps") {
        for (const auto& x : state.customMeetingApps())
            ids.push_back(x.bundleId);
    } else if (w[0] == "ignoredApps") {
        for (const auto& x : state.ignoredApps())
            ids.push_back(x.bundleId);
    } else {
        return "unknown list " + w[0];
    }
    if (w[1] == "count") {
        // Compared as text, so "3" matches a list of three but "03" does not.
        return std::to_string(ids.size()) == w[2] ? "" : expectedSaw(w[2], std::to_string(ids.size()));
    }
    // Looks for the exact identifier, case included; a part of one is not enough.
    bool has = std::find(ids.begin(), ids.end(), w[2]) != ids.end();
    if (w[1] == "has") return has ? "" : w[0] + " does not hold " + w[2];
    if (w[1] == "lacks") return has ? w[0] + " holds " + w[2] : "";
    return "unknown list check " + w[1];
}

std::string expectBackground(ScenarioRunner& r, const Words& w) {
    auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
    if (!n) return "usage: expect background COUNT (jobs waiting)";
    // Counts jobs still waiting, so a step can show that work is held before "background release"
    // lets it go.
    auto saw = static_cast<std::int64_t>(r.sim().background.pendingCount());
    return saw == *n ? "" : expectedSaw(w[0] + " waiting", std::to_string(saw) + " waiting");
}

} // namespace

// Called at the end of registerCoreCommands. The expectations on calls are registered apart from
// these, by registerCallCommands.
void registerCoreExpectations(ScenarioRunner& runner) {
    runner.addCommand("expect background", expectBackground);
    runner.addCommand("expect privacy", expectPrivacy);
    runner.addCommand("expect autoArmed", expectAutoArmed);
    runner.addCommand("expect peeking", expectPeeking);
    runner.addCommand("expect paused", expectPaused);
    runner.addCommand("expect summary", expectSummary);
    runner.addCommand("expect applied", expectApplied);
    runner.addCommand("expect chimes", expectChimes);
    runner.addCommand("expect sessions", expectSessions);
    runner.addCommand("expect session", expectSession);
    runner.addCommand("expect default", expectDefault);
    runner.addCommand("expect setting", expectSetting);
    runner.addCommand("expect list", expectList);
}

} // namespace qc
