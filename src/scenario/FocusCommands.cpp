// The Focus verbs of a timeline: the user's Shortcuts tool on the simulated desktop and how each
// Shortcut's runs go, and expectations on the runs the application made, the Focus outcome and the
// record of who left the Focus on.
#include "core/AppState.h"
#include "protections/NotificationShield.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <cmath>
#include <map>
#include <memory>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

constexpr const char* kTool = NotificationShield::toolPath;

// What the user made in the Shortcuts app, and how a run of each goes.
struct ShortcutsDesktop {
    struct Shortcut {
        int exitStatus = 0;
        std::optional<double> seconds = 1.0; // none: never ends
    };
    std::map<std::string, Shortcut> shortcuts{{NotificationShield::onShortcutName, {}},
                                              {NotificationShield::offShortcutName, {}}};

    SimProcesses::Outcome run(const std::vector<std::string>& args) const {
        SimProcesses::Outcome out;
        if (args.size() == 1 && args[0] == "list") {
            for (const auto& [name, _] : shortcuts)
                out.output += name + "\n";
            return out;
        }
        auto it = args.size() == 2 && args[0] == "run" ? shortcuts.find(args[1]) : shortcuts.end();
        if (it == shortcuts.end()) {
            out.exitStatus = 1; // no such Shortcut
            return out;
        }
        out.exitStatus = it->second.exitStatus;
        out.seconds = it->second.seconds;
        return out;
    }
};

void install(ScenarioRunner& r, const std::shared_ptr<ShortcutsDesktop>& desktop) {
    r.sim().processes.install(kTool,
                              [desktop](const std::vector<std::string>& args) { return desktop->run(args); });
}

std::string describe(const std::optional<FocusOutcome>& outcome) {
    if (!outcome) return "none";
    switch (outcome->kind) {
    case FocusOutcome::Kind::confirmed:
        return "confirmed";
    case FocusOutcome::Kind::unverified:
        return "unverified";
    case FocusOutcome::Kind::failed:
        return "failed " + quoted(outcome->message);
    }
    return "";
}

} // namespace

void registerFocusCommands(ScenarioRunner& runner) {
    auto desktop = std::make_shared<ShortcutsDesktop>();
    install(runner, desktop);

    // shortcuts tool present|missing: the Shortcuts command-line tool is on the desktop or not.
    runner.addCommand("shortcuts tool", [desktop](ScenarioRunner& r, const Words& w) -> std::string {
        if (w.size() != 1 || (w[0] != "present" && w[0] != "missing"))
            return "usage: shortcuts tool present|missing";
        if (w[0] == "present") {
            install(r, desktop);
        } else {
            r.sim().processes.uninstall(kTool);
        }
        return "";
    });
    // shortcut NAME succeeds|fails [STATUS]|hangs|takes SECONDS|missing
    runner.addCommand("shortcut", [desktop](ScenarioRunner&, const Words& w) -> std::string {
        const char* usage = "usage: shortcut NAME succeeds|fails [STATUS]|hangs|takes SECONDS|missing";
        if (w.size() < 2) return usage;
        const std::string& name = w[0];
        if (w[1] == "missing") {
            desktop->shortcuts.erase(name);
            return "";
        }
        auto& shortcut = desktop->shortcuts[name];
        if (w[1] == "succeeds" && w.size() == 2) {
            shortcut = {};
        } else if (w[1] == "fails" && w.size() <= 3) {
            auto status = w.size() == 3 ? parseInteger(w[2]) : std::optional<std::int64_t>(1);
            if (!status || *status == 0 || *status > 255 || *status < 0) return usage;
            shortcut.exitStatus = static_cast<int>(*status);
        } else if (w[1] == "hangs" && w.size() == 2) {
            shortcut.seconds = std::nullopt;
        } else if (w[1] == "takes" && w.size() == 3) {
            auto seconds = parseNumber(w[2]);
            if (!seconds || !(*seconds >= 0) || !std::isfinite(*seconds)) return usage;
            shortcut.seconds = *seconds;
        } else {
            return usage;
        }
        return "";
    });
    // The Shortcuts the application ran so far, in order ("none" for none).
    runner.addCommand("expect shortcut runs", [](ScenarioRunner& r, const Words& w) -> std::string {
        std::string saw;
        for (const auto& run : r.sim().processes.runs()) {
            if (run.executable != kTool || run.arguments.size() != 2) continue;
            saw += (saw.empty() ? "" : " ") + quoted(run.arguments[1]);
        }
        if (saw.empty()) saw = "none";
        std::string expected;
        for (const auto& name : w)
            expected += (expected.empty() ? "" : " ") + (name == "none" ? name : quoted(name));
        return saw == expected ? "" : expectedSaw(expected, saw);
    });
    // expect focus outcome none|confirmed|unverified|failed TEXT
    runner.addCommand("expect focus outcome", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.empty() || (w[0] == "failed") != (w.size() == 2) || w.size() > 2)
            return "usage: expect focus outcome none|confirmed|unverified|failed TEXT";
        std::string expected = w[0] == "failed" ? "failed " + quoted(w[1]) : w[0];
        std::string saw = describe(NotificationShield::shared().lastOnOutcome());
        return saw == expected ? "" : expectedSaw(expected, saw);
    });
    // expect focus ours on|off: whether the application's record says it left the Focus on.
    runner.addCommand("expect focus ours", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: expect focus ours on|off";
        bool saw = r.sim().defaults.boolValue(NotificationShield::turnedOnKey).value_or(false);
        return saw == *on ? "" : expectedSaw(onOff(*on), onOff(saw));
    });
    runner.addCommand("expect focus running", [](ScenarioRunner&, const Words& w) -> std::string {
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: expect focus running yes|no";
        bool saw = NotificationShield::shared().inFlight();
        return saw == *on
                   ? ""
                   : expectedSaw(*on ? "a run in flight" : "no run", saw ? "a run in flight" : "no run");
    });
}

} // namespace qc
