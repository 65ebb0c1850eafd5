// The settings window verbs of a timeline: open it at a pane as the application's own callers do, act on
// what the pane shows as the user does (switches, buttons), and expect its texts and switches.
#include "app/AppDelegate.h"
#include "core/AppState.h"
#include "kit/Dump.h"
#include "kit/SimHost.h"
#include "kit/SimViewWindows.h"
#include "platform/Shell.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"
#include "settings/SettingsTab.h"

#include <algorithm>
#include <ostream>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// The shown settings window's host; none while it is hidden or was never built.
SimHost* settingsHost(ScenarioRunner& r) {
    const StandardWindow* settings = r.delegate().preferencesWindow();
    for (SimStandardWindow* window : r.windows().windows()) {
        if (window == settings && window->isVisible()) return &window->host();
    }
    return nullptr;
}

std::string shownTexts(const Inspector& in) {
    std::string out;
    for (const auto& text : in.texts())
        out += (out.empty() ? "" : ", ") + scenario::quoted(text);
    return out.empty() ? "nothing" : out;
}

using SettingsHandler = std::function<std::string(SimHost&, const Words&)>;

// A verb that needs the settings window shown, with the words after it.
ScenarioRunner::Handler whileShown(SettingsHandler handler) {
    return [handler](ScenarioRunner& r, const Words& w) -> std::string {
        SimHost* host = settingsHost(r);
        if (!host) return "the settings window is not shown (\"settings open PANE\" first)";
        return handler(*host, w);
    };
}

std::string openAt(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: settings open \"PANE\"";
    if (!SettingsTabs::fromTitle(w[0])) return "no pane is titled " + scenario::quoted(w[0]);
    // As the popover's permission card does: name the pane, then ask for the window.
    r.services().get<AppState>().pendingSettingsTab = w[0];
    r.sim().shell.sendAction(ShellActions::openPreferences);
    return settingsHost(r) ? "" : "the settings window did not open";
}

std::string toggleSwitch(SimHost& host, const Words& w) {
    if (w.size() != 1) return "usage: settings toggle \"TITLE\"";
    Inspector in = host.inspector();
    auto switches = in.findAll(Query::kind(NodeKind::toggle));
    auto found = std::find_if(switches.begin(), switches.end(),
                              [&](const Node* node) { return in.accessibleName(*node) == w[0]; });
    if (found == switches.end()) return "no switch titled " + scenario::quoted(w[0]);
    if (in.isDisabled(**found)) return "the switch " + scenario::quoted(w[0]) + " is disabled";
    in.toggle(**found);
    return "";
}

std::string tap(SimHost& host, const Words& w) {
    if (w.size() != 1) return "usage: settings tap \"TITLE\"";
    Inspector in = host.inspector();
    auto nodes = in.findAll(Query::where([&in, &w](const Node& node) {
        return node.kind != NodeKind::empty && (node.text == w[0] || in.accessibleName(node) == w[0]);
    }));
    if (nodes.empty())
        return "nothing titled " + scenario::quoted(w[0]) + "; the settings window shows " + shownTexts(in);
    for (const Node* node : nodes) {
        if (in.tap(*node)) return "";
    }
    return scenario::quoted(w[0]) + " cannot be tapped";
}

std::string expect(SimHost& host, const Words& w) {
    Inspector in = host.inspector();
    if (w.size() == 2 && (w[0] == "text" || w[0] == "absent")) {
        const bool shown = w[0] == "text";
        const auto texts = in.texts();
        const bool present = std::find(texts.begin(), texts.end(), w[1]) != texts.end();
        if (present == shown) return "";
        return (shown ? "expected " + scenario::quoted(w[1]) + " shown; the settings window shows "
                      : scenario::quoted(w[1]) + " is shown among ") +
               shownTexts(in);
    }
    if (w.size() == 3 && w[0] == "switch") {
        auto on = parseBool(w[2]);
        if (!on) return "usage: settings expect switch \"TITLE\" on|off";
        auto saw = in.isOn(Query::label(w[1]));
        if (!saw) return "no switch titled " + scenario::quoted(w[1]);
        return *saw == *on ? "" : expectedSaw(onOff(*on), onOff(*saw));
    }
    if (w.size() >= 2 && w[0] == "order") {
        // Each text after the one before it, other texts in between allowed.
        const auto texts = in.texts();
        auto at = texts.begin();
        for (std::size_t i = 1; i < w.size(); ++i) {
            at = std::find(at, texts.end(), w[i]);
            if (at == texts.end())
                return "expected " + scenario::quoted(w[i]) + " after " +
                       (i == 1 ? std::string("the start") : scenario::quoted(w[i - 1])) +
                       "; the settings window shows " + shownTexts(in);
            ++at;
        }
        return "";
    }
    return "usage: settings expect text|absent \"TEXT\" | order \"TEXT\"... | switch \"TITLE\" on|off";
}

} // namespace

void registerSettingsCommands(ScenarioRunner& runner) {
    runner.addCommand("settings open", openAt);
    runner.addCommand("settings toggle", whileShown(toggleSwitch));
    runner.addCommand("settings tap", whileShown(tap));
    runner.addCommand("settings expect", whileShown(expect));
    runner.addCommand("settings dump", [](ScenarioRunner& r, const Words&) -> std::string {
        SimHost* host = settingsHost(r);
        if (!host) return "the settings window is not shown (\"settings open PANE\" first)";
        r.log() << dump(host->tree());
        return "";
    });
}

} // namespace qc
