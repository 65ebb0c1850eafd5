// The settings window's verbs of a timeline: open it, choose a tab, work its controls as the user does,
// expect what it shows, and answer the application picker.
#include "app/AppDelegate.h"
#include "kit/Inspector.h"
#include "kit/SimViewWindows.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <algorithm>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// The settings window's host while the window shows.
SimHost* settingsHost(ScenarioRunner& r) {
    auto* window = r.delegate().preferencesWindow();
    if (!window || !window->isVisible()) return nullptr;
    // The delegate's window is looked up among the windows the simulated toolkit made, because the
    // host is reached through SimStandardWindow. Null covers a window that was never made, one
    // that is hidden and one that is not in that list.
    for (SimStandardWindow* made : r.windows().windows()) {
        if (made == window) return &made->host();
    }
    return nullptr;
}

// What the user can name a thing by: the words it shows, or its accessible name.
Query titled(const Inspector& in, const std::string& title) {
    // The lambda holds the inspector and the title by reference, so the query must be used while
    // both are alive and must not be stored.
    return Query::where([&in, title](const Node& node) {
        return node.kind != NodeKind::empty && (node.text == title || in.accessibleName(node) == title);
    });
}

std::string shownTexts(const Inspector& in) {
    std::string out;
    for (const auto& text : in.texts())
        out += (out.empty() ? "" : ", ") + quoted(text);
    return out.empty() ? "nothing" : out;
}

using WindowHandler = std::function<std::string(const Inspector&, const Words&)>;

// A verb that needs the settings window open, with the words after it.
ScenarioRunner::Handler whileOpen(WindowHandler handler) {
    // The host is looked up each time the verb runs, not when it is registered, because the window
    // can be closed or the application restarted between two lines.
    return [handler](ScenarioRunner& r, const Words& w) -> std::string {
        SimHost* host = settingsHost(r);
        if (!host) return "the settings window is closed (\"settings open\" first)";
        return handler(host->inspector(), w);
    };
}

// Several nodes can carry the same title, for example a plain text and the button around it. They
// are tried in the order found and the first that accepts the tap ends the search; the verb fails
// only when none does.
std::string tap(const Inspector& in, const Words& w) {
    if (w.size() != 1) return "usage: settings tap \"TITLE\"";
    const auto nodes = in.findAll(titled(in, w[0]));
    if (nodes.empty()) return "nothing titled " + quoted(w[0]) + "; the window shows " + shownTexts(in);
    for (const Node* node : nodes) {
        if (in.tap(*node)) return "";
    }
    return quoted(w[0]) + " cannot be tapped";
}

// One message covers both a missing switch and one that refuses to flip, as the inspector's single
// result does not tell them apart here.
std::string toggle(const Inspector& in, const Words& w) {
    if (w.size() != 1) return "usage: settings toggle \"TITLE\"";
    return in.toggle(Query::label(w[0])) ? "" : "no switch titled " + quoted(w[0]) + " that can be flipped";
}

// Serves both expectations: the line holds when presence equals the shown flag. The comparison is
// with one whole text, so "Gen" does not match a shown "General".
std::string expectText(const Inspector& in, const Words& w, bool shown) {
    if (w.size() != 1)
        return std::string("usage: settings expect ") + (shown ? "text" : "absent") + " \"TEXT\"";
    const auto texts = in.texts();
    const bool present = std::find(texts.begin(), texts.end(), w[0]) != texts.end();
    if (present == shown) return "";
    return (shown ? "expected " + quoted(w[0]) + " shown; the window shows "
                  : quoted(w[0]) + " is shown among ") +
           shownTexts(in);
}

// Answers are appended, so several lines queue up in the order written. An empty optional stands
// for a cancelled picker.
std::string pickerAnswer(ScenarioRunner& r, const Words& w) {
    if (w.size() == 1 && w[0] == "cancel") {
        r.sim().openPanel.applications.push_back(std::nullopt);
        return "";
    }
    if (w.size() != 2) return "usage: picker answer BUNDLEID NAME | picker answer cancel";
    r.sim().openPanel.applications.push_back(ChosenApplication{w[0], w[1]});
    return "";
}

} // namespace

// Verbs that act on the window's contents go through whileOpen. Opening the window and answering
// the picker do not, as neither needs it on screen.
void registerSettingsCommands(ScenarioRunner& runner) {
    runner.addCommand("settings open", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (!w.empty()) return "usage: settings open";
        r.delegate().openPreferences();
        return "";
    });
    // The sidebar's rows are named by their tabs' titles.
    runner.addCommand("settings tab", whileOpen([](const Inspector& in, const Words& w) -> std::string {
                          // Checked here although tap checks it too, so that the usage message
                          // names the tab verb and not tap.
                          if (w.size() != 1) return "usage: settings tab \"TITLE\"";
                          return tap(in, w);
                      }));
    runner.addCommand("settings tap", whileOpen(tap));
    runner.addCommand("settings toggle", whileOpen(toggle));
    runner.addCommand("settings expect text",
                      whileOpen([](const Inspector& in, const Words& w) { return expectText(in, w, true); }));
    runner.addCommand("settings expect absent", whileOpen([](const Inspector& in, const Words& w) {
                          return expectText(in, w, false);
                      }));
    runner.addCommand("picker answer", pickerAnswer);
    // The answer goes only to the simulated desktop, so no running application is needed.
    runner.allowAfterQuit("picker answer");
}

} // namespace qc
